// What the process holds before a scan, after it and after Settings → Clear: the window's pages on
// the offscreen platform and the program's state, a real scan of a folder ("/" unless one is
// named), the large-files page showing the tree's files, then the scan results cleared. Prints
// the resident size (VmRSS) at each step, in MB.
//
//   memory_after_clear [FOLDER]
#include "app/AppState.h"
#include "platform/FreedMemory.h"
#include "platform/UserDefaults.h"
#include "views/shell/RootView.h"
#include "views/style/ControlStyle.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// A resident size from /proc/self/status ("VmRSS", "RssAnon", "RssFile"), in kB; -1 when it
// cannot be read.
long residentKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key + ":")) {
            return std::stol(line.substr(key.size() + 1));
        }
    }
    return -1;
}

// All of it, then the part the heap holds and the part mapped from files (libraries and the
// fonts the pages drew with, which no trim gives back).
void report(const char* step) {
    const auto mb = [](long kb) { return static_cast<double>(kb) / 1024.0; };
    std::printf("%-42s %8.1f MB  (anonymous %6.1f MB, files %6.1f MB)\n", step, mb(residentKilobytes("VmRSS")),
                mb(residentKilobytes("RssAnon")), mb(residentKilobytes("RssFile")));
    std::fflush(stdout);
}

// Runs the event loop until done() holds or the time is up.
template <class Done> bool waitUntil(Done done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Without a running loop, pages handed to deleteLater() would live on and keep the tree.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void settle(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string folder = argc > 1 ? argv[1] : "/";
    QApplication app(argc, argv);
    qnt::ControlStyle::install();
    // The user's settings are read, never written.
    qnt::UserDefaults::standard().keepChangesInMemory();

    qnt::AppState state;
    qnt::RootView root(state);
    root.resize(1340, 840);
    root.show();
    settle(1000);
    report("before the scan");

    state.performScan(folder);
    if (!waitUntil([&] { return !state.isScanning(); }, 30 * 60 * 1000) || !state.rootNode()) {
        std::fprintf(stderr, "memory_after_clear: the scan of %s gave no tree\n", folder.c_str());
        return 1;
    }
    settle(1000);
    std::printf("scanned %s: %lld files\n", folder.c_str(), static_cast<long long>(state.rootNode()->fileCount));
    report("after the scan (analysis page)");

    state.setSection(qnt::AppState::Section::largeFiles);
    settle(3000);
    report("large-files page shown");

    state.clearScanResults();
    settle(2000);
    report("after Settings -> Clear");
    // Whatever a further trim still finds was left with the allocator.
    qnt::FreedMemory::giveBack();
    report("after one more give-back by hand");
    return 0;
}
