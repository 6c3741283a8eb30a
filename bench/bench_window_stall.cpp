// How long the window leaves a click or a key waiting while a scan runs through the program's
// state and its tree is handed over to the window's pages (on the offscreen platform), while the
// pages that build on the tree are shown, and while a rescan and a clear drop the tree. Then, over
// a tree of its own (100,000 files the large-files page lists and 20,000 duplicate copies, made as
// empty files in a folder of the temporary folder, with the sizes of large files in the tree, and
// removed at the end), while the duplicates page and the large-files page tick everything and move
// it to a Trash of their own: the press of "Move to Trash" until its confirmation shows its
// figures, the confirmation until the deletion runs, the moves, and the deletion's end from its
// last file on (the deleting thread waits there until the bench begins to count). A timer on
// the main thread ticks every 5 ms; the longest gap between two ticks is the longest the window
// did not answer. Below 100 ms a user takes the window as answering at once. Beside it stands the
// longest the main thread itself worked between two ticks: on a busy machine a gap holds time the
// system gave to other programs (and to the scan's own threads), which no change of the window's
// work shortens; and all the main thread worked for the step, less what the ticks cost it idle.
//
//   bench_window_stall [FOLDER]
//
// FOLDER defaults to the corpus's wide/ tree, taken from $BENCH_DATA (default one of the account's
// and SCALE's own in the temporary folder) and generated there with bench/make-corpus.py (see
// Corpus.h) when missing. The user's settings are read, never written.
#include "Corpus.h"
#include "MainThreadMeter.h"
#include "OffscreenWindow.h"

#include "engine/DuplicateFinder.h"
#include "platform/FileIdentity.h"
#include "views/duplicates/DuplicatesView.h"
#include "views/largeFiles/LargeFilesView.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QListView>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using qnt::bench::CountedStep;
using qnt::bench::runUntil;
using qnt::bench::settle;
using qnt::bench::StallMeter;

struct Phase {
    std::string name;
    double longest = 0;
    double longestWork = 0;
    double totalWork = 0;
};

constexpr int kLargeFolders = 1000;
constexpr int kLargePerFolder = 100; // 100,000 large files
constexpr int kCopyGroups = 10'000;  // of 3 copies each: 20,000 ticked
constexpr int kCopyFolders = 100;
constexpr std::int64_t kLargeSize = 150'000'000; // above the page's first threshold, 100 MB
constexpr std::int64_t kCopySize = 5'000'000;

// A tree of real, empty files whose nodes carry the sizes the pages need, and the groups of
// copies a search of it finds. The files lie in a folder of the temporary folder, removed with
// everything a deletion put into the Trash kept beside them.
class SelectionTree {
public:
    SelectionTree() {
        std::error_code error;
        const auto temporary = std::filesystem::temp_directory_path(error);
        std::string pattern = ((error ? std::filesystem::path("/tmp") : temporary) / "qnt-stall-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        m_folder = pattern;
        // What goes to the Trash stays in this folder, beside the tree shown (a Trash inside it would
        // be measured again after each move, giving the files their real, empty sizes).
        ::setenv("XDG_DATA_HOME", (m_folder + "/data").c_str(), 1);
        const std::string shown = m_folder + "/tree";
        ::mkdir(shown.c_str(), 0755);
        root = qnt::FileNode::makeDirectory(shown);
        const auto addFile = [](const qnt::FileNode::Ptr& folder, const std::string& folderPath,
                                const std::string& name, std::int64_t size, std::int64_t seconds) {
            const std::string path = folderPath + "/" + name;
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
            const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            struct stat st {};
            ::stat(path.c_str(), &st);
            auto node = qnt::FileNode::makeFile(name, size, size,
                                                std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
            node->setIdentity(qnt::FileIdentity::of(st));
            folder->append(node);
            return node;
        };
        const auto addFolder = [this](const std::string& name) {
            const std::string path = m_folder + "/tree/" + name;
            ::mkdir(path.c_str(), 0755);
            auto folder = qnt::FileNode::makeDirectory(name);
            root->append(folder);
            return std::make_pair(folder, path);
        };
        for (int f = 0; f < kLargeFolders; ++f) {
            const auto [folder, path] = addFolder("large-" + std::to_string(f));
            for (int i = 0; i < kLargePerFolder; ++i) {
                addFile(folder, path, "file-" + std::to_string(i) + ".bin", kLargeSize, 1'600'000'000 + i);
            }
        }
        std::vector<std::pair<qnt::FileNode::Ptr, std::string>> copyFolders;
        for (int f = 0; f < kCopyFolders; ++f) {
            copyFolders.push_back(addFolder("copies-" + std::to_string(f)));
        }
        for (int g = 0; g < kCopyGroups; ++g) {
            qnt::DuplicateGroup group;
            group.id = std::to_string(g);
            group.size = kCopySize;
            for (int k = 0; k < 3; ++k) {
                const auto& [folder, path] = copyFolders[static_cast<std::size_t>((g + k) % kCopyFolders)];
                const std::string name = "copy-" + std::to_string(g) + "-" + std::to_string(k) + ".bin";
                group.files.push_back(addFile(folder, path, name, kCopySize, 1'500'000'000 + k));
                group.found.push_back(qnt::FileStamp::atPath(path + "/" + name).value_or(qnt::FileStamp{}));
            }
            groups.push_back(std::move(group));
        }
        root->finalizeTree();
    }
    ~SelectionTree() {
        if (!m_folder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(m_folder, error);
        }
    }
    SelectionTree(const SelectionTree&) = delete;
    SelectionTree& operator=(const SelectionTree&) = delete;

    [[nodiscard]] bool made() const { return root != nullptr; }
    // The files the deletions put into the Trash.
    [[nodiscard]] std::int64_t trashedCount() const {
        std::error_code error;
        std::int64_t count = 0;
        for (std::filesystem::directory_iterator it(m_folder + "/data/Trash/files", error), end; !error && it != end;
             it.increment(error)) {
            ++count;
        }
        return count;
    }

    qnt::FileNode::Ptr root;
    std::vector<qnt::DuplicateGroup> groups;

private:
    std::string m_folder;
};

// The program's deletion, held before the last file of a deletion it is armed for: the window's
// work for the deletion's end starts as that file is done.
class LastFileGate {
public:
    [[nodiscard]] qnt::AppServices services() {
        qnt::AppServices services = qnt::AppServices::live();
        services.deleteItems = [this, deleteItems = services.deleteItems](const auto& requests, auto mode,
                                                                          const auto& bundle, bool admin) {
            if (m_left.load() > 0 && m_left.fetch_sub(1) == 1) {
                m_gate.pass();
            }
            return deleteItems(requests, mode, bundle, admin);
        };
        return services;
    }
    // The next deletion holds before its count-th file.
    void arm(int count) {
        m_gate.arm();
        m_left = count;
    }
    [[nodiscard]] bool waiting() { return m_gate.waiting(); }
    void open() { m_gate.open(); }

private:
    std::atomic<int> m_left{0};
    qnt::bench::WorkerGate m_gate;
};

// The visible trash confirmation of a page (an alert or the batch dialog), if one is open.
QMessageBox* openConfirmation(QWidget& window) {
    for (auto* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

QAbstractButton* destructiveButton(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
        if (box.buttonRole(button) == QMessageBox::DestructiveRole) {
            return button;
        }
    }
    return nullptr;
}

template <class T> T* part(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromUtf8(name));
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: bench_window_stall [FOLDER]\n");
        return 2;
    }
    std::string folder;
    if (argc == 2) {
        folder = argv[1];
    } else {
        const std::string data = qnt::bench::dataFolder("bench_window_stall");
        folder = data + "/wide";
        if (data.empty() || !qnt::bench::ensureCorpus(data, data + "/wide.manifest", true, "bench_window_stall")) {
            return 1;
        }
    }
    LastFileGate gate;
    qnt::bench::OffscreenWindow window(argc, argv, [&gate] { return gate.services(); });
    qnt::AppState& state = window.state();
    settle(1000);

    StallMeter meter;
    std::printf("the meter's ticks cost the idle main thread %.1f ms a second, left out of the figures \"in all\"\n",
                meter.calibrate(2000));
    std::vector<Phase> phases;
    // The scan's end is its own phase: the moment the state says that the scan ended, what the
    // window waited for so far belongs to the walk, what follows to the hand-over of its tree.
    const auto scanAndHandOver = [&](const std::string& scan, const std::string& handOver) {
        meter.reset();
        QObject splitter;
        QObject::connect(&state, &qnt::AppState::isScanningChanged, &splitter, [&] {
            if (!state.isScanning()) {
                phases.push_back({scan, meter.longestMilliseconds(), meter.longestWorkMilliseconds(),
                                  meter.totalWorkMilliseconds()});
                meter.reset();
            }
        });
        state.performScan(folder);
        if (!runUntil([&] { return !state.isScanning(); }, 30 * 60 * 1000)) {
            std::fprintf(stderr, "bench_window_stall: the scan of %s did not end\n", folder.c_str());
            return false;
        }
        settle(2000);
        phases.push_back(
            {handOver, meter.longestMilliseconds(), meter.longestWorkMilliseconds(), meter.totalWorkMilliseconds()});
        return state.rootNode() != nullptr;
    };
    const auto show = [&](const std::string& name, qnt::AppState::Section section, int milliseconds) {
        meter.reset();
        state.setSection(section);
        settle(milliseconds);
        phases.push_back(
            {name, meter.longestMilliseconds(), meter.longestWorkMilliseconds(), meter.totalWorkMilliseconds()});
    };

    if (!scanAndHandOver("scan, its progress shown", "hand-over to the analysis page")) {
        std::fprintf(stderr, "bench_window_stall: the scan of %s gave no tree\n", folder.c_str());
        return 1;
    }
    const auto files = state.rootNode()->fileCount;
    show("large-files page shown and listed", qnt::AppState::Section::largeFiles, 3000);
    show("overview page shown", qnt::AppState::Section::overview, 1000);
    show("duplicates page shown", qnt::AppState::Section::duplicates, 1000);
    if (!scanAndHandOver("rescan over the tree shown", "hand-over of the new tree (the old one dropped)")) {
        return 1;
    }
    meter.reset();
    state.clearScanResults();
    settle(2000);
    phases.push_back({"Settings -> Clear", meter.longestMilliseconds(), meter.longestWorkMilliseconds(),
                      meter.totalWorkMilliseconds()});

    // Everything ticked on the duplicates and large-files pages, and moved to the Trash.
    SelectionTree selection;
    if (!selection.made()) {
        std::fprintf(stderr, "bench_window_stall: no folder for the selection steps in the temporary folder\n");
        return 1;
    }
    QWidget& shown = window.root();
    // What each deletion left in the tree, against what it should have left: a step is only as
    // fast as it is right.
    std::vector<std::string> outcomes;
    const auto left = [&](const std::string& what, std::int64_t expected) {
        const std::int64_t files = selection.root->fileCount;
        outcomes.push_back(what + ": " + std::to_string(files) + " files left in the tree (" +
                           (files == expected ? "as expected" : "expected " + std::to_string(expected)) + ")");
    };
    // A phase is counted under callgrind (CountedStep) unless it is the deletion's long run.
    const auto begin = [&](bool counted = true) {
        meter.reset();
        if (counted) {
            CountedStep::begin();
        }
    };
    const auto record = [&](const std::string& name) {
        CountedStep::end(name);
        phases.push_back(
            {name, meter.longestMilliseconds(), meter.longestWorkMilliseconds(), meter.totalWorkMilliseconds()});
    };
    // Presses the page's trash button, confirms, and waits for the deletion's end: four phases.
    const auto trashEverything = [&](const std::string& what, QAbstractButton* trash, int files) {
        begin();
        trash->click();
        QMessageBox* box = nullptr;
        (void)runUntil([&] { return (box = openConfirmation(shown)) != nullptr; }, 60'000);
        settle(CountedStep::settleTime(300));
        record(what + ": Move to Trash until its confirmation");
        QAbstractButton* confirm = box ? destructiveButton(*box) : nullptr;
        if (!confirm) {
            std::fprintf(stderr, "bench_window_stall: no confirmation for %s\n", what.c_str());
            return;
        }
        gate.arm(files);
        begin();
        confirm->click();
        (void)runUntil([&] { return state.isDeleting(); }, 60'000);
        settle(CountedStep::settleTime(100));
        record(what + ": confirmed, the deletion starts");
        begin(false);
        (void)runUntil([&] { return gate.waiting() || !state.isDeleting(); }, 3 * 60 * 60 * 1000);
        const bool held = gate.waiting();
        record(what + ": the deletion runs");
        begin();
        gate.open();
        (void)runUntil([&] { return !state.isDeleting(); }, 3 * 60 * 60 * 1000);
        settle(CountedStep::settleTime(2000));
        record(what + (held ? ": its end, the pages following" : ": its end (NOT held before its last file)"));
    };
    state.setRootNode(selection.root);
    state.setCurrentNode(selection.root);
    state.setSelectedNode(selection.root);
    state.setSection(qnt::AppState::Section::duplicates);
    settle(500);
    auto* duplicates = shown.findChild<qnt::DuplicatesView*>();
    if (duplicates) {
        duplicates->setFinder([&selection](const qnt::FileNode::Ptr&, std::int64_t, const qnt::ScanCancellation&,
                                           const qnt::DuplicateFinder::ProgressCallback&,
                                           qnt::DuplicateFinder::TreeGuard*) { return selection.groups; });
        duplicates->startScan();
        (void)runUntil([&] { return part<QAbstractButton>(shown, "trashButton") != nullptr; }, 5 * 60 * 1000);
        settle(1000);
    }
    if (auto* trash = part<QAbstractButton>(shown, "trashButton")) {
        trashEverything("duplicates, " + std::to_string(2 * kCopyGroups) + " copies", trash, 2 * kCopyGroups);
        left("after the duplicates' deletion", kLargeFolders * kLargePerFolder + kCopyGroups);
    } else {
        std::fprintf(stderr, "bench_window_stall: the duplicates page showed no groups\n");
    }

    state.setSection(qnt::AppState::Section::largeFiles);
    const auto listed = [&] {
        auto* list = part<QListView>(shown, "listView");
        return list && list->model() && list->model()->rowCount() == kLargeFolders * kLargePerFolder;
    };
    if (!runUntil(listed, 5 * 60 * 1000)) {
        std::fprintf(stderr, "bench_window_stall: the large-files page did not list the files\n");
    } else {
        settle(1000);
        begin();
        part<QAbstractButton>(shown, "selectAllButton")->click();
        settle(CountedStep::settleTime(500));
        record("large files, Select All on " + std::to_string(kLargeFolders * kLargePerFolder));
        if (auto* trash = part<QAbstractButton>(shown, "batchTrashButton")) {
            trashEverything("large files, " + std::to_string(kLargeFolders * kLargePerFolder) + " files", trash,
                            kLargeFolders * kLargePerFolder);
            left("after the large files' deletion", kCopyGroups);
        }
    }
    const std::int64_t trashed = selection.trashedCount();
    state.clearScanResults();
    settle(1000);

    std::printf("scanned %s: %lld files\n", folder.c_str(), static_cast<long long>(files));
    double longest = 0;
    double longestWork = 0;
    for (const Phase& phase : phases) {
        std::printf("  %-52s longest stall %7.1f ms  (main thread at work %6.1f ms, in all %7.1f ms)\n",
                    phase.name.c_str(), phase.longest, phase.longestWork, phase.totalWork);
        longest = std::max(longest, phase.longest);
        longestWork = std::max(longestWork, phase.longestWork);
    }
    for (const std::string& outcome : outcomes) {
        std::printf("  %s\n", outcome.c_str());
    }
    std::printf("  in the Trash: %lld files (expected %d)\n", static_cast<long long>(trashed),
                2 * kCopyGroups + kLargeFolders * kLargePerFolder);
    std::printf("longest stall of the window: %.1f ms (%s 100 ms); longest the program kept it busy: %.1f ms\n",
                longest, longest < 100 ? "under" : "over", longestWork);
    return 0;
}
