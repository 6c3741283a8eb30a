// Files dated far from today (years before 1678 and after 2262, which a 64-bit count of
// nanoseconds cannot hold), scanned from a real folder: every surface shows stat's day and orders
// as stat orders.

#include "engine/DiskScanner.h"
#include "engine/DuplicateFinder.h"
#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "model/DuplicateKeepRules.h"
#include "model/LargeFileList.h"

#include "FreshDefaults.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qnt {

void PrintTo(const FileTime& time, std::ostream* out) {
    *out << time.seconds << " s " << time.nanoseconds << " ns";
}

namespace {

// Days since 1970-01-01 of a day of the Gregorian calendar, counted back past 1582 as stat does.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<std::int64_t>(year - era * 400);
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Noon UTC of the day: the same day wherever stat and the program read it within half a day of UTC.
std::int64_t noonOf(std::int64_t year, unsigned month, unsigned day) {
    return daysFromCivil(year, month, day) * 86'400 + 43'200;
}

// stat's day of the moment in the local time zone, in the English medium style ("Jun 12, 2263";
// the year as stat counts it: 0 before 1, then -1...). Nothing where stat shows no day (a year
// past what the C library counts).
std::optional<std::string> statsDay(const struct timespec& time) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = time.tv_sec;
    struct tm local {};
    if (::localtime_r(&seconds, &local) == nullptr) {
        return std::nullopt;
    }
    return std::string(months[local.tm_mon]) + " " + std::to_string(local.tm_mday) + ", " +
           std::to_string(static_cast<std::int64_t>(local.tm_year) + 1900);
}

// A folder on a file system that stores times far out: tmpfs where there is one, else the test
// folder (ext4 with large inodes, xfs with bigtime and btrfs store at least 1901 to 2446).
std::unique_ptr<test::TempDir> farTimesFolder() {
    struct statfs fs {};
    if (::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK) == 0) {
        return std::make_unique<test::TempDir>("qnt-dates-", "/dev/shm");
    }
    return std::make_unique<test::TempDir>("qnt-dates-");
}

struct Dated {
    std::string name;
    struct timespec wanted;
};

class FarDatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = farTimesFolder();
        const std::string content(8192, 'x');
        const std::vector<Dated> dated = {
            {"1500-jun.bin", {noonOf(1500, 6, 1), 0}},              // before the Julian calendar ended
            {"1600-mar.bin", {noonOf(1600, 3, 1), 0}},              // showed as 2184
            {"1677-sep-20.bin", {noonOf(1677, 9, 20), 0}},          // a day before the nanosecond range
            {"1970-jan.bin", {noonOf(1970, 1, 2), 5}},              //
            {"2024-jun.bin", {noonOf(2024, 6, 5), 999'999'999}},    //
            {"2262-apr-10.bin", {noonOf(2262, 4, 10), 0}},          // inside the range
            {"2263-jun.bin", {noonOf(2263, 6, 12), 200}},           // showed as Jun 12, 1678
            {"2263-jun-sooner.bin", {noonOf(2263, 6, 12), 100}},    // the same second, a nanosecond count before
            {"2400-jan.bin", {noonOf(2400, 1, 1), 0}},              // showed as 1815
            {"year-0.bin", {noonOf(0, 7, 1), 0}},                   // 1 BC
            {"year-12345.bin", {noonOf(12'345, 7, 1), 0}},          //
            {"year-200e9.bin", {noonOf(200'000'000'000, 7, 1), 0}}, // past the C library's years
            {"year-minus-200e9.bin", {noonOf(-200'000'000'000, 7, 1), 0}},
        };
        for (const auto& file : dated) {
            const std::string path = *m_folder / file.name;
            test::writeFile(path, content);
            const struct timespec times[2] = {file.wanted, file.wanted};
            struct stat status {};
            if (::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 && ::stat(path.c_str(), &status) == 0 &&
                status.st_mtim.tv_sec == file.wanted.tv_sec && status.st_mtim.tv_nsec == file.wanted.tv_nsec) {
                m_stat[path] = status.st_mtim;
            } else {
                ::unlink(path.c_str()); // this file system does not store that time
            }
        }
        for (const char* needed : {"2263-jun.bin", "2263-jun-sooner.bin", "2400-jan.bin", "1970-jan.bin"}) {
            if (!m_stat.contains(*m_folder / needed)) {
                GTEST_SKIP() << m_folder->path() << " does not store times past 2262";
            }
        }
        ScanCancellation token;
        m_tree = DiskScanner::scan(m_folder->path(), 1, token, [](const ScanProgress&) {});
        ASSERT_TRUE(m_tree);
        ASSERT_EQ(m_tree->children.size(), m_stat.size());
    }

    // The paths in the order stat's times put them, oldest first.
    [[nodiscard]] std::vector<std::string> oldestFirst() const {
        std::vector<std::string> paths;
        for (const auto& entry : m_stat) {
            paths.push_back(entry.first);
        }
        std::stable_sort(paths.begin(), paths.end(), [this](const std::string& a, const std::string& b) {
            const auto& ta = m_stat.at(a);
            const auto& tb = m_stat.at(b);
            return ta.tv_sec != tb.tv_sec ? ta.tv_sec < tb.tv_sec : ta.tv_nsec < tb.tv_nsec;
        });
        return paths;
    }

    std::unique_ptr<test::TempDir> m_folder;
    std::map<std::string, struct timespec> m_stat; // the time stat reports, by path
    FileNode::Ptr m_tree;
};

TEST_F(FarDatesTest, EveryFileShowsStatsTimeAndDay) {
    test::FreshDefaults fresh;
    L10n::setOverrideCode("en");
    for (const auto& node : m_tree->children) {
        const std::string path = node->path();
        SCOPED_TRACE(path);
        const struct timespec& stat = m_stat.at(path);
        ASSERT_TRUE(node->modifiedAt);
        EXPECT_EQ(*node->modifiedAt, FileTime(stat.tv_sec, stat.tv_nsec));
        const std::string shown = formattedDate(*node->modifiedAt);
        if (const auto day = statsDay(stat)) {
            EXPECT_EQ(shown, *day);
        } else {
            // stat writes the seconds themselves; the day is the Gregorian calendar's all the same.
            EXPECT_NE(shown.find(node->name.starts_with("year-minus") ? "-200000000000" : "200000000000"),
                      std::string::npos)
                << shown;
        }
    }
    L10n::setOverrideCode(std::nullopt);
}

TEST_F(FarDatesTest, DuplicatesAndLargeFilesOrderAsStatDoes) {
    const std::vector<std::string> expected = oldestFirst();

    ScanCancellation token;
    const auto groups = DuplicateFinder::find(m_tree, 1, token, [](const DuplicateProgress&) {});
    ASSERT_EQ(groups.size(), 1u);
    ListedDuplicateGroup listed;
    listed.group = groups.front();
    for (const auto& node : listed.group.files) {
        listed.paths.push_back(node->path());
    }
    listed.measure();
    // The finder lists a group oldest first, the page shows it so.
    EXPECT_EQ(listed.paths, expected);
    const std::map<KeepStrategy, std::string> kept = {{KeepStrategy::oldest, expected.front()},
                                                      {KeepStrategy::newest, expected.back()}};
    for (const auto& [strategy, path] : kept) {
        SCOPED_TRACE(KeepStrategies::rawValue(strategy));
        const auto keep = DuplicateKeepRules::keepFile(listed, strategy);
        ASSERT_TRUE(keep);
        EXPECT_EQ(listed.paths.at(*keep), path);
        const PathSet ticked = DuplicateKeepRules::selection({listed}, strategy);
        EXPECT_FALSE(ticked.contains(path));
        EXPECT_EQ(ticked.size(), expected.size() - 1);
    }

    // The large-files page sorted by date: newest first.
    const LargeFileList list = LargeFileList::collect(m_tree, 1);
    std::vector<std::string> byDate;
    for (std::uint32_t index : list.listed("", LargeFileList::SortMode::date)) {
        byDate.push_back(list.entries().at(index).path);
    }
    EXPECT_EQ(byDate, std::vector<std::string>(expected.rbegin(), expected.rend()));
}

} // namespace
} // namespace qnt
