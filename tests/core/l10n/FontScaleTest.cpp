/*
 * Checks how a stored font-scale setting becomes a text scaling factor: first through the pure
 * conversion factorFor on fixed values, then through factor(), which reads the fontScale user
 * default.
 */
#include "l10n/FontScale.h"

#include "platform/UserDefaults.h"

#include "FreshDefaults.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace qnt {
namespace {

TEST(FontScaleTest, StoredValueToFactor) {
    // Larger whole values read as percentages (115 gives 1.15), others as factors (1.3, 10); 10.5
    // gives 0.105. Zero and negatives give 1.15.
    const std::pair<double, double> cases[] = {
        {115, 1.15}, {100, 1.0}, {140, 1.4}, {1.3, 1.3}, {10, 10}, {10.5, 0.105}, {0, 1.15}, {-3, 1.15},
    };
    for (const auto& [stored, factor] : cases) {
        EXPECT_DOUBLE_EQ(FontScale::factorFor(stored), factor) << stored;
    }
    EXPECT_DOUBLE_EQ(FontScale::factorFor(std::numeric_limits<double>::quiet_NaN()), 1.15);
}

TEST(FontScaleTest, ReadsTheSettingOnEveryCall) {
    test::FreshDefaults fresh;
    EXPECT_DOUBLE_EQ(FontScale::factor(), 1.15); // absent
    UserDefaults::standard().set("fontScale", 130);
    EXPECT_DOUBLE_EQ(FontScale::factor(), 1.3);
    UserDefaults::standard().set("fontScale", "big"); // not a number reads as absent
    EXPECT_DOUBLE_EQ(FontScale::factor(), 1.15);
}

} // namespace
} // namespace qnt
