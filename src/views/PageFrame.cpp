/*
 * Builds two shared page pieces: a flat, borderless text button in a chosen colour, and a
 * scrolling page whose content column is centred and capped in width. Callers put their content
 * into the widget that the column function returns.
 */
#include "views/PageFrame.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QToolButton>

namespace qnt::Widgets {

QToolButton* textButton(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setFont(font);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The colour goes into the style sheet as #AARRGGBB, so its alpha is kept, and the same rule
    // removes the button's border.
    button->setStyleSheet(QString("QToolButton { border: none; color: %1; }").arg(colour.name(QColor::HexArgb)));
    return button;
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
    // The equal stretches on both sides centre the host, and its stretch of 100 against their 1
    // gives it nearly all spare width until its maximum width stops it.
    centring->addWidget(host, 100);
    centring->addStretch(1);
    return host;
}

} // namespace qnt::Widgets
