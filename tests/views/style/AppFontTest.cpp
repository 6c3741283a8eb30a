#include "views/style/AppFont.h"
#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/style/Symbols.h"

#include "../language/TextFitCheck.h"
#include "FreshDefaults.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace qnt {
namespace {

// A font of one design size must measure like the same font set to that many pixels, whatever
// the screen's logical dpi: this test runs in the ordinary run and once more at 144 dpi.
TEST(AppFontDensity, TextIsItsDesignSizeInLogicalPixels) {
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    if (const QByteArray expected = qgetenv("QNT_EXPECT_DPI"); !expected.isEmpty()) {
        ASSERT_EQ(qRound(dpi), expected.toInt()) << "the screen density asked for did not take effect";
    }
    test::FreshDefaults defaults;
    UserDefaults::standard().set("fontScale", std::int64_t{100}); // one design point, one pixel

    const QString sample = QString::fromUtf8("Disk space 磁盘空间 42");
    for (const int size : {10, 13, 20, 30}) {
        for (const QFont& made : {AppFont::make(size, AppFont::Weight::semibold), Symbols::font(size)}) {
            QFont reference = made;
            reference.setPixelSize(size);
            const QFontMetricsF got(made);
            const QFontMetricsF want(reference);
            EXPECT_DOUBLE_EQ(got.height(), want.height()) << size << " at " << dpi << " dpi";
            EXPECT_DOUBLE_EQ(got.horizontalAdvance(sample), want.horizontalAdvance(sample)) << size;
        }
        // A widget measures its text with its own screen's dpi.
        QLabel label(sample);
        label.setFont(AppFont::make(size));
        QLabel expected(sample);
        QFont reference = AppFont::make(size);
        reference.setPixelSize(size);
        expected.setFont(reference);
        EXPECT_EQ(label.sizeHint(), expected.sizeHint()) << size;
    }
    // Fractional design sizes stay possible.
    const QFontMetricsF half(AppFont::make(9.5));
    QFont nine = AppFont::make(9.5);
    nine.setPixelSize(9);
    QFont ten = nine;
    ten.setPixelSize(10);
    EXPECT_GE(half.horizontalAdvance(sample), QFontMetricsF(nine).horizontalAdvance(sample));
    EXPECT_LE(half.horizontalAdvance(sample), QFontMetricsF(ten).horizontalAdvance(sample));
}

// Chinese typesetting gives curly quotes a full cell; every other language keeps them the width of
// their own letters ("It’s", not "It’ s").
TEST(AppFontLanguages, CurlyQuotesAreFullWidthOnlyInChinese) {
    test::FreshDefaults defaults;
    const QString quotes = QString::fromUtf8("’“”");
    const struct {
        const char* code;
        bool fullWidth;
    } cases[] = {{"zh-Hans", true}, {"zh-Hant", true}, {"en", false}, {"es", false},
                 {"de", false},     {"fr", false},     {"ja", false}, {"ko", false}};
    for (const auto& c : cases) {
        L10n::setOverrideCode(std::string(c.code));
        const QFontMetricsF metrics(AppFont::make(20));
        const double cell = metrics.horizontalAdvance(QString::fromUtf8("中"));
        EXPECT_EQ(metrics.horizontalAdvance(quotes) > 2.5 * cell, c.fullWidth) << c.code;
    }
    L10n::setOverrideCode(std::nullopt);
}

// Every mark the one-line conversion puts in place of a control character, a broken byte or a
// space at an end.
std::set<char32_t> oneLineMarks() {
    std::string hostile;
    for (int c = 0; c < 0x20; ++c) {
        hostile += char(c);
    }
    hostile += "\x7F";
    for (char32_t c = 0x80; c <= 0x9F; ++c) {
        hostile += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    }
    hostile += "\xE2\x80\xA8\xE2\x80\xA9\xFF "; // the line and paragraph separators, a broken byte, a space
    std::set<char32_t> marks;
    for (const char32_t c : QString::fromStdString(oneLineText(hostile)).toUcs4()) {
        marks.insert(c);
    }
    return marks;
}

// Each mark stands for a different character, so each needs a glyph of its own: where no font has
// one, they all draw as the same empty box. The names' font is checked as it resolves, fallbacks
// included, in every interface language (the first family follows the language).
TEST(AppFontLanguages, EveryOneLineMarkHasAGlyph) {
    test::FreshDefaults defaults;
    const std::set<char32_t> marks = oneLineMarks();
    ASSERT_GE(marks.size(), 32U) << "the conversion no longer shows the controls as marks";
    for (const char* code : {"zh-Hans", "zh-Hant", "en", "fr", "ja", "ko"}) {
        L10n::setOverrideCode(std::string(code));
        for (const QFont& font : {AppFont::make(12, AppFont::Weight::medium), AppFont::make(9.5),
                                  AppFont::make(9, AppFont::Weight::regular, AppFont::Design::monospaced)}) {
            for (const char32_t mark : marks) {
                QTextLayout layout(QString::fromUcs4(&mark, 1), font);
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                const auto runs = layout.glyphRuns();
                ASSERT_EQ(runs.size(), 1) << code;
                const QRawFont used = runs.front().rawFont();
                const auto glyphs = runs.front().glyphIndexes();
                EXPECT_TRUE(used.supportsCharacter(mark) && !glyphs.empty() && glyphs.front() != 0)
                    << code << ": U+" << std::hex << std::uppercase << std::uint32_t(mark) << " in "
                    << font.families().join(", ").toStdString() << " falls back to " << used.familyName().toStdString();
            }
        }
    }
    L10n::setOverrideCode(std::nullopt);
}

// A name in any script the machine's fonts cover shows whole, in every interface language and design:
// its letters, and the "_", "." and "/" inside its run, which take the run's font and are boxes
// with it where the script has none (the set-up installs the fonts of the scripts Debian's Noto core
// set covers, a colour emoji font and one of the rarer Chinese characters). Thaana is left out: the toolkit takes no
// font for it whose tables lack the script, Noto Sans Thaana of Debian 12 among them.
TEST(AppFontLanguages, NamesInEveryScriptShowWhole) {
    test::FreshDefaults defaults;
    const char* names[] = {
        "/दस्तावेज़_संग्रह/वार्षिक_रिपोर्ट.2024.pdf",
        "/ภาษาไทย_เอกสาร/รายงาน_2566.pdf",
        "/বাংলা_নথি/প্রতিবেদন.pdf",
        "/தமிழ்_ஆவணம்/அறிக்கை.pdf",
        "/ગુજરાતી_ફાઇલ/અહેવાલ.pdf",
        "/ਪੰਜਾਬੀ_ਦਸਤਾਵੇਜ਼/ਰਿਪੋਰਟ.pdf",
        "/ಕನ್ನಡ_ದಾಖಲೆ/ವರದಿ.pdf",
        "/മലയാളം_രേഖ/റിപ്പോർട്ട്.pdf",
        "/తెలుగు_పత్రం/నివేదిక.pdf",
        "/ଓଡ଼ିଆ_ଦଲିଲ/ରିପୋର୍ଟ.pdf",
        "/සිංහල_ලේඛනය/වාර්තාව.pdf",
        "/ខ្មែរ_ឯកសារ/របាយការណ៍.pdf",
        "/ລາວ_ເອກະສານ/ບົດລາຍງານ.pdf",
        "/မြန်မာ_စာရွက်/အစီရင်ခံစာ.pdf",
        "/ქართული_დოკუმენტი/ანგარიში.pdf",
        "/Հայերեն_փաստաթուղթ/զեկույց.pdf",
        "/አማርኛ_ሰነድ/ሪፖርት.pdf",
        "/עברית_מסמך/דוח.pdf",
        "/عربي_مستند/تقرير.pdf",
        "/ܣܘܪܝܝܐ_ܟܬܒܐ.pdf",
        "/ᐃᓄᒃᑎᑐᑦ_ᑎᑎᕋᐅᓯᖅ.pdf",
        // Pictures of every Unicode version, and the rarer Chinese characters of personal and
        // place names (the CJK extension past the first plane).
        "/Urlaub 🥲🫠🪿/Familie 👨‍👩‍👧‍👦 🇩🇪.jpg",
        "/𠀀𠂉_家譜/𡃁仔_2024.jpg",
    };
    for (const char* code : {"zh-Hans", "zh-Hant", "en", "ja", "ko"}) {
        L10n::setOverrideCode(std::string(code));
        for (const QFont& font :
             {AppFont::make(11.5, AppFont::Weight::medium), AppFont::make(13, AppFont::Weight::bold),
              AppFont::make(9.5, AppFont::Weight::regular, AppFont::Design::monospaced)}) {
            for (const char* name : names) {
                EXPECT_EQ(textfit::boxesIn(QString::fromUtf8(name), font), 0)
                    << code << ": " << name << " in " << font.families().join(", ").toStdString();
            }
        }
    }
    L10n::setOverrideCode(std::nullopt);
}

} // namespace
} // namespace qnt
