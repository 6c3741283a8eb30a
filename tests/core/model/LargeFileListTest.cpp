/*
 * Checks that LargeFileList::collect walks a FileNode tree into a list of files at or above a size
 * threshold, each with its full path and a refusal judged per path, and that listed() filters and
 * orders indices into that list by search text and sort mode. Each test builds its own tree,
 * mostly the Sample below. LargeFilesListing is then driven through setFiles, toggle, setSearch,
 * pressSelectAll and treeChanged, and checked through selectedFiles and selectedPaths. Ticks are
 * held by path, so they outlive a search that hides them and a new collection that lists the file
 * again.
 */
#include "model/LargeFilesListing.h"

#include "NodeChain.h"
#include "PeakMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace qnt {
namespace {

using Ptr = FileNode::Ptr;
using Mode = LargeFileList::SortMode;
using namespace std::chrono_literals;

// Builds a file whose two sizes are both size. When day is given it becomes a time point that many
// 24-hour days after the clock's epoch, so day 9 sorts later than day 5; with no day the file is
// undated.
Ptr file(const std::string& name, std::int64_t size, std::optional<int> day = std::nullopt) {
    std::optional<FileNode::TimePoint> date;
    if (day) {
        date = FileNode::TimePoint(std::chrono::hours(24 * *day));
    }
    return FileNode::makeFile(name, size, size, date);
}

// /data
//   Movies/      holiday.MOV 300 (day 5), Clip10.mov 200 (day 9), clip2.mov 200 (undated)
//   Tool.app/    Contents/Tool 150 (day 9)   (a package)
//   Übersicht/   notes.txt 100 (day 1)
//   exact.bin    100 (day 3)
//   tiny.bin     99
struct Sample {
    Ptr root = FileNode::makeDirectory("/data");
    Ptr movies = FileNode::makeDirectory("Movies");
    Ptr app = FileNode::makeDirectory("Tool.app");
    Ptr contents = FileNode::makeDirectory("Contents");
    Ptr overview = FileNode::makeDirectory("Übersicht");
    // Links the tree as the diagram above shows and marks Tool.app as a package. finalizeTree is
    // called on the root only after every node has been appended.
    Sample() {
        app->isPackage = true;
        root->append(movies);
        root->append(app);
        root->append(overview);
        root->append(file("exact.bin", 100, 3));
        root->append(file("tiny.bin", 99));
        movies->append(file("holiday.MOV", 300, 5));
        movies->append(file("Clip10.mov", 200, 9));
        movies->append(file("clip2.mov", 200));
        app->append(contents);
        contents->append(file("Tool", 150, 9));
        overview->append(file("notes.txt", 100, 1));
        root->finalizeTree();
    }
};

// Maps indices from listed() back to names through entries(), so an expected order can be written
// as a list of names.
std::vector<std::string> names(const LargeFileList& list, const std::vector<std::uint32_t>& indices) {
    std::vector<std::string> out;
    for (auto i : indices) {
        out.push_back(list.entries()[i].node->name);
    }
    return out;
}

// An empty search lists every collected entry, ordered by size.
std::vector<std::uint32_t> everything(const LargeFileList& list) {
    return list.listed("", Mode::size);
}

TEST(LargeFileListTest, CollectsFilesAtTheThresholdLargestFirstWithFullPaths) {
    Sample s;
    // With a threshold of 100, only tiny.bin (99 bytes) is left out, so six of the seven files are
    // collected.
    const auto list = LargeFileList::collect(s.root, 100);
    // Packages are walked (their files listed) but, like every folder, never listed themselves.
    // Equal sizes keep the walk's order, which takes the last child first.
    EXPECT_EQ(names(list, everything(list)),
              (std::vector<std::string>{"holiday.MOV", "Clip10.mov", "clip2.mov", "Tool", "notes.txt", "exact.bin"}));
    // Entry 3 is Tool, fourth in the size order above. Its path joins every folder from the root,
    // including the package.
    EXPECT_EQ(list.entries()[3].path, "/data/Tool.app/Contents/Tool");
    for (const auto& entry : list.entries()) {
        EXPECT_EQ(entry.path, entry.node->path());
    }
    // Raising the threshold to 101 also drops notes.txt and exact.bin, which are 100 bytes each,
    // leaving four.
    EXPECT_EQ(LargeFileList::collect(s.root, 101).size(), 4u) << "100 bytes is below a threshold of 101";
    // A null root gives an empty list.
    EXPECT_TRUE(LargeFileList::collect(nullptr, 0).empty());

    // A root named "/" must not produce a doubled slash, so the path is "/swapfile".
    auto disk = FileNode::makeDirectory("/");
    disk->append(file("swapfile", 5));
    disk->finalizeTree();
    EXPECT_EQ(LargeFileList::collect(disk, 0).entries().front().path, "/swapfile");
}

// A chain of 20,000 folders: a path kept for each folder the walk passes would take 800 MB, the
// listed files' paths take a few KB.
TEST(LargeFileListTest, ADeepChainTakesMemoryInProportionToIt) {
    // Puts one file in every 5000th folder, at levels 4999, 9999, 14999 and 19999, each 100 +
    // level bytes, so the deepest file is also the largest.
    const Ptr root = test::nodeChain("/deep", 20000, [](FileNode& folder, int level) {
        if (level % 5000 == 4999) {
            folder.append(file("f" + std::to_string(level), 100 + level));
        }
    });
    // Started just before the collection, so its growth covers only the walk.
    test::PeakMemory peak;
    const auto list = LargeFileList::collect(root, 100);
    ASSERT_EQ(list.size(), 4u);
    for (const auto& entry : list.entries()) {
        EXPECT_EQ(entry.path, entry.node->path());
    }
    EXPECT_EQ(list.entries().front().node->name, "f19999");
    // The memory bound is checked only when peak.available() reports a reading; the four paths are
    // checked either way.
    if (peak.available()) {
        EXPECT_LT(peak.growthMB(), 64);
    }
}

TEST(LargeFileListTest, WaitsWhileTheTreeIsBeingChanged) {
    Sample s;
    std::shared_mutex guard;
    // The test holds the mutex exclusively, as a change to the tree would. collect is handed the
    // same mutex, so it cannot read until the lock is released.
    std::unique_lock detaching(guard);
    auto collection = std::async(std::launch::async, [&] { return LargeFileList::collect(s.root, 0, &guard); });
    // After 100 ms the collection has still not returned, which shows it is waiting on the lock.
    EXPECT_EQ(collection.wait_for(100ms), std::future_status::timeout) << "read the tree during a detach";
    // The front child of Movies is holiday.MOV. Removing it while the lock is held leaves six of
    // the seven files for the walk, at threshold 0.
    s.movies->children.front()->removeFromParentAdjustingAncestors();
    detaching.unlock();
    EXPECT_EQ(collection.get().size(), 6u) << "the detached file is gone from the walk";

    // Others that only read (another page's walk) do not hold it up.
    std::shared_lock reading(guard);
    // This thread holds a shared lock, yet collect still returns, so it needs the mutex only for
    // reading. A call that needed it exclusively would never return here.
    EXPECT_EQ(LargeFileList::collect(s.root, 0, &guard).size(), 6u);
}

// A collection nobody will show (the page went, the program is ending) stops judging the files,
// which reads the disk for each, rather than holding the program's end until the last one.
TEST(LargeFileListTest, AStoppedCollectionEndsWithoutJudgingTheRest) {
    Sample s;
    ScanCancellation stop;
    int judged = 0;
    // Counts its calls and cancels on the second one. It never refuses a path.
    const auto judge = [&](const std::string&) -> std::optional<std::string> {
        if (++judged == 2) {
            stop.cancel();
        }
        return std::nullopt;
    };
    // Once stopped, collect returns an empty list and makes no third call to the judge.
    EXPECT_TRUE(LargeFileList::collect(s.root, 0, nullptr, judge, &stop).empty());
    EXPECT_EQ(judged, 2);
    judged = 0;
    // The token stays cancelled, so a new collection returns empty without judging any file.
    EXPECT_TRUE(LargeFileList::collect(s.root, 0, nullptr, judge, &stop).empty()) << "stopped before it began";
    EXPECT_EQ(judged, 0);
}

TEST(LargeFileListTest, SearchTrimsIgnoresCaseAndLooksInThePath) {
    Sample s;
    const auto list = LargeFileList::collect(s.root, 0);
    // Each case pairs typed text with the names listed in size order. "movies/" and "tool.app"
    // match only through a folder in the path. U+3000, an ideographic space, is trimmed like ASCII
    // white space, leaving an empty search that lists all seven files.
    const struct {
        const char* typed;
        std::vector<std::string> expected;
    } cases[] = {
        {"  CLIP \n", {"Clip10.mov", "clip2.mov"}},              // trimmed, case ignored
        {"movies/", {"holiday.MOV", "Clip10.mov", "clip2.mov"}}, // a folder in the path
        {"tool.app", {"Tool"}},                                  // a package in the path
        {"ÜBERSICHT", {"notes.txt"}},                            // non-ASCII case
        {"\u3000", {"holiday.MOV", "Clip10.mov", "clip2.mov", "Tool", "notes.txt", "exact.bin", "tiny.bin"}},
        {"nothing like it", {}},
    };
    for (const auto& c : cases) {
        // The typed text is streamed with any failure, so the failing case can be told apart.
        EXPECT_EQ(names(list, list.listed(c.typed, Mode::size)), c.expected) << c.typed;
    }
}

TEST(LargeFileListTest, OrdersAreStableAndPutUndatedFilesLast) {
    Sample s;
    const auto list = LargeFileList::collect(s.root, 0);
    // Day 9 comes first, Clip10.mov (200) before Tool (150) by size, then days 5, 3 and 1. The
    // undated files follow, clip2.mov (200) before tiny.bin (99).
    EXPECT_EQ(names(list, list.listed("", Mode::date)),
              (std::vector<std::string>{"Clip10.mov", "Tool", "holiday.MOV", "exact.bin", "notes.txt", "clip2.mov",
                                        "tiny.bin"}))
        << "later first; equal days keep the size order; undated last, largest first";
    // Numbers compare by value, so clip2 precedes Clip10. Case is ignored, so Tool comes after
    // tiny.bin.
    EXPECT_EQ(names(list, list.listed("", Mode::name)),
              (std::vector<std::string>{"clip2.mov", "Clip10.mov", "exact.bin", "holiday.MOV", "notes.txt", "tiny.bin",
                                        "Tool"}))
        << "Finder-like: numbers by value, case ignored";
    // Search and sort combine: the filter keeps the three .mov files, then the mode orders them.
    EXPECT_EQ(names(list, list.listed("mov", Mode::name)),
              (std::vector<std::string>{"clip2.mov", "Clip10.mov", "holiday.MOV"}));
    EXPECT_EQ(names(list, list.listed(".mov", Mode::date)),
              (std::vector<std::string>{"Clip10.mov", "holiday.MOV", "clip2.mov"}));
}

TEST(LargeFileListTest, SortModeRawValues) {
    // Each mode must survive a round trip through its raw string.
    for (Mode mode : LargeFileList::allSortModes) {
        EXPECT_EQ(LargeFileList::sortMode(LargeFileList::rawValue(mode)), mode);
    }
    // Raw values must match exactly: another case, a trailing space, an empty string or another
    // word gives no mode.
    for (const char* raw : {"", "Size", "size ", "modified"}) {
        EXPECT_FALSE(LargeFileList::sortMode(raw)) << raw;
    }
}

struct ListingTest : ::testing::Test {
    Sample s;
    LargeFilesListing listing;
    // Each test starts from a listing of the six Sample files of 100 bytes or more, with nothing
    // ticked.
    ListingTest() { listing.setFiles(std::make_shared<LargeFileList>(LargeFileList::collect(s.root, 100))); }
    // Finds a file's index in listing.all(), which keeps every collected entry whatever the
    // search. An unknown name records a failure and returns 0, so the test goes on.
    std::uint32_t indexOf(const std::string& name) const {
        const auto& entries = listing.all().entries();
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            if (entries[i].node->name == name) {
                return i;
            }
        }
        ADD_FAILURE() << name << " is not listed";
        return 0;
    }
    // Names of the ticked files in the order selectedFiles() gives them.
    std::vector<std::string> selectedNames() const { return names(listing.all(), listing.selectedFiles()); }
};

TEST_F(ListingTest, TicksHiddenByTheSearchAreKeptButNotSelected) {
    listing.toggle(indexOf("holiday.MOV"));
    listing.toggle(indexOf("exact.bin"));
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"holiday.MOV", "exact.bin"}));
    // holiday.MOV is 300 bytes and exact.bin is 100, so the ticked total is 400.
    EXPECT_EQ(listing.totalSize(listing.selectedFiles()), 400);

    // With "clip", neither ticked file is listed. selectedFiles is empty, while selectedPaths
    // still holds both paths.
    listing.setSearch("clip");
    EXPECT_TRUE(listing.selectedFiles().empty());
    EXPECT_EQ(listing.selectedPaths().size(), 2u);
    // Clearing the search shows both ticks again.
    listing.setSearch("");
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"holiday.MOV", "exact.bin"}));

    // A second toggle on the same index removes the tick, from the kept paths as well.
    listing.toggle(indexOf("exact.bin"));
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"holiday.MOV"}));
    EXPECT_EQ(listing.selectedPaths().size(), 1u);
    EXPECT_TRUE(listing.selectedPaths().contains("/data/Movies/holiday.MOV"));
}

TEST_F(ListingTest, SelectAllComparesCountsAndDropsHiddenTicks) {
    listing.toggle(indexOf("holiday.MOV"));
    listing.toggle(indexOf("Tool"));
    listing.toggle(indexOf("exact.bin"));
    // "mov" lists holiday.MOV, Clip10.mov and clip2.mov, so only one of the three ticks is on a
    // listed file.
    listing.setSearch("mov");
    ASSERT_EQ(listing.files().size(), 3u);
    // Three ticks against three listed files is enough, so the press clears every tick, the hidden
    // ones included.
    EXPECT_TRUE(listing.selectAllClears()) << "three ticks and three listed files, whichever they are";
    listing.pressSelectAll();
    EXPECT_TRUE(listing.selectedPaths().empty());

    listing.toggle(indexOf("exact.bin")); // hidden by the search, yet ticked through its row earlier
    // One tick against three listed files, so the press ticks the three listed files and drops the
    // hidden tick on exact.bin.
    EXPECT_FALSE(listing.selectAllClears());
    listing.pressSelectAll();
    EXPECT_EQ(listing.selectedPaths().size(), 3u);
    EXPECT_FALSE(listing.selectedPaths().contains("/data/exact.bin"));
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"holiday.MOV", "Clip10.mov", "clip2.mov"}));
}

// A file the deletion would refuse is judged as the list is collected: it cannot be ticked by hand
// or by Select All, a newer judgement drops a tick it had, and the figure to free counts only the
// ticked files the deletion takes.
TEST_F(ListingTest, AFileTheDeletionRefusesIsNeverTicked) {
    listing.toggle(indexOf("holiday.MOV"));
    listing.toggle(indexOf("exact.bin"));
    // Builds a fresh collection whose judge refuses only the given path, with the reason
    // "protected".
    const auto judged = [this](const std::string& refused) {
        return std::make_shared<LargeFileList>(
            LargeFileList::collect(s.root, 100, nullptr, [refused](const std::string& path) {
                return path == refused ? std::optional<std::string>("protected") : std::nullopt;
            }));
    };
    // Handing the listing the judged collection drops exact.bin's earlier tick.
    listing.setFiles(judged("/data/exact.bin"));
    EXPECT_EQ(listing.refusal(indexOf("exact.bin")), "protected");
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"holiday.MOV"})) << "its old tick is dropped";
    // Only holiday.MOV's 300 bytes count toward what would be freed.
    EXPECT_EQ(listing.selectedFreed(), 300);
    listing.toggle(indexOf("exact.bin"));
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"holiday.MOV"})) << "no tick by hand";
    listing.pressSelectAll();
    // Select All ticks every listed file except the refused one.
    EXPECT_EQ(listing.selectedPaths().size(), listing.files().size() - 1);
    EXPECT_FALSE(listing.selectedPaths().contains("/data/exact.bin"));
    // Every file that can be ticked is ticked, so the next press clears.
    EXPECT_TRUE(listing.selectAllClears()) << "every file that can be ticked is";
    // The figure is the listed total less exact.bin's 100 bytes.
    EXPECT_EQ(listing.selectedFreed(), listing.totalSize(listing.files()) - 100);
    listing.pressSelectAll();
    EXPECT_TRUE(listing.selectedPaths().empty());
    // The scanned root itself is never listed as deletable.
    const auto alone = FileNode::makeFile("/data.bin", 500, 500, std::nullopt);
    // No judge is passed here, yet the collected root file already carries a non-empty refusal.
    EXPECT_FALSE(LargeFileList::collect(alone, 100).entries().front().refusal.empty());
}

TEST_F(ListingTest, TicksSurviveANewCollectionByPath) {
    listing.toggle(indexOf("notes.txt"));
    listing.toggle(indexOf("Tool"));
    // At a threshold of 150, notes.txt (100) is not collected, so only Tool's tick shows, though
    // notes.txt's path stays ticked.
    listing.setFiles(std::make_shared<LargeFileList>(LargeFileList::collect(s.root, 150)));
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"Tool"}));
    // Back at 100, notes.txt returns and its tick, kept by path, shows again. Names follow the
    // size order, Tool (150) before notes.txt (100).
    listing.setFiles(std::make_shared<LargeFileList>(LargeFileList::collect(s.root, 100)));
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"Tool", "notes.txt"}));
}

TEST_F(ListingTest, ADetachedFileIsNoLongerItsFullPath) {
    listing.toggle(indexOf("holiday.MOV"));
    listing.toggle(indexOf("exact.bin"));
    const Ptr holiday = listing.entry(indexOf("holiday.MOV")).node;
    // Detached, the node no longer yields the full path recorded in its entry.
    holiday->removeFromParentAdjustingAncestors();
    // After this call, holiday.MOV's tick is no longer selected, because its current path no
    // longer equals the ticked full path.
    listing.treeChanged();
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"exact.bin"}));
    // The node has no parent now, so its current path is just its name.
    EXPECT_EQ(LargeFileList::currentPath(listing.entry(indexOf("holiday.MOV"))), "holiday.MOV");
    EXPECT_EQ(listing.files().size(), 6u) << "listed until the next collection";

    // clearTicks empties both the shown selection and the paths kept behind it.
    listing.clearTicks();
    EXPECT_TRUE(listing.selectedFiles().empty());
    EXPECT_TRUE(listing.selectedPaths().empty());
}

} // namespace
} // namespace qnt
