#include "platform/Process.h"

namespace qnt::Process {
ProcessResult run(const std::vector<std::string>&, bool) {
    return {};
}
std::string outputOf(const std::vector<std::string>&) {
    return {};
}
} // namespace qnt::Process
