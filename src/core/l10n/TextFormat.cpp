/*
 * Expands printf-like placeholders in translated format strings with typed arguments, and lists
 * the placeholders a format contains. formatText scans the format and hands each "%" to
 * parseDirective. It picks the argument by explicit position or by a running counter, and fill
 * renders that argument. placeholdersOf uses the same parsing and counting, so both functions
 * assign the same argument to each placeholder. The locale's decimal separator comes from
 * decimalSeparator, whose cache all callers share under one mutex.
 */
#include "l10n/TextFormat.h"

#include "l10n/Formatters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <functional>
#include <system_error>

namespace qnt {

namespace {

// A larger precision is refused, which keeps fixed's output for any finite double within its
// buffer.
constexpr int kMaxPrecision = 30;
// Positions run from %1$ to %99$; a larger number makes the specifier unknown.
constexpr int kMaxArgument = 99;

struct Directive {
    std::size_t length = 0;       // bytes of the specifier, "%" included
    std::optional<int> position;  // 0-based explicit argument
    std::optional<int> precision; // digits after the decimal point
    char kind = 0;                // '@', 'f', 'd'; 0 for "%%"
};

// Parses the specifier that starts at format[at] == '%'; nothing when it is not one we know.
std::optional<Directive> parseDirective(std::string_view format, std::size_t at) {
    std::size_t i = at + 1;
    // Reads digits at i and advances i. It gives nothing when there are no digits or when the
    // value passes limit; in that case i stays on the offending digit, so the caller finds a digit
    // where it expects '$', '.' or a conversion and refuses the specifier.
    auto number = [&](int limit) -> std::optional<int> {
        std::size_t start = i;
        int value = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            value = value * 10 + (format[i] - '0');
            if (value > limit) {
                return std::nullopt;
            }
            ++i;
        }
        return i == start ? std::nullopt : std::optional<int>(value);
    };
    Directive directive;
    // "%%" is recognised only directly after the "%"; with a position or precision in between, the
    // specifier is unknown.
    if (i < format.size() && format[i] == '%') {
        directive.length = 2;
        return directive;
    }
    if (auto n = number(kMaxArgument)) {
        // Positions are 1-based in the text, so "%0$@" is refused and "%2$@" is stored as position
        // 1.
        if (i >= format.size() || format[i] != '$' || *n < 1) {
            return std::nullopt; // digits without "$" are a width, which no table needs
        }
        directive.position = *n - 1;
        ++i;
    }
    if (i < format.size() && format[i] == '.') {
        ++i;
        const auto precision = number(kMaxPrecision);
        if (!precision && i < format.size() && format[i] >= '0' && format[i] <= '9') {
            return std::nullopt; // a precision beyond reason
        }
        // A bare ".", as in "%.f", means precision 0.
        directive.precision = precision.value_or(0);
    }
    // Up to two 'l's are taken, so "%ld" and "%lld" parse; a third 'l' becomes the conversion
    // character and is refused.
    int longs = 0;
    while (i < format.size() && format[i] == 'l' && longs < 2) {
        ++i;
        ++longs;
    }
    if (i >= format.size()) {
        return std::nullopt;
    }
    const char c = format[i];
    // '@' takes neither precision nor 'l'; 'f' takes a precision but no 'l'; 'd' and 'i' take 'l's
    // but no precision, and 'i' is stored as 'd'.
    if (c == '@' && !directive.precision && longs == 0) {
        directive.kind = '@';
    } else if (c == 'f' && longs == 0) {
        directive.kind = 'f';
    } else if ((c == 'd' || c == 'i') && !directive.precision) {
        directive.kind = 'd';
    } else {
        return std::nullopt;
    }
    directive.length = i + 1 - at;
    return directive;
}

// Gives precision decimals with separator in place of the point: for example, 3.14159 at precision
// 2 with "," gives "3,14". It gives an empty text when to_chars fails.
std::string fixed(double value, int precision, std::string_view separator) {
    char buffer[400 + kMaxPrecision];
    // to_chars is exact and locale-independent, the same digits as printf in the C locale.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (error != std::errc()) {
        return {};
    }
    std::string text(buffer, end);
    if (auto dot = text.find('.'); dot != std::string::npos && separator != ".") {
        text.replace(dot, 1, separator);
    }
    return text;
}

// The shortest digits that read back as the same double; for example, 0.1 gives "0.1".
std::string shortest(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// A string given to 'f' or 'd', or a double given to 'd', yields an empty text; 'f' without a
// precision uses six decimals, as printf does.
std::string fill(const Directive& directive, const FormatArg& arg, std::string_view separator) {
    const auto* count = std::get_if<Count>(&arg);
    switch (directive.kind) {
    case '@':
        if (const auto* s = std::get_if<std::string>(&arg)) {
            return *s;
        }
        if (const auto* i = std::get_if<std::int64_t>(&arg)) {
            return std::to_string(*i);
        }
        if (count) {
            return count->text();
        }
        // The other three alternatives have been excluded, so only double remains and get cannot
        // throw.
        return shortest(std::get<double>(arg));
    case 'f':
        if (const auto* d = std::get_if<double>(&arg)) {
            return fixed(*d, directive.precision.value_or(6), separator);
        }
        if (const auto* i = std::get_if<std::int64_t>(&arg)) {
            return fixed(static_cast<double>(*i), directive.precision.value_or(6), separator);
        }
        if (count) {
            return fixed(static_cast<double>(count->value), directive.precision.value_or(6), separator);
        }
        return {};
    default:
        if (const auto* i = std::get_if<std::int64_t>(&arg)) {
            return std::to_string(*i);
        }
        if (count) {
            return std::to_string(count->value);
        }
        return {};
    }
}

} // namespace

std::string Count::text() const {
    return digits == Digits::grouped ? formattedCount(value) : std::to_string(value);
}

// Each code is looked up through ICU at most once, because the lock is held across the search, the
// ICU call and the insertion. The result is "." when ICU fails or gives an empty symbol.
std::string decimalSeparator(std::string_view localeCode) {
    static std::mutex mutex;
    static std::map<std::string, std::string, std::less<>> cache;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(localeCode); it != cache.end()) {
        return it->second;
    }
    std::string separator = ".";
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icu::Locale(std::string(localeCode).c_str()), status);
    if (U_SUCCESS(status)) {
        std::string text;
        symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(text);
        if (!text.empty()) {
            separator = text;
        }
    }
    cache.emplace(std::string(localeCode), separator);
    return separator;
}

std::string formatText(std::string_view format, std::initializer_list<FormatArg> args, std::string_view localeCode) {
    const std::vector<FormatArg> arguments(args);
    // decimalSeparator never returns an empty text, so an empty separator here means it has not
    // been fetched yet.
    std::string separator; // looked up only when a number needs it
    std::string result;
    result.reserve(format.size() + 16);
    // Only placeholders without a position advance the counter, so in "%2$@ %@" the second
    // placeholder takes argument 0.
    int next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const auto percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            result.append(format.substr(i));
            break;
        }
        result.append(format.substr(i, percent - i));
        const auto directive = parseDirective(format, percent);
        if (!directive) {
            result += '%'; // unknown: copied as it stands, the text after it follows unchanged
            i = percent + 1;
            continue;
        }
        i = percent + directive->length;
        if (directive->kind == 0) {
            result += '%';
            continue;
        }
        const int index = directive->position.value_or(next);
        if (!directive->position) {
            ++next;
        }
        // A placeholder naming a missing argument adds nothing, and the counter has already moved
        // on.
        if (index < 0 || static_cast<std::size_t>(index) >= arguments.size()) {
            continue;
        }
        if (directive->kind == 'f' && separator.empty()) {
            separator = decimalSeparator(localeCode);
        }
        result += fill(*directive, arguments[static_cast<std::size_t>(index)], separator);
    }
    return result;
}

// Indices are recorded even where no argument exists, and repeats are kept: "%1$@ %1$@" lists
// argument 0 twice. Sorting orders the placeholders by argument, then by kind.
std::vector<FormatPlaceholder> placeholdersOf(std::string_view format) {
    std::vector<FormatPlaceholder> placeholders;
    int next = 0;
    std::size_t i = 0;
    while ((i = format.find('%', i)) != std::string_view::npos) {
        const auto directive = parseDirective(format, i);
        if (!directive) {
            ++i;
            continue;
        }
        i += directive->length;
        if (directive->kind == 0) {
            continue;
        }
        const int index = directive->position.value_or(next);
        if (!directive->position) {
            ++next;
        }
        placeholders.push_back({index, directive->kind});
    }
    std::sort(placeholders.begin(), placeholders.end());
    return placeholders;
}

} // namespace qnt
