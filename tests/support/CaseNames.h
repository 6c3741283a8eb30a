// Names and printed forms for the cases of parameterised tests. gtest takes only letters, digits
// and '_' in a case's name and refuses two equal names in one table; a parameter it cannot print
// shows up in the log as a dump of its bytes, and raw control bytes break the log line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qnt::test {

inline bool isAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// text spelled as a case name: runs of ASCII letters and digits stay, every other byte becomes a
// word of its own, all joined by '_' ("#1:" gives "Hash_1_Colon", "\xC2\xA0" gives "xC2_xA0",
// "" gives "Empty"). Texts that differ only in punctuation keep different names.
inline std::string spelledName(std::string_view text) {
    const auto spelled = [](unsigned char c) -> std::string {
        switch (c) {
        case ' ':
            return "Space";
        case '\t':
            return "Tab";
        case '\n':
            return "Newline";
        case '#':
            return "Hash";
        case ':':
            return "Colon";
        case '-':
            return "Dash";
        case '/':
            return "Slash";
        case '.':
            return "Dot";
        case '_':
            return "Underscore";
        default:
            char hex[4];
            std::snprintf(hex, sizeof hex, "x%02X", c);
            return hex;
        }
    };
    std::string name;
    for (std::size_t i = 0; i < text.size();) {
        if (!name.empty()) {
            name += '_';
        }
        if (!isAsciiLetterOrDigit(text[i])) {
            name += spelled(static_cast<unsigned char>(text[i++]));
            continue;
        }
        while (i < text.size() && isAsciiLetterOrDigit(text[i])) {
            name += text[i++];
        }
    }
    return name.empty() ? "Empty" : name;
}

// The runs of ASCII letters and digits in text, joined by '_' ("/usr/local/" gives
// "usr_local"); empty when there are none.
inline std::string wordsOf(std::string_view text) {
    std::string words;
    bool inWord = false;
    for (const char c : text) {
        const bool wordByte = isAsciiLetterOrDigit(c);
        if (wordByte && !inWord && !words.empty()) {
            words += '_';
        }
        if (wordByte) {
            words += c;
        }
        inWord = wordByte;
    }
    return words;
}

// text in double quotes for a log line: printable ASCII as it is, '"' and '\\' escaped, a tab and a
// line break as \t and \n, every other byte (a NUL, UTF-8) as \xHH.
inline std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out + "\"";
}

} // namespace qnt::test
