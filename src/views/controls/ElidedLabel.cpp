/*
 * A label that fits its text to its width by shrinking the font down to a floor, then eliding, or,
 * when set to, wrapping. shownAt makes that choice and is used by both painting and
 * heightForWidth. It calls fittedFont for the one-line font and, when wrapping and the line is
 * still too wide, again for the font whose widest word fits. The tooltip test calls fittedFont
 * directly. Setters that change the text's measure call updateGeometry so that the layout asks for
 * sizes again.
 */
#include "views/controls/ElidedLabel.h"

#include "views/controls/Widgets.h"
#include "views/controls/WordWrapLabel.h"
#include "views/style/EmojiText.h"
#include "views/style/Text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

ElidedLabel::ElidedLabel(QString text, Qt::TextElideMode mode, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_mode(mode), m_color(color) {
    setFont(font);
    // Fixed height, so layouts never stretch the label vertically; wrapping turns on
    // height-for-width instead.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void ElidedLabel::setMinimumScaleFactor(double factor) {
    // Clamped so that a zero or negative factor cannot shrink the font to nothing; a factor of 1
    // or more turns shrinking off.
    m_minimumScale = std::clamp(factor, 0.01, 1.0);
    updateGeometry();
    update();
}

void ElidedLabel::setWrapsInsteadOfCutting(bool wraps) {
    m_wraps = wraps;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const {
    // Two pixels wider than the text's natural width, which m_natural caps, and one text line
    // tall.
    return {int(std::ceil(m_natural.of(m_text, font()))) + 2, int(std::ceil(textLineHeight(font(), m_text)))};
}

QSize ElidedLabel::minimumSizeHint() const {
    // A minimum width of 20 lets layouts squeeze the label, and the text is then shrunk or elided.
    return {20, sizeHint().height()};
}

int ElidedLabel::heightForWidth(int width) const {
    const Shown shown = shownAt(width);
    return int(
        std::ceil(textLineHeight(shown.font, m_text) +
                  QFontMetricsF(shown.font).lineSpacing() * double(std::max<qsizetype>(0, shown.lines.size() - 1))));
}

double ElidedLabel::oneLineWidth(const QFont& font) const {
    // Only the label's own font uses the cached, capped width; any other font is measured
    // directly.
    return font == this->font() ? m_natural.of(m_text, font) : QFontMetricsF(font).horizontalAdvance(m_text);
}

QFont ElidedLabel::fittedFont(double available, bool widestWord) const {
    const auto natural = [&](const QFont& font) {
        return widestWord ? WordWrapLabel::widestWord(font, m_text) : oneLineWidth(font);
    };
    QFont fitted = font();
    const double whole = natural(fitted);
    // The font is left unchanged when the floor is 1 or the text already fits.
    if (m_minimumScale >= 1 || whole <= available) {
        return fitted;
    }
    // A font set in pixels has no positive point size, so its pixel size is scaled instead and
    // kept at least 1.
    const bool inPoints = fitted.pointSizeF() > 0;
    const double size = inPoints ? fitted.pointSizeF() : fitted.pixelSize();
    // The first guess is the plain ratio, never below the floor. For example, fitting 150 pixels
    // of text into 120 starts at 0.8.
    double scale = std::max(m_minimumScale, available / whole);
    // Hinted widths do not shrink exactly in proportion to the size: step down until the text fits
    // or the floor is reached.
    for (;;) {
        if (inPoints) {
            fitted.setPointSizeF(size * scale);
        } else {
            fitted.setPixelSize(std::max(1, int(size * scale)));
        }
        // The loop stops at the floor even if the text still does not fit. Each pass lowers the
        // scale by 0.02, so the loop always ends.
        if (scale <= m_minimumScale || natural(fitted) <= available) {
            return fitted;
        }
        scale = std::max(m_minimumScale, scale - 0.02);
    }
}

ElidedLabel::Shown ElidedLabel::shownAt(double width) const {
    const QFont oneLine = fittedFont(width, false);
    // When the label does not wrap, or the shrunk line fits, the text stays on one line and is
    // elided at paint time if it still overflows.
    if (!m_wraps || oneLineWidth(oneLine) <= width) {
        return {oneLine, {m_text}};
    }
    // The second fit only needs the widest word to fit, so wrapped lines can use a larger font
    // than a single line could.
    const QFont font = fittedFont(width, true);
    return {font, wrappedLines(font, m_text, width)};
}

bool ElidedLabel::event(QEvent* event) {
    // The whole-text tooltip appears only for a label that does not wrap and whose text overflows
    // even at the smallest fitted font, which means it is drawn elided.
    if (event->type() == QEvent::ToolTip && !m_wraps && oneLineWidth(fittedFont(width(), false)) > width()) {
        // The text may be a name or a path: never read as markup. An owner's tooltip that is the
        // text itself shows once.
        const QString owners = Widgets::plainToolTip(this);
        return Widgets::showWholeText(
            this, event, owners.isEmpty() || owners == m_text ? m_text : m_text + QLatin1Char('\n') + owners);
    }
    return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color);
    const Shown shown = shownAt(width());
    painter.setFont(shown.font);
    const QFontMetricsF m(shown.font);
    if (shown.lines.size() == 1) {
        // A single line is elided to the widget's width in the fitted font and aligned both ways
        // by m_alignment.
        drawTextLine(painter, QRectF(rect()), int(m_alignment), elided(m, m_text, m_mode, width()));
        return;
    }
    // Lines of a wrapped text stand from the top, each aligned as the label is sideways.
    double top = 0;
    for (const QString& line : shown.lines) {
        drawTextLine(painter, QRectF(0, top, width(), m.height()), int(m_alignment & Qt::AlignHorizontal_Mask),
                     line.trimmed());
        top += m.lineSpacing();
    }
}

} // namespace qnt
