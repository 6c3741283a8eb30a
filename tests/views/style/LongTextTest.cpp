// Texts thousands of times wider than the room they show in (the path of a folder 100,000 levels
// deep) show as a shorter one would, measuring what shows rather than the whole text.
#include "views/controls/PathButton.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

namespace qnt {
namespace {

QString deepPath(int levels) {
    return QStringLiteral("/srv/deep") + QStringLiteral("/d").repeated(levels) + QStringLiteral("/data.bin");
}

// Shortening only the ends that can show gives what Qt gives for the whole text, whichever side
// the ellipsis takes.
TEST(LongTextTest, ALongTextIsShortenedAsItsWholeWouldBe) {
    const QFontMetricsF metrics(AppFont::make(10));
    const QString text =
        QStringLiteral("/start of it") + QStringLiteral("/middle").repeated(500) + QStringLiteral("/the end of it.txt");
    for (const Qt::TextElideMode mode : {Qt::ElideLeft, Qt::ElideMiddle, Qt::ElideRight}) {
        SCOPED_TRACE(int(mode));
        for (const double width : {30.0, 200.0, 700.0}) {
            EXPECT_EQ(elided(metrics, text, mode, width), metrics.elidedText(text, mode, width)) << width;
        }
    }
    EXPECT_EQ(elided(metrics, QStringLiteral("/usr/bin"), Qt::ElideMiddle, 700), QStringLiteral("/usr/bin"));
}

// A text wider than the cap is measured only until it is, and gives the cap; any other its own
// width.
TEST(LongTextTest, AWidthMeasuredUpToACap) {
    const QFont font = AppFont::make(10);
    const QFontMetricsF metrics(font);
    const QString wide = deepPath(100000);
    const QString narrow = QStringLiteral("/usr/bin/env");
    MeasuredWidth capped(32768);
    EXPECT_EQ(capped.of(wide, font), 32768);
    EXPECT_EQ(capped.of(narrow, font), metrics.horizontalAdvance(narrow));
    MeasuredWidth whole;
    EXPECT_EQ(whole.of(narrow, font), metrics.horizontalAdvance(narrow));
}

// A path button shows the start and the end of a path 100,000 levels deep on its two lines, and is
// two lines tall at any width a layout asks about.
TEST(LongTextTest, APathButtonShowsTheEndsOfAVeryDeepPath) {
    const QString path = deepPath(100000);
    PathButton button(path, 2, Theme::secondary());
    const QStringList shown = button.shownLines(260);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(path.startsWith(shown.front()));
    EXPECT_TRUE(shown.back().startsWith(QChar(0x2026)));
    EXPECT_TRUE(path.endsWith(shown.back().mid(1)));
    EXPECT_TRUE(shown.back().endsWith(QStringLiteral("/data.bin")));
    const int twoLines = button.heightForWidth(260);
    EXPECT_EQ(button.heightForWidth(524287), twoLines);
    EXPECT_GT(twoLines, PathButton(QStringLiteral("/usr/bin"), 2, Theme::secondary()).heightForWidth(260));
}

} // namespace
} // namespace qnt
