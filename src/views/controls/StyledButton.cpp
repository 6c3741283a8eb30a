/*
 * Paints a button without platform chrome in one of the ButtonStyle alternatives. The primary
 * style gets a tinted, shadowed fill with white text; any other gets a faint fill and a hairline
 * with label-coloured text. sizeHint and paintEvent measure the content the same way: the text,
 * plus an optional symbol box one line tall and kSymbolGap wide gap. This way the centred content
 * fits the hinted size. The style and symbol setters call updateGeometry so that layouts ask for
 * the size again.
 */
#include "views/controls/StyledButton.h"

#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>
#include <variant>

namespace qnt {

namespace {
constexpr double kSymbolGap = 6;
}

StyledButton::StyledButton(const QString& text, ButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), m_style(std::move(style)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StyledButton::setButtonStyle(ButtonStyle style) {
    m_style = std::move(style);
    updateGeometry();
    update();
}

void StyledButton::setSymbol(std::string symbolName) {
    m_symbol = std::move(symbolName);
    updateGeometry();
    update();
}

bool StyledButton::compact() const {
    // std::visit reads compact from whichever alternative is held, so every ButtonStyle
    // alternative needs a compact member.
    return std::visit([](const auto& s) { return s.compact; }, m_style);
}

QFont StyledButton::labelFont() const {
    const bool primary = std::holds_alternative<PrimaryButtonStyle>(m_style);
    return AppFont::make(compact() ? 11.5 : 12.5, primary ? AppFont::Weight::semibold : AppFont::Weight::medium);
}

QSize StyledButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    const double padX = compact() ? 12 : 16;
    const double padY = compact() ? 6 : 8;
    double w = metrics.horizontalAdvance(text());
    if (!m_symbol.empty()) {
        w += metrics.height() + kSymbolGap;
    }
    // Example: a text 60 wide at a line height of 15, with a symbol, not compact. w = 60 + 15 + 6
    // = 81, and the hint is ceil(81 + 32) = 113 by ceil(15 + 16) = 31.
    return {int(std::ceil(w + 2 * padX)), int(std::ceil(metrics.height() + 2 * padY))};
}

void StyledButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    const bool pressed = isDown();
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }
    QColor textColor;
    if (const auto* primary = std::get_if<PrimaryButtonStyle>(&m_style)) {
        Painting::shadow(painter, r, 8, Theme::withOpacity(primary->tint, 0.25), 4, 0, 1);
        Painting::fillRounded(painter, r, 8, Theme::withOpacity(primary->tint, pressed ? 0.78 : 1.0));
        textColor = Qt::white;
    } else {
        Painting::fillRounded(painter, r, 8, Theme::withOpacity(Theme::label(), pressed ? 0.12 : 0.07));
        Painting::strokeInside(painter, r, 8, Theme::withOpacity(Theme::separator(), 0.6), 0.7);
        textColor = Theme::label();
    }
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    double contentW = metrics.horizontalAdvance(text());
    if (!m_symbol.empty()) {
        contentW += metrics.height() + kSymbolGap;
    }
    // The content is centred horizontally on r. The symbol's box is one line height wide, so the
    // text starts that width plus kSymbolGap further right.
    double x = r.center().x() - contentW / 2;
    if (!m_symbol.empty()) {
        Symbols::paint(painter, QRectF(x, r.top(), metrics.height(), r.height()), m_symbol, textColor,
                       compact() ? 11.5 : 12.5);
        x += metrics.height() + kSymbolGap;
    }
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(QRectF(x, r.top(), contentW, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace qnt
