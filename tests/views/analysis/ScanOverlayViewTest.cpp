#include "views/analysis/ScanOverlayView.h"

#include "app/AppState.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/controls/ElidedLabel.h"
#include "views/shell/RootView.h"

#include "FreshDefaults.h"
#include "HeldScan.h"
#include "Ink.h"
#include "PaintedText.h"
#include "Parts.h"
#include "RenderAid.h"
#include "VerticalCut.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <string>

namespace qnt {
namespace {

// Figures far beyond any real disk: the file count needs a little less than its share of the
// row, the folder count much less than 70 % of it.
ScanProgress largeFigures() {
    ScanProgress report;
    report.currentPath = "/Volumes/Archive/Projects/2024/renders/final/frames/shot_0420/frame_000123.exr";
    report.files = 1'234'567'890'123;
    report.dirs = 1'234'567'890'123'456'789;
    report.bytes = 987'654'321'098'765;
    report.startedAt = std::chrono::system_clock::now() - std::chrono::seconds(3725);
    return report;
}

// The same figure drawn at its full size: a label of the overlay figures' own font.
int fullSizeInkHeight(const ElidedLabel& figure, const QString& text) {
    ElidedLabel reference(text, Qt::ElideRight, figure.font(), Qt::black);
    reference.resize(reference.sizeHint());
    return ink::bounds(ink::grabbed(reference)).height();
}

TEST(ScanOverlayViewTest, DigitsShareOneWidthInEveryLanguage) {
    AppState state{test::fakeServices()};
    for (const char* code : {"zh-Hans", "zh-Hant", "en", "ja", "ko", "de"}) {
        SCOPED_TRACE(code);
        L10n::setOverrideCode(code);
        ScanOverlayView overlay(state);
        overlay.resize(800, 600);
        overlay.show();
        const QList<ElidedLabel*> figures = shownParts<ElidedLabel>(overlay, "figure");
        ASSERT_EQ(figures.size(), 4);
        const QFontMetricsF metrics(figures[0]->font());
        for (char digit = '1'; digit <= '9'; ++digit) {
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QChar(digit)), metrics.horizontalAdvance(QChar('0'))) << digit;
        }
        // A count that changes its digits, not their number, does not move.
        figures[0]->setText(QStringLiteral("1,000,000"));
        const QRect before = ink::bounds(ink::grabbed(*figures[0]));
        figures[0]->setText(QStringLiteral("1,888,888"));
        const QRect after = ink::bounds(ink::grabbed(*figures[0]));
        EXPECT_EQ(before.left(), after.left());
    }
    L10n::setOverrideCode(std::nullopt);
}

// Each figure takes an equal share of the row; one wider than its share shrinks, as far as 70 %,
// and only then is cut.
TEST(ScanOverlayViewTest, LargeFiguresShrinkBeforeTheyAreCut) {
    L10n::setOverrideCode("zh-Hans");
    const ScanProgress report = largeFigures();
    AppState state{test::servicesWithHeldScan(report)};
    ASSERT_TRUE(test::startHeldScan(state, report));
    ScanOverlayView overlay(state);
    overlay.resize(900, 640);
    overlay.show();
    const QList<ElidedLabel*> figures = shownParts<ElidedLabel>(overlay, "figure");
    ASSERT_EQ(figures.size(), 4);
    for (const ElidedLabel* figure : figures) {
        EXPECT_NEAR(figure->width(), figures[0]->width(), 1) << figure->text().toStdString();
    }
    EXPECT_EQ(figures[0]->text(), QStringLiteral("1,234,567,890,123"));
    EXPECT_EQ(figures[1]->text(), QStringLiteral("1,234,567,890,123,456,789"));

    const QImage files = ink::grabbed(*figures[0]);
    const QRect filesInk = ink::bounds(files);
    const double filesScale = double(filesInk.height()) / fullSizeInkHeight(*figures[0], figures[0]->text());
    EXPECT_LT(filesScale, 0.97) << "shrunk";
    EXPECT_GT(ink::lastGlyphHeight(files), filesInk.height() / 2) << "whole: it ends in a digit";

    const QImage dirs = ink::grabbed(*figures[1]);
    const QRect dirsInk = ink::bounds(dirs);
    const double dirsScale = double(dirsInk.height()) / fullSizeInkHeight(*figures[1], figures[1]->text());
    EXPECT_NEAR(dirsScale, 0.7, 0.1) << "shrunk to its floor";
    EXPECT_LT(ink::lastGlyphHeight(dirs), dirsInk.height() / 2) << "then cut: it ends in an ellipsis";

    test::endHeldScan(state);
    L10n::setOverrideCode(std::nullopt);
}

// At every text size, in the languages with the longest footnotes, every text of the card stays
// inside the card it is drawn on, whole in height: the card grows with the text.
TEST(ScanOverlayViewTest, EveryTextStaysInsideTheCardAtEveryTextSize) {
    test::FreshDefaults defaults;
    const ScanProgress report = largeFigures();
    AppState state{test::servicesWithHeldScan(report)};
    ASSERT_TRUE(test::startHeldScan(state, report));
    for (const char* code : {"zh-Hans", "en", "de", "fr"}) {
        for (const std::int64_t percent : {100, 115, 130, 140}) {
            const std::string name = std::string(code) + "-" + std::to_string(percent);
            SCOPED_TRACE(name);
            L10n::setOverrideCode(code);
            UserDefaults::standard().set("fontScale", PlistValue(percent));
            ScanOverlayView overlay(state);
            overlay.resize(1120 - 218, 720);
            overlay.show();
            QApplication::processEvents();
            QWidget* card = part(overlay, "cancelButton")->parentWidget();
            // The card's drawn face, inside the room its widget keeps for the shadow.
            const QRect face = card->rect().adjusted(24, 14, -24, -34);
            for (QWidget* piece : shownParts(*card)) {
                const QRect at(piece->mapTo(card, QPoint(0, 0)), piece->size());
                EXPECT_TRUE(face.contains(at)) << piece->metaObject()->className() << " at " << at.x() << "," << at.y()
                                               << " " << at.width() << "x" << at.height();
            }
            // A label narrower than its text draws it past both its edges, where nothing shows.
            for (QLabel* label : shownParts<QLabel>(*card)) {
                const QFontMetricsF metrics(label->font());
                for (const QString& line : paintedLines(*label)) {
                    EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width() + 0.5)
                        << line.toStdString();
                }
            }
            EXPECT_EQ(verticallyCut(overlay), QStringList());
        }
    }
    test::endHeldScan(state);
    L10n::setOverrideCode(std::nullopt);
}

} // namespace
} // namespace qnt
