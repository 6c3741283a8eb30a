#include "views/style/AppFont.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/style/Symbols.h"

#include "FreshDefaults.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <cstdint>
#include <optional>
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

} // namespace
} // namespace qnt
