/*
 * Reads the variable afresh on each call; an unset variable does not count as one.
 */
#include "app/StagingEnvironment.h"

#include <cstdlib>
#include <string_view>

namespace qnt::StagingEnvironment {

bool isOne(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::string_view(value) == "1";
}

} // namespace qnt::StagingEnvironment
