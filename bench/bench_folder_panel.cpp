// How long the folder panel's main thread works when a folder of many folders is ordered by date
// (each way) and by name, and when that folder is opened with the date order already chosen (the
// rows arrive in batches, each put in its place), beside the toolkit's own panel doing the same.
// The folders' times are spread over the years, a few of them far from 1970.
//
//   bench_folder_panel [COUNT]
//
// COUNT folders (default 20,000) are made in a fresh folder in the temporary folder and removed at
// the end.
#include "MainThreadMeter.h"

#include "app/FolderPicker.h"
#include "views/desktop/FolderPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using qnt::bench::runUntil;
using qnt::bench::StallMeter;

// The folders, their times spread by a step prime to their count; every 1,000th far out.
bool makeFolders(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/f" + std::to_string(i);
        if (::mkdir(path.c_str(), 0755) != 0) {
            return false;
        }
        std::int64_t seconds = (static_cast<std::int64_t>(i) * 7'919 % count) * 86'400 - 2'000'000'000;
        if (i % 1'000 == 999) {
            seconds = (i % 2000 == 999 ? 1 : -1) * (std::int64_t{1} << 40) * i;
        }
        const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    return true;
}

struct Figures {
    double byDate = 0;
    double reversed = 0;
    double byName = 0;
    double openedByDate = 0;
};

// The main thread's time, in ms, for what the header's click does.
double timed(const std::function<void()>& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    QCoreApplication::processEvents();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The panel's steps: opened on the folder above, the date order chosen, into the folder (the
// longest the main thread works at once while the rows come in); then the orders, one after the
// other. False when the rows did not all arrive.
bool measure(const std::function<std::unique_ptr<QFileDialog>(const std::string&)>& open, const std::string& folder,
             int count, Figures& out) {
    const std::unique_ptr<QFileDialog> panel = open(std::filesystem::path(folder).parent_path().string());
    auto* details = panel->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (details == nullptr) {
        return false;
    }
    panel->show();
    QHeaderView& header = *details->header();
    header.setSortIndicator(3, Qt::AscendingOrder);
    QCoreApplication::processEvents();
    const auto listed = [&] { return details->model()->rowCount(details->rootIndex()) == count; };
    StallMeter meter;
    panel->setDirectory(QString::fromStdString(folder));
    if (!runUntil(listed, 120'000)) {
        return false;
    }
    out.openedByDate = meter.longestWorkMilliseconds();
    header.setSortIndicator(0, Qt::AscendingOrder);
    QCoreApplication::processEvents();
    out.byDate = timed([&] { header.setSortIndicator(3, Qt::AscendingOrder); });
    out.reversed = timed([&] { header.setSortIndicator(3, Qt::DescendingOrder); });
    out.byName = timed([&] { header.setSortIndicator(0, Qt::AscendingOrder); });
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc == 2 ? std::atoi(argv[1]) : 20'000;
    if (argc > 2 || count <= 0) {
        std::fprintf(stderr, "usage: bench_folder_panel [COUNT]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::error_code noTemporary;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(noTemporary);
    const std::string base = noTemporary ? "/tmp" : temporary.string();
    std::string folder = base + "/panel-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr || !makeFolders(folder, count)) {
        std::fprintf(stderr, "bench_folder_panel: cannot make %d folders in %s\n", count, base.c_str());
        return 1;
    }
    Figures ours;
    Figures toolkit;
    const bool done = measure(
                          [](const std::string& start) {
                              return qnt::FolderPanel::panel({"Open", "Choose a folder", start});
                          },
                          folder, count, ours) &&
                      measure(
                          [](const std::string& start) {
                              auto plain = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Choose a folder"),
                                                                         QString::fromStdString(start));
                              plain->setFileMode(QFileDialog::Directory);
                              plain->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
                              return plain;
                          },
                          folder, count, toolkit);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!done) {
        std::fprintf(stderr, "bench_folder_panel: the panel did not list the %d folders\n", count);
        return 1;
    }
    std::printf("%d folders, main thread ms: ours / the toolkit's own panel\n", count);
    const auto line = [](const char* what, double mine, double theirs) {
        std::printf("  %-34s %9.1f / %9.1f  (%.2fx)\n", what, mine, theirs, mine / theirs);
    };
    line("order by date", ours.byDate, toolkit.byDate);
    line("reverse the date order", ours.reversed, toolkit.reversed);
    line("order by name", ours.byName, toolkit.byName);
    line("open it in date order (longest)", ours.openedByDate, toolkit.openedByDate);
    return 0;
}
