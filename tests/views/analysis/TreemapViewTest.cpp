#include "views/analysis/TreemapView.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"

#include "PaintedText.h"
#include "QtPrinters.h"
#include "TreemapTextCheck.h"
#include "language/TextFitCheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

const QChar kEllipsis(0x2026);

// Names that a width estimate gets wrong or that a line too low cuts: line breaks and a NEL drawn
// as wide marks, CJK, wide capitals, descenders.
const char* const kNames[] = {"dup\rCR one.mov",        "copy\xc2\x85NEL C1.png",
                              "dir\nwith a line break", "写真とビデオのバックアップ",
                              "WWWWWWWWWWWW.iso",       "gjpqy"};

// A directory holding one child: its single tile fills the view's tile area, so the view's size
// decides the tile's.
FileNode::Ptr holding(const std::string& name) {
    auto dir = FileNode::makeDirectory("/data");
    dir->append(FileNode::makeFile(name, 62'900'000, 62'900'000, std::nullopt));
    dir->finalizeTree();
    return dir;
}

// The texts the view paints on its first (largest) tile, top to bottom.
std::vector<textfit::PaintedRun> onTile(TreemapView& view) {
    const TreemapTile& tile = view.tiles().front();
    const QRectF r(tile.rect.x, tile.rect.y, tile.rect.width, tile.rect.height);
    std::vector<textfit::PaintedRun> runs;
    for (const textfit::PaintedRun& run : textfit::paintedRuns(view)) {
        if (r.intersects(run.ink)) {
            runs.push_back(run);
        }
    }
    return runs;
}

class TreemapAtTextSize : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        L10n::setOverrideCode("en");
        UserDefaults::standard().set("fontScale", PlistValue(std::int64_t{GetParam()}));
    }
    void TearDown() override {
        UserDefaults::standard().remove("fontScale");
        L10n::setOverrideCode(std::nullopt);
    }
};

// From the smallest tile that shows a label to a roomy one: the name and the size stay inside the
// tile, one under the other, a name too wide ends in an ellipsis and a line without room is left
// out, never cut.
TEST_P(TreemapAtTextSize, TileLabelsStayInsideTheirTile) {
    const QString size = qs(formattedBytesShort(62'900'000));
    for (const char* name : kNames) {
        const auto dir = holding(name);
        const QString whole = oneLine(name);
        for (const int width : {66, 74, 93, 133, 260}) {
            // From views too low for a tile up to tiles with room for both lines.
            for (int height = 80; height <= 180; height += 3) {
                TreemapView view;
                view.resize(width, height);
                view.setInputs(dir, nullptr);
                if (view.tiles().empty()) {
                    continue;
                }
                SCOPED_TRACE(whole.toStdString() + " in a tile of " + std::to_string(view.tiles()[0].rect.width) +
                             " by " + std::to_string(view.tiles()[0].rect.height));
                const auto faults = test::treemapTextFaults(view);
                EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
                const auto runs = onTile(view);
                ASSERT_LE(runs.size(), 2u);
                if (runs.size() == 2) {
                    EXPECT_LE(runs[0].ink.bottom(), runs[1].ink.top()) << "the size under the name, clear of it";
                    EXPECT_EQ(runs[1].text, size);
                }
                if (!runs.empty() && runs[0].text != size) {
                    EXPECT_TRUE(runs[0].text == whole ||
                                (runs[0].text.endsWith(kEllipsis) && whole.startsWith(runs[0].text.chopped(1))))
                        << runs[0].text.toStdString();
                }
            }
        }
        // A roomy tile shows both lines, the name whole.
        TreemapView roomy;
        roomy.resize(560, 200);
        roomy.setInputs(dir, nullptr);
        const auto runs = onTile(roomy);
        ASSERT_EQ(runs.size(), 2u) << whole.toStdString();
        EXPECT_EQ(runs[0].text, whole);
        EXPECT_EQ(runs[1].text, size);
    }
}

// A name shortened on its tile shows whole in the tooltip the view paints over the tile it hovers:
// over more lines where it is wider than the view, and the tooltip inside the view.
TEST_P(TreemapAtTextSize, ShortenedNameShowsWholeOnHover) {
    const struct {
        const char* name;
        int width;
    } cases[] = {
        {"Screenshot 2024-05-01 at 10.15.22 (edited).png", 560},
        {"Abschlussbericht der Projektverwaltung (endgültige Fassung, unterschrieben).pdf", 460},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = holding(c.name);
        dir->append(FileNode::makeFile("other.bin", 62'000'000, 62'000'000, std::nullopt));
        dir->finalizeTree();
        TreemapView view;
        view.resize(c.width, 200);
        view.setInputs(dir, nullptr);
        view.show();
        const auto runs = onTile(view);
        ASSERT_FALSE(runs.empty());
        ASSERT_TRUE(runs[0].text.endsWith(kEllipsis)) << runs[0].text.toStdString();
        const QStringList before = paintedLines(view);
        const QPointF center(view.tiles()[0].rect.x + 30, view.tiles()[0].rect.y + 60);
        QMouseEvent move(QEvent::MouseMove, center, view.mapToGlobal(center), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        // The lines painted anew: the name's, then the size and count under them.
        QStringList hovered;
        for (const QString& line : paintedLines(view)) {
            if (!before.contains(line)) {
                hovered << line;
            }
        }
        ASSERT_GE(hovered.size(), 2);
        hovered.removeLast();
        EXPECT_EQ(hovered.join(QString()), QString::fromUtf8(c.name));
        for (const auto& run : textfit::paintedRuns(view)) {
            EXPECT_TRUE(QRectF(view.rect()).contains(run.ink)) << run.text.toStdString() << " drawn past the edge";
        }
    }
}

// In the narrowest treemap the analysis page lays out, the title bar's two lines and the hint line
// fit at every text size and in long-worded languages, and the tiles begin under the title's
// second line: a subtitle too long is shortened in the middle and shows whole in a tooltip.
TEST_P(TreemapAtTextSize, TitleAndHintLeaveTheTilesClear) {
    auto dir = FileNode::makeDirectory("/Volumes/Archive/Quarterly reports and deliverables for every client (final)");
    for (int i = 0; i < 60; ++i) {
        dir->append(FileNode::makeFile("part " + std::to_string(i) + ".bin", 90'000'000 - i * 1'000'000, 1, {}));
    }
    dir->finalizeTree();
    textfit::Options options;
    for (const char* language : {"en", "de", "ja"}) {
        SCOPED_TRACE(language);
        L10n::setOverrideCode(language);
        options = textfit::optionsInForce();
        TreemapView view;
        view.resize(460, 520);
        view.setInputs(dir, nullptr);
        view.show();
        ASSERT_FALSE(view.tiles().empty());
        const auto faults = textfit::check(view, options);
        EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
        const auto onTiles = test::treemapTextFaults(view);
        EXPECT_TRUE(onTiles.empty()) << textfit::describe(onTiles).toStdString();
        const QStringList lines = paintedLines(view);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains(kEllipsis); }))
            << "the subtitle is too long for the view: " << lines.join(" | ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(TextSizes, TreemapAtTextSize, ::testing::Values(100, 115, 130, 140),
                         [](const auto& info) { return std::to_string(info.param); });

// The name is measured in the font it is drawn in: a shortened one fits its room whatever its
// characters (the visible marks of line breaks are wider than a letter), and one with no room
// for a character before the ellipsis is left out.
TEST(TreemapTileLabel, ShortensToTheRoomOfItsFont) {
    const QFontMetricsF metrics(AppFont::make(11.5, AppFont::Weight::semibold));
    struct Case {
        const char* name;
        double room;
        bool whole;
    } const cases[] = {
        {"report.pdf", 200, true},
        {"copy\xc2\x85NEL C1.png", 60, false},
        {"dir\nwith a line break", 30, false},
        {"写真とビデオのバックアップ", 50, false},
        {"WWWWWWWWWWWW.iso", 41, false},
    };
    for (const Case& c : cases) {
        const QString name = oneLine(c.name);
        const QString label = TreemapView::tileLabel(name, metrics, c.room);
        EXPECT_LE(metrics.horizontalAdvance(label), c.room) << c.name;
        EXPECT_EQ(label == name, c.whole) << label.toStdString();
        if (!c.whole) {
            ASSERT_TRUE(label.endsWith(kEllipsis)) << label.toStdString();
            EXPECT_TRUE(name.startsWith(label.chopped(1))) << label.toStdString();
            EXPECT_GT(label.size(), 1) << "at least one character before the ellipsis";
        }
    }
    const double justTheEllipsis = metrics.horizontalAdvance(kEllipsis) + 1;
    EXPECT_EQ(TreemapView::tileLabel(QStringLiteral("Documents"), metrics, justTheEllipsis), QString());
    EXPECT_EQ(TreemapView::tileLabel(QStringLiteral("Documents"), metrics, 0), QString());
}

} // namespace
} // namespace qnt
