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

constexpr int kMaxPrecision = 30;
constexpr int kMaxArgument = 99;

struct Spec {
    std::size_t length = 0;       // bytes of the specifier, "%" included
    std::optional<int> position;  // 0-based explicit argument
    std::optional<int> precision; // digits after the decimal point
    char kind = 0;                // '@', 'f', 'd'; 0 for "%%"
};

// Parses the specifier that starts at format[at] == '%'; nothing when it is not one we know.
std::optional<Spec> parseSpec(std::string_view format, std::size_t at) {
    std::size_t i = at + 1;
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
    Spec spec;
    if (i < format.size() && format[i] == '%') {
        spec.length = 2;
        return spec;
    }
    if (auto n = number(kMaxArgument)) {
        if (i >= format.size() || format[i] != '$' || *n < 1) {
            return std::nullopt; // digits without "$" are a width, which no table needs
        }
        spec.position = *n - 1;
        ++i;
    }
    if (i < format.size() && format[i] == '.') {
        ++i;
        const auto precision = number(kMaxPrecision);
        if (!precision && i < format.size() && format[i] >= '0' && format[i] <= '9') {
            return std::nullopt; // a precision beyond reason
        }
        spec.precision = precision.value_or(0);
    }
    int longs = 0;
    while (i < format.size() && format[i] == 'l' && longs < 2) {
        ++i;
        ++longs;
    }
    if (i >= format.size()) {
        return std::nullopt;
    }
    const char c = format[i];
    if (c == '@' && !spec.precision && longs == 0) {
        spec.kind = '@';
    } else if (c == 'f' && longs == 0) {
        spec.kind = 'f';
    } else if ((c == 'd' || c == 'i') && !spec.precision) {
        spec.kind = 'd';
    } else {
        return std::nullopt;
    }
    spec.length = i + 1 - at;
    return spec;
}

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

std::string shortest(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string fill(const Spec& spec, const FormatArg& arg, std::string_view separator) {
    const auto* count = std::get_if<Count>(&arg);
    switch (spec.kind) {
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
        return shortest(std::get<double>(arg));
    case 'f':
        if (const auto* d = std::get_if<double>(&arg)) {
            return fixed(*d, spec.precision.value_or(6), separator);
        }
        if (const auto* i = std::get_if<std::int64_t>(&arg)) {
            return fixed(static_cast<double>(*i), spec.precision.value_or(6), separator);
        }
        if (count) {
            return fixed(static_cast<double>(count->value), spec.precision.value_or(6), separator);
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
    std::string separator; // looked up only when a number needs it
    std::string result;
    result.reserve(format.size() + 16);
    int next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const auto percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            result.append(format.substr(i));
            break;
        }
        result.append(format.substr(i, percent - i));
        const auto spec = parseSpec(format, percent);
        if (!spec) {
            result += '%'; // unknown: copied as it stands, the text after it follows unchanged
            i = percent + 1;
            continue;
        }
        i = percent + spec->length;
        if (spec->kind == 0) {
            result += '%';
            continue;
        }
        const int index = spec->position.value_or(next);
        if (!spec->position) {
            ++next;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= arguments.size()) {
            continue;
        }
        if (spec->kind == 'f' && separator.empty()) {
            separator = decimalSeparator(localeCode);
        }
        result += fill(*spec, arguments[static_cast<std::size_t>(index)], separator);
    }
    return result;
}

std::vector<FormatPlaceholder> placeholdersOf(std::string_view format) {
    std::vector<FormatPlaceholder> placeholders;
    int next = 0;
    std::size_t i = 0;
    while ((i = format.find('%', i)) != std::string_view::npos) {
        const auto spec = parseSpec(format, i);
        if (!spec) {
            ++i;
            continue;
        }
        i += spec->length;
        if (spec->kind == 0) {
            continue;
        }
        const int index = spec->position.value_or(next);
        if (!spec->position) {
            ++next;
        }
        placeholders.push_back({index, spec->kind});
    }
    std::sort(placeholders.begin(), placeholders.end());
    return placeholders;
}

} // namespace qnt
