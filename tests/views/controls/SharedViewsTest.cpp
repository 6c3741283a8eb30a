#include "views/controls/CategoryChip.h"
#include "views/controls/DonutChart.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/FileIconView.h"
#include "views/controls/RiskBadge.h"
#include "views/controls/ToggleSwitch.h"
#include "views/controls/Widgets.h"
#include "views/style/Symbols.h"
#include "views/style/Theme.h"

#include "PaintedText.h"
#include "Parts.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace qnt {
namespace {

TEST(SymbolsTest, EveryLigatureIsOneGlyphOfTheIconFont) {
    for (const QString& name : Symbols::knownNames()) {
        const QString lig = Symbols::ligature(name.toStdString());
        QTextLayout layout(lig, Symbols::font(14));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const auto runs = layout.glyphRuns();
        qsizetype glyphs = 0;
        for (const auto& run : runs) {
            glyphs += run.glyphIndexes().size();
        }
        EXPECT_EQ(glyphs, 1) << name.toStdString() << " -> " << lig.toStdString();
    }
    EXPECT_EQ(Symbols::ligature("no.such.symbol"), QStringLiteral("help_outline"));
}

TEST(FileIconViewTest, SymbolNames) {
    struct Case {
        const char* name;
        bool isDirectory;
        bool isPackage;
        NodeCategory category;
        const char* expected;
    };
    const Case cases[] = {
        {"Photos Library.photoslibrary", true, true, NodeCategory::media, "app.fill"},
        {"Fake.app", true, false, NodeCategory::other, "folder.fill"},
        {"Tools", true, false, NodeCategory::developer, "hammer.fill"},
        {"Stuff", true, false, NodeCategory::library, "folder.fill"},
        {"Me", true, false, NodeCategory::user, "folder.fill"},
        {"Caches", true, false, NodeCategory::caches, "internaldrive.fill"},
        {"Movie.MOV", false, false, NodeCategory::other, "film.fill"},
        {"a.tar.gz", false, false, NodeCategory::other, "archivebox.fill"},
        {"Makefile", false, false, NodeCategory::developer, "doc.fill"},
        {"report.pdf", false, false, NodeCategory::documents, "doc.richtext.fill"},
        {"main.rs", false, false, NodeCategory::other, "chevron.left.forwardslash.chevron.right"},
        {"data.sqlite3", false, false, NodeCategory::other, "cylinder.fill"},
        {"setup.pkg", false, false, NodeCategory::other, "shippingbox.fill"},
    };
    for (const auto& c : cases) {
        auto node = c.isDirectory ? FileNode::makeDirectory(c.name) : FileNode::makeFile(c.name, 10, 10, std::nullopt);
        node->isPackage = c.isPackage;
        DirectoryInfo info;
        info.category = c.category;
        const std::string symbol = FileIconView::symbolName(*node, info);
        EXPECT_EQ(symbol, c.expected) << c.name;
        EXPECT_TRUE(Symbols::knownNames().contains(QString::fromStdString(symbol))) << symbol;
    }
}

TEST(ThemeTest, CategoryAndRiskColorsShareTheirPaletteMembers) {
    EXPECT_EQ(Theme::categoryColor(NodeCategory::library), Theme::indigo());
    EXPECT_EQ(Theme::categoryColor(NodeCategory::media), Theme::indigo());
    EXPECT_EQ(Theme::categoryColor(NodeCategory::downloads), Theme::cyan());
    EXPECT_EQ(Theme::categoryColor(NodeCategory::cloud), Theme::cyan());
    for (auto c : {NodeCategory::system, NodeCategory::trash, NodeCategory::other}) {
        EXPECT_EQ(Theme::categoryColor(c), Theme::neutral());
    }
    EXPECT_EQ(Theme::categoryColor(NodeCategory::caches), Theme::safetyColor(SafetyLevel::safe));
    EXPECT_EQ(Theme::safetyColor(SafetyLevel::caution), Theme::warning());
    EXPECT_EQ(Theme::safetyColor(SafetyLevel::dangerous), Theme::danger());
    EXPECT_EQ(Theme::safetyColor(SafetyLevel::system), Theme::neutral());
    const QColor accent = Theme::accent();
    EXPECT_NEAR(accent.redF(), 0.17, 1e-3);
    EXPECT_NEAR(accent.greenF(), 0.51, 1e-3);
    EXPECT_NEAR(accent.blueF(), 0.96, 1e-3);
}

TEST(RiskBadgeTest, LabelsForEveryLevel) {
    EXPECT_EQ(RiskBadge::labelKey(SafetyLevel::system, true), "系统");
    EXPECT_EQ(RiskBadge::labelKey(SafetyLevel::system, false), "系统目录");
    EXPECT_EQ(RiskBadge::labelKey(SafetyLevel::safe, false), "可安全删除");
    EXPECT_EQ(RiskBadge::labelKey(SafetyLevel::dangerous, true), "谨慎");
}

TEST(DonutChartTest, SweepFollowsTheFraction) {
    EXPECT_EQ(DonutChart::sweepDegrees(0), 0);
    EXPECT_EQ(DonutChart::sweepDegrees(0.0005), 0);
    EXPECT_EQ(DonutChart::sweepDegrees(-1), 0);
    EXPECT_DOUBLE_EQ(DonutChart::sweepDegrees(0.25), 90);
    EXPECT_DOUBLE_EQ(DonutChart::sweepDegrees(1.7), 360);
}

TEST(ToggleSwitchTest, TwoClicksReturnToTheFirstValueAndTheKnobFollows) {
    ToggleSwitch toggle(false);
    toggle.show();
    QSignalSpy spy(&toggle, &QAbstractButton::toggled);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(toggle.isOn());
    toggle.setOn(true);
    // The white knob (18 across, 2 in from the ends of the 38 by 22 track) slides to the trailing
    // end: once it has settled, the point just inside its far edge is white and the leading end
    // shows the track.
    const auto white = [&toggle](int x) {
        const QImage image = toggle.grab().toImage();
        const double ratio = image.devicePixelRatio();
        return image.pixelColor(int(x * ratio), int(11 * ratio)).rgba() == QColor(Qt::white).rgba();
    };
    QTRY_VERIFY_WITH_TIMEOUT(white(34) && !white(5), 1000);
}

// The track's fill goes from the off colour to the accent along with the knob's 0.16 s ease-in-out
// slide: half-way it lies between the two, where the knob leaves both ends of the track bare.
TEST(ToggleSwitchTest, TheFillChangesAlongWithTheKnob) {
    ToggleSwitch toggle(false);
    toggle.show();
    const auto pixel = [&toggle](int x) {
        const QImage image = toggle.grab().toImage();
        const double ratio = image.devicePixelRatio();
        return image.pixelColor(int(x * ratio), int(11 * ratio));
    };
    const QColor off = pixel(33); // the knob rests at the leading end
    auto* slide = part<QVariantAnimation>(toggle, "knobSlide");
    EXPECT_EQ(slide->duration(), 160);
    // The standard ease-in-out curve, not a quadratic one (0.125 at a quarter).
    EXPECT_NEAR(slide->easingCurve().valueForProgress(0.25), 0.1292, 0.001);
    EXPECT_NEAR(slide->easingCurve().valueForProgress(0.75), 0.8708, 0.001);

    toggle.setOn(true);
    ASSERT_EQ(slide->state(), QAbstractAnimation::Running);
    slide->pause();
    slide->setCurrentTime(80);
    const QColor leading = pixel(5);
    const QColor trailing = pixel(33);
    EXPECT_EQ(pixel(19).rgba(), QColor(Qt::white).rgba()) << "the knob is half-way";
    slide->setCurrentTime(160);
    const QColor on = pixel(5); // the knob rests at the trailing end
    EXPECT_EQ(leading.rgba(), trailing.rgba()) << "one fill over the whole track";
    const auto between = [](int mid, int a, int b) {
        return std::abs(a - b) < 8 || (mid > std::min(a, b) + 2 && mid < std::max(a, b) - 2);
    };
    EXPECT_TRUE(between(leading.red(), off.red(), on.red())) << leading.red() << " " << off.red() << " " << on.red();
    EXPECT_TRUE(between(leading.green(), off.green(), on.green()));
    EXPECT_TRUE(between(leading.blue(), off.blue(), on.blue()));
    EXPECT_NE(off.rgba(), on.rgba());
}

// A search box is as wide as asked, or wider where its placeholder (a translation, at any text
// size) needs more: the placeholder reads whole, as written, whatever it holds.
TEST(SearchBoxTest, ThePlaceholderReadsWhole) {
    const struct {
        const char* name;
        QString placeholder;
        int width;
        bool grows;
    } cases[] = {
        {"fits", QStringLiteral("Search"), 210, false},
        {"longer than the width asked", QStringLiteral("Rechercher nom ou bundle ID"), 110, true},
        {"looks like markup", QStringLiteral("<b>Search</b> name &amp; ID"), 110, true},
    };
    for (const auto& c : cases) {
        QWidget window;
        const Widgets::SearchBox box = Widgets::searchBox(c.placeholder, c.width, true, &window);
        window.resize(box.frame->width() + 20, 40);
        window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(paintedLines(*box.field), QStringList{c.placeholder}) << c.name;
        EXPECT_EQ(box.frame->width() > c.width, c.grows) << c.name << ": " << box.frame->width();
    }
}

// An empty page's title is the program's own sentence: where the area is narrower than it, it
// breaks over lines and every word still reads, nothing ends in an ellipsis.
TEST(EmptyHintTest, ATitleWiderThanItsAreaWrapsWhole) {
    const QString title = QStringLiteral("Keine passenden Anwendungen gefunden");
    EmptyHint hint("app.dashed", title.toStdString(), std::string("Filter wechseln oder Suche leeren"));
    for (const int width : {600, 200, 120}) {
        hint.resize(width, 400);
        const QStringList lines = paintedLines(hint);
        ASSERT_GE(lines.size(), 2) << width;
        // The symbol's ligature is the first line; the subtitle's words come after the title's.
        const QString shown = lines.mid(1).join(QLatin1Char(' ')).simplified();
        EXPECT_TRUE(shown.startsWith(title)) << width << ": " << shown.toStdString();
        EXPECT_FALSE(shown.contains(QChar(0x2026))) << width << ": " << shown.toStdString();
    }
}

} // namespace
} // namespace qnt
