#include "views/controls/PathButton.h"

#include "l10n/L10n.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include "PaintedText.h"
#include "ToolTips.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

namespace qnt {
namespace {

const QChar kEllipsis(0x2026);

// The part of text up to and including its first "/", or all of it when it has none.
QString upToSlash(const QString& text) {
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.left(slash + 1);
}

// A path is broken into lines that give it back whole, each as wide as the room allows: a line
// ends right after a "/" unless the name after that "/" could have gone on it too, and breaks
// inside a name only where the name alone is wider than a line, never between two halves of a
// character nor beside a space (at a line's end or start it would read as none).
TEST(PathButtonTest, LinesEndAfterASlashWhereTheyCan) {
    const QFontMetricsF metrics(AppFont::make(9.5));
    const double width = metrics.horizontalAdvance(QStringLiteral("/Users/someone/Library/"));
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"fits on one line", QStringLiteral("/usr/bin")},
        {"folders with spaces",
         QStringLiteral("/Users/someone/Library/Application Support/Some App/Caches/thumbnails/large/picture.png")},
        {"a name wider than a line", QStringLiteral("/data/") + QString(90, QLatin1Char('x')) + QStringLiteral(".bin")},
        {"a name of characters outside the basic plane",
         QStringLiteral("/tmp/") + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(40) + QStringLiteral("/x")},
        {"no slash at all", QString(70, QLatin1Char('y'))},
        {"a long name of words",
         QStringLiteral("/data/") + QStringLiteral("ab  cd ef ").repeated(9) + QStringLiteral("/ a")},
    };
    const auto besideSpace = [](const QString& before, const QString& after) {
        return before.back().isSpace() || after.front().isSpace();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = PathButton::lines(metrics, c.path, width);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.join(QString()), c.path) << "nothing lost or added";
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            SCOPED_TRACE(line.toStdString());
            EXPECT_LE(metrics.horizontalAdvance(line), width);
            EXPECT_FALSE(line.front().isLowSurrogate()) << "a character split in two";
            if (i + 1 == lines.size()) {
                continue;
            }
            const QString& next = lines[i + 1];
            EXPECT_FALSE(besideSpace(line, next)) << "broken beside a space";
            if (line.endsWith(QLatin1Char('/'))) {
                EXPECT_GT(metrics.horizontalAdvance(line + upToSlash(next)), width)
                    << "the next name would have fitted";
            } else {
                EXPECT_LE(line.lastIndexOf(QLatin1Char('/')), 0) << "broken inside a name after a slash it could use";
                // The next place it could have ended at, away from any space, would not have fitted.
                qsizetype more = 1;
                while (more < next.size() && besideSpace(line + next.left(more), next.mid(more))) {
                    ++more;
                }
                EXPECT_GT(metrics.horizontalAdvance(line + next.left(more + 1)), width)
                    << "a name cut short of the room";
            }
        }
    }
    EXPECT_EQ(PathButton::lines(metrics, cases[2].path, width).front(), QStringLiteral("/data/"))
        << "a long name starts on a line of its own";
}

// What shows of a long path in the room given: its start and its end around an ellipsis, on the
// lines allowed; a path that fits shows whole.
TEST(PathButtonTest, ALongPathKeepsItsStartAndEnd) {
    const QString longPath = QStringLiteral("/home/someone/projects/") + QString(150, QLatin1Char('n')) +
                             QStringLiteral("/build/output/report final.txt");
    const struct {
        const char* name;
        QString path;
        int maxLines;
        int lines;
        bool shortened;
    } cases[] = {
        {"short, two lines allowed", QStringLiteral("/usr/share"), 2, 1, false},
        {"long, two lines allowed", longPath, 2, 2, true},
        {"long, one line allowed", longPath, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PathButton button(c.path, c.maxLines, Theme::secondary());
        const double width = 260;
        const QFontMetricsF metrics(button.font());
        const QStringList shown = button.shownLines(width);
        ASSERT_EQ(shown.size(), c.lines);
        for (const QString& line : shown) {
            EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
        }
        const QString joined = shown.join(QString());
        EXPECT_EQ(joined.contains(kEllipsis), c.shortened);
        if (!c.shortened) {
            EXPECT_EQ(joined, c.path);
            continue;
        }
        const qsizetype cut = joined.indexOf(kEllipsis);
        EXPECT_TRUE(c.path.startsWith(joined.left(cut)));
        EXPECT_TRUE(c.path.endsWith(joined.mid(cut + 1)));
        EXPECT_GE(cut, 10) << "the start kept";
        EXPECT_GE(joined.size() - cut - 1, 10) << "the end kept";
        if (c.maxLines == 2) {
            EXPECT_TRUE(shown.front().endsWith(QLatin1Char('/'))) << "the first line ends at a folder";
            EXPECT_TRUE(shown.back().startsWith(kEllipsis)) << "the middle goes between the lines";
        }
        // Laid out at that width, the button is as tall as its lines and draws them.
        button.resize(int(width), c.maxLines > 1 ? button.heightForWidth(int(width)) : button.sizeHint().height());
        EXPECT_EQ(paintedLines(button), shown);
    }
}

// Hovering shows the whole path, however short it is drawn, as written (markup included), over
// the copy hint; its lines are the path's own, broken after a "/".
TEST(PathButtonTest, HoverShowsTheWholePathOverTheCopyHint) {
    const QString markup = QStringLiteral("/tmp/<b>bold</b> & more/") + QString(120, QLatin1Char('m')) +
                           QStringLiteral("/Some Folder/file.txt");
    for (const QString& path : {QStringLiteral("/usr"), markup}) {
        SCOPED_TRACE(path.toStdString());
        PathButton button(path, 2, Theme::secondary());
        button.resize(200, button.heightForWidth(200));
        button.show();
        QStringList tip = toolTipAt(&button, QPoint(5, 5)).split(QLatin1Char('\n'));
        ASSERT_GE(tip.size(), 2);
        EXPECT_EQ(tip.takeLast(), qs(L10n::t("点击复制路径")));
        EXPECT_EQ(tip.join(QString()), path);
        for (qsizetype i = 0; i + 1 < tip.size(); ++i) {
            EXPECT_TRUE(tip[i].endsWith(QLatin1Char('/')) || tip[i].lastIndexOf(QLatin1Char('/')) <= 0)
                << tip[i].toStdString();
        }
    }
}

} // namespace
} // namespace qnt
