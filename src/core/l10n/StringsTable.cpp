/*
 * Parses text in the .strings format into key and value pairs, and builds and splits the plural
 * keys used in translation tables. A Reader keeps one position in the text. It skips blanks and
 * comments and reads quoted strings with their escapes. parseEntries drives it one entry at a
 * time, skipping the rest of a line after a malformed entry. parse turns the entries into a map,
 * where a later duplicate key replaces an earlier one. pluralKey and splitPluralKey convert
 * between a key with its category list and the single marked key.
 */
#include "l10n/StringsTable.h"

#include <algorithm>
#include <array>
#include <optional>

namespace qnt::StringsTable {

namespace {

// Encodes cp as one to four UTF-8 bytes. For example, U+00E9 gives 0xC3 0xA9. hex4 yields at most
// 0xFFFF, so calls from here only reach the branches of three bytes or fewer.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Holds a view, not a copy: the text must outlive the reader. Every read moves m_pos forward only.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    [[nodiscard]] bool atEnd() const { return m_pos >= m_text.size(); }

    // Skips white space and both kinds of comment.
    void skipBlanks() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++m_pos;
            } else if (m_text.substr(m_pos, 2) == "/*") {
                // An unclosed block comment consumes the rest of the text, so everything after it
                // is ignored.
                const auto end = m_text.find("*/", m_pos + 2);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 2;
            } else if (m_text.substr(m_pos, 2) == "//") {
                const auto end = m_text.find('\n', m_pos);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
            } else {
                return;
            }
        }
    }

    bool expect(char c) {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Returns nothing when the reader is not on a quote, or when the text ends before the closing
    // quote. This includes a backslash that is the last byte.
    std::optional<std::string> quoted() {
        skipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != '"') {
            return std::nullopt;
        }
        ++m_pos;
        std::string value;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') {
                return value;
            }
            if (c != '\\') {
                value += c;
                continue;
            }
            if (m_pos >= m_text.size()) {
                break;
            }
            const char e = m_text[m_pos++];
            switch (e) {
            case 'n':
                value += '\n';
                break;
            case 't':
                value += '\t';
                break;
            case 'r':
                value += '\r';
                break;
            case 'u':
            case 'U':
                if (auto cp = hex4()) {
                    appendUtf8(value, *cp);
                } else {
                    value += e;
                }
                break;
            default:
                value += e; // \" \\ and any other escaped character stand for themselves
                break;
            }
        }
        return std::nullopt; // the text ended inside the string
    }

    // Moves past the rest of the current line, to resynchronise after a malformed entry.
    void skipLine() {
        const auto end = m_text.find('\n', m_pos);
        m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
    }

private:
    // Reads exactly four hex digits and advances only on success, so a failed escape leaves its
    // bytes to be read again. For example, "00E9" gives 0xE9, and "D800" is refused.
    std::optional<char32_t> hex4() {
        if (m_pos + 4 > m_text.size()) {
            return std::nullopt;
        }
        char32_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = m_text[m_pos + static_cast<std::size_t>(k)];
            int digit = -1;
            if (h >= '0' && h <= '9') {
                digit = h - '0';
            } else if (h >= 'a' && h <= 'f') {
                digit = h - 'a' + 10;
            } else if (h >= 'A' && h <= 'F') {
                digit = h - 'A' + 10;
            }
            if (digit < 0) {
                return std::nullopt;
            }
            cp = cp * 16 + static_cast<char32_t>(digit);
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            return std::nullopt; // a lone surrogate has no UTF-8 form
        }
        m_pos += 4;
        return cp;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::vector<std::pair<std::string, std::string>> parseEntries(std::string_view text) {
    // A UTF-8 byte order mark is dropped only at the very start. Anywhere else, outside quotes, it
    // stops the entry it meets.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::vector<std::pair<std::string, std::string>> entries;
    Reader reader(text);
    while (true) {
        reader.skipBlanks();
        if (reader.atEnd()) {
            break;
        }
        // A key, "=", a value and ";" make one entry. Blanks and comments may come between any of
        // them.
        auto key = reader.quoted();
        if (key && reader.expect('=')) {
            auto value = reader.quoted();
            if (value && reader.expect(';')) {
                entries.emplace_back(std::move(*key), std::move(*value));
                continue;
            }
            if (value) {
                // Only the ";" is missing: the reader already stands on whatever follows, often
                // the next entry's key, which must not be skipped with this one.
                continue;
            }
        }
        // Resumes after the next line feed from wherever reading stopped. This is mid-line after a
        // stray token, or the end of the text after an unclosed string.
        reader.skipLine();
    }
    return entries;
}

// When a key repeats, the last entry wins.
std::unordered_map<std::string, std::string> parse(std::string_view text) {
    std::unordered_map<std::string, std::string> table;
    for (auto& [key, value] : parseEntries(text)) {
        table.insert_or_assign(std::move(key), std::move(value));
    }
    return table;
}

// For example, ("x", {"one", "other"}) gives "x", then pluralMarker, then "one,other". An empty
// list leaves the key followed by only the marker.
std::string pluralKey(std::string_view key, const std::vector<std::string>& categories) {
    std::string result(key);
    result += pluralMarker;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        if (i > 0) {
            result += ',';
        }
        result += categories[i];
    }
    return result;
}

std::optional<PluralForm> splitPluralKey(std::string_view key) {
    static constexpr std::array<std::string_view, 6> kCategories{"zero", "one", "two", "few", "many", "other"};
    // The last marker is used, so a key whose text itself holds the marker still splits at the
    // final one.
    const auto marker = key.rfind(pluralMarker);
    if (marker == std::string_view::npos) {
        return std::nullopt;
    }
    PluralForm form{std::string(key.substr(0, marker)), {}};
    std::string_view rest = key.substr(marker + 1);
    while (true) {
        const auto comma = rest.find(',');
        const std::string_view category = rest.substr(0, comma);
        // Each comma-separated item must be one of the six names. An empty item, from a trailing
        // comma or nothing after the marker, rejects the whole key.
        if (std::find(kCategories.begin(), kCategories.end(), category) == kCategories.end()) {
            return std::nullopt;
        }
        form.categories.emplace_back(category);
        if (comma == std::string_view::npos) {
            return form;
        }
        rest.remove_prefix(comma + 1);
    }
}

} // namespace qnt::StringsTable
