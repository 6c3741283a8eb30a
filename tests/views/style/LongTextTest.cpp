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

// A sentence of the program's that quotes a path gives way inside the path, in its middle, whatever
// marks its language quotes with and however deep the path is: the words around it stay whole.
TEST(LongTextTest, ASentenceGivesWayInsideWhatItQuotes) {
    const QFontMetricsF metrics(AppFont::make(10));
    const struct {
        const char* before;
        const char* after;
    } sentences[] = {
        {"This item is also “", "”: Protected system location; it cannot be deleted"},
        {"Dieses Objekt ist auch „", "“: Geschützter Systempfad, Löschen nicht möglich"},
        {"Cet élément est aussi « ", " » : Emplacement système protégé"},
        {"この項目は「", "」でもあります：削除できません"},
        {"이 항목은 '", "'이기도 합니다: 삭제할 수 없습니다"},
        {"“Mail” belongs to root, and only an item's owner may move '", "'"},
    };
    for (const QString& path :
         {QStringLiteral("/usr/lib/modules/6.1.0-18-amd64/kernel/drivers/gpu/drm/amd/amdgpu"), deepPath(100000)}) {
        for (const auto& sentence : sentences) {
            const QString before = QString::fromUtf8(sentence.before);
            const QString after = QString::fromUtf8(sentence.after);
            const QString whole = before + path + after;
            SCOPED_TRACE(whole.left(60).toStdString());
            const double width = metrics.horizontalAdvance(before + QStringLiteral("/usr/lib…amdgpu") + after);
            const QString shown = elidedQuotedFirst(metrics, whole, width);
            EXPECT_LE(metrics.horizontalAdvance(shown), width);
            EXPECT_TRUE(shown.startsWith(before + path.left(2)));
            EXPECT_TRUE(shown.endsWith(path.right(1) + after));
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
            // Room for the sentence: nothing gives way.
            EXPECT_EQ(elidedQuotedFirst(metrics, before + QStringLiteral("/usr") + after, width),
                      before + QStringLiteral("/usr") + after);
        }
    }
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
