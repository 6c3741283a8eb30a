#pragma once

namespace qnt::QNTarnivaleApp {

// Runs the windowed application: the main window with the shared state, the menu commands, the
// menu-bar (tray) menu and, when started with "--snapshot", the screenshot sequence. Returns the
// application's exit status. Call once, from the program entry, after the console modes.
int exec(int& argc, char** argv);

} // namespace qnt::QNTarnivaleApp
