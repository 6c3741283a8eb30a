#include "views/largeFiles/LargeFileInfoPopover.h"

#include "platform/UserDefaults.h"

#include "FreshDefaults.h"
#include "Ink.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace qnt {
namespace {

// The popover opens below its button when there is room and above it when there is not, its
// arrow on the side that faces the button, the tip on the button's edge under the button's
// centre, also when the popover is moved sideways to stay on the screen.
TEST(LargeFileInfoPopoverTest, ArrowPointsAtTheButtonFromTheSideItOpensOn) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QPoint center; // the button's, from the screen area's top left
        bool below;
    };
    const Case cases[] = {
        {"room below", {200, 60}, true},
        {"near the bottom", {400, area.height() - 40}, false},
        {"near the bottom right corner", {area.width() - 40, area.height() - 40}, false},
        {"near the top left corner", {30, 20}, true},
    };
    QWidget owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect button(area.topLeft() + c.center - QPoint(6, 6), QSize(13, 13));
        auto* popover = new LargeFileInfoPopover("archive.zip", std::string("Tool"),
                                                 "A file the application unpacks its updates from.",
                                                 "The next update downloads it again.", &owner);
        popover->setAttribute(Qt::WA_DeleteOnClose);
        popover->popUp(button);
        ASSERT_TRUE(popover->isVisible());
        const QRect frame = popover->geometry();
        EXPECT_TRUE(area.contains(frame)) << "kept on the screen";
        if (c.below) {
            EXPECT_EQ(frame.top(), button.bottom() + 1) << "the tip on the button's bottom edge";
        } else {
            EXPECT_EQ(frame.bottom(), button.top() - 1) << "the tip on the button's top edge";
        }

        // Two rows in from the arrow's side only the arrow is drawn; two rows in from the other
        // side the popover's body spans its width.
        const QImage image = ink::grabbed(*popover);
        const int arrowRow = c.below ? 2 : image.height() - 3;
        const int bodyRow = c.below ? image.height() - 3 : 2;
        const auto arrow = ink::rowRuns(image, arrowRow);
        ASSERT_EQ(arrow.size(), 1u);
        EXPECT_LT(arrow[0].second - arrow[0].first, 18) << "a narrow tip";
        const double tip = (arrow[0].first + arrow[0].second + 1) / 2.0 + frame.left();
        EXPECT_LE(std::abs(tip - (button.left() + button.width() / 2.0)), 1.5) << "under the button's centre";
        const auto body = ink::rowRuns(image, bodyRow);
        ASSERT_EQ(body.size(), 1u);
        EXPECT_GT(body[0].second - body[0].first, frame.width() - 24) << "no arrow on the far side";

        maybeSaveRender(*popover, (std::string("large-files-info-") + (c.below ? "below" : "above")).c_str());
        popover->close();
    }
}

// Every pixel of the popover's window shape is drawn opaque and every other one is left clear, at
// each text size and on either side of its button: on X11, where the shape is the window's mask, a
// display without a compositing manager shows the body and the arrow whole, with no black in the
// corners or beside the arrow.
TEST(LargeFileInfoPopoverTest, ItsShapeHoldsExactlyThePixelsItDraws) {
    test::FreshDefaults defaults;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    for (const std::int64_t percent : {100, 140}) {
        UserDefaults::standard().set("fontScale", PlistValue(percent));
        for (const bool below : {true, false}) {
            SCOPED_TRACE(std::to_string(percent) + (below ? " below" : " above"));
            const QPoint center = below ? QPoint(200, 60) : QPoint(400, area.height() - 40);
            const QRect button(area.topLeft() + center - QPoint(6, 6), QSize(13, 13));
            LargeFileInfoPopover popover("archive.zip", std::nullopt,
                                         "A file the application unpacks its updates from.",
                                         "The next update downloads it again.", &owner);
            popover.popUp(button);
            ASSERT_TRUE(popover.isVisible());
            const QRegion shape = popover.windowShape();
            const QImage image = ink::grabbed(popover);
            int clearInside = 0;
            int drawnOutside = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const int alpha = qAlpha(image.pixel(x, y));
                    if (shape.contains(QPoint(x, y))) {
                        clearInside += alpha < 255 ? 1 : 0;
                    } else {
                        drawnOutside += alpha > 0 ? 1 : 0;
                    }
                }
            }
            EXPECT_EQ(clearInside, 0) << "pixels of the shape not fully drawn";
            EXPECT_EQ(drawnOutside, 0) << "pixels drawn outside the shape";
            // The corners are round and the band beside the arrow is not part of the window.
            const int arrowSide = below ? 0 : image.height() - 1;
            const int bodyEdge = below ? 8 : image.height() - 9;
            for (const QPoint outside : {QPoint(0, arrowSide), QPoint(image.width() - 1, arrowSide),
                                         QPoint(0, bodyEdge), QPoint(image.width() - 1, bodyEdge)}) {
                EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();
            }
            EXPECT_TRUE(shape.contains(QPoint(image.width() / 2, image.height() / 2)));
            maybeSaveRender(
                popover, ("large-files-info-shape-" + std::to_string(percent) + (below ? "-below" : "-above")).c_str());
            popover.close();
        }
    }
}

} // namespace
} // namespace qnt
