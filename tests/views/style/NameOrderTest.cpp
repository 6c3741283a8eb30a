#include "views/controls/PathButton.h"
#include "views/controls/WrappingLabel.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include "PaintedText.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <string>

namespace qnt {
namespace {

// Where the first run of text that holds text starts, left to right; -1 when none does.
double startOf(const std::vector<painted_text_detail::RecordingEngine::Run>& runs, const QString& text) {
    for (const auto& run : runs) {
        if (run.text.contains(text)) {
            return run.box.left();
        }
    }
    return -1;
}

// A name written right to left keeps its place in a path, drawn on one line or set in wrapped lines
// alike: the folder "א" of "/x/א/ב.exe" stands left of the file "ב.exe" in it, as the path reads,
// where the letters' direction would otherwise carry the "/" between them and swap the two; and a
// name reads in the direction of its first letter: a Hebrew name's extension at its end, on its
// left, and a Latin name's Arabic word on the right.
TEST(NameOrderTest, ANameWrittenRightToLeftKeepsItsPlaceInAPath) {
    const struct {
        const char* name;
        std::string path;
        QString left;
        QString right;
    } cases[] = {
        {"two Hebrew names", "/x/\u05D0/\u05D1.exe", QStringLiteral("\u05D0"), QStringLiteral("\u05D1")},
        {"two names of Arabic digits", "/x/\u0661/\u0662", QStringLiteral("\u0661"), QStringLiteral("\u0662")},
        {"a Hebrew name's extension", "/x/\u05E9\u05DC\u05D5\u05DD.txt", QStringLiteral("txt"),
         QStringLiteral("\u05E9")},
        {"an Arabic name's Latin word", "/x/\u062A\u0642\u0631\u064A\u0631 Report.bin", QStringLiteral("Report"),
         QStringLiteral("\u062A")},
        {"a Latin name's Arabic word", "/x/Report \u062A\u0642\u0631\u064A\u0631.bin", QStringLiteral("Report"),
         QStringLiteral("\u062A")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = oneLine(c.path);
        std::unique_ptr<QWidget> widgets[] = {std::make_unique<PathButton>(shown, 1, Theme::secondary()),
                                              std::make_unique<WrappingLabel>(shown)};
        for (const auto& widget : widgets) {
            SCOPED_TRACE(widget->metaObject()->className());
            widget->resize(400, 40);
            painted_text_detail::RecordingDevice device(widget->size());
            const auto& runs = painted_text_detail::record(*widget, device).runs;
            const double left = startOf(runs, c.left);
            const double right = startOf(runs, c.right);
            ASSERT_GE(left, 0);
            ASSERT_GE(right, 0);
            EXPECT_LT(left, right);
        }
    }
}

// Where the ellipsis of a shortened name stands in a line set left to right, as a name is drawn
// on a tile: 0 at the line's left end, near 1 at its right.
double ellipsisSide(const QString& shown, const QFont& font) {
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Where the ellipsis's own glyph is drawn.
    const auto runs = layout.glyphRuns(static_cast<int>(shown.indexOf(QChar(0x2026))), 1);
    if (runs.isEmpty() || runs.front().positions().isEmpty()) {
        return -1;
    }
    return runs.front().positions().front().x() / line.naturalTextWidth();
}

// A name cut short shows its ellipsis where the letters it cuts end: on the left of letters written
// right to left, on the right of letters written left to right, and the other way round for a name
// shortened at its start; also where a name is set apart to keep its place in a path, which keeps
// the direction of its first letter whichever end is cut.
TEST(NameOrderTest, TheEllipsisStandsWhereTheNameEnds) {
    const QFont font = AppFont::make(12);
    const QFontMetricsF metrics(font);
    const struct {
        const char* name;
        QString text;
        Qt::TextElideMode mode;
        bool onTheLeft;
    } cases[] = {
        {"Hebrew, end cut", QStringLiteral("שלום עולם תיקייה"), Qt::ElideRight, true},
        {"Arabic, end cut", QStringLiteral("مرحبا بالعالم ملف"), Qt::ElideRight, true},
        {"Hebrew, start cut", QStringLiteral("שלום עולם תיקייה"), Qt::ElideLeft, false},
        {"Hebrew, end cut, set as a tile sets a name",
         oneLine("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05EA\u05D9\u05E7\u05D9\u05D9\u05D4"),
         Qt::ElideRight, true},
        {"Hebrew name whose extension is cut", oneLine("\u05E9\u05DC\u05D5\u05DD.photographs-of-the-holiday"),
         Qt::ElideRight, true},
        {"Arabic name with a Latin word, end cut", oneLine("\u062A\u0642\u0631\u064A\u0631 Report-of-the-year.bin"),
         Qt::ElideRight, true},
        {"Arabic name with a Latin word, start cut", oneLine("\u062A\u0642\u0631\u064A\u0631 Report-of-the-year.bin"),
         Qt::ElideLeft, false},
        {"Latin, end cut", QStringLiteral("holiday photographs"), Qt::ElideRight, false},
        {"Latin, start cut", QStringLiteral("holiday photographs"), Qt::ElideLeft, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = elided(metrics, c.text, c.mode, metrics.horizontalAdvance(c.text) * 0.6);
        ASSERT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        const double side = ellipsisSide(shown, font);
        ASSERT_GE(side, 0);
        EXPECT_EQ(side < 0.2, c.onTheLeft) << side;
    }
}

// A Thai or Lao vowel written before its consonant is never left before the ellipsis without it,
// at whatever width the name is cut.
TEST(NameOrderTest, AVowelWrittenBeforeItsConsonantGoesWithIt) {
    const QFontMetricsF metrics(AppFont::make(12));
    const QString prepended = QStringLiteral("เแโใไເແໂໃໄ");
    for (const QString& name : {QStringLiteral("สวัสดีชาวโลก ไฟล์"), QStringLiteral("ສະບາຍດີ ເພື່ອນ")}) {
        int cutBeforeAVowel = 0;
        for (double width = 8; width < metrics.horizontalAdvance(name); width += 1) {
            const QString raw = metrics.elidedText(name, Qt::ElideRight, width);
            cutBeforeAVowel += raw.size() >= 2 && prepended.contains(raw.at(raw.size() - 2)) ? 1 : 0;
            const QString shown = elided(metrics, name, Qt::ElideRight, width);
            ASSERT_FALSE(shown.size() >= 2 && prepended.contains(shown.at(shown.size() - 2)))
                << width << ": " << shown.toStdString();
        }
        EXPECT_GT(cutBeforeAVowel, 0) << "some width cuts the name right after such a vowel";
    }
}

} // namespace
} // namespace qnt
