#include "engine/DiskScanner.h"

namespace qnt::DiskScanner {
FileNode::Ptr scan(const std::string&, std::int64_t, const ScanCancellation&, const ProgressCallback&) {
    return nullptr;
}
const std::set<std::string>& skippedPaths() {
    static const std::set<std::string> paths;
    return paths;
}
} // namespace qnt::DiskScanner
