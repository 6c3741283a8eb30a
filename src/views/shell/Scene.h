#pragma once

#include "app/AppState.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace qnt {

class AppDelegate;
class MainWindow;
class MenuBarMenu;

namespace QNTarnivaleApp {

// Runs the windowed application: the main window with the shared state, the menu commands, the
// menu-bar (tray) menu and, when started with "--snapshot", the screenshot sequence. Returns the
// application's exit status. Call once, from the program entry, after the console modes. Uses
// the application object when one exists already. When it has to make one and no display can be
// reached (none is set, or the platform does not start), prints one line on standard error and
// returns 1 without a window.
int exec(int& argc, char** argv);

// The scene of the windowed application: the main window group ("main") over one state, the
// tray menu ("menuBarMenu"), and the launch delegate. exec() runs one over the shared state; tests
// make their own.
class Scene : public QObject {
    Q_OBJECT
public:
    Scene(AppState& state, const std::vector<std::string>& arguments, QObject* parent = nullptr);
    ~Scene() override;

    // Runs the delegate's launch work, opens the first main window and shows the tray icon.
    // Where the desktop has no tray, closing the last window ends the application.
    void start();
    // Opens a new main window of the group.
    MainWindow* openWindow();

private:
    AppState& m_state;
    AppDelegate* m_delegate = nullptr;
    MenuBarMenu* m_menu = nullptr;
};

} // namespace QNTarnivaleApp
} // namespace qnt
