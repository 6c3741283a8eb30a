#include "views/analysis/InspectorView.h"

#include "app/AppState.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/controls/PathButton.h"
#include "views/style/Text.h"

#include "FreshDefaults.h"
#include "PaintedText.h"
#include "Parts.h"
#include "RenderAid.h"
#include "TestSupport.h"
#include "ToolTips.h"
#include "VerticalCut.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLabel>

#include <cstdint>
#include <string>
#include <vector>

namespace qnt {
namespace {

const QChar kEllipsis(0x2026);

// The inspector at the side panel's narrowest, in English (the longest reasons), at each offered
// text size.
class InspectorTextTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        L10n::setOverrideCode("en");
        UserDefaults::standard().set("fontScale", PlistValue(std::int64_t{GetParam()}));
    }
    void TearDown() override { L10n::setOverrideCode(std::nullopt); }

    // The inspector describing selected in the tree of root, laid out as the analysis page does.
    void inspect(InspectorView& inspector, const FileNode::Ptr& root, const FileNode::Ptr& selected) {
        state.setRootNode(root);
        state.setCurrentNode(root);
        state.setSelectedNode(selected);
        inspector.resize(340, 342);
        inspector.show();
        QApplication::processEvents();
    }

    test::FreshDefaults defaults;
    AppState state;
};

// A reason too long for one line in the action bar wraps there, inside the bar's margin: its
// lines together read the whole reason, none of them shortened or cut.
TEST_P(InspectorTextTest, AProtectedReasonWrapsWholeInTheBar) {
    auto root = FileNode::makeDirectory("/");
    auto tmp = FileNode::makeDirectory("tmp");
    root->append(tmp);
    InspectorView inspector(state);
    inspect(inspector, root, tmp);

    auto* reason = shownPart<QLabel>(inspector, "reasonLabel");
    ASSERT_NE(reason, nullptr);
    const QString whole = qs(L10n::t("路径层级过浅，已阻止删除"));
    ASSERT_EQ(reason->text(), whole);
    const QStringList drawn = paintedLines(*reason);
    EXPECT_GE(drawn.size(), 2) << "expected not to fit one line";
    EXPECT_EQ(drawn.join(QString()).remove(QLatin1Char(' ')), QString(whole).remove(QLatin1Char(' ')));
    for (const QString& line : drawn) {
        EXPECT_FALSE(line.contains(kEllipsis)) << line.toStdString();
        EXPECT_LE(QFontMetricsF(reason->font()).horizontalAdvance(line.trimmed()), reason->width());
    }
    EXPECT_LE(reason->mapTo(&inspector, QPoint(reason->width(), 0)).x(), inspector.width() - 12)
        << "inside the bar's margin";
    EXPECT_EQ(verticallyCut(inspector), QStringList());
    maybeSaveRender(inspector, ("inspector-protected-" + std::to_string(GetParam())).c_str());
}

// A path of 200 characters takes two lines under the name, the first ending at a folder and the
// second with the path's end, clear of the figures below; hovering gives the whole path.
TEST_P(InspectorTextTest, ALongPathShowsItsEndsOnTwoLinesAndWholeOnHover) {
    auto root = FileNode::makeDirectory("/srv/archive");
    FileNode::Ptr folder = root;
    for (const char* name : {"annual reports of every department", "measurements and their corrections",
                             "second half of the year", "figures checked twice", "copies kept for the auditors"}) {
        auto next = FileNode::makeDirectory(name);
        folder->append(next);
        folder = next;
    }
    auto file = FileNode::makeFile("summary of everything that was measured.pdf", 4096, 4096, std::nullopt);
    folder->append(file);
    const QString path = qs(file->path());
    ASSERT_GE(path.size(), 200);
    InspectorView inspector(state);
    inspect(inspector, root, file);

    auto* button = shownPart<PathButton>(inspector, "pathButton");
    ASSERT_NE(button, nullptr);
    const QStringList drawn = paintedLines(*button);
    ASSERT_EQ(drawn.size(), 2);
    EXPECT_TRUE(path.startsWith(drawn[0]));
    EXPECT_TRUE(drawn[0].endsWith(QLatin1Char('/')));
    EXPECT_TRUE(drawn[1].startsWith(kEllipsis));
    EXPECT_TRUE(path.endsWith(drawn[1].mid(1)));
    EXPECT_TRUE(drawn[1].endsWith(QStringLiteral(".pdf")));
    const QWidget* stats = shownPart(inspector, "stats");
    ASSERT_NE(stats, nullptr);
    EXPECT_LE(button->mapTo(&inspector, QPoint(0, button->height())).y(), stats->mapTo(&inspector, QPoint()).y())
        << "the path runs into the figures";

    QStringList tip = toolTipAt(button, QPoint(4, 4)).split(QLatin1Char('\n'));
    ASSERT_GE(tip.size(), 2);
    tip.removeLast();
    EXPECT_EQ(tip.join(QString()), path);
    EXPECT_EQ(verticallyCut(inspector), QStringList());
}

// In every language, with permanent deletion offered: the action bar's buttons lie whole inside
// the narrowest panel, the deletion's going under Finder where the two do not fit side by side.
TEST_P(InspectorTextTest, TheActionBarShowsItsButtonsWholeInEveryLanguage) {
    UserDefaults::standard().set("enablePermanentDelete", PlistValue(true));
    // A file that is there to delete.
    test::TempDir dir("qnt-inspector-");
    test::writeFile(dir.path() + "/report.pdf", "pdf");
    auto root = FileNode::makeDirectory(dir.path());
    auto file = FileNode::makeFile("report.pdf", 4'000'000, 4'000'000, std::nullopt);
    root->append(file);
    root->finalizeTree();
    for (const AppLanguage language : AppLanguages::allCases()) {
        const auto code = AppLanguages::code(language);
        if (!code) {
            continue;
        }
        SCOPED_TRACE(*code);
        L10n::setOverrideCode(*code);
        InspectorView inspector(state);
        inspect(inspector, root, file);
        EXPECT_EQ(inspector.width(), 340) << "the bar asks for a wider panel than it may have";
        // Where each button lies in the inspector.
        const auto place = [&](const char* name) {
            QWidget* button = part(inspector, name);
            return QRect(button->mapTo(&inspector, QPoint()), button->size());
        };
        for (const char* name : {"finderButton", "trashButton", "permanentButton"}) {
            EXPECT_TRUE(inspector.rect().contains(place(name)))
                << name << " at " << place(name).x() << "+" << place(name).width();
        }
        auto* trash = part(inspector, "trashButton");
        EXPECT_GE(trash->width(), trash->sizeHint().width()) << "the Trash button's label whole";
        for (const char* other : {"finderButton", "permanentButton"}) {
            EXPECT_FALSE(place(other).intersects(place("trashButton"))) << other << " over the Trash button";
        }
        maybeSaveRender(inspector, ("inspector-actions-" + *code + "-" + std::to_string(GetParam())).c_str());
    }
    UserDefaults::standard().remove("enablePermanentDelete");
}

INSTANTIATE_TEST_SUITE_P(TextSizes, InspectorTextTest, ::testing::Values(100, 115, 130, 140),
                         [](const auto& info) { return "percent" + std::to_string(info.param); });

} // namespace
} // namespace qnt
