#pragma once

#include <locale.h>
#include <optional>
#include <string_view>

namespace qnt {

// Numbers in files, arguments and tool outputs are one text in every locale: a point before the
// decimals, no grouping. The toolkit switches the C library to the user's locale at start, and
// there strtod, atof and printf's %f read and write a comma (German, French, ...).
namespace ClassicNumbers {

// The whole of text read as strtod reads it in the "C" locale (a sign, decimals, an exponent, a
// hexadecimal real, "inf", "nan"); nothing when it is empty, starts with a space or has anything
// left over.
[[nodiscard]] std::optional<double> parseReal(std::string_view text);

} // namespace ClassicNumbers

// While it lives, the C library reads and writes numbers on this thread as in the "C" locale (for
// a library that calls atof or printf inside, such as the property-list parser); every other
// category stays the thread's own, and the thread's locale is put back when it goes.
class ClassicNumbersScope {
public:
    ClassicNumbersScope();
    ~ClassicNumbersScope();
    ClassicNumbersScope(const ClassicNumbersScope&) = delete;
    ClassicNumbersScope& operator=(const ClassicNumbersScope&) = delete;

private:
    locale_t m_previous = nullptr;
    locale_t m_numbers = nullptr;
};

} // namespace qnt
