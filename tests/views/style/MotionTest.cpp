#include "views/style/Motion.h"

#include <gtest/gtest.h>

#include <QColor>

namespace qnt {
namespace {

TEST(MotionTest, BlendKeepsTheEndsAndMixesWithAlphaPremultiplied) {
    const QColor faint = QColor::fromRgbF(0, 0, 0, 0.16F);
    const QColor accent = QColor::fromRgbF(0.17F, 0.51F, 0.96F, 1);
    EXPECT_EQ(Motion::blend(faint, accent, 0), faint);
    EXPECT_EQ(Motion::blend(faint, accent, 1), accent);
    EXPECT_EQ(Motion::blend(faint, accent, -0.5), faint);
    EXPECT_EQ(Motion::blend(faint, accent, 1.5), accent);

    // Half-way from clear to red is red at half strength, not a dark red.
    const QColor half = Motion::blend(QColor::fromRgbF(0, 0, 0, 0), QColor::fromRgbF(1, 0, 0, 1), 0.5);
    EXPECT_NEAR(half.redF(), 1, 1e-3);
    EXPECT_NEAR(half.alphaF(), 0.5, 1e-3);
    const QColor mid = Motion::blend(faint, accent, 0.5);
    EXPECT_NEAR(mid.alphaF(), 0.58, 1e-3);
    EXPECT_NEAR(mid.blueF(), 0.96 * 0.5 / 0.58, 1e-3);
    EXPECT_EQ(Motion::blend(QColor::fromRgbF(1, 0, 0, 0), QColor::fromRgbF(0, 1, 0, 0), 0.5).alpha(), 0);
}

TEST(MotionTest, SpringStartsAtRestOvershootsALittleAndSettles) {
    EXPECT_DOUBLE_EQ(Motion::springPosition(0, 0.3, 0.8), 0);
    // A damping fraction of 0.8 overshoots by about 1.5 %, first at half the damped period.
    EXPECT_NEAR(Motion::springPosition(0.25, 0.3, 0.8), 1.015, 0.001);
    EXPECT_NEAR(Motion::springPosition(1, 0.3, 0.8), 1, 1e-6);
}

} // namespace
} // namespace qnt
