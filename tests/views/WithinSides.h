#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

// The widgets below root (root included) that show once root does and reach past the left or right
// edge of area, an ancestor of root: a part pushed out of a window, or lying under a scroll area's
// vertical scroll bar when area is its viewport. One line per widget: which, and where it lies
// against area's width.
inline QStringList beyondSides(QWidget& root, const QWidget& area) {
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    QStringList faults;
    for (const QWidget* widget : widgets) {
        if ((widget != &root && !widget->isVisibleTo(&root)) || widget->isWindow() || widget->width() <= 0) {
            continue;
        }
        const int left = widget->mapTo(&area, QPoint(0, 0)).x();
        const int right = left + widget->width();
        if (left < 0 || right > area.width()) {
            faults << QStringLiteral("%1#%2 spans %3 to %4 px, the area 0 to %5 px")
                          .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                          .arg(left)
                          .arg(right)
                          .arg(area.width());
        }
    }
    return faults;
}
