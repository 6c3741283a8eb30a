/*
 * Tests how AppState reads and writes settings through UserDefaults. It checks the registered
 * defaults and that each setSetting emits changed once and is visible, after a flush, to a
 * UserDefaults loaded fresh from the same file. A settings path that cannot be written keeps the
 * new value for this run and raises a single alert. Authorized folders are read through injected
 * store services. An updater with no configuration only stores its flag and posts a notice.
 */
#include "AppTestSupport.h"
#include "app/AppState.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

class AppStateSettings : public test::StateTest {};

TEST_F(AppStateSettings, SettingsReadTheRegisteredDefaultsAndWriteThroughAtOnce) {
    AppState state(test::fakeServices());
    // Registered defaults: enablePermanentDelete false, autoQuitApps and allowAdminDelete true,
    // fontScale 115, minFileSizeMB 1.0.
    EXPECT_FALSE(state.boolSetting("enablePermanentDelete"));
    EXPECT_TRUE(state.boolSetting("autoQuitApps"));
    EXPECT_TRUE(state.boolSetting("allowAdminDelete"));
    EXPECT_DOUBLE_EQ(state.numberSetting("fontScale"), 115);
    EXPECT_DOUBLE_EQ(state.numberSetting("minFileSizeMB"), 1.0);

    int redraws = 0;
    QObject::connect(&state, &AppState::changed, [&] { ++redraws; });
    state.setSetting("enablePermanentDelete", true);
    state.setSetting("allowAdminDelete", false);
    state.setSetting("fontScale", PlistValue(std::int64_t{140}));
    state.setSetting("minFileSizeMB", 0.25);
    // Four writes give four changed signals, one per setSetting.
    EXPECT_EQ(redraws, 4);

    // What another process would read from the file once the writes are done.
    UserDefaults::standard().flush();
    // A separate instance built from the same file path sees only what the flush put on disk.
    const UserDefaults fresh(UserDefaults::standard().filePath());
    EXPECT_TRUE(fresh.boolValue("enablePermanentDelete"));
    // allowAdminDelete defaults to true, so reading false needs a stored value, not the default.
    EXPECT_TRUE(fresh.hasStoredValue("allowAdminDelete"));
    EXPECT_FALSE(fresh.boolValue("allowAdminDelete"));
    EXPECT_EQ(fresh.integer("fontScale"), 140);
    EXPECT_DOUBLE_EQ(fresh.doubleValue("minFileSizeMB"), 0.25);
    EXPECT_DOUBLE_EQ(state.numberSetting("fontScale"), 140);
}

// A setting that cannot be written takes effect all the same, and the window's alert says once
// that the settings cannot be saved, naming what refused and why.
TEST_F(AppStateSettings, ASettingThatCannotBeSavedIsSaidOnce) {
    const test::TempDir dir;
    const std::string blocked = dir / "settings";
    test::writeFile(blocked, "a file where the settings folder goes");
    UserDefaults::standard().setFilePath(blocked + "/defaults.plist");
    AppState state(test::fakeServices());
    state.setSetting("fontScale", PlistValue(std::int64_t{140}));
    UserDefaults::standard().flush();
    // Pending events run before the alert is checked.
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(state.numberSetting("fontScale"), 140) << "in force for this run";
    EXPECT_EQ(state.alertMessage(), L10n::format("设置无法保存：「%@」：%@。所做的更改只在本次运行中有效。",
                                                 {blocked, std::strerror(ENOTDIR)}));
    // Cleared, so that the second failing write must not raise the alert again.
    state.setAlertMessage(std::nullopt);
    state.setSetting("minFileSizeMB", 0.25);
    UserDefaults::standard().flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(state.alertMessage(), std::nullopt) << "said once";
}

TEST_F(AppStateSettings, AuthorizedFoldersComeFromTheStoreInItsOrder) {
    auto services = test::fakeServices();
    std::vector<BookmarkStore::AuthorizedDirectory> stored = {{"/home/u/Downloads", "b1"}, {"/data", "b2"}};
    services.authorizedFolders = [&] { return stored; };
    services.authorizedFolderCount = [&] { return static_cast<std::int64_t>(stored.size()); };
    // Removal erases the matching entry from the same vector the list and count read from, so the
    // state's reads show it at once.
    services.removeAuthorizedFolder = [&](const BookmarkStore::AuthorizedDirectory& d) { std::erase(stored, d); };
    AppState state(std::move(services));
    EXPECT_EQ(state.authorizedDirectories(), stored);
    state.removeAuthorizedDirectory(stored.front());
    ASSERT_EQ(state.authorizedDirectories().size(), 1u);
    EXPECT_EQ(state.authorizedDirectories().front().url, "/data");
    EXPECT_EQ(state.authorizedDirectoryCount(), 1);
}

TEST_F(AppStateSettings, UpdaterWithoutConfigurationStoresTheFlagAndShowsItsNotice) {
    // info holds only the short version string. The notice callback records each notice and
    // returns false.
    std::map<std::string, PlistValue> info = {{"CFBundleShortVersionString", PlistValue("2.3.0")}};
    std::vector<UpdaterService::Notice> notices;
    UpdaterService updater(
        [&](const std::string& key) -> std::optional<PlistValue> {
            const auto it = info.find(key);
            return it == info.end() ? std::nullopt : std::optional(it->second);
        },
        [&](const UpdaterService::Notice& notice) {
            notices.push_back(notice);
            return false;
        },
        nullptr);
    auto services = test::fakeServices();
    services.updater = [&]() -> UpdaterService& { return updater; };
    AppState state(std::move(services));

    EXPECT_FALSE(state.automaticallyChecksForUpdates());
    int redraws = 0;
    QObject::connect(&state, &AppState::changed, [&] { ++redraws; });
    state.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(state.automaticallyChecksForUpdates());
    EXPECT_EQ(redraws, 1);
    EXPECT_FALSE(updater.hasController()) << "nothing is started without a configuration";

    state.checkForUpdates();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].message, "自动更新尚未配置");
    // Only the short version is present in info, and the description pairs it with "—".
    EXPECT_EQ(state.currentVersionDescription(), "2.3.0 (—)");
}

} // namespace
} // namespace qnt
