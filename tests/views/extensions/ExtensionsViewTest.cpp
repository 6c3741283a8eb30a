#include "views/extensions/ExtensionsView.h"
#include "app/AppState.h"
#include "views/controls/CapsuleLabel.h"
#include "views/controls/IconButton.h"
#include "views/controls/StyledButton.h"
#include "views/extensions/BTMCard.h"
#include "views/extensions/BackgroundItemsCard.h"
#include "views/extensions/InventoryRow.h"
#include "views/extensions/KernelExtensionsCard.h"
#include "views/extensions/LoginItemsCard.h"
#include "views/extensions/RowText.h"
#include "views/extensions/SystemExtensionGuideSheet.h"
#include "views/extensions/SystemExtensionsCard.h"
#include "views/shell/RootView.h"

#include "ExtensionsFixture.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {

// Receives the links the page hands to the desktop for one scheme.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    explicit LinkRecorder(const QString& scheme) : m_scheme(scheme) {
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~LinkRecorder() override { QDesktopServices::unsetUrlHandler(m_scheme); }
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened << url.toString(); }

private:
    QString m_scheme;
};

void PrintTo(const BTMCard::Way& way, std::ostream* out) {
    *out << "{kind " << int(way.kind) << ", path " << way.path << "}";
}

namespace {

using Way = BTMCard::Way;

// Replaced contents linger hidden until the event loop deletes them: tests look at what shows.
template <class T> std::vector<T*> shownAll(QWidget* root, const QString& name = {}) {
    std::vector<T*> shown;
    for (T* widget : root->findChildren<T*>(name)) {
        if (widget->isVisibleTo(root)) {
            shown.push_back(widget);
        }
    }
    return shown;
}

template <class T> T* shown(QWidget* root, const char* name) {
    std::vector<T*> all = shownAll<T>(root, QString::fromUtf8(name));
    return all.empty() ? nullptr : all.front();
}

std::vector<InventoryRow*> rowsOf(QWidget* card) {
    return shownAll<InventoryRow>(card);
}

QStringList texts(InventoryRow* row) {
    return row->text()->lineTexts();
}

QString countOf(QWidget* card) {
    auto* count = shown<CapsuleLabel>(card, "count");
    return count ? count->text() : QString();
}

bool showsLabel(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && label->text() == text) {
            return true;
        }
    }
    return false;
}

QStringList chips(ExtensionsView& page) {
    QStringList values;
    for (QLabel* label : shownAll<QLabel>(page.header())) {
        bool number = false;
        label->text().toInt(&number);
        if (number) {
            values << label->text();
        }
    }
    return values;
}

class ExtensionsViewTest : public ::testing::Test {
protected:
    ExtensionsViewTest() { L10n::setLanguage(AppLanguage::zhHans); }
    ~ExtensionsViewTest() override { L10n::setLanguage(AppLanguage::system); }

    void showAndScan(ExtensionsView& page) {
        page.resize(1100, 1800);
        page.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.hasScanned(); }, 10000));
    }

    test::ExtensionsMachine machine;
    AppServices services = machine.services();
};

TEST_F(ExtensionsViewTest, CardsShowTheInventoryOfTheCapturedOutputs) {
    AppState state(services);
    ExtensionsView page(state);
    showAndScan(page);
    maybeSaveRender(page, "extensions-filled");

    EXPECT_EQ(chips(page), (QStringList{"5", "5", "5"})) << "system extensions, all kexts, non-Apple jobs";

    // System extensions: sorted by name, owners matched to the installed applications.
    auto* system = page.systemExtensionsCard();
    EXPECT_EQ(countOf(system), "5");
    std::vector<InventoryRow*> rows = rowsOf(system);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(texts(rows[0]), (QStringList{"Audio Dext 已启用", "com.driverkit.audio.dext · Team DRVR112233",
                                           "终端安全扩展 · 未找到对应 App"}));
    EXPECT_EQ(texts(rows[1]), (QStringList{"Example VPN Tunnel 已启用 另有 1 个旧版本记录",
                                           "com.example.vpn.tunnel · Team EXMPL12345", "网络扩展 · Example VPN"}));
    EXPECT_EQ(texts(rows[4]), (QStringList{"Secure Agent ES 待卸载 重启后移除 另有 1 个旧版本记录",
                                           "com.secure.agent.es · Team SECU445566", "终端安全扩展 · Secure"}));
    EXPECT_NE(rows[1]->findChild<QWidget*>(QStringLiteral("reveal")), nullptr);
    EXPECT_EQ(rows[0]->findChild<QWidget*>(QStringLiteral("reveal")), nullptr) << "no owner, nothing to reveal";
    EXPECT_EQ(rows[1]->text()->lines()[0].pieces.back().toolTip,
              "2.3.0/230 · [terminated waiting to uninstall on reboot]");

    // Kernel extensions: five of other makers, the three loaded ones listed in the scanner's order.
    auto* kernel = page.kernelExtensionsCard();
    EXPECT_EQ(countOf(kernel), "5");
    EXPECT_TRUE(showsLabel(kernel, "Apple 内核扩展：3"));
    rows = rowsOf(kernel);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(texts(rows[0]),
              (QStringList{"Vendor Net", "com.vendor.netdriver · 1.2.3",
                           QString::fromStdString(machine.path("home/Library/Extensions/VendorNet.kext")),
                           "第三方内核驱动；仅在使用对应硬件/软件时需要"}));
    EXPECT_EQ(rows[0]->status(), "已加载");
    EXPECT_EQ(texts(rows[1]), (QStringList{"com.split.acrosslines", "com.split.acrosslines",
                                           "第三方内核驱动；仅在使用对应硬件/软件时需要"}))
        << "a loaded kext without a bundle on disk has neither version nor path";

    // Background items: the non-Apple ones, with their launchd state; Apple's two are hidden.
    auto* background = page.backgroundItemsCard();
    EXPECT_EQ(countOf(background), "5");
    rows = rowsOf(background);
    ASSERT_EQ(rows.size(), 5u);
    QStringList labels;
    QStringList statuses;
    for (InventoryRow* row : rows) {
        labels << texts(row).front();
        statuses << row->status();
    }
    EXPECT_EQ(labels, (QStringList{"com.example.sync.helper App 内置登录项", "com.example.idle LaunchAgent",
                                   "com.example.sync.agent LaunchAgent", "com.shared.label LaunchAgent",
                                   "net.widgets.daemon LaunchDaemon"}));
    EXPECT_EQ(statuses, (QStringList{"App 内置", "未加载", "未加载", "运行中 · 5150", "系统级"}));
    EXPECT_EQ(texts(rows[0]).back(), "Example Sync · Sync Helper");
    EXPECT_NE(rows[0]->findChild<QWidget*>(QStringLiteral("app")), nullptr);
    EXPECT_NE(rows[1]->findChild<QWidget*>(QStringLiteral("trash")), nullptr);
    auto* hidden = shown<QLabel>(background, "hiddenApple");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->text(), "另有 2 个 Apple 系统项目已隐藏。");

    // BTM before any read.
    EXPECT_EQ(countOf(page.btmCard()), "0");
    EXPECT_EQ(shown<QAbstractButton>(page.btmCard(), "read")->text(), "读取 BTM（管理员）");
    EXPECT_NE(shown<QWidget>(page.btmCard(), "emptyRow"), nullptr);
}

TEST_F(ExtensionsViewTest, TogglesChangeTheListsButNotTheHeaderCounts) {
    AppState state(services);
    ExtensionsView page(state);
    showAndScan(page);

    shown<QCheckBox>(page.backgroundItemsCard(), "showApple")->click();
    EXPECT_TRUE(page.showApple());
    EXPECT_EQ(countOf(page.backgroundItemsCard()), "7");
    EXPECT_EQ(shown<QLabel>(page.backgroundItemsCard(), "hiddenApple"), nullptr);

    shown<QCheckBox>(page.kernelExtensionsCard(), "showUnloaded")->click();
    EXPECT_TRUE(page.showUnloadedKexts());
    std::vector<InventoryRow*> kexts = rowsOf(page.kernelExtensionsCard());
    ASSERT_EQ(kexts.size(), 5u);
    EXPECT_EQ(kexts[0]->status(), "未加载");
    EXPECT_EQ(texts(kexts[0]).back(), "HighPoint RAID / 存储控制器驱动") << "the identifier decides, in any case";
    EXPECT_EQ(texts(kexts[1]).back(), "SoftRAID RAID 阵列驱动");
    EXPECT_EQ(chips(page), (QStringList{"5", "5", "5"}));

    // The screenshot staging puts the records' card at the top of the view (a short window, so
    // that the cards below it leave room to scroll that far).
    page.resize(1100, 320);
    QTest::qWait(20);
    page.scrollToBTM();
    const int top = page.btmCard()->mapTo(page.scrollArea()->viewport(), QPoint(0, 0)).y();
    EXPECT_EQ(top, 0);
}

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
    auto* kernel = page.kernelExtensionsCard();
    EXPECT_EQ(countOf(kernel), "3");
    EXPECT_TRUE(rowsOf(kernel).empty());
    EXPECT_TRUE(showsLabel(kernel, "没有正在加载的第三方 kext；另有 3 个已安装但未加载。"));
    EXPECT_TRUE(showsLabel(kernel, "Apple 内核扩展：0"));
    EXPECT_TRUE(showsLabel(page.backgroundItemsCard(), "没有发现需要关注的后台项目。"));
    EXPECT_TRUE(showsLabel(page.systemExtensionsCard(), "没有发现第三方系统扩展。"));
}

// A read that the test lets finish when it wants, in any order.
struct GatedInventory {
    std::mutex mutex;
    std::condition_variable cv;
    std::map<int, bool> open;
    int calls = 0;

    void install(AppServices& services) {
        services.scanExtensions = [this] {
            std::unique_lock lock(mutex);
            const int call = ++calls;
            cv.wait_for(lock, std::chrono::seconds(20), [&] { return open[call]; });
            ExtensionScanResult result;
            result.appleKextCount = call; // tells which read landed
            return result;
        };
    }
    void release(int call) {
        std::lock_guard lock(mutex);
        open[call] = true;
        cv.notify_all();
    }
};

TEST_F(ExtensionsViewTest, AnOlderReadThatLandsLateIsDropped) {
    GatedInventory gated;
    gated.install(services);
    AppState state(services);
    ExtensionsView page(state);
    auto started = [&gated](int calls) {
        return QTest::qWaitFor([&gated, calls] {
            std::lock_guard lock(gated.mutex);
            return gated.calls == calls;
        });
    };
    page.scan();
    ASSERT_TRUE(started(1));
    // Before anything landed: the loading row where the jobs will be, empty rows elsewhere.
    EXPECT_NE(shown<QWidget>(page.backgroundItemsCard(), "loading"), nullptr);
    EXPECT_TRUE(showsLabel(page.systemExtensionsCard(), "没有发现第三方系统扩展。"));
    EXPECT_EQ(countOf(page.systemExtensionsCard()), "0");
    EXPECT_EQ(chips(page), (QStringList{"0", "0", "0"}));
    page.scan();
    ASSERT_TRUE(started(2));
    EXPECT_EQ(page.generation(), 2);
    gated.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.hasScanned(); }));
    EXPECT_EQ(page.result().appleKextCount, 2);
    EXPECT_FALSE(page.isScanning());

    gated.release(1);
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(page.result().appleKextCount, 2) << "the first read was superseded";

    // While a newer read runs, the flag stays and the header's button waits.
    page.scan();
    EXPECT_TRUE(page.isScanning());
    EXPECT_FALSE(shown<StyledButton>(page.header(), "rescan")->isEnabled());
    gated.release(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isScanning(); }));
    EXPECT_EQ(page.result().appleKextCount, 3);
}

TEST_F(ExtensionsViewTest, HandingAnApplicationToAppCleanupSelectsItAndSwitchesThePage) {
    AppState state(services);
    state.setSection(AppState::Section::extensions);
    ExtensionsView page(state);
    showAndScan(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.appsLoaded(); }));

    InventoryRow* embedded = rowsOf(page.backgroundItemsCard()).front();
    shown<QAbstractButton>(embedded, "app")->click();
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
    BTMCard* card = page.btmCard();
    auto* read = shown<QAbstractButton>(card, "read");
    read->click();
    EXPECT_TRUE(page.btmLoading());
    EXPECT_NE(shown<QWidget>(card, "waiting"), nullptr);
    EXPECT_FALSE(shown<QAbstractButton>(card, "read")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.btmLoading(); }));
    auto* error = shown<QLabel>(card, "error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "无法读取 BTM 数据库：管理员授权被取消或失败");
    maybeSaveRender(page, "extensions-btm-declined");

    adminOutput = test::readFixture("sfltool/dumpbtm-two-users.txt");
    shown<QAbstractButton>(card, "read")->click();
    EXPECT_EQ(shown<QLabel>(card, "error"), nullptr) << "a new read clears the message";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.btmLoading(); }));
    EXPECT_EQ(countOf(card), "5");
    EXPECT_EQ(shown<QAbstractButton>(card, "read")->text(), "刷新 BTM");
    std::vector<InventoryRow*> rows = rowsOf(card);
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
    shown<QAbstractButton>(card, "read")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.btmLoading(); }));
    EXPECT_EQ(page.btmItems().size(), 5u);
    EXPECT_EQ(countOf(card), "5");
    EXPECT_EQ(shown<QAbstractButton>(card, "read")->text(), "刷新 BTM");
    EXPECT_TRUE(rowsOf(card).empty());
    EXPECT_EQ(shown<QLabel>(card, "error")->text(), "BTM 数据库没有返回内容。请确认已授权管理员权限。");
}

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
        services.readBTMRecords = [&reads]() -> std::vector<BTMItem> {
            ++reads;
            return {BTMItem{"1", "One", "", "", "", "", "", std::nullopt}};
        };
        {
            AppState state(services);
            ExtensionsView page(state);
            showAndScan(page);
            EXPECT_EQ(page.showUnloadedKexts(), c.unloadedShown);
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

TEST_F(ExtensionsViewTest, CleanupDialogOnlyOpensTheSettingsAndTouchesNoFile) {
    AppState state(services);
    ExtensionsView page(state);
    showAndScan(page);
    LinkRecorder settings(QStringLiteral("x-apple.systempreferences"));
    const std::string plist = machine.path("home/Library/LaunchAgents/com.example.idle.plist");
    std::ifstream in(plist, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    InventoryRow* idle = rowsOf(page.backgroundItemsCard()).at(1);
    shown<QAbstractButton>(idle, "trash")->click();
    ASSERT_TRUE(page.pendingCleanup().has_value());
    EXPECT_EQ(page.pendingCleanup()->id(), "bg:" + page.backgroundItems()[1].id);
    QMessageBox* dialog = page.cleanupDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->text(), "清理启动项 com.example.idle？");
    EXPECT_EQ(dialog->informativeText(), "只会清理关联的 plist；应用本体、系统扩展和 BTM 数据库本身不会被删除。");

    shown<QPushButton>(dialog, "manage")->click();
    EXPECT_EQ(settings.opened, (QStringList{"x-apple.systempreferences:com.apple.LoginItems-Settings.extension"}));
    QTRY_VERIFY(!page.cleanupDialog() || !page.cleanupDialog()->isVisible());
    EXPECT_FALSE(page.pendingCleanup().has_value());
    std::ifstream after(plist, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), bytes);

    // "取消" closes it as well and opens nothing.
    page.setPendingCleanup(ExtensionsView::PendingCleanup{BTMItem{"r1", "Widget Daemon", "", "", "", "", "", {}}});
    ASSERT_NE(page.cleanupDialog(), nullptr);
    EXPECT_EQ(page.cleanupDialog()->text(), "清理 Widget Daemon 的关联文件？");
    shown<QPushButton>(page.cleanupDialog(), "cancel")->click();
    QTRY_VERIFY(!page.pendingCleanup().has_value());
    EXPECT_EQ(settings.opened.size(), 1);

    // The settings links of the page reach the same pane.
    shown<QAbstractButton>(page.loginItemsCard(), "settings")->click();
    EXPECT_EQ(settings.opened.size(), 2);
}

// A closed dialog is deleted only on a later turn of the event loop; a cleanup asked for before
// then must still get a dialog the user sees.
TEST_F(ExtensionsViewTest, ACleanupRightAfterAClosedOneShowsItsDialog) {
    AppState state(services);
    ExtensionsView page(state);
    showAndScan(page);
    const auto ask = [&page](const char* name) {
        page.setPendingCleanup(ExtensionsView::PendingCleanup{BTMItem{"r1", name, "", "", "", "", "", {}}});
    };
    ask("A");
    page.setPendingCleanup(std::nullopt);
    ask("B");
    ASSERT_NE(page.cleanupDialog(), nullptr);
    EXPECT_TRUE(page.cleanupDialog()->isVisible());
    EXPECT_EQ(page.cleanupDialog()->text(), "清理 B 的关联文件？");

    shown<QPushButton>(page.cleanupDialog(), "cancel")->click();
    EXPECT_FALSE(page.pendingCleanup().has_value());
    ask("C");
    ASSERT_NE(page.cleanupDialog(), nullptr);
    EXPECT_TRUE(page.cleanupDialog()->isVisible());
    EXPECT_EQ(page.cleanupDialog()->text(), "清理 C 的关联文件？");
    QTest::qWait(20);
    ASSERT_NE(page.cleanupDialog(), nullptr) << "the new dialog outlives the old one's deletion";
    EXPECT_TRUE(page.cleanupDialog()->isVisible());
}

TEST_F(ExtensionsViewTest, GuideOpensForARowCopiesItsCommandAndClosesOnReturn) {
    AppState state(services);
    ExtensionsView page(state);
    showAndScan(page);
    InventoryRow* vpn = rowsOf(page.systemExtensionsCard()).at(1);
    shown<QAbstractButton>(vpn, "guide")->click();
    SystemExtensionGuideSheet* sheet = page.guideSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->item().bundleID, "com.example.vpn.tunnel");
    EXPECT_TRUE(sheet->revealButton()->isEnabled());
    maybeSaveRender(*sheet, "extensions-guide");

    EXPECT_EQ(sheet->copyButton()->text(), "复制卸载命令");
    sheet->copyButton()->click();
    sheet->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "sudo systemextensionsctl uninstall EXMPL12345 com.example.vpn.tunnel");
    EXPECT_EQ(sheet->copyButton()->text(), "已复制");

    QTest::keyClick(sheet, Qt::Key_Return);
    QTRY_VERIFY(!page.guideSheet());
    EXPECT_FALSE(page.guideItem().has_value());

    // Opened again, for an extension without an owner: the copy label starts afresh and there is
    // nothing to reveal.
    shown<QAbstractButton>(rowsOf(page.systemExtensionsCard()).at(0), "guide")->click();
    ASSERT_NE(page.guideSheet(), nullptr);
    EXPECT_EQ(page.guideSheet()->copyButton()->text(), "复制卸载命令");
    EXPECT_FALSE(page.guideSheet()->revealButton()->isEnabled());
    page.guideSheet()->doneButton()->click();
    QTRY_VERIFY(!page.guideItem().has_value());
}

InstalledApp app(std::string url, std::string bundleID, std::string name) {
    InstalledApp a;
    a.url = std::move(url);
    a.bundleID = std::move(bundleID);
    a.name = std::move(name);
    return a;
}

TEST(BTMRowWayTest, FirstCaseThatAppliesDecides) {
    test::TempDir dir("qnt-btm-way-");
    test::writeFile(dir / "Agents/com.x.agent.PLIST", "<plist/>");
    const std::string present = "file://" + dir.path() + "/Agents/com.x.agent.PLIST";
    const std::vector<InstalledApp> apps{app("/Applications/Tool.app", "Com.Example.Tool", "Tool"),
                                         app("/Applications/Other.app", "org.other", "Other Thing")};
    auto record = [](std::string name, std::string identifier, std::string url) {
        return BTMItem{"1", std::move(name), "", "", std::move(identifier), std::move(url), "", std::nullopt};
    };
    struct Case {
        const char* what;
        BTMItem item;
        Way way;
    };
    const Case cases[] = {
        {"existing property list, any case of extension",
         record("x", "com.example.tool", present),
         {Way::Kind::propertyList, dir / "Agents/com.x.agent.PLIST"}},
        {"missing property list, owner by identifier ignoring case",
         record("x", "com.example.TOOL", "file:///nowhere/a.plist"),
         {Way::Kind::installedApp, "/Applications/Tool.app"}},
        {"no identifier, owner by name ignoring case",
         record("other THING", "", ""),
         {Way::Kind::installedApp, "/Applications/Other.app"}},
        {"bundle not installed, trailing slash",
         record("x", "", "file:///Volumes/Ext/My%20App.app/"),
         {Way::Kind::appBundle, "/Volumes/Ext/My App.app"}},
        {"bundle without slash",
         record("x", "", "file:///Applications/Y.APP"),
         {Way::Kind::appBundle, "/Applications/Y.APP"}},
        {"other file", record("x", "", "file:///usr/local/bin/tool"), {Way::Kind::file, "/usr/local/bin/tool"}},
        {"missing property list without owner",
         record("x", "", "file:///Library/LaunchAgents/gone.plist"),
         {Way::Kind::file, "/Library/LaunchAgents/gone.plist"}},
        {"bytes of a name that is not UTF-8",
         record("x", "", "file:///tmp/na%FFme"),
         {Way::Kind::file, "/tmp/na\xFFme"}},
        {"web link", record("x", "", "https://example.com/a.plist"), {}},
        {"relative text", record("x", "", "Contents/Library/LoginItems/H.app"), {}},
        {"raw blank", record("x", "", "file:///Applications/My App.app"), {}},
        {"empty", record("x", "", ""), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BTMCard::way(c.item, apps), c.way) << c.what;
    }
}

// Pictures of the page filled from the captured outputs, in the window and whole, with the records
// of the captured dump and the guide of a pending extension, for people to look at.
TEST(ExtensionsRenders, SavesTheFilledPageAndTheGuide) {
    const QByteArray out = qgetenv("QNT_SAVE_RENDERS");
    if (out.isEmpty()) {
        GTEST_SKIP() << "QNT_SAVE_RENDERS not set";
    }
    test::ExtensionsMachine machine;
    AppServices services = machine.services();
    services.readBTMRecords = [] {
        const std::string dump = test::readFixture("sfltool/dumpbtm-two-users.txt");
        return BTMScanner::scanWithAdministrator("/bin/sh", [dump](const std::vector<std::string>&) { return dump; });
    };
    for (const std::string code : {"zh-Hans", "en"}) {
        L10n::setOverrideCode(code);
        AppState state(services);
        state.setSection(AppState::Section::extensions);
        RootView root(state);
        root.resize(1340, 840);
        root.show();
        auto* page = findPart<ExtensionsView>(root, "page");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->hasScanned() && state.appsLoaded(); }, 10000));
        page->loadBTM();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->btmLoading(); }, 10000));
        QTest::qWait(50);
        maybeSaveRender(root, ("extensions-window-" + code).c_str());
        page->scrollToBTM();
        QTest::qWait(50);
        maybeSaveRender(root, ("extensions-window-btm-" + code).c_str());

        ExtensionsView whole(state);
        whole.resize(1120, 2050);
        whole.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return whole.hasScanned(); }, 10000));
        whole.setShowUnloadedKexts(true);
        whole.loadBTM();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !whole.btmLoading(); }, 10000));
        QTest::qWait(50);
        maybeSaveRender(whole, ("extensions-page-" + code).c_str());

        whole.setGuideItem(whole.result().systemExtensions.back()); // the pending one, with an owner
        ASSERT_NE(whole.guideSheet(), nullptr);
        QTest::qWait(50);
        maybeSaveRender(*whole.guideSheet(), ("extensions-guide-" + code).c_str());
        whole.guideSheet()->copyButton()->click();
        maybeSaveRender(*whole.guideSheet(), ("extensions-guide-copied-" + code).c_str());

        SystemExtensionInfo hostile = whole.result().systemExtensions.front();
        hostile.name = "<b>Evil</b> \u202e Dext";
        hostile.teamID = "TEAM$(id)";
        hostile.bundleID = "com.x; rm -rf ~ `reboot`";
        whole.setGuideItem(hostile);
        QTest::qWait(50);
        maybeSaveRender(*whole.guideSheet(), ("extensions-guide-hostile-" + code).c_str());
        whole.setGuideItem(std::nullopt);
    }
    L10n::setOverrideCode(std::nullopt);
}

} // namespace
} // namespace qnt

#include "ExtensionsViewTest.moc"
