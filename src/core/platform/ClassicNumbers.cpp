#include "platform/ClassicNumbers.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace qnt {

namespace {

locale_t classicLocale() {
    static const locale_t classic = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return classic;
}

} // namespace

namespace ClassicNumbers {

std::optional<double> parseReal(std::string_view text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        return std::nullopt;
    }
    const std::string copy(text);
    char* end = nullptr;
    const double value = ::strtod_l(copy.c_str(), &end, classicLocale());
    if (end != copy.c_str() + copy.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace ClassicNumbers

ClassicNumbersScope::ClassicNumbersScope() {
    // A copy of the locale in force with only its numbers replaced, so that texts, collation and
    // character classes go on as the user's.
    const locale_t current = ::duplocale(::uselocale(static_cast<locale_t>(nullptr)));
    if (current == static_cast<locale_t>(nullptr)) {
        return;
    }
    m_numbers = ::newlocale(LC_NUMERIC_MASK, "C", current);
    if (m_numbers == static_cast<locale_t>(nullptr)) {
        ::freelocale(current);
        return;
    }
    m_previous = ::uselocale(m_numbers);
}

ClassicNumbersScope::~ClassicNumbersScope() {
    if (m_numbers != static_cast<locale_t>(nullptr)) {
        ::uselocale(m_previous);
        ::freelocale(m_numbers);
    }
}

} // namespace qnt
