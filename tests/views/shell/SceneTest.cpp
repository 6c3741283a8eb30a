/*
 * Tests the application shell: the main window's size and commands, the rebuilding of its content
 * when its identity changes, where an alert lands, how a main window is picked, the tray menu and
 * the scene's quit rule. Each SceneTest starts from fresh defaults and a state whose folder picker
 * and tree scan only count and record their calls, and its TearDown deletes every main window left
 * open. MenuBarMenuTest adds a tray menu whose window factory counts the windows it makes, so a
 * test can tell a raised window from a new one.
 */
#include "views/shell/Scene.h"
#include "app/AppState.h"
#include "platform/UserDefaults.h"
#include "views/shell/MainWindow.h"
#include "views/shell/MenuBarMenu.h"
#include "views/shell/RootView.h"
#include "views/shell/SidebarRow.h"
#include "views/shell/SidebarView.h"

#include "FakeServices.h"
#include "FreshDefaults.h"
#include "Parts.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

// A state whose folder panel and tree scan only record what they were asked.
AppServices recordingServices(std::vector<std::string>& scannedRoots, int& pickerCalls) {
    // Starts from the fake services and replaces only the two hooks the commands reach.
    AppServices services = test::fakeServices();
    services.scanTree = [&scannedRoots](const std::string& root, std::int64_t, const ScanCancellation&,
                                        const DiskScanner::ProgressCallback&) {
        // The root is recorded and an empty node pointer is returned, so no tree is ever built.
        scannedRoots.push_back(root);
        return FileNode::Ptr{};
    };
    services.pickFolder = [&pickerCalls](const FolderPickerRequest&) -> std::optional<std::string> {
        // The counter rises on each opening, and the empty result means no folder was chosen, so
        // nothing is scanned after the panel.
        ++pickerCalls;
        return std::nullopt;
    };
    return services;
}

// The window's content, rebuilt whenever its identity changes.
RootView* rootOf(const MainWindow& window) {
    // Looked up anew on each call, because a rebuild replaces the content and an older pointer
    // would be stale.
    return part<RootView>(window, "rootView");
}

// Whether the window's sidebar shows the section as the chosen one.
bool sectionRowChecked(const MainWindow& window, AppState::Section section) {
    const auto* sidebar = part<SidebarView>(*rootOf(window), "sidebar");
    // Each sidebar row's object name is its section's raw value.
    return part<SidebarRow>(*sidebar, AppSections::rawValue(section).c_str())->isChecked();
}

// A command of the window's menu bar, by its object name.
QAction* command(const MainWindow& window, const char* name) {
    return findPart<QAction>(window, name);
}

// Closes every main window a test left open, so the next test starts without one.
void closeAllMainWindows() {
    for (MainWindow* window : MainWindow::openWindows()) {
        // Deleted directly, so that no window outlives the test that made it.
        delete window;
    }
}

class SceneTest : public ::testing::Test {
protected:
    void TearDown() override { closeAllMainWindows(); }

    // Pins English, so that a switch to German is a change whatever the system's language is.
    void startInEnglish() {
        state.setLanguage(AppLanguage::en);
        state.setAlertMessage(std::nullopt);
    }

    test::FreshDefaults defaults;
    std::vector<std::string> scannedRoots;
    int pickerCalls = 0;
    // The two recording members are declared before the state, so they already exist when the
    // hooks capture them by reference.
    AppState state{recordingServices(scannedRoots, pickerCalls)};
};

TEST_F(SceneTest, WindowOpensAtItsSizeWithTheRootViewAsContent) {
    auto* window = new MainWindow(state);
    window->show();
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->windowTitle(), "QNTarnivale");
    RootView* root = findPart<RootView>(*window, "rootView");
    ASSERT_NE(root, nullptr);
    // The content opens at 1340×840 with a floor of 1120×720.
    EXPECT_EQ(root->size(), QSize(1340, 840));
    EXPECT_EQ(root->minimumSize(), QSize(1120, 720));
    // 800×500 is below that floor in both directions, so the content keeps at least its minimum
    // size.
    window->setContentSize(QSize(800, 500));
    EXPECT_GE(root->width(), 1120) << "the content never gets smaller than its minimum";
    EXPECT_GE(root->height(), 720);
    // Built for the state's language at the default font scale.
    EXPECT_EQ(root->locale(), QLocale(QString::fromStdString(state.languageCode())));
    // The identity is the language code, a dash and the font scale, so the default scale of 115
    // gives, for example, "en-115".
    EXPECT_EQ(MainWindow::identityFor(state.languageCode(), MainWindow::storedFontScale()),
              QString::fromStdString(state.languageCode()) + "-115");
}

TEST_F(SceneTest, CommandsActOnTheSharedState) {
    auto* window = new MainWindow(state);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // An empty key sequence means the update check has no shortcut.
    const std::pair<const char*, QKeySequence> shortcuts[] = {
        {"openFolder", QKeySequence("Ctrl+O")},   {"rescan", QKeySequence("Ctrl+R")},
        {"showAnalysis", QKeySequence("Ctrl+1")}, {"showApps", QKeySequence("Ctrl+2")},
        {"checkForUpdates", QKeySequence()},      {"quit", QKeySequence("Ctrl+Q")},
    };
    for (const auto& [name, shortcut] : shortcuts) {
        ASSERT_NE(command(*window, name), nullptr) << name;
        EXPECT_EQ(command(*window, name)->shortcut(), shortcut) << name;
    }
    // The bar's first menu has nine entries: separators at 2, 5 and 7 split them into groups of
    // two, two, one and one, with quit alone at the end.
    const QList<QAction*> fileMenu = window->menuBar()->actions().front()->menu()->actions();
    ASSERT_EQ(fileMenu.size(), 9);
    EXPECT_TRUE(fileMenu[2]->isSeparator());
    EXPECT_TRUE(fileMenu[5]->isSeparator());
    EXPECT_TRUE(fileMenu[7]->isSeparator());
    EXPECT_EQ(fileMenu[8], command(*window, "quit"));
    EXPECT_EQ(fileMenu[8]->text(), QString::fromStdString(L10n::t("退出")));

    command(*window, "showApps")->trigger();
    EXPECT_EQ(state.section(), AppState::Section::apps);
    command(*window, "showAnalysis")->trigger();
    EXPECT_EQ(state.section(), AppState::Section::analysis);

    // With no scan root set, a rescan has nothing to repeat and falls back to the folder panel.
    command(*window, "rescan")->trigger();
    EXPECT_EQ(pickerCalls, 1) << "no earlier scan: the folder panel opens";
    EXPECT_TRUE(scannedRoots.empty());
    state.setScanRootURL("/srv/data");
    command(*window, "rescan")->trigger();
    EXPECT_EQ(pickerCalls, 1) << "after a scan the same folder is scanned again without asking";
    // The scan runs in the background, so the recorded roots are read only once scanning has
    // stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isScanning(); }));
    EXPECT_EQ(scannedRoots, std::vector<std::string>{"/srv/data"});
    command(*window, "openFolder")->trigger();
    // Opening a folder always asks, even though a root is known.
    EXPECT_EQ(pickerCalls, 2);
}

TEST_F(SceneTest, ShortcutsReachTheCommandsFromTheKeyboard) {
    auto* window = new MainWindow(state);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The key goes to the content, so the shortcut has to reach the window's commands from there.
    QTest::keyClick(rootOf(*window), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(state.section(), AppState::Section::apps);
    QTest::keyClick(rootOf(*window), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(state.section(), AppState::Section::analysis);
}

TEST_F(SceneTest, ControlQEndsTheApplication) {
    auto* window = new MainWindow(state);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The key is pressed from inside the application's own loop, which the quit must end; a
    // stand-in exit code tells a loop that was never ended from one that was.
    QTimer::singleShot(0, window, [window] { QTest::keyClick(rootOf(*window), Qt::Key_Q, Qt::ControlModifier); });
    // Bound to the test, so that it never ends a later test's loop.
    QObject context;
    QTimer::singleShot(5000, &context, [] { QCoreApplication::exit(7); });
    // The test passes only if the quit ends the loop with 0 before the five-second timer ends it
    // with 7.
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(SceneTest, IdentityChangeRebuildsTheContentAndKeepsTheState) {
    startInEnglish();
    auto* window = new MainWindow(state);
    window->show();
    auto tree = FileNode::makeDirectory("/data");
    state.setRootNode(tree);
    state.setSection(AppState::Section::about);
    QPointer<RootView> first = rootOf(*window);

    // Any published change leaves the content alone while the identity stays.
    state.setAuthorizedDirectoryCount(3);
    // A short wait lets any queued rebuild run before the content is compared.
    QTest::qWait(20);
    EXPECT_EQ(rootOf(*window), first.data());

    // Changing the stored scale from 115 to 130 turns the identity from, for example, "en-115"
    // into "en-130", so refreshing it must rebuild the content.
    UserDefaults::standard().set("fontScale", std::int64_t{130});
    window->refreshIdentity();
    ASSERT_NE(rootOf(*window), first.data());
    QPointer<RootView> rebuilt = rootOf(*window);
    window->refreshIdentity();
    EXPECT_EQ(rootOf(*window), rebuilt.data()) << "built for the new scale: the same identity rebuilds nothing";
    // The old content's deletion can be deferred, so the guarded pointer is polled until it
    // clears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); })) << "the old content is released";
    EXPECT_EQ(state.rootNode(), tree);
    EXPECT_EQ(state.section(), AppState::Section::about);
    EXPECT_TRUE(sectionRowChecked(*window, AppState::Section::about));

    // A language switch (from inside the window, as the settings page does) rebuilds by itself.
    QPointer<RootView> second = rootOf(*window);
    state.setLanguage(AppLanguage::de);
    EXPECT_EQ(rootOf(*window), second.data()) << "never rebuilt under the caller's feet";
    // The rebuild for the new language comes later from the event loop, not inside the setter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootOf(*window) != second.data(); }));
    EXPECT_EQ(command(*window, "showApps")->text(), QString::fromStdString(L10n::t("应用清理")));
    EXPECT_EQ(rootOf(*window)->locale().name(), "de_DE");
    EXPECT_EQ(state.rootNode(), tree);
    // Clears the alert the language switch raised, so that it does not stand over later checks.
    state.setAlertMessage(std::nullopt);
}

// The content is built anew for the new language with the alert already due: the alert stands
// over the new content's window, centred (as far as the screen allows), not as a box of its own at
// the screen's corner.
TEST_F(SceneTest, TheAlertOfALanguageChangeStandsOverTheWindowsCentre) {
    startInEnglish();
    auto* window = new MainWindow(state);
    // The window is placed close to the screen's top-left corner at its smallest size, so centring
    // the alert on it may push the alert against the screen's edge.
    window->move(40, 30);
    window->setContentSize(QSize(MainWindow::minimumWidth, MainWindow::minimumHeight));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QPointer<RootView> before = rootOf(*window);
    state.setLanguage(AppLanguage::de);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootOf(*window) != before.data(); }));
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        alert = findPart<QMessageBox>(*rootOf(*window), "alert");
        return alert != nullptr && alert->isVisible();
    }));
    // Gives the alert time to settle into its final position before its geometry is read.
    QTest::qWait(50);
    EXPECT_EQ(alert->parentWidget()->window(), window);
    // Where its centre would be over the window's, moved only as far as the screen asks.
    const QRect screen = window->screen()->availableGeometry();
    QRect expected(QPoint(), alert->size());
    expected.moveCenter(window->geometry().center());
    // For a 400-wide alert over a window centred at x = 150 on a screen starting at 0, the centred
    // left edge of −50 is clamped to 0.
    expected.moveLeft(std::clamp(expected.left(), screen.left(), screen.right() - expected.width()));
    expected.moveTop(std::clamp(expected.top(), screen.top(), screen.bottom() - expected.height()));
    const QRect shown = alert->geometry();
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    // Allows up to 12 pixels in total between the centres, to absorb frame and rounding
    // differences.
    EXPECT_LE((shown.center() - expected.center()).manhattanLength(), 12)
        << "window " << text(window->geometry()) << ", alert " << text(shown) << ", expected " << text(expected);
    state.setAlertMessage(std::nullopt);
}

TEST(WindowPickingTest, LargestQualifyingFrameFirstOfEquals) {
    using Frames = std::vector<QRect>;
    // A frame counts only if it passes both the width limit and the height limit. Among the frames
    // that count, the largest wins and ties go to the earlier one. An empty list, or none that
    // count, gives no index. In the last case 840×1340 has more area than 1200×700 but is too
    // narrow, so index 1 wins.
    const std::pair<Frames, std::optional<std::size_t>> cases[] = {
        {{}, std::nullopt},
        {{QRect(0, 0, 900, 840), QRect(0, 0, 1340, 500)}, std::nullopt}, // both limits are strict
        {{QRect(0, 0, 1000, 600), QRect(0, 0, 1340, 840)}, 1},
        {{QRect(0, 0, 1340, 840), QRect(9, 9, 1340, 840)}, 0},
        {{QRect(0, 0, 300, 200), QRect(0, 0, 1200, 700), QRect(0, 0, 840, 1340)}, 1},
    };
    for (const auto& [frames, expected] : cases) {
        EXPECT_EQ(WindowPicking::largestMainCandidate(frames), expected);
    }
}

class MenuBarMenuTest : public SceneTest {
protected:
    int windowsOpened = 0;
    // The factory both counts and shows each window it makes, so a test can see whether a menu
    // item made a new window.
    MenuBarMenu menu{state, [this] {
                         ++windowsOpened;
                         auto* window = new MainWindow(state);
                         window->show();
                         return window;
                     }};
};

TEST_F(MenuBarMenuTest, ItemsInOrderWithSeparators) {
    // The items are the children of the one menu the tray shows.
    auto* trayMenu = qobject_cast<QMenu*>(menu.item("open")->parent());
    ASSERT_NE(trayMenu, nullptr);
    const QList<QAction*> actions = trayMenu->actions();
    ASSERT_EQ(actions.size(), 11);
    // An empty name marks a separator, giving eleven entries in four groups plus quit.
    const char* names[] = {"open", "", "scan", "apps", "", "settings", "about", "", "sponsor", "", "quit"};
    for (int i = 0; i < actions.size(); ++i) {
        // An entry is a separator exactly when its name's first character is the terminator.
        EXPECT_EQ(actions[i]->isSeparator(), *names[i] == '\0') << i;
        if (*names[i] != '\0') {
            EXPECT_EQ(actions[i]->objectName(), names[i]);
            EXPECT_FALSE(actions[i]->icon().isNull()) << names[i];
        }
    }
    EXPECT_EQ(menu.item("quit")->text(), QString::fromStdString(L10n::t("退出")));
}

TEST_F(MenuBarMenuTest, PagesOpenANewWindowWhenNoneIsLeft) {
    auto* window = new MainWindow(state);
    window->show();
    window->close(); // deleted once closed
    ASSERT_TRUE(QTest::qWaitFor([] { return MainWindow::openWindows().isEmpty(); }));

    // With no window left, a page item calls the factory once, then selects its section in the new
    // window's sidebar.
    menu.item("settings")->trigger();
    EXPECT_EQ(windowsOpened, 1);
    ASSERT_EQ(MainWindow::openWindows().size(), 1);
    EXPECT_EQ(state.section(), AppState::Section::settings);
    EXPECT_TRUE(sectionRowChecked(*MainWindow::openWindows().front(), AppState::Section::settings));

    menu.item("about")->trigger();
    EXPECT_EQ(windowsOpened, 1) << "an open window is raised, not doubled";
    EXPECT_EQ(state.section(), AppState::Section::about);
    menu.item("sponsor")->trigger();
    EXPECT_EQ(state.section(), AppState::Section::sponsor);
    menu.item("apps")->trigger();
    EXPECT_EQ(state.section(), AppState::Section::apps);
    // No scan root was ever set, so the scan item opens the folder panel once.
    menu.item("scan")->trigger();
    EXPECT_EQ(pickerCalls, 1);
}

TEST_F(MenuBarMenuTest, OpenRestoresAMinimisedWindowAndPrefersTheLargest) {
    auto* small = new MainWindow(state);
    small->show();
    auto* large = new MainWindow(state);
    large->show();
    small->setContentSize(QSize(1200, 760));
    large->setContentSize(QSize(1500, 900));
    // Of two windows, the one with the larger content is the main one.
    EXPECT_EQ(MenuBarMenu::mainWindow(), large);

    large->showMinimized();
    // Open restores the existing window instead of calling the factory.
    menu.item("open")->trigger();
    EXPECT_EQ(windowsOpened, 0);
    EXPECT_FALSE(large->isMinimized());
    EXPECT_TRUE(large->isVisible());
}

TEST_F(MenuBarMenuTest, WithoutATrayTheLastWindowEndsTheApplication) {
    // "qnt" is passed to the scene as its only argument, and start opens exactly one window.
    QNTarnivaleApp::Scene scene(state, {"qnt"});
    scene.start();
    EXPECT_EQ(MainWindow::openWindows().size(), 1);
    const auto* menuBarMenu = part<MenuBarMenu>(scene, "menuBarMenu");
    // Quitting on the last closed window is on exactly when the menu made no tray icon.
    EXPECT_EQ(QApplication::quitOnLastWindowClosed(), findPart<QSystemTrayIcon>(*menuBarMenu, "trayIcon") == nullptr);
    // Resets the application-wide flag, which would otherwise carry over into later tests.
    QApplication::setQuitOnLastWindowClosed(true);
}

} // namespace
} // namespace qnt
