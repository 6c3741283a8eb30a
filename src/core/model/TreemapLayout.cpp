/*
 * Lays out nodes as a squarified treemap. layout keeps the leading nodes of positive size, passes
 * their sizes to squarify, and insets the returned rectangles into tiles. squarify scales values
 * to areas of the whole rectangle. It then repeatedly fills a row along the shorter side of what
 * is left, adding items while the row's worst aspect ratio does not grow, and cuts that row off
 * the remaining rectangle.
 */
#include "model/TreemapLayout.h"

#include <algorithm>
#include <limits>

namespace qnt::TreemapLayout {

namespace {

constexpr double kInset = 1.2;
constexpr double kMinDivisor = 0.0001;

double worstRatio(double side, double sum, double hi, double lo) {
    // A zero or NaN sum or smallest area rates as the worst possible ratio instead of dividing by
    // zero.
    if (!(sum > 0) || !(lo > 0)) {
        return std::numeric_limits<double>::max();
    }
    const double side2 = side * side;
    const double sum2 = sum * sum;
    return std::max(side2 * hi / sum2, sum2 / (side2 * lo));
}

} // namespace

std::vector<TreemapRect> squarify(const std::vector<double>& values, const TreemapRect& rect) {
    std::vector<TreemapRect> out(values.size());
    if (values.empty()) {
        return out;
    }
    double total = 0;
    for (double v : values) {
        total += v;
    }
    if (!(total > 0) || !(rect.width > 0) || !(rect.height > 0)) {
        return out;
    }
    const double wholeArea = rect.width * rect.height;
    std::vector<double> areas;
    areas.reserve(values.size());
    for (double v : values) {
        areas.push_back(wholeArea * (v / total));
    }

    TreemapRect remaining = rect;
    std::size_t start = 0;
    const std::size_t count = areas.size();
    // Stops once the remaining strip is 0.5 or less across; items not yet placed keep the empty
    // rectangle.
    while (start < count && std::min(remaining.width, remaining.height) > 0.5) {
        const double side = std::min(remaining.width, remaining.height);
        // The row's largest and smallest areas only grow and shrink as items join, so they are
        // kept as running values: the result is the same as recomputing them per candidate.
        double sum = areas[start];
        double hi = areas[start];
        double lo = areas[start];
        double worst = worstRatio(side, sum, hi, lo);
        std::size_t end = start + 1;
        while (end < count) {
            const double a = areas[end];
            const double nextSum = sum + a;
            const double nextHi = std::max(hi, a);
            const double nextLo = std::min(lo, a);
            const double nextWorst = worstRatio(side, nextSum, nextHi, nextLo);
            // An equal ratio still joins the row. Example: values {2,1,1} in a 4×2 rectangle give
            // areas {4,2,2}. The row [4] rates 1, and adding 2 rates 4.5, so 4 fills a 2×2 column
            // at x 0. Then [2] rates 2 and [2,2] also rates 2, so both share the next 2-wide
            // column as two 2×1 rectangles.
            if (nextWorst > worst) {
                break;
            }
            sum = nextSum;
            hi = nextHi;
            lo = nextLo;
            worst = nextWorst;
            ++end;
        }

        if (remaining.height <= remaining.width) {
            const double thickness = sum / remaining.height;
            // A row of zero areas has thickness 0; the floor gives its items zero length instead
            // of a division by zero.
            const double divisor = thickness <= kMinDivisor ? kMinDivisor : thickness;
            double y = remaining.y;
            for (std::size_t i = start; i < end; ++i) {
                const double h = areas[i] / divisor;
                out[i] = {remaining.x, y, thickness, h};
                y += h;
            }
            remaining = {remaining.x + thickness, remaining.y, std::max(remaining.width - thickness, 0.0),
                         remaining.height};
        } else {
            const double thickness = sum / remaining.width;
            const double divisor = thickness <= kMinDivisor ? kMinDivisor : thickness;
            double x = remaining.x;
            for (std::size_t i = start; i < end; ++i) {
                const double w = areas[i] / divisor;
                out[i] = {x, remaining.y, w, thickness};
                x += w;
            }
            remaining = {remaining.x, remaining.y + thickness, remaining.width,
                         std::max(remaining.height - thickness, 0.0)};
        }
        start = end;
    }
    return out;
}

std::vector<TreemapTile> layout(const std::vector<FileNode::Ptr>& nodes, const TreemapRect& rect, std::size_t limit) {
    std::vector<FileNode::Ptr> kept;
    kept.reserve(std::min(limit, nodes.size()));
    for (const auto& node : nodes) {
        // limit counts kept nodes, not scanned ones: null nodes and nodes of size 0 or less are
        // skipped without taking a place.
        if (kept.size() >= limit) {
            break;
        }
        if (node && node->size > 0) {
            kept.push_back(node);
        }
    }
    if (kept.empty() || rect.width <= 4 || rect.height <= 4) {
        return {};
    }
    std::vector<double> values;
    values.reserve(kept.size());
    for (const auto& node : kept) {
        values.push_back(static_cast<double>(node->size));
    }
    const std::vector<TreemapRect> rects = squarify(values, rect);

    std::vector<TreemapTile> tiles;
    tiles.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const TreemapRect& r = rects[i];
        const double w = r.width - 2 * kInset;
        const double h = r.height - 2 * kInset;
        // Each rectangle shrinks by 1.2 on every side, so one 3.4 or less across is left 1 or less
        // and is dropped.
        if (w > 1 && h > 1) {
            tiles.push_back({kept[i], {r.x + kInset, r.y + kInset, w, h}});
        }
    }
    return tiles;
}

} // namespace qnt::TreemapLayout
