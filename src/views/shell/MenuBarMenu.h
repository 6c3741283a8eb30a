#pragma once

#include "app/AppState.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace qnt {

class MainWindow;

// The menu of the program's tray icon: it reaches the most used pages even while every main
// window is closed. Where the desktop offers no tray the menu exists but is never shown.
class MenuBarMenu : public QObject {
    Q_OBJECT
public:
    // openWindow opens a new main window (used when none is left to raise).
    using WindowOpener = std::function<MainWindow*()>;

    MenuBarMenu(AppState& state, WindowOpener openWindow, QObject* parent = nullptr);
    ~MenuBarMenu() override;

    // The menu's items, by object name: "open", "scan", "apps", "settings", "about", "sponsor",
    // "quit".
    [[nodiscard]] QAction* item(const QString& name) const;

    // Shows the tray icon (a child named "trayIcon") when the desktop has a tray; false when it has
    // none.
    bool showTrayIcon();

    // The main window to raise: the largest one over 900 × 500, the first of equal ones.
    [[nodiscard]] static MainWindow* mainWindow();
    // Restores and raises the main window, or opens a new one when none is left.
    void bringMainWindowForward();

private:
    void retranslate();

    AppState& m_state;
    WindowOpener m_openWindow;
    QMenu* m_menu = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
};

} // namespace qnt
