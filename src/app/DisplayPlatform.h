#pragma once

#include <optional>
#include <string>

// The display a process's Qt application object is going to use, worked out before that object
// exists, and a clean end when its platform cannot start. Qt itself aborts then (a core dump);
// the renderer falls back to the offscreen platform, the window start says what is missing.
namespace qnt::DisplayPlatform {

// What Qt will read when the application object is made.
struct Situation {
    // The platform asked for: the value of the last "-platform" argument, else QT_QPA_PLATFORM;
    // empty when none was.
    std::string platform;
    bool platformFromArgument = false;
    // The X11 display: the value of the last "-display" argument, else DISPLAY; empty when none.
    std::string display;
    bool displayFromArgument = false;
    // WAYLAND_DISPLAY; empty when unset.
    std::string waylandDisplay;

    bool operator==(const Situation&) const = default;
    [[nodiscard]] bool platformRequested() const { return !platform.empty(); }
    [[nodiscard]] bool displayNamed() const { return !display.empty() || !waylandDisplay.empty(); }
};

// The situation of this process: argv as the program entry received it and the environment.
// Options are matched as Qt matches them (one or two leading hyphens; the value is the next
// argument; the last occurrence counts). A variable set to nothing counts as unset.
[[nodiscard]] Situation current(int argc, const char* const* argv);

// For a process whose window is never shown (the renderer): without a display the offscreen
// platform draws, and a display that cannot be reached falls back to it. A platform that was
// asked for is left alone. Sets QT_QPA_PLATFORM; call before the application object exists.
void preferOffscreenFallback(const Situation& situation);

// What the program is starting the platform for; the lines below name it and advise on it.
enum class Purpose { window, render };

// The line the window start prints instead of trying, when no platform was asked for and no
// display is named: nothing when there is something to try.
[[nodiscard]] std::optional<std::string> missingDisplayLine(const Situation& situation);

// The line printed when the platform of situation did not start for purpose: the cause (the
// platform asked for, or the displays named, with their values shown as text) and what to do.
[[nodiscard]] std::string startFailureLine(const Situation& situation, Purpose purpose);

// Watches the making of the application object, which loads and starts the platform. While it
// exists Qt's messages are held back: a fatal one (the platform could not start) prints
// failureLine, alone, on standard error and ends the process with status 1 instead of Qt's abort;
// the others are handed to the previous message handler, in order, when the watch ends. One at a
// time, on the main thread.
class PlatformStart {
public:
    explicit PlatformStart(std::string failureLine);
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;
};

} // namespace qnt::DisplayPlatform
