// What the process holds before a scan, after it and after Settings → Clear: the window's pages on
// the offscreen platform and the program's state, a real scan of a folder ("/" unless one is
// named), the large-files page showing the tree's files, then the scan results cleared. Prints
// the resident size (VmRSS) at each step, in MB.
//
//   memory_after_clear [--cycles N] [--rescans] [FOLDER]
//
// --cycles N repeats scan → large-files page → Clear N times, so that what stays behind each time
// shows as growth from one "after Settings -> Clear" line to the next. With --rescans a cycle
// scans again over the tree still shown instead of clearing it first (the menu's rescan); the
// results are cleared once, after the last cycle.
#include "OffscreenWindow.h"

#include <QElapsedTimer>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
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
// fonts the pages drew with, which no trim gives back), and the most the process held so far.
void report(const std::string& prefix, const char* step) {
    const auto mb = [](long kb) { return static_cast<double>(kb) / 1024.0; };
    const std::string label = prefix + step;
    std::printf("%-46s %8.1f MB  (anonymous %6.1f MB, files %6.1f MB; peak %8.1f MB)\n", label.c_str(),
                mb(residentKilobytes("VmRSS")), mb(residentKilobytes("RssAnon")), mb(residentKilobytes("RssFile")),
                mb(residentKilobytes("VmHWM")));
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

struct Options {
    int cycles = 1;
    bool rescans = false;
    std::string folder = "/";
};

// Nothing when the arguments make no sense; the caller prints the usage.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    bool folderSeen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cycles" && i + 1 < argc) {
            const char* text = argv[++i];
            const char* end = text + std::strlen(text);
            const auto [stop, error] = std::from_chars(text, end, options.cycles);
            if (error != std::errc() || stop != end || options.cycles < 1) {
                return std::nullopt;
            }
        } else if (arg == "--rescans") {
            options.rescans = true;
        } else if (!arg.starts_with("-") && !folderSeen) {
            options.folder = arg;
            folderSeen = true;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: memory_after_clear [--cycles N] [--rescans] [FOLDER]\n");
        return 2;
    }
    qnt::bench::OffscreenWindow window(argc, argv);
    qnt::AppState& state = window.state();
    settle(1000);
    report("", "before the scan");

    for (int cycle = 1; cycle <= options->cycles; ++cycle) {
        const std::string prefix = options->cycles > 1 ? "[" + std::to_string(cycle) + "] " : "";
        state.performScan(options->folder);
        if (!waitUntil([&] { return !state.isScanning(); }, 30 * 60 * 1000) || !state.rootNode()) {
            std::fprintf(stderr, "memory_after_clear: the scan of %s gave no tree\n", options->folder.c_str());
            return 1;
        }
        settle(1000);
        if (cycle == 1) {
            std::printf("scanned %s: %lld files\n", options->folder.c_str(),
                        static_cast<long long>(state.rootNode()->fileCount));
        }
        report(prefix, "after the scan (analysis page)");

        state.setSection(qnt::AppState::Section::largeFiles);
        // The page lists in the background: its figure is taken once the list is there.
        QElapsedTimer listing;
        listing.start();
        if (!waitUntil([&] { return !window.largeFilesListing(); }, 30 * 60 * 1000)) {
            std::fprintf(stderr, "memory_after_clear: the large-files page was still listing after 30 minutes\n");
            return 1;
        }
        const qint64 listed = listing.elapsed();
        settle(1000);
        std::printf("%slisted in %.1f s\n", prefix.c_str(), static_cast<double>(listed) / 1000.0);
        report(prefix, "large-files page shown");

        if (!options->rescans || cycle == options->cycles) {
            state.clearScanResults();
            settle(2000);
            report(prefix, "after Settings -> Clear");
        }
    }
    // Whatever a further trim still finds was left with the allocator.
    qnt::FreedMemory::giveBack();
    report("", "after one more give-back by hand");
    return 0;
}
