#pragma once

// A scanned tree made in memory that is one chain of folders, as deep as a test needs.

#include "model/FileNode.h"

#include <functional>
#include <string>

namespace qnt::test {

// rootName, then `depth` folders named "d", one inside the other. atLevel sees each of them (the
// root is level 0) before the next is made, to add files to it; the tree is then finalised.
inline FileNode::Ptr nodeChain(const std::string& rootName, int depth,
                               const std::function<void(FileNode&, int)>& atLevel = {}) {
    FileNode::Ptr root = FileNode::makeDirectory(rootName);
    FileNode::Ptr tip = root;
    for (int level = 0;; ++level) {
        if (atLevel) {
            atLevel(*tip, level);
        }
        if (level == depth) {
            break;
        }
        FileNode::Ptr next = FileNode::makeDirectory("d");
        tip->append(next);
        tip = next;
    }
    root->finalizeTree();
    return root;
}

} // namespace qnt::test
