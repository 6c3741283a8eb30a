#include "views/overview/QuickActionCard.h"
#include "views/style/Theme.h"

#include "Parts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QVariantAnimation>

namespace qnt {
namespace {

class QuickActionCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        card.resize(300, 150);
        card.show();
    }
    QImage look() { return card.grab().toImage(); }
    void enter() {
        const QPointF at(20, 20);
        QEnterEvent event(at, at, card.mapToGlobal(at));
        QCoreApplication::sendEvent(&card, &event);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&card, &event);
    }
    // The hover animation held still at `ms` into its run; it must be under way.
    QVariantAnimation* step(int ms) {
        auto* hover = part<QVariantAnimation>(card, "hoverAnimation");
        EXPECT_NE(hover->state(), QAbstractAnimation::Stopped);
        if (hover->state() == QAbstractAnimation::Running) {
            hover->pause();
        }
        hover->setCurrentTime(ms);
        return hover;
    }

    QuickActionCard card{"house.fill", "主目录", "扫描你的个人文件夹", "~", Theme::accent()};
};

// The lift, shadow, border and arrow colour come and go over 0.15 s on the standard ease-out curve.
TEST_F(QuickActionCardTest, HoverLookComesAndGoesInAFifteenthOfASecondEasingOut) {
    const QImage rest = look();
    enter();
    QVariantAnimation* hover = step(0);
    EXPECT_EQ(hover->duration(), 150);
    // The standard ease-out curve, not a quadratic one (0.4375 and 0.75 there).
    EXPECT_NEAR(hover->easingCurve().valueForProgress(0.25), 0.3781, 0.002);
    EXPECT_NEAR(hover->easingCurve().valueForProgress(0.5), 0.6846, 0.002);
    EXPECT_EQ(look(), rest);
    step(75);
    const QImage halfway = look();
    EXPECT_NE(halfway, rest);
    step(150);
    const QImage hovering = look();
    EXPECT_NE(hovering, halfway);
    EXPECT_EQ(hover->state(), QAbstractAnimation::Stopped);

    leave();
    step(0);
    EXPECT_EQ(look(), hovering);
    step(75);
    EXPECT_NE(look(), hovering);
    EXPECT_NE(look(), rest);
    step(150);
    EXPECT_EQ(look(), rest);
}

// Leaving half-way turns the card back from where it stands, without a jump to the full look.
TEST_F(QuickActionCardTest, LeavingHalfWayTurnsBackFromWhereItStands) {
    enter();
    step(60);
    const QImage halfway = look();
    leave();
    step(0);
    EXPECT_EQ(look(), halfway);
}

} // namespace
} // namespace qnt
