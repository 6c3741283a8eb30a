// The uninstall page of one application in the narrowest window, in the languages with the longest
// and the widest texts at the smallest and the largest text size, for an application with a short
// name and for one with a 60-character name and a long version: the page stays as wide as the
// window, every text shows whole or ends in "…" and shows whole on hover, and no part lies beyond
// the window's edge or under the scroll bar.
#include "views/apps/AppDetailView.h"
#include "views/apps/AppsView.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"

#include "../language/TextFitCheck.h"
#include "AppFixture.h"
#include "CaseNames.h"
#include "LanguageAtSize.h"
#include "PaintedText.h"
#include "Parts.h"
#include "RenderAid.h"
#include "ToolTips.h"
#include "VerticalCut.h"
#include "WithinSides.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QTest>

#include <cstdint>
#include <string>
#include <utility>

namespace qnt {
namespace {

const QChar kEllipsis(0x2026);

struct Case {
    test::LanguageAtSize interface;
    const char* name; // of the application shown; the fixture's own "Super Editor" or a long one
    const char* version;
};

void PrintTo(const Case& c, std::ostream* os) {
    test::PrintTo(c.interface, os);
    *os << ", " << test::quoted(c.name);
}

const char* const kShort = "Super Editor";
const char* const kLatin = "Projektplanung und Zeiterfassung für kleine und große Teams+";
const char* const kJapanese = "チームのためのプロジェクト管理と時間記録とタスク共有と請求書作成をまとめて行える多機能ワ"
                              "ークスペースアプリケーション新版";
const char* const kLongID = "com.example.longname.workspace.application.suite";
const char* const kLongVersion = "2024.11.3-beta.7+build.20241103.1542.universal";

// "de_140_latin": the text's language and size and which name.
std::string caseName(const Case& c) {
    const std::string name = c.name == kShort ? "short" : c.name == kLatin ? "latin" : "japanese";
    return test::caseName(c.interface) + "_" + name;
}

// An application bundle of that name, the largest of the fixture (so the page shows it first),
// with leftovers found by its name and identifier, some of them with long names too.
void addApplication(test::AppFixture& fixture, const std::string& name, const std::string& version) {
    const std::string bundle = fixture.bundle(name);
    const std::string info = "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" +
                             std::string(kLongID) + "</string><key>CFBundleShortVersionString</key><string>" + version +
                             "</string></dict></plist>";
    test::writeFile(bundle + "/Contents/Info.plist", info);
    test::writeFile(bundle + "/Contents/MacOS/x", std::string(900'000, 'x'));
    test::writeFile(fixture.lib("Logs/" + name + "/run.log"), std::string(12'000, 'l'));
    for (int i = 0; i < 1200; ++i) {
        test::writeFile(fixture.lib("Application Support/" + name + "/item-" + std::to_string(i)), "d");
    }
    test::writeFile(fixture.lib("Caches/" + std::string(kLongID) + "/blob"), std::string(80'000, 'c'));
}

// The page as shown in root: as wide as the window, its texts whole or shortened with "…" and
// whole on hover, its parts inside it and clear of the scroll bar.
void expectFits(RootView& root, const Case& c) {
    EXPECT_EQ(root.width(), MainWindow::minimumWidth) << textfit::describeWidest(root).toStdString();
    auto* detail = part<AppDetailView>(root, "detailView");
    const textfit::Options options = textfit::optionsInForce();
    const auto faults = textfit::check(*detail, options);
    EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
    EXPECT_EQ(verticallyCut(*detail), QStringList());

    // The scrolled column within its viewport (clear of the scroll bar), the footer within the page.
    auto* scroll = part<QScrollArea>(*detail, "scroll");
    EXPECT_EQ(beyondSides(*scroll->widget(), *scroll->viewport()), QStringList());
    EXPECT_EQ(beyondSides(*part(*detail, "footer"), *detail), QStringList());
    EXPECT_LE(detail->mapTo(&root, QPoint(detail->width(), 0)).x(), root.width());

    // The name and the version: whole, or shortened with "…" and whole on hover.
    const QString name = QString::fromUtf8(c.name);
    const QString version = QStringLiteral("v") + QString::fromUtf8(c.version);
    for (const auto& [partName, whole] : {std::pair{"appName", name}, std::pair{"appVersion", version}}) {
        SCOPED_TRACE(partName);
        auto* label = part(*detail, partName);
        const QStringList drawn = paintedLines(*label);
        ASSERT_EQ(drawn.size(), 1);
        if (drawn.front() != whole) {
            EXPECT_TRUE(drawn.front().endsWith(kEllipsis)) << drawn.front().toStdString();
            EXPECT_TRUE(whole.startsWith(drawn.front().chopped(1))) << drawn.front().toStdString();
            EXPECT_EQ(toolTipAt(label, label->rect().center()), whole);
        }
    }
    // The footer's summary of the selection and its note read whole: a pane too narrow for them
    // beside the buttons puts them above.
    for (const char* partName : {"footerSummary", "footerHint"}) {
        auto* label = part<QLabel>(*detail, partName);
        EXPECT_EQ(paintedLines(*label), QStringList{label->text()}) << partName;
    }
    // A short version is never the one shortened: the identifier beside it gives way first.
    if (version.size() <= 8) {
        EXPECT_EQ(paintedLines(*part(*detail, "appVersion")), QStringList{version});
    }
}

class AppDetailFits : public ::testing::TestWithParam<Case> {
protected:
    AppDetailFits() { UserDefaults::standard().set("enablePermanentDelete", true); }
    ~AppDetailFits() override { UserDefaults::standard().remove("enablePermanentDelete"); }

    test::InterfaceAt interface { GetParam().interface };
};

TEST_P(AppDetailFits, TheDetailPageFitsTheNarrowestWindow) {
    const Case c = GetParam();
    test::AppFixture fixture;
    if (std::string(c.name) != kShort) {
        addApplication(fixture, c.name, c.version);
    }
    // Running: its mark beside the name and the button to quit it take room too.
    *fixture.running = {"com.example.supereditor", kLongID};
    AppState state(fixture.services());
    state.setSection(AppState::Section::apps);
    RootView root(state);
    root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    root.show();
    ASSERT_TRUE(test::waitForSelectedApp(state));
    ASSERT_EQ(state.selectedAppID(), fixture.bundle(c.name));
    QTest::qWait(20);

    // As the page opens, and with the list dragged as wide as it goes (the detail at its narrowest).
    auto* splitter = root.findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    for (const bool widestList : {false, true}) {
        SCOPED_TRACE(widestList ? "the list at its widest" : "as it opens");
        if (widestList) {
            splitter->setSizes({10'000, 1});
            QTest::qWait(20);
        }
        maybeSaveRender(root, ("app-detail-" + caseName(c) + (widestList ? "-narrow" : "")).c_str());
        expectFits(root, c);
    }
}

const Case kCases[] = {
    {{"en", 100}, kLatin, kLongVersion},    {{"en", 140}, kLatin, kLongVersion}, {{"de", 100}, kLatin, kLongVersion},
    {{"de", 140}, kLatin, kLongVersion},    {{"de", 140}, kShort, "2.1"},        {{"ja", 100}, kJapanese, kLongVersion},
    {{"ja", 140}, kJapanese, kLongVersion}, {{"ja", 140}, kShort, "2.1"},        {{"en", 140}, kShort, "2.1"},
};

INSTANTIATE_TEST_SUITE_P(Languages, AppDetailFits, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return caseName(info.param); });

} // namespace
} // namespace qnt
