#include "views/controls/PanelCard.h"

#include "views/style/Painting.h"
#include "views/style/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace qnt {

PanelCard::PanelCard(double padding, QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout()) {
    // The content keeps to the card's top, with the room below it going to a stretch. A layout
    // aligned to the top instead would be only as tall as its one-line size hint, and would cut
    // the lower lines of wrapped text.
    auto* outer = new QVBoxLayout(this);
    const int p = int(std::lround(padding));
    outer->setContentsMargins(p, p, p, p);
    outer->setSpacing(0);
    outer->addLayout(m_layout);
    outer->addStretch(1);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PanelCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF r = rect();
    Painting::fillRounded(painter, r, 12, Theme::panel());
    Painting::strokeInside(painter, r, 12, Theme::withOpacity(Theme::separator(), 0.55), 0.8);
}

} // namespace qnt
