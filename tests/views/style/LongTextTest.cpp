// Texts thousands of times wider than the room they show in (the path of a folder 100,000 levels
// deep) show as a shorter one would, measuring what shows rather than the whole text.
#include "views/controls/PathButton.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include "PaintedText.h"
#include "Parts.h"
#include "ToolTips.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <functional>

namespace qnt {
namespace {

QString deepPath(int levels) {
    return QStringLiteral("/srv/deep") + QStringLiteral("/d").repeated(levels) + QStringLiteral("/data.bin");
}

// Sentences of the program's that quote a path, in the marks of each language, before and after it.
const struct {
    const char* before;
    const char* after;
} kQuotingSentences[] = {
    {"This item is also “", "”: Protected system location; it cannot be deleted"},
    {"Dieses Objekt ist auch „", "“: Geschützter Systempfad, Löschen nicht möglich"},
    {"Cet élément est aussi « ", " » : Emplacement système protégé"},
    {"この項目は「", "」でもあります：削除できません"},
    {"이 항목은 '", "'이기도 합니다: 삭제할 수 없습니다"},
    {"“Mail” belongs to root, and only an item's owner may move '", "'"},
    {"Another file system or folder is mounted at “", "”; nothing in it was changed. Unmount it first."},
    {"Unter „", "“ ist ein anderes Dateisystem oder ein anderer Ordner eingehängt; darin wurde nichts verändert."},
    {"Un autre système de fichiers ou dossier est monté sur « ", " » ; rien de son contenu n’a été modifié."},
    {"「", "」には別のファイルシステムまたはフォルダがマウントされています。先にアンマウントしてください"},
};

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
    for (const QString& path :
         {QStringLiteral("/usr/lib/modules/6.1.0-18-amd64/kernel/drivers/gpu/drm/amd/amdgpu"), deepPath(100000)}) {
        for (const auto& sentence : kQuotingSentences) {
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

// The same sentences set in lines: every word of them whole and in order at any width, what they
// quote on one line of its own with its marks (the path shortened in its middle to fit it), and no
// line wider than the width.
TEST(LongTextTest, ASentenceInLinesKeepsItsWordsAndWhatItQuotesOnOneLine) {
    const QFont font = AppFont::make(10);
    const QFontMetricsF metrics(font);
    for (const QString& path :
         {QStringLiteral("/srv/Archiv/Quartalsberichte 2024/Abschlussfassung"), deepPath(100000)}) {
        for (const auto& sentence : kQuotingSentences) {
            const QString before = QString::fromUtf8(sentence.before);
            const QString after = QString::fromUtf8(sentence.after);
            for (const double width : {150.0, 230.0, 400.0}) {
                SCOPED_TRACE((before + QString::number(width)).toStdString());
                const QStringList lines = sentenceLines(font, before + path + after, width);
                for (const QString& line : lines) {
                    EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), width) << line.toStdString();
                }
                const QString joined = lines.join(QString());
                EXPECT_TRUE(joined.startsWith(before + path.left(2))) << joined.toStdString();
                EXPECT_TRUE(joined.endsWith(path.right(1) + after)) << joined.toStdString();
                const QString open = before.trimmed().right(1);
                const QString close = after.trimmed().left(1);
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                        [&](const QString& line) {
                                            return line.contains(open + path.left(2)) ||
                                                   line.contains(open + QLatin1Char(' ') + path.left(2));
                                        }) &&
                            std::any_of(lines.begin(), lines.end(),
                                        [&](const QString& line) {
                                            const qsizetype at = line.indexOf(open);
                                            return at >= 0 && line.indexOf(close, at + 1) > at;
                                        }))
                    << "the quoted path across lines: " << lines.join(QStringLiteral(" | ")).toStdString();
            }
        }
    }
}

// A line of one character alone, broken from the line above inside a run of letters, takes the
// last character of that line with it where a line may begin there; beside a space, or where the
// line above would keep one character, nothing moves.
TEST(LongTextTest, NoWrappedLineEndsInACharacterAlone) {
    const struct {
        QStringList lines;
        QStringList expected;
    } cases[] = {
        {{QStringLiteral("完全磁盘访"), QStringLiteral("问")}, {QStringLiteral("完全磁盘"), QStringLiteral("访问")}},
        {{QStringLiteral("先にアンマウントしてくださ"), QStringLiteral("い")},
         {QStringLiteral("先にアンマウントしてくだ"), QStringLiteral("さい")}},
        {{QStringLiteral("Beende zuerst die "), QStringLiteral("A")},
         {QStringLiteral("Beende zuerst die "), QStringLiteral("A")}},
        {{QStringLiteral("完全"), QStringLiteral("问")}, {QStringLiteral("完全"), QStringLiteral("问")}},
        // "ッ" may not begin a line.
        {{QStringLiteral("フォルダのチェッ"), QStringLiteral("ク")},
         {QStringLiteral("フォルダの"), QStringLiteral("チェック")}},
        {{QStringLiteral("一行"), QStringLiteral("两行")}, {QStringLiteral("一行"), QStringLiteral("两行")}},
        {{QStringLiteral("𡨸𫝀𬺰"), QStringLiteral("𰻞")},
         {QStringLiteral("𡨸𫝀"), QStringLiteral("𬺰𰻞")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutLoneLastCharacter(c.lines), c.expected) << c.lines.join(QStringLiteral(" | ")).toStdString();
    }
    // Set in lines by the shared wrapping too.
    const QFont font = AppFont::make(10.5 * 1.4);
    const QString title = QStringLiteral("完全磁盘访问");
    const double width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("完全磁盘访")) + 1;
    EXPECT_EQ(wrappedLines(font, title, width), (QStringList{QStringLiteral("完全磁盘"), QStringLiteral("访问")}));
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

// A text cut in its middle keeps as many of its first characters as of its last, never splits a
// character, and stays whole when it is short enough.
TEST(LongTextTest, MiddleShortenedKeepsBothEndsAndWholeCharacters) {
    const QString e = QString(QChar(0x2026));
    const QString pair = QString::fromUtf8("\U0001F600");       // one character, two UTF-16 units
    const QString marked = QStringLiteral("e") + QChar(0x0301); // a letter and its mark
    struct Case {
        QString text;
        qsizetype limit;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("abcdef"), 6, QStringLiteral("abcdef")},
        {QStringLiteral("abcdefgh"), 4, QStringLiteral("ab") + e + QStringLiteral("gh")},
        {QStringLiteral("a") + pair + QStringLiteral("xxxxxxxx") + pair + QStringLiteral("b"), 4,
         QStringLiteral("a") + e + pair + QStringLiteral("b")},
        {QStringLiteral("x") + marked + QStringLiteral("yyyyyy") + marked + QStringLiteral("z"), 4,
         QStringLiteral("x") + e + marked + QStringLiteral("z")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(middleShortened(c.text, c.limit), c.shown) << c.text.toStdString();
    }
    const QString path = deepPath(100000);
    const QString shown = middleShortened(path, 1000);
    EXPECT_LE(shown.size(), 1001);
    EXPECT_TRUE(path.startsWith(shown.left(shown.indexOf(e))));
    EXPECT_TRUE(path.endsWith(shown.mid(shown.indexOf(e) + 1)));
}

// The hover text of a path 100,000 levels deep fits the screen, in lines of a readable width that
// begin with the path's start and end with its end; a short hover text is left as it is.
TEST(LongTextTest, AHoverTextFitsTheScreen) {
    QWidget widget;
    const QString path = deepPath(100000);
    const QStringList lines = Widgets::fittedToScreen(PathButton::hoverPath(path), &widget).split(QLatin1Char('\n'));
    const double room = QGuiApplication::primaryScreen()->availableGeometry().height();
    EXPECT_LE(double(lines.size()) * QFontMetricsF(QToolTip::font()).lineSpacing(), room);
    EXPECT_GT(lines.size(), 3);
    EXPECT_TRUE(path.startsWith(lines.front()));
    EXPECT_TRUE(path.endsWith(lines.back()));
    // Where the middle left out is marked depends on how many characters the font sets in a line
    // (the system's language chooses it): as a line of its own, or within one.
    EXPECT_TRUE(lines.join(QString()).contains(QChar(0x2026)));
    EXPECT_LT(lines.join(QString()).size(), path.size());
    const QString shortText = QStringLiteral("/usr/share\nClick to copy");
    EXPECT_EQ(Widgets::fittedToScreen(shortText, &widget), shortText);
}

// What the tooltip draws of a path 100,000 levels deep fits the screen, whatever font the tooltip
// really draws in: the height checked is that of the tip shown, not of the lines counted.
TEST(LongTextTest, TheHoverTextDrawnFitsTheScreen) {
    PathButton button(deepPath(100000), 2, Theme::secondary());
    button.resize(300, 40);
    button.show();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel")) {
            delete top;
        }
    }
    QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), button.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&button, &hover);
    const QWidget* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible()) {
            tip = top;
        }
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_LE(tip->frameGeometry().height(), QGuiApplication::primaryScreen()->availableGeometry().height());
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("data.bin")));
    QToolTip::hideText();
}

// Every confirmation that shows a path opens on the screen with a path 100,000 levels deep: it
// shows the path's start and end around an ellipsis, the box keeps the whole text for whatever reads
// it, and hovering the text shows as much of it as the screen holds.
TEST(LongTextTest, AConfirmationOfAVeryDeepPathFitsTheScreen) {
    const QString path = deepPath(100000);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.resize(800, 600);
    window.show();
    struct Shown {
        QPointer<QWidget> dialog;
        QString whole;
    };
    const auto alert = [&] {
        QMessageBox* box = Widgets::openTrashAlert(QStringLiteral("Move to Trash?"),
                                                   path + QStringLiteral("\n\n60.0 MB"), &window, &window, [] {});
        return Shown{box, box->informativeText()};
    };
    const auto sheet = [&] {
        auto* dialog = new PermanentDeleteSheet(
            path, {{QUuid::createUuid(), "data.bin", path.toStdString(), 60'000'000}}, [] {}, &window);
        dialog->open();
        return Shown{dialog, part<QLabel>(*dialog, "heading")->text()};
    };
    for (const auto& open : {std::function<Shown()>(alert), std::function<Shown()>(sheet)}) {
        const Shown shown = open();
        ASSERT_TRUE(shown.dialog);
        QApplication::processEvents();
        SCOPED_TRACE(shown.dialog->metaObject()->className());
        EXPECT_LE(shown.dialog->frameGeometry().width(), screen.width());
        EXPECT_LE(shown.dialog->frameGeometry().height(), screen.height());
        EXPECT_TRUE(shown.whole.startsWith(path));
        const QString painted = paintedLines(*shown.dialog).join(QString());
        const qsizetype cut = painted.indexOf(QChar(0x2026));
        ASSERT_GT(cut, 0) << painted.left(200).toStdString();
        EXPECT_TRUE(painted.contains(path.left(200)));
        EXPECT_TRUE(painted.contains(path.right(200)));
        EXPECT_LT(painted.size(), 3000);
        QLabel* label = nullptr;
        for (QLabel* candidate : shown.dialog->findChildren<QLabel*>()) {
            if (candidate->isVisible() && candidate->text().startsWith(path)) {
                label = candidate;
            }
        }
        ASSERT_NE(label, nullptr);
        const QStringList tip = toolTipAt(label, QPoint(2, 2)).split(QLatin1Char('\n'));
        EXPECT_TRUE(path.startsWith(tip.front()));
        EXPECT_LE(double(tip.size()) * QFontMetricsF(QToolTip::font()).lineSpacing(), screen.height());
        delete shown.dialog;
    }
}

} // namespace
} // namespace qnt
