#pragma once

#include "model/FileNode.h"

#include <cstddef>
#include <vector>

namespace qnt {

struct TreemapRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const TreemapRect&) const = default;
};

// One laid-out tile; its identity is the identity of its node.
struct TreemapTile {
    FileNode::Ptr node;
    TreemapRect rect;
};

// Squarified treemap geometry: pure, deterministic, no drawing.
namespace TreemapLayout {

// Tiles for the first `limit` nodes of positive size (in the given order), areas proportional to
// their sizes within rect, each inset by 1.2 on every side; tiles that would be 1 wide or high
// or less are dropped. No tiles when rect is 4 or less on either side.
[[nodiscard]] std::vector<TreemapTile> layout(const std::vector<FileNode::Ptr>& nodes, const TreemapRect& rect,
                                              std::size_t limit);

// One rectangle per value, index for index; values that got no place keep the empty rectangle.
[[nodiscard]] std::vector<TreemapRect> squarify(const std::vector<double>& values, const TreemapRect& rect);

} // namespace TreemapLayout
} // namespace qnt
