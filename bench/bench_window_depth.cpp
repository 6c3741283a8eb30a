// How long the window's main thread works for each step a user takes in a folder 100,000 levels
// deep and in one holding 100,000 folders: leaving the analysis page and coming back, going back
// one level, opening the breadcrumb's menu of collapsed parents and picking in it, "Locate in Space
// Analysis" from the large-files page, the inspector of the deepest file, the hover text of its
// path, Copy Path, the permanent-delete sheet and the Trash confirmation of the large-files page
// and of the inspector (with the size each dialog opens at, against the screen's), the duplicates
// page's search result with the deepest file one of two copies and its Trash confirmation, and
// sorting the 100,000 folders by name and by size. The same steps at the scan root stand beside
// them. For each step it prints the longest the main thread worked in one go and all it worked
// for the step; a step answers at once when the main thread works under 100 ms for it.
//
//   bench_window_depth [--font-scale S] [FOLDER]
//
// Under callgrind (see CountedStep in MainThreadMeter.h) each step's instructions are dumped
// under its name, figures that do not depend on the machine's load.
//
// FOLDER holds the trees bench/make-chain.py makes (FOLDER/deep and FOLDER/flat); it defaults to
// chain/ in the corpus folder (Corpus.h: $BENCH_DATA, else the account's and SCALE's own), made
// there when missing. For the large-files page, a 60 MB file (blocks allocated, nothing written)
// is put beside the chain's bottom file for the run, and an older copy of it at the chain's top
// for the duplicates page, both removed at its end; two runs on one chain at once would take each
// other's files away. The user's settings
// are read, never written; --font-scale takes the steps at another of the text sizes the settings
// offer (1.4 the largest).
#include "Corpus.h"
#include "MainThreadMeter.h"
#include "OffscreenWindow.h"

#include "engine/DuplicateFinder.h"
#include "platform/UserDefaults.h"
#include "views/analysis/ChildrenList.h"
#include "views/analysis/InspectorView.h"
#include "views/duplicates/DuplicatesView.h"
#include "views/largeFiles/LargeFilesView.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QToolTip>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

constexpr const char* kLargeName = "bench-depth-large.bin";
constexpr const char* kCopyName = "bench-depth-copy.bin";
constexpr off_t kLargeBytes = 60'000'000;

// The chain's bottom folder, reached one level at a time (its path is far past PATH_MAX); -1
// when the chain is not there.
int openBottom(const std::string& chain) {
    int fd = ::open(chain.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0) {
        const int inner = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            break;
        }
        ::close(fd);
        fd = inner;
    }
    return fd;
}

// 60 MB of zeros in folder under name, older than anything else of the run when old; 0 or the
// error.
int makeLargeFile(int folder, const char* name, bool old) {
    const int fd = ::openat(folder, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    int error = ::posix_fallocate(fd, 0, kLargeBytes);
    const timespec past[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    if (error == 0 && old && ::futimens(fd, past) != 0) {
        error = errno;
    }
    ::close(fd);
    return error;
}

// The 60 MB file at the bottom of the chain for the run, and an older copy of it at the chain's
// top (the duplicates page keeps that one and ticks the deep one), taken away again at its end.
class LargeFileAtBottom {
public:
    explicit LargeFileAtBottom(const std::string& chain)
        : m_top(::open(chain.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), m_folder(openBottom(chain)) {
        if (m_folder < 0 || m_top < 0) {
            m_error = errno;
            return;
        }
        m_error = makeLargeFile(m_folder, kLargeName, false);
        if (m_error == 0) {
            m_error = makeLargeFile(m_top, kCopyName, true);
        }
        m_made = m_error == 0;
    }
    ~LargeFileAtBottom() {
        if (m_folder >= 0) {
            ::unlinkat(m_folder, kLargeName, 0);
            ::close(m_folder);
        }
        if (m_top >= 0) {
            ::unlinkat(m_top, kCopyName, 0);
            ::close(m_top);
        }
    }
    LargeFileAtBottom(const LargeFileAtBottom&) = delete;
    LargeFileAtBottom& operator=(const LargeFileAtBottom&) = delete;
    [[nodiscard]] bool made() const { return m_made; }
    // Why the file could not be made.
    [[nodiscard]] int error() const { return m_error; }

private:
    int m_top;
    int m_folder;
    bool m_made = false;
    int m_error = 0;
};

struct Step {
    std::string name;
    double stall = 0;
    double work = 0;
    double total = 0;
    std::string note;
};

template <class T> T* part(QWidget& within, const char* name) {
    return within.findChild<T*>(QString::fromUtf8(name));
}

// The dialog of that name open over the window, if any.
QDialog* openDialog(QWidget& window, const char* name) {
    for (auto* dialog : window.findChildren<QDialog*>(QString::fromUtf8(name))) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// "605 x 480 px, fits the screen" or what is beyond it.
std::string sizeNote(const QWidget& widget) {
    const QSize size = widget.frameGeometry().size();
    const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    const QSize room = screen->availableGeometry().size();
    const bool fits = size.width() <= room.width() && size.height() <= room.height();
    return std::to_string(size.width()) + " x " + std::to_string(size.height()) + " px, " + (fits ? "fits" : "beyond") +
           " the screen's " + std::to_string(room.width()) + " x " + std::to_string(room.height());
}

qnt::FileNode::Ptr deepestFolder(const qnt::FileNode::Ptr& root) {
    qnt::FileNode::Ptr node = root;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const auto& child : node->children) {
            if (child->isDirectory) {
                node = child;
                deeper = true;
                break;
            }
        }
    }
    return node;
}

std::size_t depthOf(const qnt::FileNode::Ptr& node) {
    std::size_t depth = 0;
    for (auto up = node->parent.lock(); up; up = up->parent.lock()) {
        ++depth;
    }
    return depth;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    double fontScale = 0;
    if (args.size() >= 2 && args[0] == "--font-scale") {
        fontScale = std::atof(args[1].c_str());
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() > 1 || (args.size() == 1 && args[0].starts_with('-')) || fontScale < 0) {
        std::fprintf(stderr, "usage: bench_window_depth [--font-scale S] [FOLDER]   (FOLDER made by "
                             "bench/make-chain.py)\n");
        return 2;
    }
    const std::string data = args.empty() ? qnt::bench::dataFolder("bench_window_depth") : std::string();
    if (args.empty() && data.empty()) {
        return 1;
    }
    const std::string folder = args.size() == 1 ? args[0] : data + "/chain";
    if (args.empty() && !std::filesystem::exists(folder + "/flat")) {
        std::printf("making the chain and the flat folder in %s...\n", folder.c_str());
        std::fflush(stdout);
        const qnt::ProcessResult made = qnt::Process::run({"python3", QNT_CHAIN_GENERATOR, folder});
        if (!made.launched || made.exitStatus != 0) {
            std::fprintf(stderr, "bench_window_depth: %s could not make them\n", QNT_CHAIN_GENERATOR);
            return 1;
        }
    }
    const std::string deep = folder + "/deep";
    const std::string flat = folder + "/flat";
    LargeFileAtBottom large(deep);
    if (!large.made()) {
        // A chain another account made is there to read, not to write into.
        if (large.error() == ENOENT) {
            std::fprintf(stderr, "bench_window_depth: no chain at %s (make it with bench/make-chain.py %s)\n",
                         deep.c_str(), folder.c_str());
        } else {
            std::fprintf(stderr,
                         "bench_window_depth: cannot put a file at the bottom of the chain in %s (%s); give a "
                         "FOLDER of your own, or set BENCH_DATA to one\n",
                         deep.c_str(), std::strerror(large.error()));
        }
        return 1;
    }
    qnt::bench::OffscreenWindow window(argc, argv);
    qnt::AppState& state = window.state();
    QWidget& shown = window.root();
    qnt::UserDefaults::standard().set("enablePermanentDelete", qnt::PlistValue(true));
    if (fontScale > 0) {
        qnt::UserDefaults::standard().set("fontScale", qnt::PlistValue(fontScale));
        std::printf("text scale %.0f %%\n", fontScale * 100);
    }
    settle(500);

    StallMeter meter;
    std::printf("the meter's ticks cost the idle main thread %.1f ms a second, left out of the figures \"in all\"\n",
                meter.calibrate(2000));
    std::vector<Step> steps;
    const auto step = [&](const std::string& name, const std::function<void()>& action, int milliseconds,
                          const std::function<std::string()>& note = {}) {
        settle(CountedStep::settleTime(200));
        meter.reset();
        CountedStep::begin();
        action();
        settle(CountedStep::settleTime(milliseconds));
        CountedStep::end(name);
        const double total = meter.totalWorkMilliseconds();
        steps.push_back(
            {name, meter.longestMilliseconds(), meter.longestWorkMilliseconds(), total, note ? note() : ""});
    };
    const auto scan = [&](const std::string& path) {
        state.performScan(path);
        if (!runUntil([&] { return !state.isScanning(); }, 30 * 60 * 1000) || !state.rootNode()) {
            std::fprintf(stderr, "bench_window_depth: the scan of %s gave no tree\n", path.c_str());
            return false;
        }
        settle(2000);
        return true;
    };
    // The pages are made anew each time the sidebar shows them. The 60 MB file is listed from the
    // 50 MB threshold on.
    const auto showLargeFiles = [&] {
        state.setSection(qnt::AppState::Section::largeFiles);
        auto* page = shown.findChild<qnt::LargeFilesView*>();
        if (page != nullptr) {
            page->setMinSizeMB(50);
        }
        const auto listed = [&] {
            auto* list = page ? page->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
            return list && list->model() && list->model()->rowCount() > 0 && !window.largeFilesListing();
        };
        return runUntil(listed, 60'000) ? page : nullptr;
    };
    const auto sidebarToAnalysis = [&](const std::string& where) {
        (void)showLargeFiles();
        step(
            "sidebar -> Space Analysis " + where, [&] { state.setSection(qnt::AppState::Section::analysis); }, 500);
    };
    const auto clickBack = [&](const std::string& where) {
        step(
            "back " + where, [&] { part<QAbstractButton>(shown, "backButton")->click(); }, 500);
    };

    // The chain.
    if (!scan(deep)) {
        return 1;
    }
    const qnt::FileNode::Ptr root = state.rootNode();
    const qnt::FileNode::Ptr bottom = deepestFolder(root);
    qnt::FileNode::Ptr file;
    for (const auto& child : bottom->children) {
        if (child->name == kLargeName) {
            file = child;
        }
    }
    if (!file) {
        std::fprintf(stderr, "bench_window_depth: the scan did not show %s at the chain's bottom\n", kLargeName);
        return 1;
    }
    const std::string filePath = file->path();
    std::printf("chain: %zu folders deep, the file's path %zu bytes\n", depthOf(bottom), filePath.size());

    state.setSection(qnt::AppState::Section::analysis);
    state.goTo(root->children.front());
    settle(500);
    sidebarToAnalysis("(one level below the root)");
    clickBack("(to the root)");

    step(
        "go to the deepest folder", [&] { state.goTo(bottom); }, 1000);
    sidebarToAnalysis("(at the bottom)");
    clickBack("(from the bottom)");
    state.goTo(bottom);
    settle(500);
    QMenu* crumbMenu = nullptr;
    step(
        "breadcrumb's leading menu opened", [&] { part<QAbstractButton>(shown, "collapsedCrumbs")->click(); }, 500,
        [&] {
            crumbMenu = part<QMenu>(shown, "collapsedCrumbsMenu");
            return crumbMenu ? std::to_string(crumbMenu->actions().size()) + " items, " + sizeNote(*crumbMenu)
                             : std::string("no menu");
        });
    if (crumbMenu != nullptr) {
        step(
            "a parent picked in it",
            [&] {
                QAction* nearest = crumbMenu->actions().back();
                crumbMenu->hide();
                nearest->trigger();
            },
            500);
    }

    // The large-files page's row actions for the deepest file.
    qnt::LargeFilesView* largeFiles = showLargeFiles();
    if (largeFiles == nullptr) {
        std::fprintf(stderr, "bench_window_depth: the large-files page did not list the file\n");
        return 1;
    }
    settle(500);
    const auto actions = [&] { return largeFiles->rowActions(file); };
    step(
        "Copy Path (large files)", [&] { actions().onCopy(); }, 500,
        [&] {
            const QString copied = QGuiApplication::clipboard()->text();
            return std::to_string(copied.size()) + " characters copied" +
                   (copied == QString::fromStdString(filePath) ? ", the whole path" : ", NOT the path");
        });
    const auto dialogStep = [&](const std::string& name, const char* objectName, const std::function<void()>& open) {
        QDialog* dialog = nullptr;
        step(name, open, 500, [&] {
            dialog = openDialog(shown, objectName);
            return dialog ? sizeNote(*dialog) : std::string("did not open");
        });
        if (dialog != nullptr) {
            dialog->reject();
            settle(300);
        }
    };
    dialogStep("permanent-delete sheet (large files)", "permanentSheet", [&] { actions().onPermanent(); });
    dialogStep("Move to Trash confirmation (large files)", "trashAlert", [&] { actions().onTrash(); });
    // The page goes as the analysis page comes.
    const qnt::LargeFileRow::Actions locate = actions();
    step(
        "Locate in Space Analysis (large files)", [&] { locate.onLocate(); }, 1000);

    // The inspector of the deepest file, on the analysis page.
    state.goTo(bottom);
    settle(500);
    step(
        "inspector shows the deepest file", [&] { state.setSelectedNode(file); }, 500);
    auto* inspector = shown.findChild<qnt::InspectorView*>();
    step(
        "hover text of its path",
        [&] {
            auto* path = part<QWidget>(*inspector, "pathButton");
            QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), path->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(path, &hover);
        },
        500,
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->inherits("QTipLabel") && top->isVisible()) {
                    return sizeNote(*top);
                }
            }
            return std::string("no hover text");
        });
    QToolTip::hideText();
    dialogStep("permanent-delete sheet (inspector)", "permanentSheet",
               [&] { part<QAbstractButton>(*inspector, "permanentButton")->click(); });
    dialogStep("Move to Trash confirmation (inspector)", "deleteConfirm",
               [&] { part<QAbstractButton>(*inspector, "trashButton")->click(); });

    // The duplicates page finds the deep file and its copy at the top, and ticks the deep one.
    state.setSection(qnt::AppState::Section::duplicates);
    settle(500);
    if (auto* duplicates = shown.findChild<qnt::DuplicatesView*>()) {
        // The search's result is counted from its hand-over on: the search before it (reading 120 MB
        // on a worker, and the window showing its progress meanwhile) takes what the disk does.
        qnt::bench::WorkerGate found;
        duplicates->setFinder(
            [&found](const qnt::FileNode::Ptr& root, std::int64_t minBytes, const qnt::ScanCancellation& cancel,
                     const qnt::DuplicateFinder::ProgressCallback& progress, qnt::DuplicateFinder::TreeGuard* guard) {
                auto groups = qnt::DuplicateFinder::find(root, minBytes, cancel, progress, guard);
                found.pass();
                return groups;
            });
        found.arm();
        duplicates->startScan();
        (void)runUntil([&] { return found.waiting(); }, 30 * 60 * 1000);
        const std::string name = "duplicates: the search's result shown";
        settle(CountedStep::settleTime(200));
        meter.reset();
        CountedStep::begin();
        found.open();
        const bool shownGroups =
            runUntil([&] { return part<QAbstractButton>(*duplicates, "trashButton") != nullptr; }, 30 * 60 * 1000);
        settle(CountedStep::settleTime(500));
        CountedStep::end(name);
        const double total = meter.totalWorkMilliseconds();
        steps.push_back({name, meter.longestMilliseconds(), meter.longestWorkMilliseconds(), total,
                         shownGroups ? "" : "no group found"});
        if (shownGroups) {
            dialogStep("Move to Trash confirmation (duplicates)", "trashAlert",
                       [&] { part<QAbstractButton>(*duplicates, "trashButton")->click(); });
        }
    }

    // The folder of 100,000 folders.
    if (!scan(flat)) {
        return 1;
    }
    const qnt::FileNode::Ptr wide = state.rootNode();
    std::printf("flat: %zu folders side by side\n", wide->children.size());
    auto* children = shown.findChild<qnt::ChildrenList*>();
    const auto sortBy = [&](int item) {
        const QList<QAction*> modes = part<QToolButton>(*children, "sortButton")->menu()->actions();
        modes[item]->trigger();
    };
    step(
        "sort 100,000 folders by name", [&] { sortBy(1); }, 1000);
    step(
        "sort them by size", [&] { sortBy(0); }, 1000);
    state.goTo(wide->children.front());
    settle(500);
    clickBack("(to the 100,000 folders)");
    sidebarToAnalysis("(at the 100,000 folders)");
    state.clearScanResults();
    settle(1000);

    double longestWork = 0;
    for (const Step& s : steps) {
        std::printf("  %-52s main thread at work %7.1f ms, in all %7.1f ms  (longest stall %7.1f ms)%s%s\n",
                    s.name.c_str(), s.work, s.total, s.stall, s.note.empty() ? "" : "  ", s.note.c_str());
        longestWork = std::max(longestWork, s.work);
    }
    std::printf("longest work of the main thread for one step: %.1f ms (%s 100 ms)\n", longestWork,
                longestWork < 100 ? "under" : "over");
    return 0;
}
