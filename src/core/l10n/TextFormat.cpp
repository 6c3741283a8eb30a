#include "l10n/TextFormat.h"

namespace qnt {
std::string formatText(std::string_view format, std::initializer_list<FormatArg>, std::string_view) {
    return std::string(format);
}
} // namespace qnt
