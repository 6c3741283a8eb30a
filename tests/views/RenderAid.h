#pragma once

#include "app/AppState.h"
#include "views/shell/RootView.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// Saves what a user would see when QNT_SAVE_RENDERS names a folder (a development aid for looking
// at screens; the tests never depend on it).
inline void maybeSaveRender(QWidget& widget, const char* name) {
    const QByteArray dir = qgetenv("QNT_SAVE_RENDERS");
    if (!dir.isEmpty()) {
        widget.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
}

// The same aid for a window with pop-ups open over it (a menu, a popover): each pop-up is drawn
// over the window's capture where it stands on the screen, as the user sees them together.
inline void maybeSaveRenderWith(QWidget& window, const std::vector<QWidget*>& popups, const char* name) {
    const QByteArray dir = qgetenv("QNT_SAVE_RENDERS");
    if (dir.isEmpty()) {
        return;
    }
    QPixmap shot = window.grab();
    {
        QPainter painter(&shot);
        for (QWidget* popup : popups) {
            painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), popup->grab());
        }
    }
    shot.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// The same aid for a page after a real scan: when QNT_SAVE_RENDERS names a folder, scans
// QNT_RENDER_FOLDER (default /usr) into a window-sized root view, once in Simplified Chinese and
// once in English, and hands the state, the view and the language code to stage, which sets the
// page up and saves it. Returns false, having done nothing, when no renders are wanted.
inline bool renderAfterRealScan(const std::function<void(qnt::AppState&, qnt::RootView&, const std::string&)>& stage) {
    if (qgetenv("QNT_SAVE_RENDERS").isEmpty()) {
        return false;
    }
    const QByteArray folder =
        qgetenv("QNT_RENDER_FOLDER").isEmpty() ? QByteArray("/usr") : qgetenv("QNT_RENDER_FOLDER");
    for (const char* code : {"zh-Hans", "en"}) {
        // The language first: the scan's own notice is worded when the scan ends.
        qnt::L10n::setOverrideCode(code);
        qnt::AppState state;
        qnt::RootView root(state);
        root.resize(1340, 840);
        root.show();
        state.performScan(folder.toStdString());
        if (!QTest::qWaitFor([&] { return !state.isScanning(); }, 300000) || !state.rootNode()) {
            ADD_FAILURE() << "the scan of " << folder.toStdString() << " gave no tree";
            break;
        }
        QTest::qWait(50);
        // The scan's notice is saved where it comes to rest, not on its way in.
        auto* entrance = root.findChild<QAbstractAnimation*>(QStringLiteral("toastEntrance"));
        static_cast<void>(QTest::qWaitFor(
            [entrance] { return !entrance || entrance->state() == QAbstractAnimation::Stopped; }, 2000));
        stage(state, root, code);
    }
    qnt::L10n::setOverrideCode(std::nullopt);
    return true;
}
