/*
 * Builds the small widgets the System Data page is drawn with. Dot and ShareBar store their
 * colours and geometry at construction and paint themselves in paintEvent with an antialiased
 * QPainter. The free functions return labels, capsules and cards already configured and parented
 * to the given widget, so a caller only adds them to a layout.
 */
#include "views/systemData/SystemDataWidgets.h"

#include "views/controls/CapsuleLabel.h"
#include "views/controls/PanelCard.h"
#include "views/controls/Widgets.h"
#include "views/style/Painting.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt::SystemDataWidgets {

// The dot sits m_top below the widget's top, half of the line height left over by the circle, and
// never above it. For a diameter of 8 and a line height of 20: (20 − 8) / 2 = 6.
Dot::Dot(QColor color, double diameter, double lineHeight, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_diameter(diameter),
      m_top(std::max(0.0, (lineHeight - diameter) / 2)) {
    // The width and the height are rounded up, so a fractional diameter such as 7.5 gets 8 pixels
    // and is not clipped. With the example above the widget is 8 × 14.
    setFixedSize(int(std::ceil(diameter)), int(std::ceil(diameter + m_top)));
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // Only the circle is painted, offset by m_top, so the space above it stays transparent and
    // only nudges the dot down.
    painter.drawEllipse(QRectF(0, m_top, m_diameter, m_diameter));
}

ShareBar::ShareBar(double filledWidth, std::optional<double> fraction, QColor fill, QColor track, QSize size,
                   QWidget* parent)
    : QWidget(parent), m_filledWidth(filledWidth), m_fraction(fraction), m_fill(std::move(fill)),
      m_track(std::move(track)) {
    // A positive width fixes both sides. Otherwise only the height is fixed, and the Expanding
    // policy lets the layout stretch the bar across its row.
    if (size.width() > 0) {
        setFixedSize(size);
    } else {
        setFixedHeight(size.height());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

double ShareBar::filledWidth() const {
    // With a fraction, the share is recomputed from the current width on every call, so it follows
    // resizes. Fraction 0.25 on a 200 px bar fills 50 px, and 1.4 is clamped to the full 200.
    // Without a fraction the stored width is used as given.
    return m_fraction ? std::clamp(*m_fraction, 0.0, 1.0) * width() : m_filledWidth;
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // The track is painted first across the whole rect and the fill over it from the left edge. A
    // share of 0 or less skips the fill entirely.
    Painting::fillCapsule(painter, r, m_track);
    const double w = filledWidth();
    if (w > 0) {
        Painting::fillCapsule(painter, QRectF(0, 0, w, r.height()), m_fill);
    }
}

QLabel* wrapped(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = Widgets::label(text, font, color, parent);
    l->setWordWrap(true);
    // Wide as its row allows, and as tall as its lines at that width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width lets the layout ask for the label's height at the width it grants, so
    // wrapped lines are not cut off.
    policy.setHeightForWidth(true);
    l->setSizePolicy(policy);
    return l;
}

QLabel* text(const std::string& shown, const QFont& font, const QColor& color, QWidget* parent) {
    return Widgets::label(qs(shown), font, color, parent);
}

CapsuleLabel* quietCapsule(const QString& text, const QFont& font, QSizeF padding, QWidget* parent) {
    return new CapsuleLabel(
        text, font, CapsuleLabel::Look{Theme::tertiary(), Theme::withOpacity(Theme::label(), 0.06), padding}, parent);
}

PanelCard* namedCard(const char* name, double padding, int spacing, QWidget* parent) {
    auto* card = new PanelCard(padding, parent);
    // The object name is what the card is found by, for example with findChild.
    card->setObjectName(QString::fromLatin1(name));
    card->contentLayout()->setSpacing(spacing);
    return card;
}

} // namespace qnt::SystemDataWidgets
