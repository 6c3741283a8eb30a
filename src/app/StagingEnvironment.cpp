#include "app/StagingEnvironment.h"

#include <cstdlib>
#include <cstring>

namespace qnt::StagingEnvironment {

bool isOne(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

bool isPresent(const char* name) {
    return std::getenv(name) != nullptr;
}

} // namespace qnt::StagingEnvironment
