#include "views/controls/PanelCard.h"

#include "views/style/Painting.h"
#include "views/style/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace qnt {

PanelCard::PanelCard(double padding, QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    const int p = int(std::lround(padding));
    m_layout->setContentsMargins(p, p, p, p);
    m_layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PanelCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF r = rect();
    Painting::fillRounded(painter, r, 12, Theme::panel());
    Painting::strokeInside(painter, r, 12, Theme::withOpacity(Theme::separator(), 0.55), 0.8);
}

} // namespace qnt
