/*
 * Tests of the root window built over an AppState. Setting the section, by call or by a sidebar
 * row's click, puts a new widget under "page". The state's alert message opens, updates and closes
 * the box named "alert", and dismissing that box clears the message. Toasts, the scan overlay and
 * its cancel button follow the state. Alerts scale with the "fontScale" default, and the window
 * keeps its minimum size in several languages. Most tests share a fixture whose window is shown at
 * 1340 by 840; the access and minimum-size tests build their own state and window.
 */
#include "views/shell/RootView.h"
#include "app/AppState.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/analysis/AnalysisView.h"
#include "views/analysis/ScanOverlayView.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/ToastView.h"
#include "views/controls/Widgets.h"
#include "views/desktop/FolderPanel.h"
#include "views/extensions/ExtensionsView.h"
#include "views/overview/OverviewView.h"
#include "views/overview/QuickActionCard.h"
#include "views/overview/WelcomeView.h"
#include "views/shell/MainWindow.h"
#include "views/shell/SidebarRow.h"
#include "views/shell/SidebarView.h"

#include "../language/TextFitCheck.h"
#include "FakeServices.h"
#include "FreshDefaults.h"
#include "LanguageAtSize.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

// The sidebar's row of a section, found by the section's raw value.
SidebarRow* sidebarRow(const QWidget& root, AppState::Section section) {
    // The raw value is a temporary std::string; its c_str() pointer lives until the end of the
    // full expression, which is long enough for the lookup.
    return part<SidebarRow>(*part<SidebarView>(root, "sidebar"), AppSections::rawValue(section).c_str());
}

class RootViewTest : public ::testing::Test {
protected:
    // Showing before each test lets the isVisible checks below mean anything, since a widget of a
    // hidden window never reports visible.
    void SetUp() override {
        root.resize(1340, 840);
        root.show();
    }
    // The window's alert while one exists.
    QMessageBox* alert() const { return findPart<QMessageBox>(root, "alert"); }

    // Members are built in declaration order, so state exists before root is built from it and is
    // destroyed after root.
    AppState state;
    RootView root{state};
};

TEST_F(RootViewTest, EverySectionGetsANewPage) {
    // The check runs before any section is set, so it sees the page the window builds first.
    ASSERT_NE(qobject_cast<AnalysisView*>(part(root, "page")), nullptr) << "the window opens on the analysis page";
    state.setSection(AppState::Section::overview);
    EXPECT_NE(qobject_cast<OverviewView*>(part(root, "page")), nullptr);
    state.setSection(AppState::Section::analysis);
    maybeSaveRender(root, "root-welcome");
    // Each row click must move the state to that section and check its own row.
    for (AppState::Section section : AppSections::allCases()) {
        QWidget* before = part(root, "page");
        sidebarRow(root, section)->click();
        EXPECT_EQ(state.section(), section);
        // Analysis is exempt because the state was set back to analysis just before the loop, so
        // clicking that row may find the analysis page already there.
        if (before && section != AppState::Section::analysis) {
            EXPECT_NE(part(root, "page"), before);
        }
        EXPECT_TRUE(sidebarRow(root, section)->isChecked());
    }
    state.setSection(AppState::Section::analysis);
    // Leaving for another section and coming back must give a different page widget, not the one
    // first shown.
    QWidget* first = part(root, "page");
    state.setSection(AppState::Section::about);
    state.setSection(AppState::Section::analysis);
    EXPECT_NE(part(root, "page"), first) << "coming back builds the page anew";
}

// The pages take full disk access from the state's probe, asked afresh at every redraw.
TEST(PageAccessTest, FullDiskAccessComesFromTheState) {
    L10n::setOverrideCode("zh-Hans");
    // The probe captures granted by reference, so flipping it changes the answer without building
    // new services; only a redraw makes the pages ask again.
    bool granted = false;
    AppServices services = AppServices::live();
    services.hasFullDiskAccess = [&granted] { return granted; };
    AppState state(std::move(services));
    RootView root(state);
    root.resize(1340, 840);
    root.show();
    auto* welcome = findPart<WelcomeView>(*part<AnalysisView>(root, "page"), "welcome");
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(part(*welcome, "fdaNote")->isVisible());
    granted = true;
    // Setting the section the window already shows serves only as an announced change that makes
    // the pages redraw.
    state.setSection(AppState::Section::analysis); // any announced change redraws
    EXPECT_FALSE(part(*welcome, "fdaNote")->isVisible());

    granted = false;
    state.setSection(AppState::Section::overview);
    // Compares whole label texts on the current page, so the note must be a label of its own to be
    // found.
    auto shows = [&root](const char* text) {
        for (auto* label : part(root, "page")->findChildren<QLabel*>()) {
            if (label->text() == QString::fromUtf8(text)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(shows("未开启"));
    EXPECT_FALSE(shows("已开启"));
    L10n::setOverrideCode(std::nullopt);
}

TEST_F(RootViewTest, AlertFollowsTheStateBothWays) {
    state.setAlertMessage(std::string("删除失败"));
    ASSERT_TRUE(alert());
    EXPECT_TRUE(alert()->isVisible());
    EXPECT_EQ(alert()->informativeText(), QString::fromUtf8("删除失败"));
    state.setAlertMessage(std::nullopt);
    // Polled because closing may be deferred: the alert either no longer exists or is hidden.
    QTRY_VERIFY(!alert() || !alert()->isVisible());

    state.setAlertMessage(std::string("x"));
    ASSERT_TRUE(alert());
    // Dismissing through the first button must flow back and clear the state's message.
    alert()->buttons().front()->click();
    QTRY_VERIFY(!state.alertMessage().has_value());
}

// Every alert and confirmation the window puts up is read at the text size the user chose, as the
// rest of the window is: its heading, message and buttons grow with it, and the heading stands out.
TEST_F(RootViewTest, AlertTextsFollowTheTextSize) {
    test::FreshDefaults defaults;
    L10n::setOverrideCode("en");
    // Each opens its alert, hands it to look, and closes it.
    using Look = std::function<void(QMessageBox*)>;
    // name feeds SCOPED_TRACE; open puts up its alert, hands the box to the Look, and lets the
    // Look close it.
    struct Alert {
        const char* name;
        std::function<void(const Look&)> open;
    };
    const Alert alerts[] = {
        {"the state's alert (a language change, a failure's summary)",
         [&](const Look& look) {
             // Changing the language is one way the state raises its alert.
             state.setLanguage(AppLanguage::en);
             look(alert());
         }},
        {"the move-to-Trash confirmation",
         [&](const Look& look) {
             QPointer<QMessageBox> box =
                 Widgets::openTrashAlert(QStringLiteral("Move to Trash?"), QStringLiteral("/x/a"), &root, &root, [] {});
             look(box);
         }},
        {"the extensions page's cleanup dialog",
         [&](const Look& look) {
             // The page lives only inside this lambda, so its cleanup dialog goes with it once the
             // Look returns.
             ExtensionsView page(state);
             page.setPendingCleanup(
                 ExtensionsView::PendingCleanup{BTMItem{"r1", "Widget Daemon", "", "", "", "", "", {}}});
             look(findPart<QMessageBox>(page, "cleanupDialog"));
         }},
        {"a chosen folder's problem, asked in a modal loop",
         [&](const Look& look) {
             // showProblem blocks in a modal loop, so the single-shot is queued first; it fires
             // inside that loop, finds the box as the active modal widget, and the Look's click
             // ends the loop.
             QTimer::singleShot(0, &root, [&] { look(qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); });
             FolderPanel::showProblem(QStringLiteral("Choose"), QStringLiteral("The folder cannot be read."));
         }},
    };
    for (const Alert& a : alerts) {
        SCOPED_TRACE(a.name);
        // The heading's, the message's (where there is one) and the first button's sizes.
        const auto sizes = [&](std::int64_t percent) {
            UserDefaults::standard().set("fontScale", PlistValue(percent));
            std::vector<double> found;
            a.open([&](QMessageBox* box) {
                if (box == nullptr) {
                    ADD_FAILURE() << "no alert";
                    return;
                }
                for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
                    if (auto* label = findPart<QLabel>(*box, name)) {
                        found.push_back(QFontInfo(label->font()).pixelSize());
                    }
                }
                found.push_back(QFontInfo(box->buttons().front()->font()).pixelSize());
                box->buttons().front()->click();
                QTest::qWait(10);
            });
            return found;
        };
        const std::vector<double> small = sizes(100);
        const std::vector<double> large = sizes(140);
        // At least heading and button must be found, so index 1 exists for the heading comparison
        // below.
        ASSERT_GE(small.size(), 2u);
        ASSERT_EQ(large.size(), small.size());
        for (std::size_t i = 0; i < small.size(); ++i) {
            // The tolerance accepts ratios from 1.3 to 1.5: a 13 px heading must grow to between
            // 16.9 and 19.5 px, so 18 px passes and 16 px fails.
            EXPECT_NEAR(large[i] / small[i], 1.4, 0.1)
                << i << ": " << small[i] << " px at 100 %, " << large[i] << " px at 140 %";
        }
        // small[1] is the message where there is one and the button otherwise.
        EXPECT_GT(small[0], small[1]) << "the heading stands out";
    }
    L10n::setOverrideCode(std::nullopt);
}

// A path in an alert is shown as written: a name that looks like markup is not rendered as markup,
// in the state's alert (a failure names the item) and in the move-to-Trash confirmation alike.
TEST_F(RootViewTest, AlertsShowAPathAsWritten) {
    const auto showsAsWritten = [](QMessageBox* box, const QString& text) {
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->informativeText(), text);
        // Every label of the box is checked, not only the message, since any label on automatic
        // format could render the path as markup.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    };
    for (const QString& path : {QStringLiteral("/x/<b>bold</b>"), QStringLiteral("/x/a&lt;b")}) {
        // Guards the test itself: only a path that Qt would guess is rich text shows whether the
        // labels are held to plain text.
        ASSERT_TRUE(Qt::mightBeRichText(path)) << "a label left to guess would take it for markup";
        state.setAlertMessage(path.toStdString());
        showsAsWritten(alert(), path);
        // The open alert takes the next message in place.
        state.setAlertMessage((path + "\n2").toStdString());
        showsAsWritten(alert(), path + "\n2");
        state.setAlertMessage(std::nullopt);

        QPointer<QMessageBox> confirmation = Widgets::openTrashAlert(QStringLiteral("t"), path, &root, &root, [] {});
        showsAsWritten(confirmation, path);
        confirmation->close();
    }
}

// A message that follows a dismissed one before the event loop turns is shown, not handed to the
// alert that is on its way out: whether the state or the user dismissed it.
TEST_F(RootViewTest, AnAlertRightAfterADismissedOneIsShown) {
    // Set, cleared and set again with no event processing in between, so the first box may still
    // be awaiting its deletion when B arrives.
    state.setAlertMessage(std::string("A"));
    state.setAlertMessage(std::nullopt);
    state.setAlertMessage(std::string("B"));
    ASSERT_TRUE(alert());
    EXPECT_TRUE(alert()->isVisible());
    EXPECT_EQ(alert()->informativeText(), QStringLiteral("B"));

    alert()->buttons().front()->click();
    // Clicking the button must clear the state's message at once, not on a later event.
    EXPECT_FALSE(state.alertMessage().has_value());
    state.setAlertMessage(std::string("C"));
    ASSERT_TRUE(alert());
    EXPECT_TRUE(alert()->isVisible());
    EXPECT_EQ(alert()->informativeText(), QStringLiteral("C"));
    // Lets the event loop run, and with it the pending deletion of the dismissed box, before
    // checking that C's alert survives.
    QTest::qWait(20);
    ASSERT_TRUE(alert()) << "the new alert outlives the old one's deletion";
    EXPECT_TRUE(alert()->isVisible());
}

TEST_F(RootViewTest, ToastShowsTheNewestNotice) {
    // Two notices back to back: the second must replace the first rather than queue behind it.
    state.showToast("一");
    state.showToast("二");
    auto* toast = part<ToastView>(root, "toastView");
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->text(), QString::fromUtf8("二"));
    // The entrance animation is jumped forward so the saved render is not taken at its start.
    part<QAbstractAnimation>(root, "toastEntrance")->setCurrentTime(450);
    maybeSaveRender(root, "root-toast");
}

TEST_F(RootViewTest, ScanShowsTheOverlayUntilItEnds) {
    test::TempDir dir("qnt-welcome-");
    test::writeFile(dir / "a/big.bin", std::string(2'000'000, 'x'));
    auto* analysis = findPart<AnalysisView>(root, "page");
    ASSERT_NE(analysis, nullptr);
    ASSERT_NE(findPart<WelcomeView>(*analysis, "welcome"), nullptr);
    EXPECT_FALSE(part<ScanOverlayView>(*analysis, "overlay")->isVisible());
    state.performScan(dir.path());
    // The overlay must show immediately on performScan, with no events processed in between.
    EXPECT_TRUE(state.isScanning());
    EXPECT_TRUE(part<ScanOverlayView>(*analysis, "overlay")->isVisible());
    maybeSaveRender(root, "root-overlay");
    QTRY_VERIFY_WITH_TIMEOUT(!state.isScanning(), 10000);
    EXPECT_FALSE(part<ScanOverlayView>(*analysis, "overlay")->isVisible());
}

TEST_F(RootViewTest, CancelButtonCancelsTheRunningScan) {
    auto* analysis = findPart<AnalysisView>(root, "page");
    ASSERT_NE(analysis, nullptr);
    // The scan must still be running when the cancel button is clicked, which the assertion after
    // it checks.
    state.performScan("/usr");
    ASSERT_TRUE(state.isScanning());
    part<QPushButton>(*part<ScanOverlayView>(*analysis, "overlay"), "cancelButton")->click();
    // The click sets the cancellation at once; the scan ends later, so its end is polled for up to
    // 20 seconds.
    EXPECT_TRUE(state.scanCancellation()->isCancelled());
    QTRY_VERIFY_WITH_TIMEOUT(!state.isScanning(), 20000);
    EXPECT_FALSE(part<ScanOverlayView>(*analysis, "overlay")->isVisible());
}

class WindowMinimum : public ::testing::TestWithParam<test::LanguageAtSize> {
protected:
    test::FreshDefaults defaults;
    // Fixture members apply the parameter's language and text size before the test body runs, and
    // FreshDefaults gives each case its own defaults.
    test::InterfaceAt interface { GetParam() };
};

// The window can be as small as it is designed to be, 1120 by 720, at every text size, so that it
// fits a screen 768 pixels high: on every page nothing asks for more, the sidebar's destinations
// scroll where they do not all fit above its status card, and no text of the sidebar is cut.
TEST_P(WindowMinimum, TheWindowKeepsItsDesignedMinimum) {
    AppServices services = test::fakeServices();
    // Without access the status card's note is its longest.
    services.hasFullDiskAccess = [] { return false; };
    AppState state{services};
    RootView root(state);
    root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    root.show();
    for (const AppState::Section section : AppSections::allCases()) {
        SCOPED_TRACE(AppSections::rawValue(section));
        state.setSection(section);
        // Resized again on each page so a page that asked for more room cannot leave the window
        // larger; the equality checks below catch that.
        root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        QTest::qWait(10);
        // The root's minimum hint combines sidebar and page, so the message names both heights
        // when it is too tall.
        const QSize least = root.minimumSizeHint();
        EXPECT_LE(least.width(), MainWindow::minimumWidth);
        EXPECT_LE(least.height(), MainWindow::minimumHeight)
            << "the sidebar needs " << part(root, "sidebar")->minimumSizeHint().height() << ", the page "
            << part(root, "page")->minimumSizeHint().height();
        EXPECT_EQ(root.width(), MainWindow::minimumWidth);
        EXPECT_EQ(root.height(), MainWindow::minimumHeight);
    }
    auto* sidebar = part<SidebarView>(root, "sidebar");
    const textfit::Options options = textfit::optionsInForce();
    // Checks every text of the sidebar under the options in force; any cut or overflowing text is
    // listed in the failure message.
    const auto faults = textfit::check(*sidebar, options);
    EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
    maybeSaveRender(root, ("minimum-window-" + test::caseName(GetParam())).c_str());
}

// German and Japanese, each at 100 and 140 percent text size.
INSTANTIATE_TEST_SUITE_P(Languages, WindowMinimum,
                         ::testing::Values(test::LanguageAtSize{"de", 100}, test::LanguageAtSize{"de", 140},
                                           test::LanguageAtSize{"ja", 100}, test::LanguageAtSize{"ja", 140}),
                         [](const auto& info) { return test::caseName(info.param); });

} // namespace
} // namespace qnt
