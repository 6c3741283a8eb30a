#include "views/Widgets.h"

#include "app/AppEnvironment.h"
#include "views/Symbols.h"
#include "views/Theme.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QFrame>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt::Widgets {

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    setColour(l, colour);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* symbol(std::string_view name, double size, const QColor& colour, QWidget* parent) {
    auto* l = label(Symbols::ligature(name), Symbols::font(size), colour, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void setColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, Theme::separator());
    line->setPalette(p);
    return line;
}

void discard(QLayout* layout, QWidget* widget) {
    if (!widget) {
        return;
    }
    layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

void place(QBoxLayout* layout, QWidget* widget) {
    layout->addWidget(widget);
    widget->show();
}

} // namespace qnt::Widgets

namespace qnt {

ElidedLabel::ElidedLabel(QString text, Qt::TextElideMode mode, const QFont& font, const QColor& colour, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_mode(mode), m_colour(colour) {
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF m(font());
    return {int(std::ceil(m.horizontalAdvance(m_text))) + 2, int(std::ceil(m.height()))};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {20, sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.setFont(font());
    const QFontMetricsF m(font());
    painter.drawText(QRectF(rect()), int(m_alignment), m.elidedText(m_text, m_mode, width()));
}

Spinner::Spinner(double size, QWidget* parent) : QWidget(parent), m_size(size) {
    setFixedSize(sizeHint());
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(360.0);
    m_animation.setDuration(900);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toDouble();
        update();
    });
}

QSize Spinner::sizeHint() const {
    const int s = int(std::ceil(m_size));
    return {s, s};
}

void Spinner::showEvent(QShowEvent* event) {
    if (!AppEnvironment::isSnapshot()) {
        m_animation.start();
    }
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    m_animation.stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = std::max(1.5, m_size / 10);
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    painter.setPen(QPen(Theme::withOpacity(Theme::label(), 0.12), w));
    painter.drawEllipse(r);
    painter.setPen(QPen(Theme::secondary(), w, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(r, int((90 - m_angle) * 16), -100 * 16);
}

} // namespace qnt
