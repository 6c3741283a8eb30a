/*
 * Builds the single-quoted shell form of a word, copying it byte by byte.
 */
#include "platform/ShellQuote.h"

namespace qnt::ShellQuote {

std::string quoted(std::string_view word) {
    std::string result = "'";
    for (char c : word) {
        if (c == '\'') {
            // Ends the quote, escapes one quote and reopens, so it's gives 'it'\''s'.
            result += "'\\''";
        } else {
            result += c;
        }
    }
    result += '\'';
    return result;
}

} // namespace qnt::ShellQuote
