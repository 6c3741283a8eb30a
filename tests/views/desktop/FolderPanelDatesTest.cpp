// The folder panel's dates: each folder's time as stat keeps it, written as the other pages write
// dates in the interface language (the whole year, before year 1 and far from 1970 too), and its
// date order on those times. The folders lie on a memory file system, which stores every 64-bit
// second.
#include "l10n/Formatters.h"
#include "views/desktop/FolderPanel.h"
#include "views/desktop/ToolkitTranslations.h"
#include "views/style/Text.h"

#include "FreshDefaults.h"
#include "LanguageAtSize.h"
#include "LocalDays.h"
#include "RenderAid.h"
#include "TestSupport.h"
#include "language/TextFitCheck.h"

#include "../../app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

using test::localClock;
using test::localNoon;

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();

struct Dated {
    std::string name; // named in an order of their own, apart from the times'
    std::int64_t seconds;
};

// A shown row: the folder's name and the date text painted in its row.
struct Row {
    std::string name;
    QString date;
};

class FolderPanelDates : public ::testing::Test {
protected:
    void SetUp() override {
        struct statfs memory {};
        if (::statfs("/dev/shm", &memory) != 0 || memory.f_type != TMPFS_MAGIC || ::access("/dev/shm", W_OK) != 0) {
            GTEST_SKIP() << "no writable memory file system at /dev/shm to store far times";
        }
        m_dir.emplace("qnt-panel-dates-", "/dev/shm");
        for (const Dated& folder : folders) {
            const std::string path = *m_dir / folder.name;
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
            const struct timespec times[2] = {{0, UTIME_OMIT}, {folder.seconds, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
        }
    }

    void TearDown() override {
        // The panel put the toolkit's translation of its language in place.
        ToolkitTranslations::follow();
    }

    // The panel open on the folder, its rows all listed.
    std::unique_ptr<QFileDialog> openPanel() {
        std::unique_ptr<QFileDialog> panel = FolderPanel::panel({"Open", "Choose a folder", m_dir->path()});
        panel->show();
        details = panel->findChild<QTreeView*>(QStringLiteral("treeView"));
        EXPECT_NE(details, nullptr);
        if (details != nullptr) {
            EXPECT_TRUE(test::waitUntil([&] {
                return details->model()->rowCount(details->rootIndex()) == static_cast<int>(std::size(folders));
            }));
        }
        test::spin(std::chrono::milliseconds(30));
        return panel;
    }

    // The rows from the top, with the date text each shows.
    std::vector<Row> shownRows() {
        std::vector<Row> rows;
        const std::vector<textfit::PaintedRun> runs = textfit::paintedRuns(*details->viewport());
        const QAbstractItemModel& model = *details->model();
        for (int r = 0; r < model.rowCount(details->rootIndex()); ++r) {
            Row row{model.index(r, 0, details->rootIndex()).data().toString().toStdString(), {}};
            const QRect cell = details->visualRect(model.index(r, 3, details->rootIndex()));
            for (const textfit::PaintedRun& run : runs) {
                if (cell.contains(run.ink.center().toPoint())) {
                    row.date += run.text;
                }
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The rows' names, from the top, after a click on a column's header.
    std::vector<std::string> namesSortedBy(int column, Qt::SortOrder order) {
        details->header()->setSortIndicator(column, order);
        test::spin(std::chrono::milliseconds(30));
        std::vector<std::string> names;
        for (const Row& row : shownRows()) {
            names.push_back(row.name);
        }
        return names;
    }

    const std::vector<Dated> folders = {
        {"d1", localNoon(2400, 1, 1)},
        {"d2", kLargest},
        {"d3", localNoon(1900, 1, 1)},
        {"d4", localNoon(0, 1, 1)}, // 1 BC, as stat counts it
        {"d5", kSmallest},
        {"d6", localClock(2026, 12, 16, 21, 21)},
        {"d7", localNoon(1600, 1, 1)},
        {"d8", localNoon(2262, 1, 1)},
        {"d9", localNoon(-1, 1, 1)},
    };
    std::optional<test::TempDir> m_dir;
    QTreeView* details = nullptr;
    test::FreshDefaults fresh;
};

// Every year whole and distinct, before year 1 too, and the toolkit's day-period letter nowhere;
// the far ends of what the file system stores by their years, in every language at the largest
// text size, each date the day the other pages show for the same time.
TEST_F(FolderPanelDates, EachDateIsStatsTimeInTheLanguage) {
    const std::map<std::string, std::map<std::string, std::string>> expected = {
        {"en",
         {{"d7", "Jan 1, 1600, 12:00\u202FPM"},
          {"d3", "Jan 1, 1900, 12:00\u202FPM"},
          {"d1", "Jan 1, 2400, 12:00\u202FPM"},
          {"d8", "Jan 1, 2262, 12:00\u202FPM"},
          {"d4", "Jan 1, 0, 12:00\u202FPM"},
          {"d9", "Jan 1, -1, 12:00\u202FPM"},
          {"d6", "Dec 16, 2026, 9:21\u202FPM"}}},
        {"de",
         {{"d7", "01.01.1600, 12:00"},
          {"d3", "01.01.1900, 12:00"},
          {"d1", "01.01.2400, 12:00"},
          {"d8", "01.01.2262, 12:00"},
          {"d4", "01.01.0, 12:00"},
          {"d9", "01.01.-1, 12:00"},
          {"d6", "16.12.2026, 21:21"}}},
        {"zh-Hant",
         {{"d7", "1600年1月1日 中午12:00"},
          {"d4", "0年1月1日 中午12:00"},
          {"d9", "-1年1月1日 中午12:00"},
          {"d6", "2026年12月16日 晚上9:21"}}},
    };
    const std::map<std::string, std::string> farYears = {{"d2", "292277026596"}, {"d5", "-292277022657"}};
    for (const char* language : {"en", "zh-Hans", "zh-Hant", "es", "de", "fr", "ja", "ko"}) {
        SCOPED_TRACE(language);
        const test::InterfaceAt interface({language, 140});
        const std::unique_ptr<QFileDialog> panel = openPanel();
        ASSERT_NE(details, nullptr);
        maybeSaveRender(*panel, (std::string("folder-panel-dates-") + language).c_str());
        const auto own = expected.find(language);
        for (const Row& row : shownRows()) {
            SCOPED_TRACE(row.name);
            const Dated& folder =
                *std::find_if(folders.begin(), folders.end(), [&](const Dated& f) { return f.name == row.name; });
            EXPECT_TRUE(row.date.startsWith(qs(formattedDate(FileTime(folder.seconds, 0))))) << row.date.toStdString();
            if (own != expected.end() && own->second.contains(row.name)) {
                EXPECT_EQ(row.date.toStdString(), own->second.at(row.name));
            }
            if (farYears.contains(row.name)) {
                EXPECT_TRUE(row.date.contains(qs(farYears.at(row.name)))) << row.date.toStdString();
            }
        }
    }
}

// The date order goes by the times themselves, the largest last (first, reversed); the names keep
// the toolkit's own order both ways.
TEST_F(FolderPanelDates, TheDateOrderIsTheTimesOrder) {
    const test::InterfaceAt interface({"en", 100});
    const std::unique_ptr<QFileDialog> panel = openPanel();
    ASSERT_NE(details, nullptr);
    const std::vector<std::string> byTime = {"d5", "d9", "d4", "d7", "d3", "d6", "d8", "d1", "d2"};
    EXPECT_EQ(namesSortedBy(3, Qt::AscendingOrder), byTime);
    EXPECT_EQ(namesSortedBy(3, Qt::DescendingOrder), std::vector<std::string>(byTime.rbegin(), byTime.rend()));
    const std::vector<std::string> byName = {"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9"};
    EXPECT_EQ(namesSortedBy(0, Qt::DescendingOrder), std::vector<std::string>(byName.rbegin(), byName.rend()));
    EXPECT_EQ(namesSortedBy(0, Qt::AscendingOrder), byName);
}

} // namespace
} // namespace qnt
