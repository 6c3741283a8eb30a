// The analysis page's breadcrumb says which folder this is however deep and long the path: every
// crumb shows inside the crumb area, whole or shortened with "…" (the current folder keeping its
// start and end), and shows whole on hover; the area takes the header's room up to the counts.
#include "views/analysis/AnalysisHeader.h"

#include "app/AppState.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"

#include "../language/TextFitCheck.h"
#include "CaseNames.h"
#include "FakeServices.h"
#include "FreshDefaults.h"
#include "PaintedText.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "ToolTips.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qnt {
namespace {

const QChar kEllipsis(0x2026);

TEST(CrumbFit, TheCurrentFolderFirstThenTheNearestParentsThenTheLeadingCrumb) {
    struct Case {
        const char* name;
        std::vector<int> whole;
        std::vector<int> least;
        int separator;
        int collapse;
        int room;
        AnalysisHeader::CrumbFit fit;
    };
    const Case cases[] = {
        {"no crumb", {}, {}, 10, 20, 100, {0, {}}},
        {"all fit, separators too", {50, 60, 70}, {20, 20, 20}, 5, 20, 190, {0, {50, 60, 70}}},
        {"the others give way to the current folder", {100, 100, 100}, {20, 20, 20}, 0, 20, 250, {0, {75, 75, 100}}},
        {"the current folder takes half when the others need it",
         {100, 100, 400},
         {20, 20, 20},
         0,
         20,
         300,
         {0, {75, 75, 150}}},
        {"and more when they do not", {30, 30, 400}, {20, 20, 20}, 0, 20, 300, {0, {30, 30, 240}}},
        {"narrow crumbs stay whole, wide ones are cut alike",
         {20, 200, 200, 100},
         {15, 20, 20, 20},
         0,
         20,
         250,
         {0, {20, 65, 65, 100}}},
        {"a crumb narrower than its least is whole", {10, 100, 100}, {20, 20, 20}, 0, 20, 100, {0, {10, 40, 50}}},
        {"only the current folder", {500}, {40}, 10, 20, 300, {0, {300}}},
        // The leading crumb and a separator after it take 30 of the 125 the parents have.
        {"the farthest parents collapse into the leading crumb",
         {100, 100, 100, 300},
         {40, 40, 40, 40},
         10,
         20,
         250,
         {2, {0, 0, 85, 125}}},
        {"a narrower leading crumb leaves room for one more parent",
         {100, 100, 100, 300},
         {40, 40, 40, 40},
         10,
         10,
         250,
         {1, {0, 42, 42, 125}}},
        // The root fits at its least where the leading crumb would have stood.
        {"the last parent to place needs no leading crumb",
         {100, 100, 300},
         {40, 40, 40},
         10,
         20,
         230,
         {0, {47, 47, 115}}},
        {"in a room barely wider than half the current folder, it gives the leading crumb its place",
         {100, 100, 100},
         {10, 10, 10},
         4,
         12,
         30,
         {2, {0, 0, 14}}},
        {"the current folder keeps its least though the room is short, its parents collapsed",
         {100, 100, 100},
         {30, 30, 40},
         0,
         20,
         50,
         {2, {0, 0, 40}}},
    };
    for (const Case& c : cases) {
        const AnalysisHeader::CrumbFit fit =
            AnalysisHeader::crumbFit(c.whole, c.least, c.separator, c.collapse, c.room);
        EXPECT_EQ(fit.collapsed, c.fit.collapsed) << c.name;
        EXPECT_EQ(fit.widths, c.fit.widths) << c.name;
    }
}

struct Case {
    const char* language;
    int scale; // percent
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.language << " at " << c.scale << " %";
}

// Eight folders below the scan root, with names as long as a user's get in that language.
std::vector<std::string> deepNames(const std::string& language) {
    if (language == "ja") {
        return {"プロジェクト資料とその関連ドキュメント一式",
                "二〇二三年度の年次報告書アーカイブ",
                "写真とビデオのバックアップ",
                "日本語のとても長いディレクトリ名の例です",
                "会議",
                "顧客ごとの契約書と見積書の保管場所",
                "下書き",
                "最終版として提出された成果物のディレクトリ"};
    }
    return {"Verwaltungszuständigkeitsbereiche",
            "Jahresabschlussprüfungsunterlagen 2023",
            "Qualitätssicherungsmaßnahmen",
            "Projektdokumentation",
            "Rechnungen",
            "Übersicht der Arbeitsgruppen und Zuständigkeiten",
            "Entwürfe",
            "Außendienstmitarbeiterschulungsunterlagen"};
}

class Breadcrumb : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        L10n::setOverrideCode(GetParam().language);
        UserDefaults::standard().set("fontScale", PlistValue(std::int64_t{GetParam().scale}));
        // Eight folders below the scan root, the deepest one current, in the narrowest window.
        auto root = FileNode::makeDirectory("/srv/Archiv der Abteilung");
        FileNode::Ptr folder = root;
        path.push_back(root);
        for (const std::string& name : deepNames(GetParam().language)) {
            auto child = FileNode::makeDirectory(name);
            folder->append(child);
            folder = child;
            path.push_back(child);
        }
        folder->append(FileNode::makeFile("data.bin", 5'000'000, 5'000'000, std::nullopt));
        root->finalizeTree();
        state.setSection(AppState::Section::analysis);
        state.setRootNode(root);
        state.setCurrentNode(folder);
        state.setSelectedNode(folder);
        window.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        window.show();
        QApplication::processEvents();
        header = part<AnalysisHeader>(window, "header");
        area = part<QScrollArea>(*header, "crumbArea");
    }
    void TearDown() override { L10n::setOverrideCode(std::nullopt); }

    // Whether widget lies whole inside the crumb area's visible part.
    [[nodiscard]] bool insideTheArea(QWidget* widget) const {
        return area->viewport()->rect().contains(QRect(widget->mapTo(area->viewport(), QPoint()), widget->size()));
    }

    test::FreshDefaults defaults;
    AppState state{test::fakeServices()};
    std::vector<FileNode::Ptr> path; // the scan root first, the current folder last
    RootView window{state};
    AnalysisHeader* header = nullptr;
    QScrollArea* area = nullptr;
};

TEST_P(Breadcrumb, EveryCrumbOfADeepPathShowsInsideTheAreaAndWholeOnHover) {
    maybeSaveRender(
        window, ("breadcrumb-" + test::wordsOf(GetParam().language) + "-" + std::to_string(GetParam().scale)).c_str());
    EXPECT_EQ(window.width(), MainWindow::minimumWidth) << textfit::describeWidest(window).toStdString();
    // Parted from the counts by the spacer of 8 and the row's spacing on either side of it.
    const int areaEnd = area->mapTo(header, QPoint(area->width(), 0)).x();
    EXPECT_GE(areaEnd + 8 + 2 * 7, part(*header, "countsLabel")->x()) << "room beside the breadcrumb left unused";

    // The farthest parents that do not fit are gathered into the leading crumb, inside the area.
    const QList<QAbstractButton*> crumbs = shownParts<QAbstractButton>(*header, QStringLiteral("crumbButton"));
    const qsizetype collapsed = qsizetype(path.size()) - crumbs.size();
    ASSERT_GE(collapsed, 0);
    EXPECT_LE(collapsed, qsizetype(path.size()) - 2) << "the current folder and its parent show";
    auto* leading = part<QAbstractButton>(*header, "collapsedCrumbs");
    EXPECT_EQ(leading->isVisibleTo(header), collapsed > 0);
    if (collapsed > 0) {
        EXPECT_TRUE(insideTheArea(leading));
        EXPECT_LT(leading->mapTo(header, QPoint()).x(), crumbs.front()->mapTo(header, QPoint()).x());
    }

    int shortened = 0;
    for (qsizetype i = 0; i < crumbs.size(); ++i) {
        QAbstractButton* crumb = crumbs[i];
        const QString whole = AnalysisHeader::label(*path[std::size_t(collapsed + i)]);
        SCOPED_TRACE(whole.toStdString());
        EXPECT_TRUE(insideTheArea(crumb)) << "cut by the area's edge: " << crumb->mapTo(area->viewport(), QPoint()).x()
                                          << "+" << crumb->width() << " in " << area->viewport()->width();
        const QStringList drawn = paintedLines(*crumb);
        ASSERT_EQ(drawn.size(), 1);
        const QString shown = drawn.front();
        if (shown == whole) {
            continue;
        }
        ++shortened;
        const bool current = i + 1 == crumbs.size();
        const qsizetype cut = shown.indexOf(kEllipsis);
        ASSERT_GE(cut, 1) << shown.toStdString();
        EXPECT_TRUE(whole.startsWith(shown.left(cut))) << shown.toStdString();
        if (current) {
            const QString end = shown.mid(cut + 1);
            EXPECT_FALSE(end.isEmpty()) << "the current folder keeps its end: " << shown.toStdString();
            EXPECT_TRUE(whole.endsWith(end)) << shown.toStdString();
            EXPECT_GE(crumb->width(), std::min(crumb->sizeHint().width(), area->width() / 2))
                << "the current folder has half the area";
        } else {
            EXPECT_EQ(cut, shown.size() - 1) << "a parent ends in the ellipsis: " << shown.toStdString();
        }
        EXPECT_EQ(toolTipAt(crumb, crumb->rect().center()), whole);
    }
    EXPECT_GT(shortened, 0) << "the path was expected not to fit whole";

    const textfit::Options options = textfit::optionsInForce();
    const auto faults = textfit::check(*header, options);
    EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
}

// The leading crumb names the parents it stands for: hovering it shows their whole path, pressing
// it offers each of them, and choosing one opens that folder as its own crumb would.
TEST_P(Breadcrumb, TheCollapsedParentsShowOnHoverAndOpenFromTheirMenu) {
    auto* leading = part<QAbstractButton>(*header, "collapsedCrumbs");
    const qsizetype collapsed =
        qsizetype(path.size()) - shownParts<QAbstractButton>(*header, QStringLiteral("crumbButton")).size();
    ASSERT_GT(collapsed, 0) << "the path was expected to need the leading crumb";
    ASSERT_TRUE(leading->isVisibleTo(header));

    // Read with the hover text's line breaks taken out: the path of the last collapsed folder.
    QString tip = toolTipAt(leading, leading->rect().center());
    tip.remove(QLatin1Char('\n')).remove(QChar(QChar::LineSeparator));
    EXPECT_EQ(tip, QString::fromStdString(path[std::size_t(collapsed - 1)]->path()));
    for (qsizetype i = 1; i < collapsed; ++i) {
        EXPECT_TRUE(tip.contains(QString::fromStdString(path[std::size_t(i)]->name)))
            << path[std::size_t(i)]->name << " in " << tip.toStdString();
    }

    QTest::mouseClick(leading, Qt::LeftButton);
    auto* menu = header->findChild<QMenu*>(QStringLiteral("collapsedCrumbsMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), collapsed);
    for (qsizetype i = 0; i < collapsed; ++i) {
        EXPECT_EQ(actions[i]->text(), AnalysisHeader::label(*path[std::size_t(i)])) << i;
    }
    // The deepest of them opens, and the breadcrumb then ends at it.
    const FileNode::Ptr chosen = path[std::size_t(collapsed - 1)];
    actions.back()->trigger();
    menu->hide();
    QApplication::processEvents();
    EXPECT_EQ(state.currentNode(), chosen);
    EXPECT_EQ(state.selectedNode(), chosen);
    EXPECT_EQ(header->findChildren<QAbstractButton*>(QStringLiteral("crumbButton")).size(), collapsed);
}

INSTANTIATE_TEST_SUITE_P(LongNames, Breadcrumb,
                         ::testing::Values(Case{"de", 100}, Case{"de", 140}, Case{"ja", 100}, Case{"ja", 140}),
                         [](const auto& info) {
                             return test::wordsOf(info.param.language) + "_" + std::to_string(info.param.scale);
                         });

} // namespace
} // namespace qnt
