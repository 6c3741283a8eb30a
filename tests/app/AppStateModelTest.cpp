/*
 * Tests AppState's start-up model and the static helpers offered by AppState and AppEnvironment.
 * The first group checks what constructing AppState does to user defaults: registered defaults can
 * be read without being stored, stored values win, and a fractional fontScale is rewritten as a
 * whole percent. Other tests check initial values, the starting language, and the
 * willChange-then-changed order of setters. They also cover AppSection raw values, recommended
 * directories, command-line and environment flags, and the minimum file size threshold. A final
 * fixture wires the real bookmark store, scanner and folder picker hook together.
 */
#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/AppEnvironment.h"
#include "app/AppState.h"
#include "platform/UserDefaults.h"
#include "services/BookmarkStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qnt {
namespace {

// Each test gets an empty settings file of its own.
class AppStateModel : public test::StateTest {};

// Registration makes these values readable while hasStoredValue stays false, so a first start
// writes nothing to the settings file.
TEST_F(AppStateModel, FirstStartReadsRegisteredDefaultsWithoutWritingThem) {
    AppState state(test::fakeServices());
    auto& defaults = UserDefaults::standard();
    EXPECT_DOUBLE_EQ(defaults.doubleValue("minFileSizeMB"), 1.0);
    EXPECT_FALSE(defaults.boolValue("enablePermanentDelete"));
    EXPECT_EQ(defaults.integer("fontScale"), 115);
    EXPECT_TRUE(defaults.boolValue("autoQuitApps"));
    EXPECT_TRUE(defaults.boolValue("allowAdminDelete"));
    EXPECT_FALSE(defaults.hasStoredValue("fontScale"));
    EXPECT_FALSE(defaults.hasStoredValue("allowAdminDelete"));
}

TEST_F(AppStateModel, StoredValuesSurviveRegistration) {
    UserDefaults::standard().set("allowAdminDelete", false);
    AppState state(test::fakeServices());
    EXPECT_FALSE(UserDefaults::standard().boolValue("allowAdminDelete"));
}

TEST_F(AppStateModel, FontScaleFactorBecomesNearestWholePercent) {
    // Each case stores a value, builds AppState and reads back what is stored, together with
    // whether it was rewritten.
    struct Case {
        PlistValue stored;
        std::int64_t expected;
        bool rewritten;
    };
    // Factors such as 1.15 and 2.675 become the whole percents 115 and 268, while integers stay as
    // stored; 10.0 also stays, so not every double is treated as a factor.
    const Case cases[] = {
        {1.15, 115, true}, {1.3, 130, true}, {0.5, 50, true}, {2.675, 268, true},
        {115, 115, false}, {0, 0, false},    {10, 10, false}, {10.0, 10, false},
    };
    for (const auto& c : cases) {
        UserDefaults::standard().set("fontScale", c.stored);
        AppState state(test::fakeServices());
        const auto stored = UserDefaults::standard().storedObject("fontScale");
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->asInteger(), c.expected) << PropertyList::toXml(c.stored);
        if (c.rewritten) {
            // A rewritten value must now be held as an int64 and no longer as the original double.
            EXPECT_TRUE(std::holds_alternative<std::int64_t>(stored->storage()));
        } else {
            EXPECT_EQ(*stored, c.stored);
        }
    }
}

TEST_F(AppStateModel, StartUpOpensAuthorizedFoldersAndCountsThem) {
    auto services = test::fakeServices();
    bool started = false;
    services.startAccessingAuthorizedFolders = [&] { started = true; };
    // The count is 3 only after startAccessingAuthorizedFolders has run, so expecting 3 shows the
    // constructor opens the folders before it reads the count.
    services.authorizedFolderCount = [&] { return started ? std::int64_t{3} : std::int64_t{0}; };
    AppState state(std::move(services));
    EXPECT_EQ(state.authorizedDirectoryCount(), 3);
}

TEST_F(AppStateModel, InitialValues) {
    AppState state(test::fakeServices());
    EXPECT_EQ(state.section(), AppSection::analysis);
    EXPECT_EQ(state.rootNode(), nullptr);
    EXPECT_FALSE(state.isScanning());
    EXPECT_FALSE(state.scanRootURL().has_value());
    EXPECT_EQ(state.scanGeneration(), 0);
    EXPECT_FALSE(state.toast().has_value());
    EXPECT_EQ(state.languageCode(), L10n::effectiveCode());
    EXPECT_FALSE(state.previewAuthorizationOverride);
}

TEST_F(AppStateModel, LanguageStartsFromTheLanguageInForce) {
    // The override is set before construction, so AppState takes its starting language from the
    // language already in force; zh-Hant maps to AppLanguage::zhHant.
    L10n::setOverrideCode("ja");
    AppState pinned(test::fakeServices());
    EXPECT_EQ(pinned.language(), AppLanguage::ja);
    EXPECT_EQ(pinned.languageCode(), "ja");
    L10n::setOverrideCode("zh-Hant");
    AppState traditional(test::fakeServices());
    EXPECT_EQ(traditional.language(), AppLanguage::zhHant);
    EXPECT_EQ(traditional.languageCode(), "zh-Hant");
}

TEST_F(AppStateModel, EveryAssignmentIsAnnouncedBeforeItTakesEffect) {
    AppState state(test::fakeServices());
    std::vector<std::string> seen;
    // This handler reads the alert while willChange fires; seeing none first and x second proves
    // the announcement comes before the assignment.
    QObject::connect(&state, &AppState::willChange, [&] {
        seen.push_back("will:" + (state.alertMessage() ? *state.alertMessage() : std::string("none")));
    });
    QObject::connect(&state, &AppState::alertMessageChanged, [&] { seen.push_back("alert"); });
    QObject::connect(&state, &AppState::changed, [&] { seen.push_back("changed"); });
    state.setAlertMessage(std::string("x"));
    state.setAlertMessage(std::string("x")); // equal value: announced all the same
    const std::vector<std::string> expected{"will:none", "alert", "changed", "will:x", "alert", "changed"};
    EXPECT_EQ(seen, expected);
}

TEST(AppSection, RawValuesAreExactAndCaseSensitive) {
    // Every section's raw value round-trips through fromRawValue; the bad inputs below show
    // matching is exact, with no case folding, trimming or separator handling.
    for (AppSection section : AppSections::allCases()) {
        EXPECT_EQ(AppSections::fromRawValue(AppSections::rawValue(section)), section);
    }
    EXPECT_EQ(AppSections::allCases().size(), 10u);
    EXPECT_EQ(AppSections::fromRawValue("largeFiles"), AppSection::largeFiles);
    for (const char* bad : {"LargeFiles", "", "large-files", "largefiles", " largeFiles"}) {
        EXPECT_FALSE(AppSections::fromRawValue(bad).has_value()) << bad;
    }
    EXPECT_EQ(AppSections::title(AppSection::apps), "应用清理");
    EXPECT_EQ(AppSections::icon(AppSection::systemData), "internaldrive.fill");
}

TEST(AppStateStatics, RecommendedDirectoriesFollowTheRealHome) {
    // Paths are built from the given home, so a made-up home can be checked; /Applications is the
    // one entry outside it.
    const auto rows = AppState::recommendedDirectories("/Users/demo");
    std::vector<std::string> paths;
    for (const auto& row : rows) {
        paths.push_back(row.path);
    }
    const std::vector<std::string> expected{"/Users/demo",           "/Applications",       "/Users/demo/Library",
                                            "/Users/demo/Downloads", "/Users/demo/Desktop", "/Users/demo/Movies",
                                            "/Users/demo/Pictures"};
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(rows[0].name, "整个用户目录");
}

TEST(AppStateStatics, SnapshotFlagMatchesOnlyTheWholeArgument) {
    using AppEnvironment::containsSnapshotFlag;
    // Only an argument equal to --snapshot counts; a value joined with =, a different case or an
    // empty argument list does not.
    EXPECT_TRUE(containsSnapshotFlag({"prog", "--snapshot"}));
    EXPECT_TRUE(containsSnapshotFlag({"prog", "--snapshot", "out.png"}));
    EXPECT_FALSE(containsSnapshotFlag({"prog", "--snapshot=x"}));
    EXPECT_FALSE(containsSnapshotFlag({"prog", "--Snapshot"}));
    EXPECT_FALSE(containsSnapshotFlag({}));
}

TEST(AppStateStatics, StagingFlagActsOnExactlyOne) {
    using AppEnvironment::isStagingValueOn;
    // Only the exact string 1 turns staging on; whitespace, leading zeros, words like true and a
    // null value are all off.
    EXPECT_TRUE(isStagingValueOn("1"));
    for (const char* value : {"", "0", "true", "01", " 1", "1 ", "1\n", "yes"}) {
        EXPECT_FALSE(isStagingValueOn(value)) << '"' << value << '"';
    }
    EXPECT_FALSE(isStagingValueOn(nullptr));
    // Read at the moment of asking, never cached.
    qputenv("QNT_TEST_STAGING", "1");
    EXPECT_TRUE(AppEnvironment::stagingFlag("QNT_TEST_STAGING"));
    qputenv("QNT_TEST_STAGING", "true");
    EXPECT_FALSE(AppEnvironment::stagingFlag("QNT_TEST_STAGING"));
    qunsetenv("QNT_TEST_STAGING");
    EXPECT_FALSE(AppEnvironment::stagingFlag("QNT_TEST_STAGING"));
}

TEST(AppStateStatics, StagingPresenceIgnoresTheValue) {
    const char* name = "QNT_TEST_STAGING_PRESENCE";
    ::unsetenv(name);
    // stagingPresent only checks that the variable is set, so an empty value or 0 still counts as
    // present.
    EXPECT_FALSE(AppEnvironment::stagingPresent(name));
    for (const char* value : {"", "0", "1", "/some/dump.txt"}) {
        ::setenv(name, value, 1);
        EXPECT_TRUE(AppEnvironment::stagingPresent(name)) << '"' << value << '"';
    }
    ::unsetenv(name);
    EXPECT_FALSE(AppEnvironment::stagingPresent(name));
}

TEST(AppStateStatics, MinFileSizeThreshold) {
    // Megabytes are decimal, so 1.0 gives 1,000,000 bytes and 0.25 gives 250,000. Zero and
    // negatives get a 100,000-byte floor, and NaN and infinities get the 1,000,000 default. 9.2e12
    // MB is 9.2e18 bytes and still fits in int64, but 9223372036854.775807 MB reaches 2^63 and
    // falls back.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double megabytes;
        std::int64_t bytes;
    } cases[] = {
        {1.0, 1'000'000},
        {0.25, 250'000},
        {0, 100'000},
        {-1, 100'000},
        {16, 16'000'000},
        {std::nan(""), 1'000'000},
        {inf, 1'000'000},
        {-inf, 1'000'000},
        // A byte count beyond 64 bits counts as no value: the default.
        {9.2e12, 9'200'000'000'000'000'000},
        {9223372036854.775807, 1'000'000},
        {1e300, 1'000'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppState::minFileSizeThreshold(c.megabytes), c.bytes) << c.megabytes;
    }
}

} // namespace
} // namespace qnt

namespace qnt {
namespace {

// Resets the global default folder picker after each test, so the hook installed here cannot leak
// into later tests.
class AppStateLive : public test::StateTest {
protected:
    void TearDown() override { FolderPickers::setDefault({}); }
};

// The real store, scanner and picker hook wired together: the chosen folder is remembered in the
// (temporary) settings and scanned for real.
TEST_F(AppStateLive, ChosenFolderIsAuthorizedAndScanned) {
    // A 2,000,000-byte file is above the default 1,000,000-byte threshold, so the scan keeps it
    // and its data directory becomes the selected node.
    test::TempDir dir("qnt-live-");
    test::writeFile(dir / "data/big.bin", std::string(2'000'000, 'x'));
    std::vector<FolderPickerRequest> requests;
    FolderPickers::setDefault([&](const FolderPickerRequest& request) -> std::optional<std::string> {
        requests.push_back(request);
        return dir.path();
    });
    // Built without fake services, so the count it reports must agree with the shared
    // BookmarkStore.
    AppState state;
    const std::int64_t before = state.authorizedDirectoryCount();
    EXPECT_EQ(before, static_cast<std::int64_t>(BookmarkStore::shared().directories().size()));

    state.chooseFolderAndScan();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(state.authorizedDirectoryCount(), before + 1);
    EXPECT_TRUE(BookmarkStore::shared().isPathAuthorized(dir.path()));
    ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
    ASSERT_TRUE(state.rootNode());
    EXPECT_EQ(state.rootNode()->path(), dir.path());
    EXPECT_EQ(state.selectedNode()->name, "data");
    // Removes the folder from the shared store so the temporary directory is not left authorized
    // after the test.
    BookmarkStore::shared().removeDirectory({dir.path(), {}});
}

} // namespace
} // namespace qnt
