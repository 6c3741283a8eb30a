#include "services/InventoryText.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace qnt::InventoryText {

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
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {};
    }
    return {value, length};
}

bool isValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        CodePoint cp = decodeAt(text, pos);
        if (cp.length == 0) {
            return false;
        }
        pos += cp.length;
    }
    return true;
}

bool isPatternSpace(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r') {
        return true;
    }
    if (c < 0x80) {
        return c == ' ';
    }
    int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isPatternDigit(char32_t c) {
    if (c < 0x80) {
        return c >= '0' && c <= '9';
    }
    return u_isdigit(static_cast<UChar32>(c)) != 0;
}

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespaceOrNewline(char32_t c) {
    return isLineBreak(c) || u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    std::size_t begin = text.find_first_not_of(" \t");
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

bool isBlank(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        CodePoint cp = decodeAt(text, pos);
        if (cp.length == 0 || !isWhitespaceOrNewline(cp.value)) {
            return false;
        }
        pos += cp.length;
    }
    return true;
}

namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Full lower-casing (context-sensitive final sigma, "İ" to two code points) of well-formed text.
std::string icuLowercased(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length16 = 0;
    u_strFromUTF8(nullptr, 0, &length16, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return std::string(text);
    }
    std::vector<UChar> source(static_cast<std::size_t>(length16) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8(source.data(), length16 + 1, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    std::vector<UChar> lower(static_cast<std::size_t>(length16) * 3 + 1);
    status = U_ZERO_ERROR;
    int32_t lowerLength =
        u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), source.data(), length16, "", &status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    std::string out;
    int32_t length8 = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &length8, lower.data(), lowerLength, &status);
    out.resize(static_cast<std::size_t>(length8));
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length8, nullptr, lower.data(), lowerLength, &status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    return out;
}

} // namespace

std::string lowercased(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    if (text.size() < 0x10000000 && isValidUtf8(text)) {
        return icuLowercased(text);
    }
    // Stray bytes stay as they are; every well-formed code point is lower-cased on its own.
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        CodePoint cp = decodeAt(text, pos);
        if (cp.length == 0) {
            out += text[pos];
            ++pos;
            continue;
        }
        appendUtf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp.value))));
        pos += cp.length;
    }
    return out;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace qnt::InventoryText
