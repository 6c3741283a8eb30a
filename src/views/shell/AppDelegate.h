#pragma once

#include "app/AppState.h"
#include "app/ScreenshotOptions.h"

#include <QList>
#include <QObject>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace qnt {

// Launch work of the windowed application: starts the updater when one is configured and, with
// "--snapshot", stages the interface (language, page, demonstration content), waits for the main
// window and writes a PNG of it (or of its sheet), then ends the process.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The waits of the screenshot sequence; tests shorten them.
    struct Timing {
        int firstWaitMs = 3000;
        int retryMs = 500;
        int attempts = 24;
    };
    // Ends the process at once with the status (after the "wrote" line).
    using ImmediateExit = std::function<void(int status)>;

    AppDelegate(AppState& state, ScreenshotOptions options, QObject* parent = nullptr);

    void setTiming(Timing timing) { m_timing = timing; }
    void setImmediateExit(ImmediateExit exit) { m_exit = std::move(exit); }
    // Ends the application the normal way with the status (after a failure line).
    void setTermination(ImmediateExit terminate) { m_terminate = std::move(terminate); }

    // Call once, on the main thread, when the application has started.
    void applicationDidFinishLaunching();

    // The application's top-level windows in window order.
    [[nodiscard]] static QList<QWidget*> applicationWindows();
    // What a window shows: a main window's central widget, otherwise the window itself.
    [[nodiscard]] static QWidget* contentView(QWidget* window);
    // The visible dialog attached to the window (a window-modal child first, then any dialog
    // whose parent is the window); null when there is none.
    [[nodiscard]] static QWidget* sheetOf(QWidget* window);

private:
    void stageLanguageAndSection();
    void waitForWindow(int attempts);
    void stageDemoContent();
    void capture(QWidget* window);
    // Prints a line, then ends the application the normal way with status 1.
    void fail(const std::string& line);

    AppState& m_state;
    ScreenshotOptions m_options;
    Timing m_timing;
    ImmediateExit m_exit;
    ImmediateExit m_terminate;
    bool m_didStartCapture = false;
};

} // namespace qnt
