#pragma once

#include "PaintedText.h"

#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>

// The texts below root (root included) that lose part of their height: a run of glyphs whose
// ascent and descent do not lie within what shows of it, that is its widget, less any clip the
// drawing set (Qt's drawText clips a text taller than its rectangle), less its ancestors up to
// root. What a scroll area scrolls is cut by nothing above its viewport (the rest is scrolled out
// of sight, not cut), and a run wholly out of sight (a row scrolled away) is not looked at. One
// line per cut run: where, what, and the pixels it lacks.
inline QStringList verticallyCut(QWidget& root, double tolerance = 0.5) {
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    QStringList faults;
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&root) && widget != &root) {
            continue;
        }
        double top = 0;
        double bottom = widget->height();
        for (const QWidget* w = widget; w != &root && !w->isWindow(); w = w->parentWidget()) {
            const QWidget* parent = w->parentWidget();
            if (parent == nullptr) {
                break;
            }
            const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            if (area != nullptr && area->viewport() == parent) {
                break;
            }
            const double offset = widget->mapFrom(parent, QPoint(0, 0)).y();
            top = std::max(top, offset);
            bottom = std::min(bottom, offset + parent->height());
        }
        painted_text_detail::RecordingDevice device(widget->size().expandedTo(QSize(1, 1)));
        for (const auto& run : painted_text_detail::record(*widget, device, QWidget::RenderFlags()).runs) {
            if (run.text.trimmed().isEmpty()) {
                continue;
            }
            const double shownTop = std::max({run.box.top(), run.area.top(), top});
            const double shownBottom = std::min({run.box.bottom(), run.area.bottom(), bottom});
            if (shownBottom <= shownTop) {
                continue;
            }
            const double lost = run.box.height() - (shownBottom - shownTop);
            if (lost > tolerance) {
                faults << QStringLiteral("%1#%2 \"%3\": %4 px of %5 cut")
                              .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                                   run.text, QString::number(lost, 'f', 1), QString::number(run.box.height(), 'f', 1));
            }
        }
    }
    return faults;
}
