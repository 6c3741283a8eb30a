/*
 * Decodes one UTF-8 code point at a time with strict checks and classifies code points the way a
 * regular expression's "\s" and "\d" do, using ICU for everything beyond ASCII. The trimming
 * helpers return views into the caller's text and never copy it.
 */
#include "services/InventoryText.h"

#include <unicode/uchar.h>

#include <cstdint>

namespace qnt::InventoryText {

// Rejects ill-formed bytes rather than substituting anything. For example, bytes E2 82 AC decode
// to 0x20AC with length 3, while E0 80 80 builds 0, which is below the minimum 0x800, so it is
// refused as overlong.
CodePoint decodeAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) {
        return {};
    }
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 to FF would exceed
    // U+10FFFF, so they fall to the final else and are refused.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {};
    }
    // Checked before the loop so that a sequence cut off by the end of the text is refused without
    // reading past it.
    if (text.size() - pos < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            return {};
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Refuses overlong forms, values above U+10FFFF and UTF-16 surrogate halves.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {};
    }
    return {value, length};
}

bool isPatternSpace(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r') {
        return true;
    }
    // ASCII is decided by hand: only the four controls above and the space count, so vertical tab
    // does not.
    if (c < 0x80) {
        return c == ' ';
    }
    // Every other character goes by its ICU general category.
    int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isPatternDigit(char32_t c) {
    // In ASCII only 0 to 9 count; beyond ASCII, ICU's decimal-digit test decides.
    if (c < 0x80) {
        return c >= '0' && c <= '9';
    }
    return u_isdigit(static_cast<UChar32>(c)) != 0;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    std::size_t begin = text.find_first_not_of(" \t");
    // Empty text, or text made only of spaces and tabs, gives an empty view; otherwise the result
    // views the same text.
    if (begin == std::string_view::npos) {
        return {};
    }
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

std::string_view trimByte(std::string_view text, char byte) {
    std::size_t begin = text.find_first_not_of(byte);
    if (begin == std::string_view::npos) {
        return {};
    }
    std::size_t end = text.find_last_not_of(byte);
    return text.substr(begin, end - begin + 1);
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace qnt::InventoryText
