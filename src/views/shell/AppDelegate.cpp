/*
 * Runs the launch work and, only when an output path is set, a screenshot sequence. First the
 * language and the section are staged. After firstWaitMs, waitForWindow polls for the largest
 * qualifying window and retries every retryMs until attempts run out. Then it resizes the window,
 * shows it and stages demo content. After the capture delay, capture grabs the content, or its
 * sheet, into a PNG. Success ends the process through m_exit and failures end it through
 * m_terminate with status 1. Both ends can be swapped through setters, and m_didStartCapture makes
 * sure the capture is started only once.
 */
#include "views/shell/AppDelegate.h"

#include "app/PngFile.h"
#include "app/UpdaterService.h"
#include "engine/DiskScanner.h"
#include "platform/UserDefaults.h"
#include "views/shell/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qnt {

namespace {

// Each line is flushed at once, so it is already out before either exit path ends the process.
void printLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

// The default m_exit ends at once with no destructors, so it flushes what must persist by hand;
// the default m_terminate leaves the event loop so that normal teardown runs.
AppDelegate::AppDelegate(AppState& state, ScreenshotOptions options, QObject* parent)
    : QObject(parent), m_state(state), m_options(std::move(options)), m_exit([](int status) {
          // _Exit runs no destructor, the settings store's (which waits for its writes) included.
          UserDefaults::standard().flush();
          // A null stream flushes every open output stream, which _Exit would otherwise drop.
          std::fflush(nullptr);
          std::_Exit(status);
      }),
      m_terminate([](int status) { QCoreApplication::exit(status); }) {}

void AppDelegate::applicationDidFinishLaunching() {
    UpdaterService::shared().startIfConfigured();
    if (!m_options.outputPath) {
        return;
    }
    stageLanguageAndSection();
    // The first check gets the full count and counts down on each retry. With the defaults that is
    // checks at 3000 ms, then 24 more every 500 ms, so the run fails at about 15000 ms.
    QTimer::singleShot(m_timing.firstWaitMs, this, [this] { waitForWindow(m_timing.attempts); });
}

void AppDelegate::stageLanguageAndSection() {
    if (m_options.language) {
        // The same raw value goes into the program's own key and into the two platform language
        // keys, so both agree; "AppleLanguages" takes a one-element array.
        const std::string& raw = m_options.languageRawValue;
        UserDefaults::standard().set("appLanguage", raw);
        UserDefaults::standard().set("AppleLanguages", PlistValue::Array{PlistValue(raw)});
        UserDefaults::standard().set("AppleLocale", raw);
        // The state's language switch also asks for a restart; a screenshot has no use for that
        // alert, and the window rebuilds its content in the new language by itself.
        const auto previousAlert = m_state.alertMessage();
        m_state.setLanguage(*m_options.language);
        m_state.setAlertMessage(previousAlert);
    }
    if (m_options.section) {
        m_state.setSection(*m_options.section);
    }
}

QList<QWidget*> AppDelegate::applicationWindows() {
    QList<QWidget*> widgets;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    // Walking the QWindow list gives window order, and each handle is matched to the widget that
    // owns it. Popups and tooltips are left out. The break keeps one widget per handle.
    for (QWindow* handle : QGuiApplication::topLevelWindows()) {
        for (QWidget* widget : topLevels) {
            const Qt::WindowType type = widget->windowType();
            if (widget->windowHandle() == handle && type != Qt::Popup && type != Qt::ToolTip) {
                widgets.append(widget);
                break;
            }
        }
    }
    return widgets;
}

QWidget* AppDelegate::contentView(QWidget* window) {
    if (window == nullptr) {
        return nullptr;
    }
    // qobject_cast gives null for any other type, so a plain widget or dialog is its own content.
    // A main window without a central widget gives null.
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        return main->centralWidget();
    }
    return window;
}

QWidget* AppDelegate::sheetOf(QWidget* window) {
    // findChildren searches the whole tree, and isWindow keeps only dialogs that are separate
    // windows. The window must not be null.
    const QList<QDialog*> children = window->findChildren<QDialog*>();
    for (QDialog* dialog : children) {
        if (dialog->isWindow() && dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) {
            return dialog;
        }
    }
    // This fallback finds visible top-level dialogs whose parent lives in this window, including
    // ones that are not window-modal.
    for (QWidget* candidate : applicationWindows()) {
        auto* dialog = qobject_cast<QDialog*>(candidate);
        if (dialog != nullptr && dialog->isVisible() && dialog->parentWidget() != nullptr &&
            dialog->parentWidget()->window() == window) {
            return dialog;
        }
    }
    return nullptr;
}

void AppDelegate::waitForWindow(int attempts) {
    // Once a capture is under way, a retry still queued does nothing.
    if (m_didStartCapture) {
        return;
    }
    const QList<QWidget*> windows = applicationWindows();
    std::vector<QRect> frames;
    for (QWidget* window : windows) {
        // A main window with no central widget gets an empty rect, whose width of 0 fails the size
        // filter, so it can never be picked. The frames stay parallel to windows, so the index
        // maps back directly.
        frames.push_back(contentView(window) != nullptr ? window->frameGeometry() : QRect());
    }
    const auto index = WindowPicking::largestMainCandidate(frames);
    if (!index) {
        // The count reaches 0 only after every retry has been used; only then does the run fail.
        if (attempts < 1) {
            fail("snapshot: no window after waiting (windows=" + std::to_string(windows.size()) + ")");
            return;
        }
        QTimer::singleShot(m_timing.retryMs, this, [this, attempts] { waitForWindow(attempts - 1); });
        return;
    }
    QWidget* window = windows[static_cast<qsizetype>(*index)];
    m_didStartCapture = true;
    if (m_options.contentSize) {
        // The content size is given in doubles and rounded, for example 1340.4 × 840.6 becomes
        // 1340 × 841. A MainWindow adds its menu bar height itself, and any other window is
        // resized as a whole.
        const QSize size(qRound(m_options.contentSize->first), qRound(m_options.contentSize->second));
        if (auto* main = qobject_cast<MainWindow*>(window)) {
            main->setContentSize(size);
        } else {
            window->resize(size);
        }
    }
    const QRect frame = window->frameGeometry();
    printLine("snapshot: window frame=(" + std::to_string(frame.x()) + ", " + std::to_string(frame.y()) + ", " +
              std::to_string(frame.width()) + ", " + std::to_string(frame.height()) +
              ") visible=" + (window->isVisible() ? "true" : "false") + " windows=" + std::to_string(windows.size()));
    // The window is shown and raised before the demo content loads, so the capture delay also
    // covers that content's layout.
    window->show();
    window->raise();
    window->activateWindow();
    stageDemoContent();

    // The QPointer turns null if the window is deleted during the delay. capture(nullptr) then
    // fails with "no content view".
    QPointer<QWidget> held(window);
    QTimer::singleShot(m_options.captureDelayMilliseconds(), this, [this, held] {
        QWidget* target = held.data();
        // The sheet replaces the window only when one was asked for and one is found; otherwise
        // the window itself is grabbed.
        if (target != nullptr && m_options.captureSheet) {
            if (QWidget* sheet = sheetOf(target)) {
                target = sheet;
            }
        }
        capture(target);
    });
}

void AppDelegate::stageDemoContent() {
    using Section = AppState::Section;
    if (m_state.section() == Section::apps || m_state.section() == Section::overview) {
        m_state.loadApps(false);
    }
    // /Applications is scanned synchronously with a token that nothing cancels. Only a non-null
    // tree goes into the state, and its first child is selected, or nothing when it has no
    // children.
    if (m_options.demoScan || m_state.section() == Section::analysis || m_state.section() == Section::largeFiles) {
        const std::string root = "/Applications";
        ScanCancellation token;
        if (FileNode::Ptr tree = DiskScanner::scan(root, 1'000'000, token, {})) {
            m_state.setRootNode(tree);
            m_state.setCurrentNode(tree);
            m_state.setSelectedNode(tree->children.empty() ? nullptr : tree->children.front());
            m_state.setScanRootURL(root);
        }
    }
    if (m_state.section() == Section::apps) {
        // The list may still be loading; then nothing is selected.
        if (const InstalledApp* largest = AppState::largestUserApp(m_state.apps())) {
            m_state.selectApp(*largest);
        }
    }
}

void AppDelegate::capture(QWidget* window) {
    if (!m_options.outputPath) {
        return;
    }
    QWidget* content = contentView(window);
    if (content == nullptr) {
        fail("snapshot: no content view");
        return;
    }
    // The size is applied again because showing the window can have resized the content.
    if (m_options.contentSize) {
        content->resize(qRound(m_options.contentSize->first), qRound(m_options.contentSize->second));
    }
    // Activating the layout and delivering pending LayoutRequest events makes the geometry final
    // before the grab; without this the picture could show an older layout.
    if (QLayout* layout = content->layout()) {
        layout->activate();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->raise();
    window->activateWindow();
    // No window-list capture exists here: "--cg-snapshot" uses the rendering of the content too.
    const QPixmap pixmap = content->grab();
    if (pixmap.isNull()) {
        fail("snapshot: no bitmap");
        return;
    }
    // write returns a failure only when something went wrong. A failure to encode is reported on
    // stdout through fail, and a failure to write goes to stderr; both end with status 1.
    if (const auto failure = PngFile::write(pixmap.toImage(), *m_options.outputPath)) {
        if (failure->step == PngFile::Failure::Step::encode) {
            fail("snapshot: encode failed");
        } else {
            // Nothing was captured for the user: an error of the run, where errors go.
            std::fputs(("snapshot: write failed: " + failure->reason + "\n").c_str(), stderr);
            std::fflush(stderr);
            m_terminate(1);
        }
        return;
    }
    printLine("snapshot(cache): wrote " + *m_options.outputPath + " " + std::to_string(pixmap.width()) + "x" +
              std::to_string(pixmap.height()));
    // Success ends the process at once, after the "wrote" line has been flushed.
    m_exit(0);
}

void AppDelegate::fail(const std::string& line) {
    printLine(line);
    // No picture was written: a run that asked for one has failed.
    m_terminate(1);
}

} // namespace qnt
