#include "views/controls/ElidedLabel.h"

#include "views/style/AppFont.h"

#include "Ink.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>

namespace qnt {

namespace {

// A label allowed to shrink keeps its size while the text fits, shrinks no further than the room
// asks when it does not, and cuts the text, at its smallest, only once that is not enough. One
// that may not shrink cuts at once.
TEST(ElidedLabelTest, ShrinksToItsFloorBeforeItCuts) {
    // Large type, so that the drawn heights can be compared closely.
    const QFont font = AppFont::make(40, AppFont::Weight::semibold);
    const QString text = QStringLiteral("8,888,888");
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    const int height = ElidedLabel(text, Qt::ElideRight, font, Qt::black).sizeHint().height();
    ElidedLabel reference(text, Qt::ElideRight, font, Qt::black);
    reference.resize(int(natural) + 20, height);
    const int fullHeight = ink::bounds(ink::grabbed(reference)).height();
    ASSERT_GT(fullHeight, 20);

    struct Case {
        const char* name;
        double floor;    // the minimum scale factor
        double room;     // the label's width over the text's natural width
        double smallest; // the drawn size over the natural size, at least
        double largest;  // and at most
        bool cut;
    };
    const Case cases[] = {
        {"room to spare", 0.7, 1.2, 1.0, 1.0, false},     {"exactly wide enough", 0.7, 1.0, 1.0, 1.0, false},
        {"a little short", 0.7, 0.85, 0.79, 0.85, false}, {"nearly at the floor", 0.7, 0.74, 0.7, 0.74, false},
        {"far too short", 0.7, 0.5, 0.7, 0.7, true},      {"may not shrink", 1.0, 0.85, 1.0, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElidedLabel label(text, Qt::ElideRight, font, Qt::black);
        label.setMinimumScaleFactor(c.floor);
        label.resize(int(std::ceil(natural * c.room)), height);
        const QImage image = ink::grabbed(label);
        const QRect box = ink::bounds(image);
        const double scale = double(box.height()) / fullHeight;
        // One pixel of the drawn height either way.
        const double slack = 1.5 / fullHeight;
        EXPECT_GE(scale, c.smallest - slack);
        EXPECT_LE(scale, c.largest + slack);
        const bool endsInADot = ink::lastGlyphHeight(image) < box.height() / 2;
        EXPECT_EQ(endsInADot, c.cut) << "the text ends in " << (endsInADot ? "an ellipsis" : "a digit");
        EXPECT_EQ(label.accessibleName(), text) << "read whole, however it is drawn";
    }
}

} // namespace
} // namespace qnt
