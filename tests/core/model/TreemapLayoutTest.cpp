/*
 * Checks TreemapLayout::squarify, which splits a rectangle into one rectangle per value, with
 * areas in proportion to the values. It also checks TreemapLayout::layout, which turns FileNode
 * sizes into tiles for at most a limited number of nodes. squarify is checked over several shapes
 * by area, containment, overlap and coverage. layout is checked by its tile counts in edge cases,
 * the inset each tile loses, which nodes the limit keeps, and whether the same input gives the
 * same tiles.
 */
#include "model/TreemapLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

// Files named f0, f1 and so on, with both sizes set to the given value and no date, in input
// order.
std::vector<FileNode::Ptr> nodesOfSizes(const std::vector<std::int64_t>& sizes) {
    std::vector<FileNode::Ptr> nodes;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        nodes.push_back(FileNode::makeFile("f" + std::to_string(i), sizes[i], sizes[i], std::nullopt));
    }
    return nodes;
}

// Each side must pass the other's by more than 1e-9, so rectangles that only touch along an edge
// do not count as overlapping.
bool overlaps(const TreemapRect& a, const TreemapRect& b) {
    const double eps = 1e-9;
    return a.x + eps < b.x + b.width && b.x + eps < a.x + a.width && a.y + eps < b.y + b.height &&
           b.y + eps < a.y + a.height;
}

TEST(TreemapLayoutTest, SquarifyAreasAreProportionalDisjointAndInside) {
    const std::vector<std::vector<double>> inputs = {
        {6, 6, 4, 3, 2, 2, 1},
        {100, 1, 1, 1, 1},
        {5, 5, 5, 5, 5, 5, 5, 5, 5},
        {1000, 700, 300, 120, 80, 40, 30, 20, 10, 5, 3, 2, 1},
    };
    // A wide, a tall and a fractional rectangle, the tall one offset from the origin.
    const std::vector<TreemapRect> rects = {{0, 0, 600, 400}, {10, 20, 300, 900}, {0, 0, 97.5, 61.25}};
    for (const auto& values : inputs) {
        for (const auto& rect : rects) {
            const auto out = TreemapLayout::squarify(values, rect);
            ASSERT_EQ(out.size(), values.size());
            const double total = std::accumulate(values.begin(), values.end(), 0.0);
            double covered = 0;
            for (std::size_t i = 0; i < out.size(); ++i) {
                const auto& r = out[i];
                // For example, item 0 of {6, 6, 4, 3, 2, 2, 1} (total 24) in a 600 × 400 rectangle
                // should get 240000 × 6 / 24 = 60000.
                const double expected = rect.width * rect.height * values[i] / total;
                EXPECT_NEAR(r.width * r.height, expected, expected * 1e-9 + 1e-9) << "item " << i;
                EXPECT_GE(r.x, rect.x - 1e-9);
                EXPECT_GE(r.y, rect.y - 1e-9);
                // The right and bottom edges allow 1e-6 of rounding, looser than the 1e-9 on the
                // left and top.
                EXPECT_LE(r.x + r.width, rect.x + rect.width + 1e-6);
                EXPECT_LE(r.y + r.height, rect.y + rect.height + 1e-6);
                covered += r.width * r.height;
                for (std::size_t j = i + 1; j < out.size(); ++j) {
                    EXPECT_FALSE(overlaps(r, out[j])) << i << " overlaps " << j;
                }
            }
            // Rows fill the rectangle without gaps.
            EXPECT_NEAR(covered, rect.width * rect.height, 1e-6 * rect.width * rect.height);
        }
    }
}

TEST(TreemapLayoutTest, TwoEqualItemsInAWideRectangleBecomeTwoSquares) {
    // Each half of 200 × 100 is 100 × 100; the comparison is exact, so no rounding is allowed.
    const auto out = TreemapLayout::squarify({1, 1}, {0, 0, 200, 100});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (TreemapRect{0, 0, 100, 100}));
    EXPECT_EQ(out[1], (TreemapRect{100, 0, 100, 100}));
}

TEST(TreemapLayoutTest, SquarifyDegenerateInputsGiveEmptyRectangles) {
    // No values give no rectangles. For all-zero values or a zero-width rectangle, every rectangle
    // returned is empty.
    EXPECT_TRUE(TreemapLayout::squarify({}, {0, 0, 10, 10}).empty());
    for (const auto& r : TreemapLayout::squarify({0, 0}, {0, 0, 10, 10})) {
        EXPECT_EQ(r, TreemapRect{});
    }
    for (const auto& r : TreemapLayout::squarify({1, 2}, {0, 0, 0, 10})) {
        EXPECT_EQ(r, TreemapRect{});
    }
}

TEST(TreemapLayoutTest, LayoutCases) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> sizes;
        TreemapRect rect;
        std::size_t limit;
        std::size_t expectedTiles;
    };
    // Sizes of zero or below get no tile. A rectangle 4 wide or 4 high gives no tiles at all, and
    // a limit of 0 gives none either. A limit of 3 gives three tiles, and zeros between larger
    // sizes are skipped, leaving three.
    const std::vector<Case> cases = {
        {"no children", {}, {0, 0, 100, 100}, 56, 0},
        {"only empty children", {0, 0, -3}, {0, 0, 100, 100}, 56, 0},
        {"rectangle four wide", {10, 20}, {0, 0, 4, 100}, 56, 0},
        {"rectangle four high", {10, 20}, {0, 0, 100, 4}, 56, 0},
        {"limit zero", {10, 20}, {0, 0, 100, 100}, 0, 0},
        {"limit cuts the list", {50, 40, 30, 20, 10}, {0, 0, 300, 200}, 3, 3},
        {"zero sizes between larger ones", {50, 0, 40, 0, 30}, {0, 0, 300, 200}, 56, 3},
    };
    for (const auto& c : cases) {
        const auto tiles = TreemapLayout::layout(nodesOfSizes(c.sizes), c.rect, c.limit);
        EXPECT_EQ(tiles.size(), c.expectedTiles) << c.name;
    }
}

TEST(TreemapLayoutTest, OneItemFillsTheRectangleLessTheInset) {
    // The tile loses 1.2 on each side: x is 10 + 1.2 = 11.2 and the width is 300 − 2.4 = 297.6;
    // likewise y is 21.2 and the height is 197.6.
    const auto tiles = TreemapLayout::layout(nodesOfSizes({42}), {10, 20, 300, 200}, 56);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_DOUBLE_EQ(tiles[0].rect.x, 11.2);
    EXPECT_DOUBLE_EQ(tiles[0].rect.y, 21.2);
    EXPECT_DOUBLE_EQ(tiles[0].rect.width, 297.6);
    EXPECT_DOUBLE_EQ(tiles[0].rect.height, 197.6);
}

TEST(TreemapLayoutTest, LimitSharesAreTakenOfTheLaidOutItemsOnly) {
    const auto nodes = nodesOfSizes({30, 10, 1000});
    const auto tiles = TreemapLayout::layout(nodes, {0, 0, 400, 100}, 2);
    ASSERT_EQ(tiles.size(), 2u);
    // The third (largest) node is beyond the limit: the two kept ones share the whole area 3:1.
    EXPECT_EQ(tiles[0].node, nodes[0]);
    EXPECT_EQ(tiles[1].node, nodes[1]);
    // Adding the 2.4 inset back gives each tile's full share of the 400 × 100 area: sizes 30 and
    // 10, so a 3:1 ratio.
    const double a0 = (tiles[0].rect.width + 2.4) * (tiles[0].rect.height + 2.4);
    const double a1 = (tiles[1].rect.width + 2.4) * (tiles[1].rect.height + 2.4);
    EXPECT_NEAR(a0 / a1, 3.0, 1e-9);
}

TEST(TreemapLayoutTest, TinyItemsGetNoTileAndOrderIsKept) {
    // One node of 1,000,000,000 bytes, followed by forty nodes of 1 to 3 bytes each.
    std::vector<std::int64_t> sizes = {1'000'000'000};
    for (int i = 0; i < 40; ++i) {
        sizes.push_back(1 + i % 3);
    }
    const auto nodes = nodesOfSizes(sizes);
    const auto tiles = TreemapLayout::layout(nodes, {0, 0, 300, 200}, 56);
    ASSERT_FALSE(tiles.empty());
    EXPECT_LT(tiles.size(), sizes.size());
    EXPECT_EQ(tiles[0].node, nodes[0]);
    std::size_t lastIndex = 0;
    // Tiles must keep the input order, and each tile kept must be wider and taller than 1.
    for (const auto& t : tiles) {
        const auto idx = static_cast<std::size_t>(std::find(nodes.begin(), nodes.end(), t.node) - nodes.begin());
        EXPECT_GE(idx, lastIndex);
        lastIndex = idx;
        EXPECT_GT(t.rect.width, 1);
        EXPECT_GT(t.rect.height, 1);
    }
}

TEST(TreemapLayoutTest, SameInputGivesTheSameTiles) {
    // Two pairs of equal sizes make ties part of what must lay out the same way each time.
    const auto nodes = nodesOfSizes({9, 7, 7, 5, 3, 3, 2, 1});
    const auto a = TreemapLayout::layout(nodes, {0, 0, 640, 480}, 56);
    const auto b = TreemapLayout::layout(nodes, {0, 0, 640, 480}, 56);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].node, b[i].node);
        EXPECT_EQ(a[i].rect, b[i].rect);
    }
}

} // namespace
} // namespace qnt
