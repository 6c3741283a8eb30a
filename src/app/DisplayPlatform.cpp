/*
 * Works out which platform and displays Qt will read, before the application object exists, and
 * turns that into a fallback setting or a one-line error. current reads argv and the environment
 * into a Situation, and the other free functions only read that Situation. PlatformStart installs
 * holdMessage as Qt's message handler and shares the global watch with it under its mutex. While
 * the watch is on, messages are held and a fatal one prints the prepared line and exits. The
 * destructor restores the previous handler and replays the held messages.
 */
#include "app/DisplayPlatform.h"

#include "app/console/ConsoleSupport.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string_view>
#include <vector>

namespace qnt::DisplayPlatform {

namespace {

// An unset variable and one set to nothing both give an empty string, and the Situation treats
// that as not given.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Values are shown in their printable console form inside quotes, so an empty or odd value still
// reads as text.
std::string quoted(const std::string& value) {
    return "\"" + ConsoleSupport::printable(value) + "\"";
}

// Where the platform and the displays come from, as the user set them.
std::string platformSource(const Situation& situation) {
    return situation.platformFromArgument ? "-platform" : "QT_QPA_PLATFORM";
}

std::string displays(const Situation& situation) {
    std::string text;
    const std::string x11Source = situation.displayFromArgument ? "-display" : "DISPLAY";
    // The result has the shape `DISPLAY is "value", WAYLAND_DISPLAY is unset`. It names -display
    // instead when the value came from the argument.
    text += situation.display.empty() ? "DISPLAY is unset" : x11Source + " is " + quoted(situation.display);
    text += situation.waylandDisplay.empty() ? ", WAYLAND_DISPLAY is unset"
                                             : ", WAYLAND_DISPLAY is " + quoted(situation.waylandDisplay);
    return text;
}

constexpr std::string_view kWindowAdvice = "Set DISPLAY to a running display; without one, use a console mode "
                                           "(--selftest, --render and the others) or QT_QPA_PLATFORM=offscreen.";

struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// The watch's state lives here, not in the object: the platform may start threads of its own
// that report while the watch ends.
struct Watch {
    std::mutex lock;
    bool watching = false;
    std::string failureLine;
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> held;
};
Watch watch;

// This can run on any thread Qt reports from. Once the watch has ended, a late message goes to the
// previous handler, which is called after the lock is released.
void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    std::unique_lock lock(watch.lock);
    if (!watch.watching) {
        const QtMessageHandler previous = watch.previous;
        lock.unlock();
        if (previous != nullptr) {
            previous(type, context, text);
        }
        return;
    }
    if (type == QtFatalMsg) {
        // Qt would abort right after this message: the one line, then a plain exit without the
        // core dump. Qt's own account of its plugins is not what the user needs to know.
        std::cout.flush();
        std::fflush(stdout);
        std::fputs(watch.failureLine.c_str(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        // _Exit skips exit handlers and stream flushing, which is why both streams are flushed by
        // hand just before it.
        std::_Exit(1);
    }
    // The context's pointers are only good for this call, so each string is copied. A null pointer
    // stays a null QByteArray so the replay can hand null back.
    const auto copy = [](const char* bytes) { return bytes != nullptr ? QByteArray(bytes) : QByteArray(); };
    watch.held.push_back(
        HeldMessage{type, copy(context.file), context.line, copy(context.function), copy(context.category), text});
}

} // namespace

Situation current(int argc, const char* const* argv) {
    Situation situation;
    // Counting starts at 1 to skip the program name. A "--platform" is cut to "-platform" so both
    // forms match, and a later occurrence overwrites an earlier one.
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) {
            continue;
        }
        std::string_view argument = argv[i];
        if (argument.starts_with("--")) {
            argument.remove_prefix(1);
        }
        // A final -platform or -display with no argument after it is ignored, so nothing is read
        // past argc.
        const bool hasValue = i + 1 < argc && argv[i + 1] != nullptr;
        if (argument == "-platform" && hasValue) {
            situation.platform = argv[++i];
            situation.platformFromArgument = true;
        } else if (argument == "-display" && hasValue) {
            situation.display = argv[++i];
            situation.displayFromArgument = true;
        }
    }
    // An empty value given as an argument also falls back to the variable, and the source is then
    // reported as the variable.
    if (situation.platform.empty()) {
        situation.platform = variable("QT_QPA_PLATFORM");
        situation.platformFromArgument = false;
    }
    if (situation.display.empty()) {
        situation.display = variable("DISPLAY");
        situation.displayFromArgument = false;
    }
    situation.waylandDisplay = variable("WAYLAND_DISPLAY");
    return situation;
}

void preferOffscreenFallback(const Situation& situation) {
    if (situation.platformRequested()) {
        return;
    }
    // With no display at all, offscreen is the only choice. Otherwise the semicolon list is tried
    // in order, with wayland first only when WAYLAND_DISPLAY is set and offscreen always last.
    if (!situation.displayNamed()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", situation.waylandDisplay.empty() ? "xcb;offscreen" : "wayland;xcb;offscreen");
    }
}

std::optional<std::string> missingDisplayLine(const Situation& situation) {
    if (situation.platformRequested() || situation.displayNamed()) {
        return std::nullopt;
    }
    return "qntarnivale: cannot open the window: no display is set (DISPLAY and WAYLAND_DISPLAY are unset). " +
           std::string(kWindowAdvice);
}

std::string startFailureLine(const Situation& situation, Purpose purpose) {
    std::string line =
        purpose == Purpose::window ? "qntarnivale: cannot open the window: " : "qntarnivale: cannot render: ";
    // A requested platform that failed is named along with where it came from. For rendering, the
    // advice is to drop that request so the offscreen fallback can apply.
    if (situation.platformRequested()) {
        line += "the platform " + quoted(situation.platform) + " asked for by " + platformSource(situation) +
                " did not start (" + displays(situation) + "). ";
        if (purpose == Purpose::window) {
            line += kWindowAdvice;
        } else {
            line += situation.platformFromArgument ? "Leave out -platform" : "Unset QT_QPA_PLATFORM";
            line += " to render without a display.";
        }
        return line;
    }
    if (purpose == Purpose::window) {
        line += "no display could be reached (" + displays(situation) + "). " + std::string(kWindowAdvice);
    } else {
        // The offscreen platform itself did not start: Qt's plugin is missing.
        line += "neither a display nor the offscreen platform could start (" + displays(situation) +
                "). Qt's offscreen platform plugin may be missing.";
    }
    return line;
}

// The handler is installed while the lock is held, so a message that arrives at once waits until
// previous and the failure line are stored.
PlatformStart::PlatformStart(std::string failureLine) {
    const std::lock_guard lock(watch.lock);
    watch.failureLine = std::move(failureLine);
    watch.watching = true;
    watch.previous = qInstallMessageHandler(&holdMessage);
}

// The watch is switched off and the held messages are taken under the lock, then replayed outside
// it in their original order. Messages arriving in between go straight to the previous handler.
PlatformStart::~PlatformStart() {
    std::vector<HeldMessage> held;
    QtMessageHandler previous = nullptr;
    {
        const std::lock_guard lock(watch.lock);
        watch.watching = false;
        held.swap(watch.held);
        previous = watch.previous;
    }
    qInstallMessageHandler(previous);
    for (const HeldMessage& message : held) {
        // A null array becomes a null pointer again, so the replayed context matches the one Qt
        // gave.
        const auto text = [](const QByteArray& bytes) { return bytes.isNull() ? nullptr : bytes.constData(); };
        const QMessageLogContext context(text(message.file), message.line, text(message.function),
                                         text(message.category));
        previous(message.type, context, message.text);
    }
}

} // namespace qnt::DisplayPlatform
