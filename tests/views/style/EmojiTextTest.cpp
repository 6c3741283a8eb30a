#include "views/style/EmojiText.h"
#include "views/style/AppFont.h"

#include "FreshDefaults.h"
#include "LanguageAtSize.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRectF>
#include <QTextLayout>

namespace qnt {
namespace {

// text drawn with drawTextLine in font, with the pen in that colour, on a dark ground.
QImage drawn(const QString& text, const QFont& font, const QColor& pen) {
    QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 30, 30));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(pen);
    drawTextLine(painter, QRectF(image.rect()), Qt::AlignCenter, text);
    return image;
}

const char* const kSequences[] = {
    "👨‍👩‍👧‍👦", // a family joined by zero-width joiners
    "🧑🏽",                  // a skin tone
    "🏳️‍🌈",            // a joined sequence with the presentation selector inside
    "🇯🇵",                        // flags
    "🇧🇷",
    "🇪🇺",
    "1️⃣", // keycaps: a digit the interface font has
    "#️⃣",
    "🤷‍♀️",                // a sign the interface font has, joined
    "☝🏽",                      // a picture the interface font has, with a skin tone
    "❤️",                       // a picture that is text unless asked for as emoji
    "🏴󠁧󠁢󠁳󠁣󠁴󠁿", // a flag of tags
    "🫠",                         // a single new picture
};

// Every emoji sequence draws as one colour picture, in the fonts names are drawn in, in every
// design, at the largest text size: one glyph of the colour font, and colour where it is drawn.
TEST(EmojiText, EverySequenceDrawsAsOneColourPicture) {
    test::FreshDefaults defaults;
    for (const char* language : {"en", "ja", "zh-Hans"}) {
        const test::InterfaceAt interface({language, 140});
        for (const QFont& font : {AppFont::make(12, AppFont::Weight::medium),
                                  AppFont::make(9.5, AppFont::Weight::regular, AppFont::Design::monospaced)}) {
            for (const char* sequence : kSequences) {
                SCOPED_TRACE(std::string(language) + " " + sequence + " in " +
                             font.families().join(", ").toStdString());
                const QString text = QString::fromUtf8(sequence);
                const EmojiLine line = emojiLine(text, font);
                QTextLayout layout(line.text, font);
                layout.setFormats(line.formats);
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                const auto runs = layout.glyphRuns();
                ASSERT_EQ(runs.size(), 1);
                EXPECT_EQ(runs.front().rawFont().familyName(), QString::fromLatin1(kEmojiFamily));
                EXPECT_EQ(runs.front().glyphIndexes().size(), 1);

                // A picture keeps its own colours whatever the pen's: letters and black-and-white
                // symbols take the pen's.
                const QImage white = drawn(text, font, Qt::white);
                QImage ground(white.size(), white.format());
                ground.fill(QColor(30, 30, 30));
                EXPECT_NE(white, ground) << "nothing is drawn";
                EXPECT_EQ(white, drawn(text, font, Qt::red));
            }
        }
    }
}

// The toolkit's own texts (a text field, a menu, the folder panel's lists) set in the application's
// font take a joined emoji, a flag or a skin tone from the colour font too, as one picture.
TEST(EmojiText, TheToolkitsOwnTextsTakeTheColourFontFirst) {
    // Their letters, digits and spaces keep the face they had.
    EXPECT_NE(QFontInfo(QApplication::font()).family(), QString::fromLatin1(kEmojiFamily));
    for (const char* sequence : {"👨‍👩‍👧‍👦", "🇯🇵", "🧑🏽", "😀"}) {
        QTextLayout layout(QString::fromUtf8(sequence), QApplication::font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const auto runs = layout.glyphRuns();
        ASSERT_EQ(runs.size(), 1) << sequence;
        EXPECT_EQ(runs.front().rawFont().familyName(), QString::fromLatin1(kEmojiFamily)) << sequence;
        EXPECT_EQ(runs.front().glyphIndexes().size(), 1) << sequence;
    }
}

// Where a line holds no emoji, or a picture that is text by default, it is set as the toolkit sets
// it; a selector that only asks for the picture is left out of the line the colour font sets.
TEST(EmojiText, OnlyEmojiTakeTheColourFont) {
    const QFont font = AppFont::make(12);
    for (const char* text : {"Report 2024.pdf", "☺ ✔ © ™ 1 #", "写真とビデオ", "क्षत्रिय", ""}) {
        const EmojiLine line = emojiLine(QString::fromUtf8(text), font);
        EXPECT_EQ(line.text, QString::fromUtf8(text));
        EXPECT_TRUE(line.formats.isEmpty()) << text;
    }
    const EmojiLine line = emojiLine(QStringLiteral("a 🇯🇵🇧🇷 b 1️⃣!"), font);
    EXPECT_EQ(line.text, QStringLiteral("a 🇯🇵🇧🇷 b 1⃣!"));
    ASSERT_EQ(line.formats.size(), 2); // neighbouring pictures share one range
    EXPECT_EQ(line.formats[0].start, 2);
    EXPECT_EQ(line.formats[0].length, 8);
    EXPECT_EQ(line.formats[1].start, 13);
    EXPECT_EQ(line.formats[1].length, 2);
}

} // namespace
} // namespace qnt
