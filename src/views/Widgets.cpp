/*
 * Provides factory helpers that create configured widgets for pages: plain-text labels, symbol
 * labels, flat text buttons, hairline dividers, filled backgrounds and a centred scrolling column,
 * plus helpers to take widgets out of a layout or add them. Colours go through the widget palette,
 * except for the text button, whose colour goes into its style sheet.
 */
#include "views/Widgets.h"

#include "views/Symbols.h"
#include "views/Theme.h"

#include <QBoxLayout>
#include <QFrame>
#include <QScrollArea>
#include <QToolButton>

namespace qnt::Widgets {

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    setColour(l, colour);
    // Plain text format keeps a file name that looks like HTML from being rendered as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* symbol(std::string_view name, double size, const QColor& colour, QWidget* parent) {
    // A symbol is a ligature string set in the icon font, so it is built like any other label.
    auto* l = label(Symbols::ligature(name), Symbols::font(size), colour, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Only the WindowText role changes, and the other roles of the label's palette stay as they were.
void setColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QToolButton* textButton(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setFont(font);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QToolButton { border: none; color: %1; }").arg(colour.name(QColor::HexArgb)));
    return button;
}

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    // A plain frame line is drawn in the WindowText colour, which is why the separator colour is
    // set on that role.
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, Theme::separator());
    line->setPalette(p);
    return line;
}

void fillBackground(QWidget* widget, const QColor& colour) {
    // Without autoFillBackground, the Window colour would not be painted behind the widget.
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
}

QWidget* centredScrollingColumn(QWidget* page, int maxWidth, const QMargins& margins) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* canvas = new QWidget(scroll);
    scroll->setWidget(canvas);
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(margins);
    centring->addStretch(1);
    auto* host = new QWidget(canvas);
    host->setMaximumWidth(maxWidth);
    centring->addWidget(host, 100);
    centring->addStretch(1);
    return host;
}

void discard(QLayout* layout, QWidget* widget) {
    if (!widget) {
        return;
    }
    // The widget leaves the layout and the screen at once, while its deletion waits for the event
    // loop.
    layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

void place(QBoxLayout* layout, QWidget* widget) {
    layout->addWidget(widget);
    widget->show();
}

} // namespace qnt::Widgets
