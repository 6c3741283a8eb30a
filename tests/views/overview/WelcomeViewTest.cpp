/*
 * Tests the welcome page shown before any scan. One test checks that its other-folder link looks
 * like a plain link and opens the chooser. The parameterised test uses several languages and text
 * sizes, with the main window at its minimum size. There, every quick-action card must show its
 * description whole, or end it in "…" with the whole text in its tooltip, and no text on the page
 * may be cut. That test builds the whole RootView and reads painted text runs rather than widget
 * texts, so clipping shows.
 */
#include "views/overview/WelcomeView.h"

#include "app/AppState.h"
#include "views/overview/QuickActionCard.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include "../language/TextFitCheck.h"
#include "FakeServices.h"
#include "LanguageAtSize.h"
#include "LinkLook.h"
#include "PaintedText.h"
#include "Parts.h"
#include "RenderAid.h"
#include "ToolTips.h"
#include "VerticalCut.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <string>

namespace qnt {
namespace {

TEST(WelcomeViewTest, OtherFolderIsAPlainLinkThatOpensTheChooser) {
    int choosers = 0;
    AppServices services = test::fakeServices();
    // Counts each opening and returns nothing, as a cancelled chooser does.
    services.pickFolder = [&choosers](const FolderPickerRequest&) -> std::optional<std::string> {
        ++choosers;
        return std::nullopt;
    };
    AppState state{services};
    WelcomeView page(state);
    page.resize(1100, 900);
    page.show();
    auto* link = part<QToolButton>(page, "chooseFolderLink");
    test::expectPlainLink(*link, AppFont::make(11.5), Theme::accent());
    maybeSaveRender(page, "welcome");

    link->click();
    EXPECT_EQ(choosers, 1);
    EXPECT_FALSE(state.isScanning()) << "a cancelled chooser starts nothing";
}

// The text a widget shows, without its spaces: the runs it paints that lie within where drawing
// showed (a line clipped away entirely shows nothing), in the order they are drawn.
QString shownText(QWidget& widget) {
    // The recording device matches the widget's size, so runs are recorded against the area
    // actually drawn.
    painted_text_detail::RecordingDevice device(widget.size());
    QString shown;
    for (const auto& run : painted_text_detail::record(widget, device, QWidget::RenderFlags()).runs) {
        // A run counts only if its box lies vertically within its area, with half a pixel of slack
        // for rounding. With an area top of 10, a box top of 9.6 is kept and 9.4 is dropped, so a
        // partly clipped line also counts as not shown.
        if (run.box.top() >= run.area.top() - 0.5 && run.box.bottom() <= run.area.bottom() + 0.5) {
            shown += run.text;
        }
    }
    // Whitespace is dropped so the same words match however they wrap.
    return shown.remove(QRegularExpression(QStringLiteral("\\s")));
}

class WelcomeFits : public ::testing::TestWithParam<test::LanguageAtSize> {
protected:
    // Built from the test's parameter for each test, before the body runs.
    test::InterfaceAt interface { GetParam() };
};

// Before any scan, in the narrowest window, with and without the access note: every card's
// description shows whole (or ends in "…" and shows whole on hover), and no text of the page is
// cut, the note's wrapped lines and the feature notes included.
TEST_P(WelcomeFits, TheCardsShowTheirDescriptionsWhole) {
    // Both access cases, since without full disk access the extra note takes room from the cards.
    for (const bool access : {true, false}) {
        SCOPED_TRACE(access ? "with full disk access" : "without it, the note shown");
        AppServices services = test::fakeServices();
        services.hasFullDiskAccess = [access] { return access; };
        AppState state{services};
        // The page is looked up below by its part name "welcome" inside the root view.
        state.setSection(AppState::Section::analysis);
        RootView root(state);
        root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        root.show();
        // A short wait lets pending layout settle before the render and the checks.
        QTest::qWait(20);
        maybeSaveRender(root, ("welcome-" + test::caseName(GetParam()) + (access ? "" : "-note")).c_str());
        EXPECT_EQ(root.width(), MainWindow::minimumWidth);

        auto* welcome = part<WelcomeView>(root, "welcome");
        // The access note shows exactly when full disk access is missing.
        EXPECT_EQ(part(*welcome, "fdaNote")->isVisibleTo(welcome), !access);
        const QList<QuickActionCard*> cards = shownParts<QuickActionCard>(*welcome);
        ASSERT_EQ(cards.size(), 3);
        const char* const descriptions[] = {"扫描整个家目录，找出最占空间的内容",
                                            "看看哪些 App 最占空间，并清理卸载残留",
                                            "从根目录开始分析，建议先开启完全磁盘访问"};
        for (int i = 0; i < 3; ++i) {
            const QString whole = translated(descriptions[i]);
            SCOPED_TRACE(whole.toStdString());
            const QString shown = shownText(*cards[i]);
            // Whitespace is removed from the expected text too, so both sides compare the same
            // way.
            const QString compact = QString(whole).remove(QRegularExpression(QStringLiteral("\\s")));
            // A description that is not shown whole passes only if it ends in an ellipsis and the
            // card's tooltip holds the whole text.
            if (!shown.contains(compact)) {
                EXPECT_TRUE(shown.contains(QChar(0x2026))) << "cut without an ellipsis: " << shown.toStdString();
                EXPECT_TRUE(toolTipAt(cards[i], cards[i]->rect().center()).contains(whole));
            }
        }

        const textfit::Options options = textfit::optionsInForce();
        const auto faults = textfit::check(*welcome, options);
        EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
        EXPECT_EQ(verticallyCut(*welcome), QStringList());
    }
}

// Seven cases: English, German and Japanese at 100 and 140, and Spanish only at 140; caseName
// gives each one its test name.
INSTANTIATE_TEST_SUITE_P(Languages, WelcomeFits,
                         ::testing::Values(test::LanguageAtSize{"en", 100}, test::LanguageAtSize{"en", 140},
                                           test::LanguageAtSize{"de", 100}, test::LanguageAtSize{"de", 140},
                                           test::LanguageAtSize{"ja", 100}, test::LanguageAtSize{"ja", 140},
                                           test::LanguageAtSize{"es", 140}),
                         [](const auto& info) { return test::caseName(info.param); });

} // namespace
} // namespace qnt
