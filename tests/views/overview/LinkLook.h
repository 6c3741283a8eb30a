#pragma once

#include "Ink.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace qnt::test {

// A button drawn as a plain link: its text and symbol in the one colour and nothing else, no
// frame or panel behind them, also under the pointer and while pressed; the pointing hand over
// it; the font's size and weight as given.
inline void expectPlainLink(QAbstractButton& link, const QFont& font, const QColor& color) {
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_DOUBLE_EQ(link.font().pointSizeF(), font.pointSizeF());
    EXPECT_EQ(link.font().weight(), font.weight());
    struct State {
        const char* name;
        bool hovered;
        bool pressed;
    };
    for (const State& state :
         {State{"at rest", false, false}, State{"hovered", true, false}, State{"pressed", true, true}}) {
        link.setAttribute(Qt::WA_UnderMouse, state.hovered);
        link.setDown(state.pressed);
        const QImage image = ink::grabbed(link);
        EXPECT_FALSE(ink::bounds(image).isEmpty()) << state.name << ": the text is drawn";
        EXPECT_EQ(ink::pixelsNotIn(image, color), 0) << state.name << ": nothing but the link's colour";
    }
    link.setDown(false);
    link.setAttribute(Qt::WA_UnderMouse, false);
}

} // namespace qnt::test
