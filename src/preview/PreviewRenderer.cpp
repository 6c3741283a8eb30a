#include "preview/PreviewRenderer.h"

#include "app/DisplayPlatform.h"
#include "app/PngFile.h"
#include "platform/PathUtils.h"
#include "platform/UserDefaults.h"
#include "preview/PreviewShell.h"
#include "views/style/ControlStyle.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QEventLoop>
#include <QLayout>
#include <QPixmap>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace qnt::PreviewRenderer {

namespace {

// The time the pages get to appear, lay out and run what they queue, before the capture.
constexpr int kSettleMilliseconds = 1200;

// Ends the process at once with everything printed so far delivered. The pages' jobs on the
// thread pools are not waited for: a normal exit would block until the slowest had finished.
[[noreturn]] void leave(int status) {
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

std::string absolutePath(const std::string& path) {
    if (PathUtils::isAbsolute(path)) {
        return path;
    }
    std::string cwd(4096, '\0');
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE) {
            return path; // the current folder is gone: the relative path is all there is
        }
        cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::strlen(cwd.c_str()));
    // Resolved as a relative link against the current folder is: "." and ".." steps are taken
    // by name. A trailing slash still says the name is meant as a folder.
    std::string absolute = PathUtils::standardize(PathUtils::appending(cwd, path));
    if (path.ends_with('/') && absolute != "/") {
        absolute += '/';
    }
    return absolute;
}

int capture(QWidget& view, const std::string& path, std::ostream& out) {
    if (QLayout* layout = view.layout()) {
        layout->activate();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPixmap pixmap = view.grab();
    if (pixmap.isNull()) {
        out << "render failed" << std::endl;
        return 1;
    }
    const QImage image = pixmap.toImage();
    if (const auto failure = PngFile::write(image, path)) {
        if (failure->step == PngFile::Failure::Step::encode) {
            out << "png encode failed" << std::endl;
        } else {
            out << "write failed: " << failure->reason << std::endl;
        }
        return 1;
    }
    out << "wrote " << path << " " << image.width() << "x" << image.height() << std::endl;
    return 0;
}

void render(AppState::Section section, bool scan, const std::string& to) {
    AppState state;
    state.fillForPreview(section, scan);

    // The dark appearance, before any widget exists.
    QApplication::setPalette(Theme::darkPalette());

    PreviewShell shell(state);
    shell.setWindowFlags(Qt::FramelessWindowHint);
    shell.setAttribute(Qt::WA_DontShowOnScreen);
    shell.move(-6000, -6000);
    shell.show();

    QEventLoop settle;
    QTimer::singleShot(kSettleMilliseconds, &settle, &QEventLoop::quit);
    settle.exec();

    if (const int status = capture(shell, to, std::cout); status != 0) {
        leave(status);
    }
    shell.hide();
}

void run(int& argc, char** argv, const RenderRequest& request) {
    // The window is never shown, so no display is needed: without one, or with one that cannot be
    // reached, the offscreen platform draws.
    const DisplayPlatform::Situation situation = DisplayPlatform::current(argc, argv);
    DisplayPlatform::preferOffscreenFallback(situation);
    {
        const DisplayPlatform::PlatformStart start(
            DisplayPlatform::startFailureLine(situation, DisplayPlatform::Purpose::render));
        // Never destroyed: the process ends in leave().
        new QApplication(argc, argv);
    }
    ControlStyle::install();
    UserDefaults::standard().keepChangesInMemory();
    // The shell and the state go away at the end of render: the pages cancel what they run.
    render(request.section, request.scan, absolutePath(request.outputPath));
    leave(0);
}

} // namespace qnt::PreviewRenderer
