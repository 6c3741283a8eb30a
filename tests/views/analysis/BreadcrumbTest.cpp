// The analysis page's breadcrumb says which folder this is however deep and long the path: every
// crumb shows inside the crumb area, whole or shortened with "…" (the current folder keeping its
// start and end), and shows whole on hover; the area stays within its limit.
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
#include <QScrollArea>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qnt {
namespace {

const QChar kEllipsis(0x2026);

TEST(CrumbWidths, TheCurrentFolderFirstThenTheNearestParents) {
    struct Case {
        const char* name;
        std::vector<int> whole;
        std::vector<int> least;
        int separator;
        int room;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"no crumb", {}, {}, 10, 100, {}},
        {"all fit, separators too", {50, 60, 70}, {20, 20, 20}, 5, 190, {50, 60, 70}},
        {"the others give way to the current folder", {100, 100, 100}, {20, 20, 20}, 0, 250, {75, 75, 100}},
        {"the current folder takes half when the others need it", {100, 100, 400}, {20, 20, 20}, 0, 300, {75, 75, 150}},
        {"and more when they do not", {30, 30, 400}, {20, 20, 20}, 0, 300, {30, 30, 240}},
        {"narrow crumbs stay whole, wide ones are cut alike",
         {20, 200, 200, 100},
         {15, 20, 20, 20},
         0,
         250,
         {20, 65, 65, 100}},
        {"a crumb narrower than its least is whole", {10, 100, 100}, {20, 20, 20}, 0, 100, {10, 40, 50}},
        // The first is left at its least, out of sight; a chevron's room before the second.
        {"the parents nearest the current folder show first",
         {100, 100, 100, 300},
         {40, 40, 40, 40},
         10,
         250,
         {40, 47, 47, 125}},
        {"none below its least, though the room is short", {100, 100, 100}, {30, 30, 40}, 0, 50, {30, 30, 40}},
        {"only the current folder", {500}, {40}, 10, 300, {300}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnalysisHeader::crumbWidths(c.whole, c.least, c.separator, c.room), c.widths) << c.name;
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
    }
    void TearDown() override { L10n::setOverrideCode(std::nullopt); }

    test::FreshDefaults defaults;
    AppState state{test::fakeServices()};
};

TEST_P(Breadcrumb, EveryCrumbOfADeepPathShowsInsideTheAreaAndWholeOnHover) {
    auto root = FileNode::makeDirectory("/srv/Archiv der Abteilung");
    FileNode::Ptr folder = root;
    for (const std::string& name : deepNames(GetParam().language)) {
        auto child = FileNode::makeDirectory(name);
        folder->append(child);
        folder = child;
    }
    folder->append(FileNode::makeFile("data.bin", 5'000'000, 5'000'000, std::nullopt));
    root->finalizeTree();

    state.setSection(AppState::Section::analysis);
    state.setRootNode(root);
    state.setCurrentNode(folder);
    state.setSelectedNode(folder);
    RootView window(state);
    window.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    window.show();
    QApplication::processEvents();
    maybeSaveRender(
        window, ("breadcrumb-" + test::wordsOf(GetParam().language) + "-" + std::to_string(GetParam().scale)).c_str());

    EXPECT_EQ(window.width(), MainWindow::minimumWidth) << textfit::describeWidest(window).toStdString();
    auto* header = part<AnalysisHeader>(window, "header");
    auto* area = part<QScrollArea>(*header, "crumbArea");
    EXPECT_LE(area->width(), 460);
    const QList<QAbstractButton*> crumbs = shownParts<QAbstractButton>(*header, QStringLiteral("crumbButton"));
    ASSERT_EQ(crumbs.size(), 9);

    FileNode::Ptr node = folder;
    std::vector<FileNode::Ptr> path;
    for (; node; node = node->parent.lock()) {
        path.insert(path.begin(), node);
    }
    int shortened = 0;
    qsizetype hidden = 0; // crumbs scrolled out of sight, the first ones
    for (qsizetype i = 0; i < crumbs.size(); ++i) {
        QAbstractButton* crumb = crumbs[i];
        const QString whole = AnalysisHeader::label(*path[std::size_t(i)]);
        SCOPED_TRACE(whole.toStdString());
        const QRect place(crumb->mapTo(area->viewport(), QPoint()), crumb->size());
        if (place.right() < 0 && hidden == i) {
            ++hidden;
            continue;
        }
        EXPECT_TRUE(area->viewport()->rect().contains(place))
            << "cut by the area's edge: " << place.x() << "+" << place.width() << " in " << area->viewport()->width();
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
    EXPECT_LE(hidden, crumbs.size() - 2) << "the current folder and its parent show";
    EXPECT_GT(shortened, 0) << "the path was expected not to fit whole";

    textfit::Options options;
    options.wholeTexts = textfit::wholeTextsWithEllipsis();
    const auto faults = textfit::check(*header, options);
    EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
}

INSTANTIATE_TEST_SUITE_P(LongNames, Breadcrumb,
                         ::testing::Values(Case{"de", 100}, Case{"de", 140}, Case{"ja", 100}, Case{"ja", 140}),
                         [](const auto& info) {
                             return test::wordsOf(info.param.language) + "_" + std::to_string(info.param.scale);
                         });

} // namespace
} // namespace qnt
