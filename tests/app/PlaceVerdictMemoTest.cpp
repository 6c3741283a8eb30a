#include "app/PlaceVerdictMemo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qnt {
namespace {

// A judge that counts its calls and refuses what it is told to, and circumstances the test sets.
struct Fixture {
    int judged = 0;
    std::optional<std::string> refused;
    std::optional<std::string> circumstances = std::string("home\nmounts A");
    PlaceVerdictMemo memo{
        [this](const std::string& path) {
            ++judged;
            return PlaceVerdict{path == refused ? std::optional<std::string>("refused") : std::nullopt, {}, false};
        },
        [this] { return circumstances; }};
};

TEST(PlaceVerdictMemo, JudgesAgainOnlyWhenThePathOrWhatItRestsOnChanges) {
    Fixture f;
    EXPECT_EQ(f.memo("/home/u/a").reason, std::nullopt);
    EXPECT_EQ(f.memo("/home/u/a").reason, std::nullopt);
    EXPECT_EQ(f.judged, 1);

    // A mount came: the same path is judged anew, and the new verdict is the one given after.
    f.refused = "/home/u/a";
    f.circumstances = "home\nmounts A\nmounts B";
    EXPECT_EQ(f.memo("/home/u/a").reason, std::optional<std::string>("refused"));
    EXPECT_EQ(f.memo("/home/u/a").reason, std::optional<std::string>("refused"));
    EXPECT_EQ(f.judged, 2);

    // Another path, then the first again: only the last one judged is kept.
    EXPECT_EQ(f.memo("/home/u/b").reason, std::nullopt);
    EXPECT_EQ(f.memo("/home/u/a").reason, std::optional<std::string>("refused"));
    EXPECT_EQ(f.judged, 4);
}

TEST(PlaceVerdictMemo, NothingIsKeptWhileTheMountTableCannotBeRead) {
    Fixture f;
    f.circumstances = std::nullopt;
    (void)f.memo("/home/u/a");
    (void)f.memo("/home/u/a");
    EXPECT_EQ(f.judged, 2);
    // Readable again: what was judged without it is not taken for a verdict made with it.
    f.circumstances = "home\nmounts A";
    f.refused = "/home/u/a";
    EXPECT_EQ(f.memo("/home/u/a").reason, std::optional<std::string>("refused"));
    EXPECT_EQ(f.judged, 3);
}

TEST(PlaceVerdictMemo, LiveCircumstancesNameTheHomeAndTheMountTable) {
    const std::optional<std::string> now = PlaceVerdictMemo::liveCircumstances();
    ASSERT_TRUE(now.has_value());
    EXPECT_NE(now->find(" / "), std::string::npos) << "the root mount is listed";
}

} // namespace
} // namespace qnt
