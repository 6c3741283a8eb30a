/*
 * Starts the Qt application, shows the root window at 1340 by 840 over the shared state, and runs
 * the event loop until it quits.
 */
#include "views/QNTarnivaleApp.h"

#include "app/AppState.h"
#include "views/RootView.h"

#include <QApplication>

namespace qnt::QNTarnivaleApp {

int exec(int& argc, char** argv) {
    QApplication app(argc, argv);
    RootView root(AppState::shared());
    root.resize(1340, 840);
    root.show();
    return QApplication::exec();
}

} // namespace qnt::QNTarnivaleApp
