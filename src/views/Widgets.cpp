#include "views/Widgets.h"

#include "views/Symbols.h"
#include "views/Theme.h"

#include <QBoxLayout>
#include <QFrame>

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

void fillBackground(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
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
