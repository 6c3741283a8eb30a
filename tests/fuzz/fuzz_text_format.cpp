// Translation tables hold format strings and .strings syntax that the program reads as data:
// neither the table reader nor the formatter may crash or read past its arguments.
#include "l10n/StringsTable.h"
#include "l10n/TextFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, value] : qnt::StringsTable::parseEntries(text)) {
        (void)qnt::formatText(value, {std::string("x"), 1.5, std::int64_t{7}, qnt::Count::grouped(-1234)}, "de");
        (void)qnt::StringsTable::splitPluralKey(key);
        (void)qnt::placeholdersOf(key);
    }
    (void)qnt::formatText(text, {std::string("a"), 2.25}, "fr");
    (void)qnt::formatText(text, {}, "en");
    return 0;
}
