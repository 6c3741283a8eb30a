/*
 * Tests the settings page against a World that stands in for the AppState's outside services:
 * folders kept in a vector, an updater with nothing configured that records its notices, and a
 * tree scan that blocks until openGate. The fixture pins the zh-Hans texts, holds a FreshDefaults,
 * and points XDG_CONFIG_HOME at a temporary folder so autostart entries are written there. Each
 * test builds an AppState from world.services(), then a SettingsView, MainWindow or RootView. It
 * clicks the named parts and checks the widgets along with storedSettings(), which flushes and
 * then rereads the settings file the way a separate reader would.
 */
#include "views/settings/SettingsView.h"
#include "app/AppState.h"
#include "platform/UserDefaults.h"
#include "views/analysis/AnalysisView.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/ToggleSwitch.h"
#include "views/controls/Widgets.h"
#include "views/desktop/LoginItemService.h"
#include "views/overview/WelcomeView.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"

#include "FakeServices.h"
#include "FreshDefaults.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

// The state's outside world for these tests: an in-memory folder store, an updater without any
// configuration that records its notices, and a tree scan that waits for the test.
struct World {
    // The list that authorizedFolders and authorizedFolderCount report: addUserChosenFolder
    // appends to it and removeAuthorizedFolder erases from it, so the count and the list never
    // disagree.
    std::vector<BookmarkStore::AuthorizedDirectory> folders;
    // The path the next folder choice returns; while empty it behaves as a cancelled dialog, so
    // nothing is appended and nullopt comes back.
    std::optional<std::string> nextChosenFolder;
    std::vector<UpdaterService::Notice> notices;
    // The settings lookup returns no value for any key, so the updater has no configuration; the
    // notice callback only records each notice and returns false.
    UpdaterService updater{[](const std::string&) { return std::optional<PlistValue>(); },
                           [this](const UpdaterService::Notice& notice) {
                               notices.push_back(notice);
                               return false;
                           },
                           nullptr};
    // scanTree polls gateOpen and openGate sets it, always under this mutex.
    std::mutex gateMutex;
    bool gateOpen = false;
    // What a scan returns once the gate is open; a test sets it before it starts performScan.
    FileNode::Ptr scanResult;

    // Starts from fakeServices and replaces the folder, updater and scan entries with lambdas that
    // capture this, so the World must outlive any AppState built from them; as a fixture member it
    // does.
    AppServices services() {
        AppServices s = test::fakeServices();
        s.authorizedFolders = [this] { return folders; };
        s.authorizedFolderCount = [this] { return static_cast<std::int64_t>(folders.size()); };
        s.addUserChosenFolder = [this]() -> std::optional<std::string> {
            if (nextChosenFolder) {
                folders.push_back({*nextChosenFolder, "bookmark"});
            }
            return nextChosenFolder;
        };
        // std::erase drops every entry equal to d, so removing one folder also removes any
        // duplicate of it.
        s.removeAuthorizedFolder = [this](const BookmarkStore::AuthorizedDirectory& d) { std::erase(folders, d); };
        s.updater = [this]() -> UpdaterService& { return updater; };
        // Ignores its path, size, cancellation and progress arguments and checks the gate every 2
        // ms: a scan started by a test keeps running, and keeps isScanning true, until openGate is
        // called.
        s.scanTree = [this](const std::string&, std::int64_t, const ScanCancellation&,
                            const DiskScanner::ProgressCallback&) {
            for (;;) {
                {
                    std::lock_guard lock(gateMutex);
                    if (gateOpen) {
                        return scanResult;
                    }
                }
                QThread::msleep(2);
            }
        };
        return s;
    }
    void openGate() {
        std::lock_guard lock(gateMutex);
        gateOpen = true;
    }
};

// The constructor selects zh-Hans, which is why the expected texts below are Chinese; the
// destructor lifts the override for the next test.
class SettingsViewTest : public ::testing::Test {
protected:
    SettingsViewTest() { L10n::setOverrideCode("zh-Hans"); }
    ~SettingsViewTest() override { L10n::setOverrideCode(std::nullopt); }

    // What another process would read from the settings file once the changes so far are written.
    [[nodiscard]] UserDefaults storedSettings() const {
        UserDefaults::standard().flush();
        return UserDefaults(UserDefaults::standard().filePath());
    }

    // Members are built in this order: configHome reads config.path(), so it has to stay declared
    // after config.
    test::FreshDefaults defaults;
    test::TempDir config{"qnt-config-"};
    // The user's config folder, and so the autostart folder, is one of the test.
    test::ScopedEnvironment configHome{"XDG_CONFIG_HOME", config.path()};
    World world;
};

// Sends a real mouse click at the centre of the segment's rectangle, so the control's own hit
// testing picks the index.
void clickSegment(SegmentedControl* control, int index) {
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center().toPoint());
}

// Each switch is clicked twice, so it ends where it started; after each click the file must
// already hold the new value. With before = false, the first click expects true and the second
// false.
TEST_F(SettingsViewTest, EverySwitchAndSegmentWritesItsSettingAtOnce) {
    AppState state(world.services());
    SettingsView page(state);
    page.resize(900, 1600);
    page.show();
    maybeSaveRender(page, "settings");

    for (const char* key : {"enablePermanentDelete", "autoQuitApps", "allowAdminDelete"}) {
        auto* toggle = part<ToggleSwitch>(page, key);
        const bool before = state.boolSetting(key);
        EXPECT_EQ(toggle->isOn(), before) << key;
        for (const bool expected : {!before, before}) {
            toggle->click();
            EXPECT_EQ(toggle->isOn(), expected) << key;
            EXPECT_TRUE(storedSettings().hasStoredValue(key)) << key;
            EXPECT_EQ(storedSettings().boolValue(key), expected) << key;
        }
    }

    // Automatic checks start off; turning them on stores UpdaterService::automaticChecksKey, but
    // with nothing configured no controller appears, and "check for updates" produces exactly one
    // notice.
    auto* updates = part<ToggleSwitch>(page, "automaticallyChecksForUpdates");
    EXPECT_FALSE(updates->isOn());
    updates->click();
    EXPECT_TRUE(storedSettings().boolValue(UpdaterService::automaticChecksKey));
    EXPECT_TRUE(updates->isOn());
    EXPECT_FALSE(world.updater.hasController()) << "not configured: nothing starts";
    part<QAbstractButton>(page, "checkForUpdates")->click();
    ASSERT_EQ(world.notices.size(), 1u);
    EXPECT_EQ(world.notices[0].message, "自动更新尚未配置");

    // For each control: its key, the value stored by each segment in order, and the index its
    // default selects. Index 1 means the defaults are 115 and 1.0. Clicking 3, 0, 2, 1 visits
    // every segment and ends back on the default; for example, index 3 of fontScale stores 140.
    const struct {
        const char* key;
        std::vector<double> values;
        int registered;
    } segmented[] = {{"fontScale", {100, 115, 130, 140}, 1}, {"minFileSizeMB", {0.25, 1.0, 4.0, 16.0}, 1}};
    for (const auto& s : segmented) {
        auto* control = part<SegmentedControl>(page, s.key);
        EXPECT_EQ(control->count(), 4);
        EXPECT_EQ(control->selectedIndex(), s.registered) << s.key;
        for (int i : {3, 0, 2, 1}) {
            clickSegment(control, i);
            EXPECT_EQ(control->selectedIndex(), i) << s.key;
            EXPECT_DOUBLE_EQ(storedSettings().doubleValue(s.key), s.values[static_cast<std::size_t>(i)]) << s.key;
        }
    }
    // The scale is written as an integer even though the table compares it as a double.
    EXPECT_TRUE(storedSettings().object("fontScale")->asInteger().has_value()) << "a whole percentage";
    // The smallest size, 0.25 MB, is labelled in KB: 0.25 × 1024 = 256.
    EXPECT_EQ(part<SegmentedControl>(page, "minFileSizeMB")->labels(),
              (QStringList{"256 KB", "1 MB", "4 MB", "16 MB"}));
}

// The warning is shown only while permanent deletion is on, and it hides again when the switch
// goes back off.
TEST_F(SettingsViewTest, PermanentDeletionWarningFollowsTheSwitch) {
    AppState state(world.services());
    SettingsView page(state);
    page.show();
    auto* warning = part<QWidget>(page, "permanentWarning");
    EXPECT_FALSE(warning->isVisible());
    part<ToggleSwitch>(page, "enablePermanentDelete")->click();
    EXPECT_TRUE(warning->isVisible());
    part<ToggleSwitch>(page, "enablePermanentDelete")->click();
    EXPECT_FALSE(warning->isVisible());
}

// 120 and 2.0 are in neither value list, so both controls select index -1; the stored values stay
// until a segment of that control is clicked.
TEST_F(SettingsViewTest, AnUnlistedStoredValueSelectsNoSegmentAndStaysStored) {
    UserDefaults::standard().set("fontScale", PlistValue(std::int64_t{120}));
    UserDefaults::standard().set("minFileSizeMB", 2.0);
    AppState state(world.services());
    SettingsView page(state);
    page.show();
    auto* fontScale = part<SegmentedControl>(page, "fontScale");
    auto* minSize = part<SegmentedControl>(page, "minFileSizeMB");
    EXPECT_EQ(fontScale->selectedIndex(), -1);
    EXPECT_EQ(minSize->selectedIndex(), -1);

    // Other changes redraw the page without touching the two values.
    part<ToggleSwitch>(page, "autoQuitApps")->click();
    EXPECT_EQ(fontScale->selectedIndex(), -1);
    EXPECT_EQ(storedSettings().integer("fontScale"), 120);
    EXPECT_DOUBLE_EQ(storedSettings().doubleValue("minFileSizeMB"), 2.0);

    // Clicking a segment of one control writes only its own key: minFileSizeMB becomes 4.0 and
    // fontScale stays 120.
    clickSegment(minSize, 2);
    EXPECT_DOUBLE_EQ(storedSettings().doubleValue("minFileSizeMB"), 4.0);
    EXPECT_EQ(storedSettings().integer("fontScale"), 120);

    // From the keyboard: the first arrow picks the segment at its end.
    QTest::keyClick(fontScale, Qt::Key_Left);
    // With nothing selected, Left starts from the last segment (index 3, 140); the next Left moves
    // to index 2 and stores 130.
    EXPECT_EQ(fontScale->selectedIndex(), 3);
    EXPECT_EQ(storedSettings().integer("fontScale"), 140);
    QTest::keyClick(fontScale, Qt::Key_Left);
    EXPECT_EQ(storedSettings().integer("fontScale"), 130);
}

// The window rebuilds its RootView when the language changes, so parts are looked up again after
// the change rather than kept; the old pointer is only compared.
TEST_F(SettingsViewTest, LanguageMenuHasNineEntriesAndRebuildsTheWindowInTheChoice) {
    AppState state(world.services());
    state.setLanguage(AppLanguage::zhHans);
    state.setAlertMessage(std::nullopt);
    // Heap-allocated and deleted at the end, because the window's contents are replaced during the
    // test.
    auto* window = new MainWindow(state);
    window->show();
    state.setSection(AppState::Section::settings);
    RootView* before = part<RootView>(*window, "rootView");
    auto* menu = part<QComboBox>(*part(*before, "page"), "language");
    ASSERT_EQ(menu->count(), 9);
    const QStringList names = {"跟随系统", "English",  "简体中文", "繁體中文", "Español",
                               "Deutsch",  "Français", "日本語",   "한국어"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(menu->itemText(i), names[i]);
    }
    // Index 2 is the zh-Hans entry, which matches the language set on the state above.
    EXPECT_EQ(menu->currentIndex(), 2);

    // The user picks "English" from the open menu.
    menu->showPopup();
    menu->view()->setCurrentIndex(menu->model()->index(1, 0));
    QTest::keyClick(menu->view(), Qt::Key_Return);

    EXPECT_EQ(state.language(), AppLanguage::en);
    // The rebuild happens later in the event loop, so QTRY keeps processing events until a
    // different RootView is found.
    QTRY_VERIFY(part<RootView>(*window, "rootView") != before);
    auto* page = findPart<SettingsView>(*window, "page");
    ASSERT_NE(page, nullptr) << "the settings page is shown again, built in the new language";
    EXPECT_NE(page->findChild<QLabel*>(), nullptr);
    bool englishTitle = false;
    for (auto* label : page->findChildren<QLabel*>()) {
        englishTitle = englishTitle || label->text() == "Settings";
    }
    EXPECT_TRUE(englishTitle);
    auto* rebuilt = findPart<QComboBox>(*page, "language");
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->currentIndex(), 1);
    // The first entry is translated through L10n::t in the new language; the other eight are
    // native language names and stay the same in any language.
    EXPECT_EQ(rebuilt->itemText(0), QString::fromStdString(L10n::t("跟随系统")));
    EXPECT_NE(rebuilt->itemText(0), names[0]) << "only the first entry follows the language";
    EXPECT_EQ(rebuilt->itemText(8), names[8]);
    // A language change leaves an alert message set; it was cleared before the change.
    EXPECT_TRUE(state.alertMessage().has_value());
    delete window;
    // Resets the process-wide language that this test's choice changed, so later tests do not
    // inherit English.
    L10n::setLanguage(AppLanguage::system);
}

// Segment 2 of fontScale stores 130; the window is then rebuilt, and the new page shows segment 2
// as selected.
TEST_F(SettingsViewTest, AFontSizeSegmentRebuildsTheWindowAtTheNewSize) {
    AppState state(world.services());
    auto* window = new MainWindow(state);
    window->show();
    state.setSection(AppState::Section::settings);
    RootView* before = part<RootView>(*window, "rootView");
    clickSegment(part<SegmentedControl>(*part(*before, "page"), "fontScale"), 2);
    QTRY_VERIFY(part<RootView>(*window, "rootView") != before);
    EXPECT_EQ(MainWindow::storedFontScale(), 130) << "rebuilt for the scale the segment stored";
    auto* page = findPart<SettingsView>(*window, "page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(part<SegmentedControl>(*page, "fontScale")->selectedIndex(), 2);
    delete window;
}

TEST_F(SettingsViewTest, AddingAndRemovingAFolderChangesTheCountAndTheList) {
    AppState state(world.services());
    SettingsView page(state);
    page.resize(900, 1600);
    page.show();
    auto* count = part<QLabel>(page, "folderCount");
    auto* hint = part<QWidget>(page, "folderHint");
    auto* list = part<QWidget>(page, "folderList");
    EXPECT_EQ(count->text(), "0 个");
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(list->isVisible());

    // nextChosenFolder is still empty, so this click acts as a cancelled choice and the count
    // stays at 0.
    part<QAbstractButton>(page, "addFolder")->click(); // cancelled
    EXPECT_EQ(count->text(), "0 个");

    // A folder name that is no valid UTF-8 shows the values of the bytes that are not.
    const std::string odd = "/home/u/Fotos \xff\xfe/2024";
    world.nextChosenFolder = odd;
    part<QAbstractButton>(page, "addFolder")->click();
    EXPECT_EQ(count->text(), "1 个");
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(list->isVisible());
    const auto paths = list->findChildren<ElidedLabel*>("folderPath");
    ASSERT_EQ(paths.size(), 1);
    // The valid bytes print as text, and 0xFF and 0xFE each print as their hex value in angle
    // brackets.
    EXPECT_EQ(paths[0]->text(), QStringLiteral("/home/u/Fotos <FF><FE>/2024"));
    ASSERT_TRUE(state.toast());

    world.nextChosenFolder = "/data/Projects";
    part<QAbstractButton>(page, "addFolder")->click();
    EXPECT_EQ(count->text(), "2 个");
    // The rows shown before are released once control is back in the event loop.
    QTRY_COMPARE(list->findChildren<ElidedLabel*>("folderPath").size(), 2);
    maybeSaveRender(page, "settings-folders");

    // Removing asks nothing: the first row goes at once.
    auto removeButtons = list->findChildren<QAbstractButton*>("removeFolder");
    ASSERT_EQ(removeButtons.size(), 2);
    // The buttons come in row order, so index 0 removes "/home/u/Fotos …" and only
    // "/data/Projects" is left, both in the World and on the page.
    removeButtons[0]->click();
    EXPECT_EQ(count->text(), "1 个");
    ASSERT_EQ(world.folders.size(), 1u);
    EXPECT_EQ(world.folders[0].url, "/data/Projects");
    QTRY_COMPARE(list->findChildren<ElidedLabel*>("folderPath").size(), 1);
    EXPECT_EQ(list->findChildren<ElidedLabel*>("folderPath")[0]->text(), "/data/Projects");

    // Fetched again because the rows were rebuilt; the buttons found earlier belong to rows that
    // have been released.
    list->findChildren<QAbstractButton*>("removeFolder")[0]->click();
    EXPECT_EQ(count->text(), "0 个");
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(list->isVisible());
}

// Sets up an earlier tree as the current result, then starts a scan of "/later" that blocks in
// World's gate. Clear must empty the root node and scan root and switch to analysis, showing the
// welcome page, while the scan keeps running. Once the gate opens, that scan still publishes its
// tree as the root node.
TEST_F(SettingsViewTest, ClearShowsTheWelcomePageWhileARunningScanStillPublishesItsTree) {
    AppState state(world.services());
    RootView root(state);
    root.resize(1340, 840);
    root.show();
    const auto earlier = FileNode::makeDirectory("/earlier");
    earlier->append(FileNode::makeFile("a.bin", 10, 10, std::nullopt));
    earlier->finalizeTree();
    state.setRootNode(earlier);
    state.setCurrentNode(earlier);
    state.setScanRootURL("/earlier");
    world.scanResult = FileNode::makeDirectory("/later");
    world.scanResult->finalizeTree();
    state.performScan("/later");
    state.setSection(AppState::Section::settings);

    auto* clear = part<QAbstractButton>(*part(root, "page"), "clearScan");
    clear->click();
    EXPECT_EQ(state.section(), AppState::Section::analysis);
    EXPECT_EQ(state.rootNode(), nullptr);
    EXPECT_EQ(state.scanRootURL(), std::nullopt);
    auto* analysis = findPart<AnalysisView>(root, "page");
    ASSERT_NE(analysis, nullptr);
    ASSERT_NE(findPart<WelcomeView>(*analysis, "welcome"), nullptr);
    EXPECT_TRUE(part<WelcomeView>(*analysis, "welcome")->isVisible());
    EXPECT_TRUE(state.isScanning());

    world.openGate();
    // Up to 10 s, because the scan only returns at its next 2 ms poll and its result still has to
    // reach the state.
    QTRY_VERIFY_WITH_TIMEOUT(!state.isScanning(), 10000);
    EXPECT_EQ(state.rootNode(), world.scanResult);
}

TEST_F(SettingsViewTest, LoginSwitchWritesAndRemovesTheAutostartEntry) {
    // Inside the temporary folder, which XDG_CONFIG_HOME points to, so turning the switch on
    // writes a real file there and nowhere else.
    const std::string entry = config / "autostart/qntarnivale.desktop";
    AppState state(world.services());
    {
        SettingsView page(state);
        page.show();
        auto* toggle = part<ToggleSwitch>(page, "launchAtLogin");
        EXPECT_FALSE(toggle->isOn());
        // The approval row is hidden here, since this platform needs no approval step.
        EXPECT_FALSE(part<QWidget>(page, "loginApproval")->isVisible()) << "no approval step on this platform";

        toggle->click();
        EXPECT_TRUE(std::filesystem::exists(entry));
        EXPECT_TRUE(toggle->isOn());
        EXPECT_EQ(LoginItemService::mainApp().status(), LoginItemService::Status::enabled);
        ASSERT_TRUE(state.toast());
        EXPECT_EQ(state.toast()->text, "已注册为登录项");
    }
    {
        // A page built later reads the status afresh.
        SettingsView page(state);
        // This second page was never shown; its switch starts on only because it reads the entry
        // written by the first page.
        auto* toggle = part<ToggleSwitch>(page, "launchAtLogin");
        EXPECT_TRUE(toggle->isOn());
        toggle->click();
        EXPECT_FALSE(std::filesystem::exists(entry));
        EXPECT_FALSE(toggle->isOn());
        EXPECT_EQ(state.toast()->text, "已取消登录时启动");
        EXPECT_FALSE(state.alertMessage());
    }
}

TEST_F(SettingsViewTest, ARefusedLoginItemShowsTheAlertAndSpringsBack) {
    // A config folder nobody but its owner may write to; the page runs as an unprivileged user.
    test::makeDirs(config / "autostart");
    // Read and enter rights only, for everyone: creating the entry in this folder fails for any
    // user who is not its owner.
    std::filesystem::permissions(config / "autostart",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // The config folder itself is fully open, so the unprivileged process can reach the read-only
    // autostart folder inside it.
    std::filesystem::permissions(config.path(), std::filesystem::perms::all);
    // The lambda reports alert, switch state and toast as a single "alert|on-or-off|toast" string,
    // because only text comes back from runUnprivileged.
    const std::string result = test::runUnprivileged([&] {
        AppState state(world.services());
        SettingsView page(state);
        auto* toggle = findPart<ToggleSwitch>(page, "launchAtLogin");
        toggle->click();
        return state.alertMessage().value_or("no alert") + "|" + (toggle->isOn() ? "on" : "off") + "|" +
               (state.toast() ? "toast" : "no toast");
    });
    // The alert must start with the failure prefix, and the switch must spring back off with no
    // toast shown.
    EXPECT_EQ(result.rfind("登录项设置失败：", 0), 0u) << result;
    EXPECT_NE(result.find("|off|no toast"), std::string::npos) << result;
    EXPECT_FALSE(std::filesystem::exists(config / "autostart/qntarnivale.desktop"));
}

} // namespace
} // namespace qnt
