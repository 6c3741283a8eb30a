#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWidget>

// The tooltip a user gets when the pointer rests on point of widget, as plain text (empty when
// none shows). The event goes up the parents as a real hover's does, so a tooltip of an ancestor
// or of an item view's delegate counts too. The tip is hidden again before this returns.
inline QString toolTipAt(QWidget* widget, QPoint point) {
    // A tip that is still fading out would answer for a widget that has none.
    QList<QWidget*> tips;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel")) {
            tips.append(w);
        }
    }
    qDeleteAll(tips);
    QHelpEvent event(QEvent::ToolTip, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &event);
    QString tip = QToolTip::text();
    QToolTip::hideText();
    if (Qt::mightBeRichText(tip)) {
        tip = QTextDocumentFragment::fromHtml(tip).toPlainText();
    }
    return tip;
}
