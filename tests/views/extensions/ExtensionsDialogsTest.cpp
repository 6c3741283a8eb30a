#include "app/AppState.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/StyledButton.h"
#include "views/extensions/ExtensionsView.h"
#include "views/extensions/InventoryRow.h"
#include "views/extensions/SystemExtensionGuideSheet.h"
#include "views/shell/RootView.h"
#include "views/style/Text.h"

#include "ExtensionsFixture.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// What the extensions page opens: the cleanup dialog, which deletes nothing, and the uninstall
// guide of a system extension; and the pictures of the filled page and its guide.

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

namespace {

using test::backgroundItemsCard;
using test::cleanupDialog;
using test::ExtensionsViewTest;
using test::guideSheet;
using test::loginItemsCard;
using test::rowsOf;
using test::systemExtensionsCard;

// Whether one of the root's shortened labels holds the text (whole, before shortening).
bool showsText(const QWidget& root, const QString& text) {
    for (ElidedLabel* label : root.findChildren<ElidedLabel*>()) {
        if (label->text() == text) {
            return true;
        }
    }
    return false;
}

TEST_F(ExtensionsViewTest, CleanupDialogOnlyOpensTheSettingsAndTouchesNoFile) {
    AppState state(services);
    ExtensionsView page(state);
    showAndScan(page);
    LinkRecorder settings(QStringLiteral("x-apple.systempreferences"));
    const std::string plist = machine.path("home/Library/LaunchAgents/com.example.idle.plist");
    std::ifstream in(plist, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    InventoryRow* idle = rowsOf(backgroundItemsCard(page)).at(1);
    shownPart<QAbstractButton>(*idle, "trash")->click();
    QMessageBox* dialog = cleanupDialog(page);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), qs(ExtensionsView::PendingCleanup{page.backgroundItems()[1]}.title()))
        << "the dialog of the row's item";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->text(), "清理启动项 com.example.idle？");
    EXPECT_EQ(dialog->informativeText(), "只会清理关联的 plist；应用本体、系统扩展和 BTM 数据库本身不会被删除。");

    shownPart<QPushButton>(*dialog, "manage")->click();
    EXPECT_EQ(settings.opened, (QStringList{"x-apple.systempreferences:com.apple.LoginItems-Settings.extension"}));
    QTRY_VERIFY(!cleanupDialog(page) || !cleanupDialog(page)->isVisible());
    std::ifstream after(plist, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), bytes);

    // "取消" closes it as well and opens nothing.
    page.setPendingCleanup(ExtensionsView::PendingCleanup{BTMItem{"r1", "Widget Daemon", "", "", "", "", "", {}}});
    ASSERT_NE(cleanupDialog(page), nullptr);
    EXPECT_EQ(cleanupDialog(page)->text(), "清理 Widget Daemon 的关联文件？");
    shownPart<QPushButton>(*cleanupDialog(page), "cancel")->click();
    QTRY_VERIFY(!cleanupDialog(page) || !cleanupDialog(page)->isVisible());
    EXPECT_EQ(settings.opened.size(), 1);

    // The settings links of the page reach the same pane.
    shownPart<QAbstractButton>(*loginItemsCard(page), "settings")->click();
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
    ASSERT_NE(cleanupDialog(page), nullptr);
    EXPECT_TRUE(cleanupDialog(page)->isVisible());
    EXPECT_EQ(cleanupDialog(page)->text(), "清理 B 的关联文件？");

    shownPart<QPushButton>(*cleanupDialog(page), "cancel")->click();
    EXPECT_TRUE(!cleanupDialog(page) || !cleanupDialog(page)->isVisible());
    ask("C");
    ASSERT_NE(cleanupDialog(page), nullptr);
    EXPECT_TRUE(cleanupDialog(page)->isVisible());
    EXPECT_EQ(cleanupDialog(page)->text(), "清理 C 的关联文件？");
    QTest::qWait(20);
    ASSERT_NE(cleanupDialog(page), nullptr) << "the new dialog outlives the old one's deletion";
    EXPECT_TRUE(cleanupDialog(page)->isVisible());
}

TEST_F(ExtensionsViewTest, GuideOpensForARowCopiesItsCommandAndClosesOnReturn) {
    AppState state(services);
    ExtensionsView page(state);
    showAndScan(page);
    InventoryRow* vpn = rowsOf(systemExtensionsCard(page)).at(1);
    shownPart<QAbstractButton>(*vpn, "guide")->click();
    SystemExtensionGuideSheet* sheet = guideSheet(page);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(showsText(*sheet, "com.example.vpn.tunnel")) << "the guide of the row's extension";
    EXPECT_TRUE(part<QPushButton>(*sheet, "revealButton")->isEnabled());
    maybeSaveRender(*sheet, "extensions-guide");

    auto* copy = part<StyledButton>(*sheet, "copyButton");
    EXPECT_EQ(copy->text(), "复制卸载命令");
    copy->click();
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "sudo systemextensionsctl uninstall EXMPL12345 com.example.vpn.tunnel");
    EXPECT_EQ(copy->text(), "已复制");

    QTest::keyClick(sheet, Qt::Key_Return);
    QTRY_VERIFY(!guideSheet(page));

    // Opened again, for an extension without an owner: the copy label starts afresh and there is
    // nothing to reveal.
    shownPart<QAbstractButton>(*rowsOf(systemExtensionsCard(page)).at(0), "guide")->click();
    sheet = guideSheet(page);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(part<StyledButton>(*sheet, "copyButton")->text(), "复制卸载命令");
    EXPECT_FALSE(part<QPushButton>(*sheet, "revealButton")->isEnabled());
    part<StyledButton>(*sheet, "doneButton")->click();
    QTRY_VERIFY(!guideSheet(page));
}

} // namespace
} // namespace qnt

#include "ExtensionsDialogsTest.moc"
