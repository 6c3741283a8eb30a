#include "model/FileNode.h"

namespace qnt {
FileNode::Ptr FileNode::makeDirectory(std::string name, bool isDirectory) {
    return std::make_shared<FileNode>(std::move(name), isDirectory);
}
FileNode::Ptr FileNode::makeFile(std::string fileName, std::int64_t size, std::int64_t logicalSize,
                                 std::optional<TimePoint> modifiedAt) {
    auto node = std::make_shared<FileNode>(std::move(fileName), false);
    node->size = size;
    node->logicalSize = logicalSize;
    node->modifiedAt = modifiedAt;
    node->fileCount = 1;
    return node;
}
FileNode::FileNode(std::string name_, bool isDirectory_) : name(std::move(name_)), isDirectory(isDirectory_) {}
FileNode::~FileNode() = default;
const std::unordered_set<std::string>& FileNode::packageExtensions() {
    static const std::unordered_set<std::string> set;
    return set;
}
void FileNode::append(const Ptr& child) {
    child->parent = weak_from_this();
    children.push_back(child);
}
void FileNode::finalizeTree() {}
void FileNode::removeFromParentAdjustingAncestors() {}
std::string FileNode::path() const {
    return name;
}
std::string FileNode::displayName() const {
    return name;
}
std::string FileNode::kindLabel() const {
    return {};
}
std::vector<FileNode::Ptr> FileNode::collectFiles(std::int64_t) const {
    return {};
}
FileNode::Ptr FileNode::largestFile() const {
    return nullptr;
}
} // namespace qnt
