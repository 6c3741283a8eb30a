/*
 * Builds a real ExtensionsView over an AppState using the fixture's services, shows it, scans, and
 * reads the cards back through helpers that find chips, counts, rows and labels by object name.
 * Tests that need other data replace services.scanExtensions or services.readBTMRecords before the
 * AppState is built. GatedInventory blocks each scan on a condition variable, so a test decides
 * when and in which order reads finish. It is used to show that a superseded read is dropped.
 * Staging environment variables are set per case and always unset by a guard's destructor.
 */
#include "views/extensions/ExtensionsView.h"
#include "app/AppState.h"
#include "views/controls/IconButton.h"
#include "views/controls/StyledButton.h"
#include "views/extensions/BTMCard.h"
#include "views/extensions/InventoryRow.h"

#include "ExtensionsFixture.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The page's cards filled from captured tool outputs, the toggles, the inventory and BTM reads,
// the hand-over to the apps page and the staging variables. The dialog and the guide are in
// ExtensionsDialogsTest.cpp.

namespace qnt {
namespace {

using test::backgroundItemsCard;
using test::btmCard;
using test::chips;
using test::countOf;
using test::ExtensionsViewTest;
using test::header;
using test::kernelExtensionsCard;
using test::rowsOf;
using test::rowText;
using test::scanned;
using test::showsLabel;
using test::status;
using test::systemExtensionsCard;
using test::texts;

// The header chips count all five kexts, while the kernel card lists only the three loaded ones. A
// system extension with an older record shows one row plus a note. A reveal button appears only
// when an owner app was found.
TEST_F(ExtensionsViewTest, CardsShowTheInventoryOfTheCapturedOutputs) {
    AppState state(services);
    ExtensionsView page(state);
    showAndScan(page);
    maybeSaveRender(page, "extensions-filled");

    EXPECT_EQ(chips(page), (QStringList{"5", "5", "5"})) << "system extensions, all kexts, non-Apple jobs";

    // System extensions: sorted by name, owners matched to the installed applications.
    auto* system = systemExtensionsCard(page);
    EXPECT_EQ(countOf(system), "5");
    QList<InventoryRow*> rows = rowsOf(system);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(texts(rows[0]), (QStringList{"Audio Dext 已启用", "com.driverkit.audio.dext · Team DRVR112233",
                                           "终端安全扩展 · 未找到对应 App"}));
    EXPECT_EQ(texts(rows[1]), (QStringList{"Example VPN Tunnel 已启用 另有 1 个旧版本记录",
                                           "com.example.vpn.tunnel · Team EXMPL12345", "网络扩展 · Example VPN"}));
    EXPECT_EQ(texts(rows[4]), (QStringList{"Secure Agent ES 待卸载 重启后移除 另有 1 个旧版本记录",
                                           "com.secure.agent.es · Team SECU445566", "终端安全扩展 · Secure"}));
    EXPECT_NE(rows[1]->findChild<QWidget*>(QStringLiteral("reveal")), nullptr);
    EXPECT_EQ(rows[0]->findChild<QWidget*>(QStringLiteral("reveal")), nullptr) << "no owner, nothing to reveal";
    EXPECT_TRUE(
        test::toolTipsAcross(rowText(rows[1])).contains("2.3.0/230 · [terminated waiting to uninstall on reboot]"));

    // Kernel extensions: five of other makers, the three loaded ones listed in the scanner's order.
    auto* kernel = kernelExtensionsCard(page);
    EXPECT_EQ(countOf(kernel), "5");
    EXPECT_TRUE(showsLabel(kernel, "Apple 内核扩展：3"));
    rows = rowsOf(kernel);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(texts(rows[0]),
              (QStringList{"Vendor Net", "com.vendor.netdriver · 1.2.3",
                           QString::fromStdString(machine.path("home/Library/Extensions/VendorNet.kext")),
                           "第三方内核驱动；仅在使用对应硬件/软件时需要"}));
    EXPECT_EQ(status(rows[0]), "已加载");
    EXPECT_EQ(texts(rows[1]), (QStringList{"com.split.acrosslines", "com.split.acrosslines",
                                           "第三方内核驱动；仅在使用对应硬件/软件时需要"}))
        << "a loaded kext without a bundle on disk has neither version nor path";

    // Background items: the non-Apple ones, with their launchd state; Apple's two are hidden.
    auto* background = backgroundItemsCard(page);
    EXPECT_EQ(countOf(background), "5");
    rows = rowsOf(background);
    ASSERT_EQ(rows.size(), 5u);
    // Collects each row's first text and status, so order and state are checked in one comparison
    // each.
    QStringList labels;
    QStringList statuses;
    for (InventoryRow* row : rows) {
        labels << texts(row).front();
        statuses << status(row);
    }
    EXPECT_EQ(labels, (QStringList{"com.example.sync.helper App 内置登录项", "com.example.idle LaunchAgent",
                                   "com.example.sync.agent LaunchAgent", "com.shared.label LaunchAgent",
                                   "net.widgets.daemon LaunchDaemon"}));
    // These follow the status rules: an app-embedded scope, two unloaded agents, a running job
    // with its pid, and a system daemon with no loaded state.
    EXPECT_EQ(statuses, (QStringList{"App 内置", "未加载", "未加载", "运行中 · 5150", "系统级"}));
    EXPECT_EQ(texts(rows[0]).back(), "Example Sync · Sync Helper");
    EXPECT_NE(rows[0]->findChild<QWidget*>(QStringLiteral("app")), nullptr);
    // The unloaded LaunchAgent offers the trash button for cleanup.
    EXPECT_NE(rows[1]->findChild<QWidget*>(QStringLiteral("trash")), nullptr);
    auto* hidden = shownPart<QLabel>(*background, "hiddenApple");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->text(), "另有 2 个 Apple 系统项目已隐藏。");

    // BTM before any read.
    EXPECT_EQ(countOf(btmCard(page)), "0");
    // Before any read the button asks for administrator rights, and the card shows its empty row.
    EXPECT_EQ(shownPart<QAbstractButton>(*btmCard(page), "read")->text(), "读取 BTM（管理员）");
    EXPECT_NE(shownPart<QWidget>(*btmCard(page), "emptyRow"), nullptr);
}

// Showing Apple items raises the background count from 5 to 7 and removes the hidden-items note.
// Showing unloaded kexts lists all five, with the unloaded HighPoint first. The header chips stay
// at 5, 5, 5 throughout.
TEST_F(ExtensionsViewTest, TogglesChangeTheListsButNotTheHeaderCounts) {
    AppState state(services);
    ExtensionsView page(state);
    showAndScan(page);

    shownPart<QCheckBox>(*backgroundItemsCard(page), "showApple")->click();
    EXPECT_TRUE(page.showApple());
    EXPECT_EQ(countOf(backgroundItemsCard(page)), "7");
    EXPECT_EQ(shownPart<QLabel>(*backgroundItemsCard(page), "hiddenApple"), nullptr);

    shownPart<QCheckBox>(*kernelExtensionsCard(page), "showUnloaded")->click();
    EXPECT_TRUE(page.showUnloadedKexts());
    QList<InventoryRow*> kexts = rowsOf(kernelExtensionsCard(page));
    ASSERT_EQ(kexts.size(), 5u);
    EXPECT_EQ(status(kexts[0]), "未加载");
    EXPECT_EQ(texts(kexts[0]).back(), "HighPoint RAID / 存储控制器驱动") << "the identifier decides, in any case";
    EXPECT_EQ(texts(kexts[1]).back(), "SoftRAID RAID 阵列驱动");
    EXPECT_EQ(chips(page), (QStringList{"5", "5", "5"}));

    // The screenshot staging puts the records' card at the top of the view (a short window, so
    // that the cards below it leave room to scroll that far).
    page.resize(1100, 320);
    // Lets the resize lay out before scrolling; scrolling to the card needs its final position.
    QTest::qWait(20);
    page.scrollToBTM();
    // Maps the card's origin into the scroll area's viewport; 0 means its top edge sits at the top
    // of the view.
    const int top = btmCard(page)->mapTo(part<QScrollArea>(page, "scrollArea")->viewport(), QPoint(0, 0)).y();
    EXPECT_EQ(top, 0);
}

// The scan returns three kexts the page counts as installed but not loaded, and nothing else. The
// card still counts 3 but lists no rows and shows the sentence with the count instead. The other
// cards fall back to their empty messages.
TEST_F(ExtensionsViewTest, OnlyUnloadedKextsGiveTheSentenceInsteadOfRows) {
    services.scanExtensions = [] {
        ExtensionScanResult result;
        for (const char* id : {"a.one", "b.two", "c.three"}) {
            result.kernelExtensions.push_back(KernelExtensionInfo{id, id, "", id, std::nullopt, false, false, {}});
        }
        return result;
    };
    AppState state(services);
    ExtensionsView page(state);
    showAndScan(page);
    auto* kernel = kernelExtensionsCard(page);
    EXPECT_EQ(countOf(kernel), "3");
    EXPECT_TRUE(rowsOf(kernel).empty());
    EXPECT_TRUE(showsLabel(kernel, "没有正在加载的第三方 kext；另有 3 个已安装但未加载。"));
    EXPECT_TRUE(showsLabel(kernel, "Apple 内核扩展：0"));
    EXPECT_TRUE(showsLabel(backgroundItemsCard(page), "没有发现需要关注的后台项目。"));
    EXPECT_TRUE(showsLabel(systemExtensionsCard(page), "没有发现第三方系统扩展。"));
}

// A read that the test lets finish when it wants, in any order.
struct GatedInventory {
    // Guards both open and calls, which the scan threads and the test thread both touch.
    std::mutex mutex;
    std::condition_variable cv;
    // Maps a call number to whether the test released it; operator[] inserts false for calls not
    // yet released.
    std::map<int, bool> open;
    // Counts scans started so far, numbered from 1.
    int calls = 0;

    void install(AppServices& services) {
        // Captures this, so the GatedInventory must outlive every scan that runs on the services.
        services.scanExtensions = [this] {
            std::unique_lock lock(mutex);
            const int call = ++calls;
            // Waits until the test releases this call. The 20-second limit makes a forgotten
            // release end the worker instead of hanging the pool.
            cv.wait_for(lock, std::chrono::seconds(20), [&] { return open[call]; });
            ExtensionScanResult result;
            result.appleKextCount = call; // tells which read landed
            return result;
        };
    }
    // Uses notify_all because several scans may wait on the same condition variable for different
    // calls.
    void release(int call) {
        std::lock_guard lock(mutex);
        open[call] = true;
        cv.notify_all();
    }
};

// Starts two scans, lets the second finish first, then lets the first finish late. The page must
// keep the second result, because each scan's call number lands in appleKextCount. A third scan
// then checks that the scanning flag holds and the rescan button stays disabled until it lands.
TEST_F(ExtensionsViewTest, AnOlderReadThatLandsLateIsDropped) {
    GatedInventory gated;
    gated.install(services);
    AppState state(services);
    ExtensionsView page(state);
    // Polls the call count under the lock until the expected number of scans has started.
    auto started = [&gated](int calls) {
        return QTest::qWaitFor([&gated, calls] {
            std::lock_guard lock(gated.mutex);
            return gated.calls == calls;
        });
    };
    page.scan();
    ASSERT_TRUE(started(1));
    // Before anything landed: the loading row where the jobs will be, empty rows elsewhere.
    EXPECT_NE(shownPart<QWidget>(*backgroundItemsCard(page), "loading"), nullptr);
    EXPECT_TRUE(showsLabel(systemExtensionsCard(page), "没有发现第三方系统扩展。"));
    EXPECT_EQ(countOf(systemExtensionsCard(page)), "0");
    EXPECT_EQ(chips(page), (QStringList{"0", "0", "0"}));
    page.scan();
    ASSERT_TRUE(started(2));
    EXPECT_TRUE(page.isScanning()) << "two reads started, none landed";
    gated.release(2);
    ASSERT_TRUE(scanned(page));
    EXPECT_EQ(page.result().appleKextCount, 2);
    EXPECT_FALSE(page.isScanning());

    gated.release(1);
    // Waiting for the pool makes sure the first worker has returned. The short qWait then delivers
    // any queued result, so a late result would have been applied by now.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(page.result().appleKextCount, 2) << "the first read was superseded";

    // While a newer read runs, the flag stays and the header's button waits.
    page.scan();
    EXPECT_TRUE(page.isScanning());
    EXPECT_FALSE(shownPart<StyledButton>(*header(page), "rescan")->isEnabled());
    gated.release(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isScanning(); }));
    EXPECT_EQ(page.result().appleKextCount, 3);
}

// openAppCleanup accepts a path or a bundle identifier. A path with no installed app still
// switches the page but clears the selection. Identifier matching is case-sensitive, so
// "COM.VENDOR" selects nothing.
TEST_F(ExtensionsViewTest, HandingAnApplicationToAppCleanupSelectsItAndSwitchesThePage) {
    AppState state(services);
    state.setSection(AppState::Section::extensions);
    ExtensionsView page(state);
    showAndScan(page);
    // The hand-over looks up installed apps, so the app list must be loaded first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.appsLoaded(); }));

    InventoryRow* embedded = rowsOf(backgroundItemsCard(page)).front();
    shownPart<QAbstractButton>(*embedded, "app")->click();
    EXPECT_EQ(state.section(), AppState::Section::apps);
    EXPECT_EQ(state.selectedAppID(), machine.appPath("Example Sync.app"));

    // A path that names no installed application still shows the apps page, without a selection.
    state.selectApp(std::nullopt);
    state.setSection(AppState::Section::extensions);
    page.openAppCleanup(machine.appPath("Gone.app"));
    EXPECT_EQ(state.section(), AppState::Section::apps);
    EXPECT_FALSE(state.selectedAppID().has_value());
    // A bundle identifier selects as well; letter case counts.
    page.openAppCleanup(std::string("COM.VENDOR"));
    EXPECT_FALSE(state.selectedAppID().has_value());
    page.openAppCleanup(std::string("com.vendor"));
    EXPECT_EQ(state.selectedAppID(), machine.appPath("Vendor Tools.app"));
}

// The administrator runner is stubbed to return adminOutput, captured by reference so each read
// sees the value set just before it. nullopt gives the declined message, the fixture dump gives
// five records, and blank text gives the no-content message while keeping the earlier records'
// count.
TEST_F(ExtensionsViewTest, BTMCardShowsTheDeclinedMessageThenTheRecordsOfADump) {
    std::optional<std::string> adminOutput; // declined
    services.readBTMRecords = [&adminOutput] {
        return BTMScanner::scanWithAdministrator(
            "/bin/sh", [&adminOutput](const std::vector<std::string>&) { return adminOutput; });
    };
    AppState state(services);
    ExtensionsView page(state);
    showAndScan(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.appsLoaded(); }));
    BTMCard* card = btmCard(page);
    auto* read = shownPart<QAbstractButton>(*card, "read");
    read->click();
    // Right after the click the page is loading, shows its waiting row and disables the read
    // button until the read ends.
    EXPECT_TRUE(page.btmLoading());
    EXPECT_NE(shownPart<QWidget>(*card, "waiting"), nullptr);
    EXPECT_FALSE(shownPart<QAbstractButton>(*card, "read")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.btmLoading(); }));
    auto* error = shownPart<QLabel>(*card, "error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "无法读取 BTM 数据库：管理员授权被取消或失败");
    maybeSaveRender(page, "extensions-btm-declined");

    adminOutput = test::readFixture("sfltool/dumpbtm-two-users.txt");
    shownPart<QAbstractButton>(*card, "read")->click();
    EXPECT_EQ(shownPart<QLabel>(*card, "error"), nullptr) << "a new read clears the message";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.btmLoading(); }));
    EXPECT_EQ(countOf(card), "5");
    EXPECT_EQ(shownPart<QAbstractButton>(*card, "read")->text(), "刷新 BTM");
    QList<InventoryRow*> rows = rowsOf(card);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(texts(rows[0]),
              (QStringList{"Example Sync 已启用", "Example Software Ltd · app (0x2)", "com.example.sync"}));
    EXPECT_NE(rows[0]->findChild<QWidget*>(QStringLiteral("app")), nullptr) << "owned by an installed application";
    EXPECT_EQ(texts(rows[3]).at(1), " · curated legacy agent (0x90008)") << "an empty developer leaves its side empty";
    EXPECT_NE(rows[2]->findChild<QWidget*>(QStringLiteral("reveal")), nullptr)
        << "a file URL that is no property list here";
    EXPECT_EQ(rows[1]->findChildren<IconButton*>().size(), 0) << "a relative URL leads nowhere";
    maybeSaveRender(page, "extensions-btm-records");

    // A failed read after a successful one: the count and the label keep the records, the body
    // shows the message.
    adminOutput = std::string("   ");
    shownPart<QAbstractButton>(*card, "read")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.btmLoading(); }));
    EXPECT_EQ(page.btmItems().size(), 5u);
    EXPECT_EQ(countOf(card), "5");
    EXPECT_EQ(shownPart<QAbstractButton>(*card, "read")->text(), "刷新 BTM");
    EXPECT_TRUE(rowsOf(card).empty());
    EXPECT_EQ(shownPart<QLabel>(*card, "error")->text(), "BTM 数据库没有返回内容。请确认已授权管理员权限。");
}

// Only the exact value "1" turns on unloaded kexts; "true" and " 1" do not. Any value of the BTM
// file variable, even an empty one or a path that does not exist, triggers exactly one read when
// the page is shown. A second show with records loaded triggers none.
TEST_F(ExtensionsViewTest, StagingVariablesActWhenThePageIsShown) {
    // Whatever happens below, no later test sees the variables.
    struct Unset {
        ~Unset() {
            ::unsetenv(ExtensionsView::showUnloadedVariable);
            ::unsetenv(ExtensionsView::btmFileVariable);
        }
    } unset;
    struct Case {
        const char* showUnloaded; // nullptr: unset
        const char* btmFile;
        bool unloadedShown;
        bool readsBTM;
    };
    const Case cases[] = {
        {"1", nullptr, true, false},
        {"true", "", false, true},
        {" 1", "/no/such/dump", false, true},
        {nullptr, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.showUnloaded ? c.showUnloaded : "-") + " / " + (c.btmFile ? c.btmFile : "-"));
        c.showUnloaded ? ::setenv(ExtensionsView::showUnloadedVariable, c.showUnloaded, 1)
                       : ::unsetenv(ExtensionsView::showUnloadedVariable);
        c.btmFile ? ::setenv(ExtensionsView::btmFileVariable, c.btmFile, 1)
                  : ::unsetenv(ExtensionsView::btmFileVariable);
        int reads = 0;
        // Counts every BTM read the page makes and returns a single record.
        services.readBTMRecords = [&reads]() -> std::vector<BTMItem> {
            ++reads;
            return {BTMItem{"1", "One", "", "", "", "", "", std::nullopt}};
        };
        {
            // Scoped so each case's state and page are destroyed before the next case sets its
            // variables.
            AppState state(services);
            ExtensionsView page(state);
            showAndScan(page);
            EXPECT_EQ(page.showUnloadedKexts(), c.unloadedShown);
            // Lets a read started on show run and its result arrive before the count is checked.
            QThreadPool::globalInstance()->waitForDone();
            QTest::qWait(20);
            EXPECT_EQ(reads, c.readsBTM ? 1 : 0);
            // Shown again with records loaded: no second read.
            page.hide();
            page.show();
            QThreadPool::globalInstance()->waitForDone();
            QTest::qWait(20);
            EXPECT_EQ(reads, c.readsBTM ? 1 : 0);
        }
    }
}

} // namespace
} // namespace qnt
