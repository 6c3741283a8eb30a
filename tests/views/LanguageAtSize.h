#pragma once

#include "CaseNames.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace qnt::test {

// An interface language and a text size (percent), the way a case of a table names them.
struct LanguageAtSize {
    const char* language;
    int percent;
};

inline void PrintTo(const LanguageAtSize& c, std::ostream* os) {
    *os << c.language << " at " << c.percent << " %";
}

// "de_140": the case's name in a table.
inline std::string caseName(const LanguageAtSize& c) {
    return wordsOf(c.language) + "_" + std::to_string(c.percent);
}

// Stores the language and text size as the settings page does for the life of the object, and
// removes both afterwards. Made after anything that points the settings at a fresh file.
class InterfaceAt {
public:
    explicit InterfaceAt(const LanguageAtSize& c) {
        L10n::setOverrideCode(c.language);
        UserDefaults::standard().set("fontScale", PlistValue(std::int64_t{c.percent}));
    }
    ~InterfaceAt() {
        UserDefaults::standard().remove("fontScale");
        L10n::setOverrideCode(std::nullopt);
    }
    InterfaceAt(const InterfaceAt&) = delete;
    InterfaceAt& operator=(const InterfaceAt&) = delete;
};

} // namespace qnt::test
