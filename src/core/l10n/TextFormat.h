#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qnt {

// A number of things among the arguments of a text: it prints as its digits, plain ("1234") or
// grouped with "," ("1,234"), and it makes L10n::format choose the plural form of the
// translation that the interface language uses for that number ("1 file", "2 files").
struct Count {
    enum class Digits { plain, grouped };

    std::int64_t value = 0;
    Digits digits = Digits::plain;

    [[nodiscard]] static Count plain(std::int64_t n) { return {n, Digits::plain}; }
    [[nodiscard]] static Count grouped(std::int64_t n) { return {n, Digits::grouped}; }
    [[nodiscard]] std::string text() const;
    bool operator==(const Count&) const = default;
};

// One argument of a translated format string.
using FormatArg = std::variant<std::string, double, std::int64_t, Count>;

// Fills "%@" (any argument as text, a Count as its digits), "%.Nf" (a number with N decimals,
// the separator of the locale code), "%d"/"%ld" (an integer), positional "%1$@" and "%%". The
// format comes from a translation table and is untrusted: a placeholder without an argument, or
// of a type that does not fit, is filled with an empty text; unknown specifiers are copied as
// they stand. Never reads past the arguments, never crashes.
[[nodiscard]] std::string formatText(std::string_view format, std::initializer_list<FormatArg> args,
                                     std::string_view localeCode = "en");

// One placeholder of a format: the 0-based argument it takes and its kind ('@', 'f' or 'd').
struct FormatPlaceholder {
    int argument = 0;
    char kind = '@';
    auto operator<=>(const FormatPlaceholder&) const = default;
};

// The placeholders of a format, sorted by argument, so that a translation that reorders its
// arguments with "%2$@ … %1$@" has the same placeholders as its key.
[[nodiscard]] std::vector<FormatPlaceholder> placeholdersOf(std::string_view format);

// The decimal separator of a locale code ("." for "en", "," for "de"); "." when unknown.
[[nodiscard]] std::string decimalSeparator(std::string_view localeCode);

} // namespace qnt
