// How a segmented control shares its width among labels of different lengths.
#include "views/controls/SegmentedControl.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace qnt {
namespace {

struct WidthCase {
    const char* name;
    std::vector<double> labels;
    std::vector<double> shortest;
    double room;
    std::vector<double> expected;
};

void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.name;
}

class SegmentWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(SegmentWidths, SharesTheRoomAsALabelNeedsIt) {
    const WidthCase& c = GetParam();
    const std::vector<double> widths = SegmentedControl::segmentWidths(c.labels, c.shortest, c.room);
    ASSERT_EQ(widths.size(), c.expected.size());
    for (std::size_t i = 0; i < widths.size(); ++i) {
        EXPECT_NEAR(widths[i], c.expected[i], 0.01) << "segment " << i;
    }
    if (!widths.empty()) {
        // The segments fill the control exactly: no gap at its end, nothing past it.
        EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), c.room, 0.01);
    }
}

const WidthCase kWidthCases[] = {
    // Every label fits an equal share with its padding of 8 on either side.
    {"equal_shares", {30, 40, 20}, {10, 10, 10}, 180, {60, 60, 60}},
    // "ユーザシステムすべて": the widest does not fit a third, the three together do; each gets its
    // label, the padding there is room for (8), and an equal part of what is left.
    {"as_wide_as_labels", {40, 100, 30}, {10, 10, 10}, 240, {63.333, 123.333, 53.333}},
    // Less room than labels and full padding: the padding narrows (to 5 here) before any label is cut.
    {"padding_gives_way", {40, 100, 30}, {10, 10, 10}, 200, {50, 110, 40}},
    // Too little even at the least padding (3): the short labels stay whole, the long one gives way.
    {"long_label_shortened", {40, 200, 30}, {10, 10, 10}, 200, {46, 118, 36}},
    // Not even the shortest forms fit: all share what there is.
    {"nothing_fits", {40, 200, 30}, {30, 30, 30}, 60, {20, 20, 20}},
    {"no_segments", {}, {}, 100, {}},
};

INSTANTIATE_TEST_SUITE_P(Labels, SegmentWidths, ::testing::ValuesIn(kWidthCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qnt
