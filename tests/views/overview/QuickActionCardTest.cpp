#include "views/overview/QuickActionCard.h"
#include "views/style/Theme.h"

#include "PaintedText.h"
#include "Parts.h"
#include "ToolTips.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QVariantAnimation>

#include <algorithm>
#include <iterator>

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

// A narrow card, as tall as it asks for at its width, shows its description whole over as many
// lines as it takes; a title too long for one line ends in "…" and shows whole on hover.
TEST(QuickActionCardText, TheDescriptionWrapsWholeAndALongTitleShowsOnHover) {
    const QString title = QStringLiteral("A title far too long for the narrow card it heads");
    const QString description =
        QStringLiteral("A description of the scan that takes several lines in a card as narrow as this one");
    QuickActionCard card("house.fill", title.toStdString(), description.toStdString(), "~", Theme::accent());
    EXPECT_GT(card.heightForWidth(180), card.heightForWidth(360));
    card.resize(180, card.heightForWidth(180));
    card.show();

    // The symbols' lines (icon-font names) come first; the title, the description, then the path.
    const QStringList lines = paintedLines(card);
    const auto titleLine = std::find_if(lines.begin(), lines.end(),
                                        [](const QString& line) { return line.startsWith(QStringLiteral("A title")); });
    ASSERT_NE(titleLine, lines.end()) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(titleLine->endsWith(QChar(0x2026))) << titleLine->toStdString();
    ASSERT_EQ(lines.back(), QStringLiteral("~"));
    const QStringList wrapped(std::next(titleLine), std::prev(lines.end()));
    EXPECT_GE(wrapped.size(), 3);
    EXPECT_EQ(wrapped.join(QLatin1Char(' ')).simplified(), description);
    EXPECT_EQ(toolTipAt(&card, card.rect().center()), title);
}

} // namespace
} // namespace qnt
