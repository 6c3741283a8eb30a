#pragma once

#include <QPixmap>
#include <QWidget>

// Saves what a user would see when QNT_SAVE_RENDERS names a folder (a development aid for looking
// at screens; the tests never depend on it).
inline void maybeSaveRender(QWidget& widget, const char* name) {
    const QByteArray dir = qgetenv("QNT_SAVE_RENDERS");
    if (!dir.isEmpty()) {
        widget.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
}
