#pragma once

#include "app/AppState.h"
#include "app/console/ConsoleDispatch.h"

#include <ostream>
#include <string>

class QWidget;

// "--render": one page of a private application state, filled from real scans of this machine,
// drawn into a PNG file without showing a window.
namespace qnt::PreviewRenderer {

// The whole mode as the program entry runs it: makes the application object (on the offscreen
// platform when no display is set or it cannot be reached, unless a platform was asked for),
// renders and ends the process:
// status 0 after the "wrote" line, 1 after a failure line. A platform asked for that does not
// start ends it with status 1 and one line on standard error. Never returns: the pages' background
// work is cancelled and the process ends without waiting for a pool thread.
[[noreturn]] void run(int& argc, char** argv, const RenderRequest& request);

// Fills a new state for the section (scanning "/Applications" when scan is set), lays the window
// replica out at 1340 x 840 points in a window that is never shown, lets it settle for 1.2
// seconds and writes the capture to the absolute path `to`. Prints the "wrote" line and returns;
// on a failure prints its line and ends the process with status 1. Main thread only, with an
// application object; the user's settings are only read.
void render(AppState::Section section, bool scan, const std::string& to);

// The capture of view written as PNG to path: "wrote <path> <w>x<h>" and 0, else "render failed",
// "png encode failed" or "write failed: <reason>" and 1. The view is laid out first.
[[nodiscard]] int capture(QWidget& view, const std::string& path, std::ostream& out);

// path as an absolute path: a relative one is taken from the current folder, its "." and ".."
// steps resolved by name; an absolute one is kept as it is.
[[nodiscard]] std::string absolutePath(const std::string& path);

} // namespace qnt::PreviewRenderer
