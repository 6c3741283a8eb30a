// How long the program takes to end when the system asks it to (SIGTERM) in the middle of a long
// move to the Trash: the program as it runs for a user (its scene, its window and pages on the
// offscreen platform, its own signal handling), in a process of its own, over a tree of 100,000
// real, empty files whose nodes carry the sizes of large files. The large-files page ticks them
// all and moves them to a Trash in the temporary folder; a second after the first file reaches it
// the process is sent SIGTERM. Said: from the signal until the window goes (the event loop ends), from then until the
// process has ended, its status, and whether the Trash holds a record beside each file it holds and
// every file is either there or where it was (nothing half moved).
//
//   bench_quit_during_move [FILES]
//
// FILES defaults to 100,000. Everything is made in a folder of the temporary folder and removed at
// the end; the user's settings are neither read nor written (the settings live in that folder too).
#include "MainThreadMeter.h"
#include "platform/FileIdentity.h"
#include "platform/FreedMemory.h"
#include "views/largeFiles/LargeFilesView.h"
#include "views/shell/Scene.h"

#include "app/AppState.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QListView>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qnt::bench::runUntil;

constexpr std::int64_t kLargeSize = 150'000'000; // above the page's first threshold, 100 MB
constexpr int kPerFolder = 100;

std::int64_t monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A part of the window's large-files page, by its object name.
template <class T> T* part(const char* name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* page = window->findChild<qnt::LargeFilesView*>()) {
            return page->findChild<T*>(QString::fromUtf8(name));
        }
    }
    return nullptr;
}

QAbstractButton* openConfirmation() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (auto* box : window->findChildren<QMessageBox*>()) {
            if (!box->isVisible()) {
                continue;
            }
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::DestructiveRole) {
                    return button;
                }
            }
        }
    }
    return nullptr;
}

// One line to the watching process: what happened, and when.
void report(int fd, const char* what) {
    const std::string line = std::string(what) + " " + std::to_string(monotonicNanoseconds()) + "\n";
    (void)!::write(fd, line.data(), line.size());
}

// The program, as the user runs it, with the folder's tree shown and its files moved to the Trash.
int runProgram(int argc, char** argv, const std::string& folder, int files, int reportFd) {
    qnt::FreedMemory::holdThresholds();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string shown = folder + "/tree";
    ::mkdir(shown.c_str(), 0755);
    auto root = qnt::FileNode::makeDirectory(shown);
    for (int f = 0; f * kPerFolder < files; ++f) {
        const std::string name = "large-" + std::to_string(f);
        const std::string path = shown + "/" + name;
        ::mkdir(path.c_str(), 0755);
        auto node = qnt::FileNode::makeDirectory(name);
        root->append(node);
        for (int i = 0; i < kPerFolder && f * kPerFolder + i < files; ++i) {
            const std::string file = "file-" + std::to_string(i) + ".bin";
            const std::string at = path + "/" + file;
            const int fd = ::open(at.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
            struct stat st {};
            ::stat(at.c_str(), &st);
            auto leaf = qnt::FileNode::makeFile(
                file, kLargeSize, kLargeSize, std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtime)));
            leaf->setIdentity(qnt::FileIdentity::of(st));
            node->append(leaf);
        }
    }
    root->finalizeTree();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [reportFd] { report(reportFd, "quit"); });
    QTimer::singleShot(0, &app, [&] {
        qnt::AppState& state = qnt::AppState::shared();
        state.setRootNode(root);
        state.setCurrentNode(root);
        state.setSelectedNode(root);
        state.setSection(qnt::AppState::Section::largeFiles);
        const bool listed = runUntil(
            [&] {
                auto* list = part<QListView>("listView");
                return list && list->model() && list->model()->rowCount() == files;
            },
            60 * 1000);
        auto* all = part<QAbstractButton>("selectAllButton");
        if (!listed || all == nullptr) {
            auto* list = part<QListView>("listView");
            const int rows = list && list->model() ? list->model()->rowCount() : -1;
            report(reportFd, ("not-listed (" + std::to_string(rows) + " rows)").c_str());
            return;
        }
        all->click();
        auto* trash = part<QAbstractButton>("batchTrashButton");
        QAbstractButton* confirm = nullptr;
        if (trash) {
            trash->click();
            (void)runUntil([&] { return (confirm = openConfirmation()) != nullptr; }, 60'000);
        }
        if (confirm == nullptr) {
            report(reportFd, "no-confirmation");
            return;
        }
        confirm->click();
        (void)runUntil([&] { return state.isDeleting(); }, 60'000);
        report(reportFd, state.isDeleting() ? "deleting" : "not-deleting");
    });
    const int status = qnt::QNTarnivaleApp::exec(argc, argv);
    report(reportFd, "returned");
    return status;
}

std::int64_t countIn(const std::string& folder, const std::string& suffix = {}) {
    std::error_code error;
    std::int64_t count = 0;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error) && it->path().string().ends_with(suffix)) {
            ++count;
        }
    }
    return count;
}

// Each record in the Trash's info folder has its file in files, and the other way round.
bool recordsBesideFiles(const std::string& trash) {
    std::set<std::string> records;
    std::set<std::string> held;
    std::error_code error;
    for (std::filesystem::directory_iterator it(trash + "/info", error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.ends_with(".trashinfo")) {
            records.insert(name.substr(0, name.size() - 10));
        }
    }
    for (std::filesystem::directory_iterator it(trash + "/files", error), end; !error && it != end;
         it.increment(error)) {
        held.insert(it->path().filename().string());
    }
    return records == held;
}

} // namespace

int main(int argc, char** argv) {
    int files = 100'000;
    if (argc > 2 || (argc == 2 && (files = std::atoi(argv[1])) <= 0)) {
        std::fprintf(stderr, "usage: bench_quit_during_move [FILES]\n");
        return 2;
    }
    std::error_code error;
    const auto temporary = std::filesystem::temp_directory_path(error);
    std::string folder = ((error ? std::filesystem::path("/tmp") : temporary) / "qnt-quit-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::fprintf(stderr, "bench_quit_during_move: no folder in the temporary folder\n");
        return 1;
    }
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    int fds[2];
    if (::pipe(fds) != 0) {
        return 1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        int one = 1;
        char* childArgv[] = {argv[0], nullptr};
        std::exit(runProgram(one, childArgv, folder, files, fds[1]));
    }
    ::close(fds[1]);
    FILE* lines = ::fdopen(fds[0], "r");
    std::int64_t signalled = 0;
    std::int64_t quit = 0;
    std::int64_t returned = 0;
    char line[256];
    bool ok = true;
    while (std::fgets(line, sizeof line, lines) != nullptr) {
        const std::string text(line);
        const auto at = std::strtoll(text.c_str() + text.find(' ') + 1, nullptr, 10);
        if (text.starts_with("deleting")) {
            // Once the moves themselves run (the deletion first checks every file), a second into them.
            for (int waited = 0; waited < 6000 && countIn(folder + "/data/Trash/info") == 0; ++waited) {
                ::usleep(50'000);
            }
            ::usleep(1'000'000);
            signalled = monotonicNanoseconds();
            ::kill(child, SIGTERM);
        } else if (text.starts_with("quit")) {
            quit = at;
        } else if (text.starts_with("returned")) {
            returned = at;
        } else {
            std::fprintf(stderr, "bench_quit_during_move: %s", line);
            ok = false;
            ::kill(child, SIGKILL);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::int64_t ended = monotonicNanoseconds();
    std::fclose(lines);
    const std::string trash = folder + "/data/Trash";
    const std::int64_t trashed = countIn(trash + "/files");
    const std::int64_t left = countIn(folder + "/tree", ".bin");
    const bool records = recordsBesideFiles(trash);
    std::filesystem::remove_all(folder, error);
    if (!ok || signalled == 0 || quit == 0) {
        std::fprintf(stderr, "bench_quit_during_move: the move was not interrupted as planned\n");
        return 1;
    }
    const auto ms = [](std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; };
    std::printf("quit during a move of %d files to the Trash (SIGTERM 1 s into the moves):\n", files);
    std::printf("  signal -> window gone (event loop ends): %8.1f ms\n", ms(quit - signalled));
    if (returned != 0) {
        std::printf("  window gone -> event loop returned:      %8.1f ms\n", ms(returned - quit));
    }
    std::printf("  window gone -> process ended:            %8.1f ms (%s 1 s)\n", ms(ended - quit),
                ended - quit < 1'000'000'000 ? "within" : "over");
    std::printf("  status: %s %d\n", WIFEXITED(status) ? "exit" : "signal",
                WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    std::printf("  moved: %lld, left in place: %lld, total %lld of %d (%s)\n", static_cast<long long>(trashed),
                static_cast<long long>(left), static_cast<long long>(trashed + left), files,
                trashed + left == files ? "nothing half moved" : "MISSING FILES");
    std::printf("  every Trash record beside its file: %s\n", records ? "yes" : "NO");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && trashed + left == files && records ? 0 : 1;
}
