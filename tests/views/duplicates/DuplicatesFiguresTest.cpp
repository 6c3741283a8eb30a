// What the duplicates page says a deletion frees, against what deleting the ticked copies really
// frees on disk, for copies that hold their blocks in every way a file can.
#include "views/duplicates/DuplicatesView.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/FileDescriptor.h"
#include "platform/UserDefaults.h"
#include "views/controls/StyledButton.h"
#include "views/duplicates/DuplicateGroupCard.h"
#include "views/duplicates/DuplicateGroupsModel.h"
#include "views/style/Text.h"

#include "DuplicatesFixture.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

using test::allocated;
using test::DuplicatesTest;
using test::setModified;
namespace fs = std::filesystem;

// Bytes that differ from the first one on, then as many zeros again as `zeros`.
std::string content(std::size_t length, unsigned seed, std::size_t zeros = 0) {
    std::string bytes(length, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes + std::string(zeros, '\0');
}

constexpr std::size_t kData = 65'536;

// The bytes of `mostlyZeros`, written with its zeros left as a hole: a copy that takes a few blocks.
void writeSparse(const std::string& path, const std::string& mostlyZeros) {
    test::writeFile(path, mostlyZeros.substr(0, kData));
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(mostlyZeros.size())), 0);
}

// Writes the bytes and keeps 1 MiB of blocks past their end; false where the file system cannot.
bool writeKeepingBlocks(const std::string& path, const std::string& bytes) {
    test::writeFile(path, bytes);
    const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    return fd.get() >= 0 &&
           ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()) + (1 << 20)) == 0;
}

// The groups' paths, relative to a folder.
std::vector<std::vector<std::string>> relativeGroups(const DuplicateGroupsModel& model, const std::string& folder) {
    std::vector<std::vector<std::string>> groups;
    for (int row = 0; row < model.rowCount(); ++row) {
        groups.emplace_back();
        for (const auto& path : model.groupAt(row)->paths) {
            groups.back().push_back(fs::relative(path, folder).string());
        }
    }
    return groups;
}

// Each case lays out a disk folder: "scanned" is what the analysis scans, "outside" lies beside
// it. Copies are dated a day apart in the order written, so the first stays under the default
// rule and the second is ticked. The Trash is outside the disk folder, so what du measures of it
// drops by exactly what a move to the Trash frees.
TEST_F(DuplicatesTest, FiguresToFreeAreWhatDeletingTheTickedCopiesFrees) {
    UserDefaults::standard().remove("minFileSizeMB"); // items from 1 MB of length or blocks
    const std::string plain = content(1'300'000, 1);
    const std::string mostlyZeros = content(kData, 2, 1'500'000 - kData);
    const std::string linked = content(1'200'000, 3);
    using Layout = std::function<void(const std::string& disk)>;
    struct Case {
        const char* label;
        Layout layout;
        std::vector<std::string> group;                             // the one group found, oldest first
        std::int64_t length;                                        // of each copy
        std::function<std::int64_t(const std::string& disk)> freed; // by deleting the ticked copy
        std::vector<std::vector<std::string>> after;                // the groups once it went
    };
    const Case cases[] = {
        {"plain copies",
         [&](const std::string& d) {
             test::writeFile(d + "/scanned/a.bin", plain);
             test::writeFile(d + "/scanned/b/a.bin", plain);
         },
         {"a.bin", "b/a.bin"},
         1'300'000,
         [](const std::string& d) { return allocated(d + "/scanned/b/a.bin"); },
         {}},
        {"a sparse copy whose blocks stay under the scan's threshold",
         [&](const std::string& d) {
             test::writeFile(d + "/scanned/dense.img", mostlyZeros);
             writeSparse(d + "/scanned/sparse.img", mostlyZeros);
         },
         {"dense.img", "sparse.img"},
         1'500'000,
         [](const std::string& d) { return allocated(d + "/scanned/sparse.img"); },
         {}},
        {"the ticked copy has another name outside the scanned folder",
         [&](const std::string& d) {
             test::writeFile(d + "/scanned/copy.bin", linked);
             test::writeFile(d + "/scanned/linked.bin", linked);
             test::makeDirs(d + "/outside");
             ASSERT_EQ(::link((d + "/scanned/linked.bin").c_str(), (d + "/outside/linked.bin").c_str()), 0);
         },
         {"copy.bin", "linked.bin"},
         1'200'000,
         [](const std::string&) { return std::int64_t{0}; },
         {}},
        // Last: a file system that keeps no blocks past a file's end skips it.
        {"the first copy keeps blocks past its end",
         [&](const std::string& d) {
             if (!writeKeepingBlocks(d + "/scanned/kept.bin", plain)) {
                 GTEST_SKIP() << "the file system keeps no blocks past a file's end: " << std::strerror(errno);
             }
             test::writeFile(d + "/scanned/plain.bin", plain);
         },
         {"kept.bin", "plain.bin"},
         1'300'000,
         [](const std::string& d) { return allocated(d + "/scanned/plain.bin"); },
         {}},
    };
    showPage();
    pickSize(0);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string disk = dir / ("disk" + std::to_string(index++));
        test::makeDirs(disk + "/scanned");
        c.layout(disk);
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        std::int64_t day = 1'600'000'000;
        for (const auto& name : c.group) {
            setModified(disk + "/scanned/" + name, day += 86'400);
        }
        scan(disk + "/scanned");
        searchAndWait();
        ASSERT_EQ(relativeGroups(model(), disk + "/scanned"), std::vector<std::vector<std::string>>{c.group});
        const std::int64_t freed = c.freed(disk);
        const ListedDuplicateGroup& group = *model().groupAt(0);
        const auto words = DuplicateGroupCard::headerWords(group, model().keepStrategy(), model().tickedPaths());
        EXPECT_EQ(words.count, qs(L10n::format("%@ 个相同文件", {"2"})));
        EXPECT_EQ(words.each, qs(L10n::format("· 每个 %@", {formattedBytesShort(c.length)})));
        const QString toFree = qs(L10n::format("可释放 %@", {formattedBytesShort(freed)}));
        EXPECT_EQ(words.free, toFree);
        EXPECT_EQ(textOf("wastedLabel"), toFree);
        EXPECT_EQ(textOf("footerSelectionLabel"),
                  qs(L10n::format("已选 %@ 个文件 · %@", {"1", formattedBytesShort(freed)})));
        EXPECT_EQ(group.group.wastedBytes(), freed) << "what the group wastes keeping its first copy";

        const std::int64_t before = test::duBytes(disk);
        trashTicked();
        EXPECT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
        EXPECT_EQ(before - test::duBytes(disk), freed) << "what du says the deletion freed";
        EXPECT_EQ(relativeGroups(model(), disk + "/scanned"), c.after);
    }
}

// A copy whose file has another name in the scanned folder frees nothing; once it is gone, that
// name stands in its group, and still frees nothing while the first name lies in the Trash.
TEST_F(DuplicatesTest, AnotherNameOfADeletedCopyTakesItsPlace) {
    UserDefaults::standard().remove("minFileSizeMB");
    const std::string disk = dir / "disk";
    const std::string bytes = content(1'200'000, 4);
    test::writeFile(disk + "/copy.bin", bytes);
    test::writeFile(disk + "/h1.bin", bytes);
    test::makeDirs(disk + "/sub");
    ASSERT_EQ(::link((disk + "/h1.bin").c_str(), (disk + "/sub/h2.bin").c_str()), 0);
    setModified(disk + "/copy.bin", 1'600'000'000);
    setModified(disk + "/h1.bin", 1'700'000'000);
    scan(disk);
    showPage();
    pickSize(0);
    searchAndWait();
    ASSERT_EQ(model().rowCount(), 1);
    // The scan shows the file under whichever of its names it met first.
    const auto found = relativeGroups(model(), disk);
    ASSERT_EQ(found[0].size(), 2u);
    EXPECT_EQ(found[0][0], "copy.bin");
    const std::string shown = found[0][1];
    ASSERT_TRUE(shown == "h1.bin" || shown == "sub/h2.bin") << shown;
    const std::string other = shown == "h1.bin" ? "sub/h2.bin" : "h1.bin";
    // The card and the summary: deleting the copy the rule does not keep; the footer: the ticks.
    const auto expectToFree = [&](std::int64_t wasted, const char* ticked, std::int64_t freed) {
        const ListedDuplicateGroup& group = *model().groupAt(0);
        const QString toFree = qs(L10n::format("可释放 %@", {formattedBytesShort(wasted)}));
        EXPECT_EQ(DuplicateGroupCard::headerWords(group, model().keepStrategy(), model().tickedPaths()).free, toFree);
        EXPECT_EQ(textOf("wastedLabel"), toFree);
        EXPECT_EQ(textOf("footerSelectionLabel"),
                  qs(L10n::format("已选 %@ 个文件 · %@", {ticked, formattedBytesShort(freed)})));
    };
    expectToFree(0, "1", 0);

    std::int64_t before = test::duBytes(disk);
    trashTicked();
    EXPECT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
    EXPECT_EQ(before - test::duBytes(disk), 0) << "the other name keeps the blocks";
    ASSERT_EQ(relativeGroups(model(), disk), (std::vector<std::vector<std::string>>{{"copy.bin", other}}));
    EXPECT_TRUE(model().tickedPaths().empty()) << "the name that stands in was never ticked";

    // The name in the Trash still links the file: deleting this one too frees nothing until the
    // Trash is emptied, which then frees the file's blocks.
    expectToFree(0, "0", 0);
    clickTick(0, 1);
    expectToFree(0, "1", 0);
    const std::int64_t blocks = allocated(disk + "/" + other);
    before = test::duBytes(dir.path());
    trashTicked();
    EXPECT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
    // Nothing freed: the Trash only grew by the note it keeps of each item.
    EXPECT_LE(before - test::duBytes(dir.path()), 0) << "du over the disk and the Trash";
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text,
              L10n::format("已移到废纸篓：约 %@，清空废纸篓后释放", {formattedBytesShort(blocks)}));
    // The confirmation promised the same: emptying the Trash takes the first name too.
    EXPECT_EQ(lastTrashPromise,
              L10n::format("共 %@ 个文件，%@。可以从废纸篓恢复。", {Count::plain(1), formattedBytesShort(blocks)}));
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(fs::exists(disk + "/copy.bin"));
}

// Every surface of the page that shows a figure, for each way the copies can be ticked: three
// groups, one of b1 and its copy already in the Trash, one of d1 (another name of it lies outside
// the scan) and d2, one of c1, c2 and c3. Each card counts what deleting every copy but the one
// left frees, or the rule's copy while two or more are left, or what the ticked copies free when
// none is left; the header is the sum of the cards; the footer, the confirmation and the notice
// after the move say what du finds freed once the moved copies are emptied from the Trash. The
// confirmation says which groups the move leaves with no copy outside the Trash.
TEST_F(DuplicatesTest, EverySurfaceAgreesWithWhatTheMoveFreesForEveryPatternOfTicks) {
    UserDefaults::standard().remove("minFileSizeMB");
    const std::string b = content(3'000'000, 11);
    const std::string d = content(5'000'000, 12);
    const std::string c = content(2'000'000, 13);
    struct Case {
        const char* name;
        std::vector<std::string> ticked; // names under home/
        std::int64_t bCard, dCard, cCard;
        std::int64_t freed;   // by moving the ticked copies and emptying them from the Trash
        std::size_t lost = 0; // groups left with no copy outside the Trash
    };
    // The copies' blocks, as the file system keeps them: d1 frees nothing, its other name keeps it.
    const std::string probe = dir / "probe";
    test::writeFile(probe + "/b", b);
    test::writeFile(probe + "/d", d);
    test::writeFile(probe + "/c", c);
    const std::int64_t B = allocated(probe + "/b");
    const std::int64_t D = allocated(probe + "/d");
    const std::int64_t C = allocated(probe + "/c");
    const Case cases[] = {
        {"the rule's ticks", {"d2.bin", "c2.bin", "c3.bin"}, 0, D, 2 * C, D + 2 * C},
        {"nothing ticked", {}, 0, D, 2 * C, 0},
        {"every copy that can go",
         {"b1.bin", "d1.bin", "d2.bin", "c1.bin", "c2.bin", "c3.bin"},
         B,
         D,
         3 * C,
         B + D + 3 * C,
         2},
        {"two copies left in a group", {"d2.bin", "c3.bin"}, 0, D, 2 * C, D + C},
        {"only the copy another name keeps", {"d1.bin"}, 0, 0, 2 * C, 0},
        {"both copies of d: its other name still holds it", {"d1.bin", "d2.bin"}, 0, D, 2 * C, D},
    };
    showPage();
    pickSize(0);
    int index = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string disk = dir / ("ticks" + std::to_string(index));
        const std::string outside = dir / ("outside" + std::to_string(index++));
        const std::string home = disk + "/home";
        const std::string trash = disk + "/data/Trash";
        const test::ScopedEnvironment trashHere("XDG_DATA_HOME", disk + "/data");
        test::writeFile(home + "/b1.bin", b);
        test::writeFile(trash + "/files/b1.bin", b);
        test::makeDirs(trash + "/info");
        test::writeFile(home + "/d1.bin", d);
        test::writeFile(home + "/d2.bin", d);
        test::makeDirs(outside);
        ASSERT_EQ(::link((home + "/d1.bin").c_str(), (outside + "/d1.bin").c_str()), 0);
        std::int64_t day = 1'600'000'000;
        for (const char* name : {"d1.bin", "d2.bin", "c1.bin", "c2.bin", "c3.bin"}) {
            if (name[0] == 'c') {
                test::writeFile(home + "/" + name, c);
            }
            setModified(home + "/" + name, day += 86'400);
        }
        scan(disk);
        searchAndWait();
        ASSERT_EQ(model().rowCount(), 3);

        QTest::mouseClick(part<QToolButton>(page, "selectNoneButton"), Qt::LeftButton);
        for (int row = 0; row < model().rowCount(); ++row) {
            const auto paths = groupPaths(static_cast<std::size_t>(row));
            for (std::size_t file = 0; file < paths.size(); ++file) {
                const std::string name = fs::path(paths[file]).filename().string();
                if (paths[file].starts_with(home) &&
                    std::find(k.ticked.begin(), k.ticked.end(), name) != k.ticked.end()) {
                    clickTick(row, file);
                }
            }
        }
        ASSERT_EQ(model().tickedPaths().size(), k.ticked.size());

        // The cards, told apart by their copies' names.
        std::int64_t cards = 0;
        for (int row = 0; row < model().rowCount(); ++row) {
            const ListedDuplicateGroup& group = *model().groupAt(row);
            const std::string first = fs::path(group.paths.front()).filename().string();
            const std::int64_t card = first[0] == 'b' ? k.bCard : first[0] == 'd' ? k.dCard : k.cCard;
            EXPECT_EQ(DuplicateGroupCard::headerWords(group, model().keepStrategy(), model().tickedPaths()).free,
                      qs(L10n::format("可释放 %@", {formattedBytesShort(card)})))
                << first;
            cards += card;
        }
        EXPECT_EQ(textOf("wastedLabel"), qs(L10n::format("可释放 %@", {formattedBytesShort(cards)})));
        const std::string count = std::to_string(k.ticked.size());
        EXPECT_EQ(textOf("selectedCountLabel"), qs(L10n::format("已选 %@ 个", {count})));
        EXPECT_EQ(textOf("footerSelectionLabel"),
                  qs(L10n::format("已选 %@ 个文件 · %@", {count, formattedBytesShort(k.freed)})));
        if (k.ticked.empty()) {
            EXPECT_FALSE(part<StyledButton>(page, "trashButton")->isEnabled());
            continue;
        }

        std::set<std::string> inTrash;
        for (const auto& entry : fs::directory_iterator(trash + "/files")) {
            inTrash.insert(entry.path().filename().string());
        }
        // One du over both folders: a file with names in each counts once.
        const std::int64_t before = test::duBytes(dir.path());
        trashTicked();
        EXPECT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
        // Emptying the Trash of what this move put there.
        for (const auto& entry : fs::directory_iterator(trash + "/files")) {
            const std::string name = entry.path().filename().string();
            if (!inTrash.contains(name)) {
                fs::remove(entry.path());
                fs::remove(trash + "/info/" + name + ".trashinfo");
            }
        }
        const std::int64_t freed = before - test::duBytes(dir.path());
        EXPECT_EQ(freed, k.freed) << "what du says";
        std::string promise = L10n::format("共 %@ 个文件，%@。可以从废纸篓恢复。", {count, formattedBytesShort(freed)});
        if (k.lost > 0) {
            promise += "\n\n" + L10n::format("其中 %@ 组在废纸篓之外不再留有副本，清空废纸篓后将一份不剩。",
                                             {Count::plain(static_cast<std::int64_t>(k.lost))});
        }
        EXPECT_EQ(lastTrashPromise, promise);
        ASSERT_TRUE(state.toast().has_value());
        EXPECT_EQ(state.toast()->text,
                  L10n::format("已移到废纸篓：约 %@，清空废纸篓后释放", {formattedBytesShort(freed)}));
        EXPECT_TRUE(fs::exists(outside + "/d1.bin"));
    }
}

// Right after a move, the page shows what a new search of the same tree finds: a copy moved into a
// Trash the scanned folder holds is a copy there (one the deletion refuses, nothing to free), so a
// group keeps it, and one moved out of the scanned folder leaves its group.
TEST_F(DuplicatesTest, AfterAMoveThePageShowsWhatSearchingAgainFinds) {
    struct Case {
        const char* name;
        bool trashInTree;
        std::size_t groupsAfter;
    };
    const Case cases[] = {{"the Trash inside the scanned folder", true, 2}, {"the Trash outside it", false, 0}};
    showPage();
    pickSize(0);
    int index = 0;
    // Each group's paths, the groups in their order, and the figures the summary shows.
    const auto shown = [&] {
        std::vector<std::vector<std::string>> groups;
        for (int row = 0; row < model().rowCount(); ++row) {
            std::vector<std::string> paths = groupPaths(static_cast<std::size_t>(row));
            std::sort(paths.begin(), paths.end());
            groups.push_back(std::move(paths));
        }
        std::sort(groups.begin(), groups.end());
        const bool listed = shownContent() == Content::groups;
        return std::make_tuple(groups, listed ? textOf("groupCountLabel") : QString(),
                               listed ? textOf("wastedLabel") : QString());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir / ("answer" + std::to_string(index++));
        const test::ScopedEnvironment trashHere("XDG_DATA_HOME", c.trashInTree ? folder + "/data" : dataHome);
        const test::CopiesFolder copies(folder + "/scanned");
        scan(folder);
        auto* start = part<StyledButton>(page, "startButton");
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return !searching(); }));
        ASSERT_EQ(model().rowCount(), 2);
        trashTicked();
        ASSERT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
        ASSERT_EQ(shownContent(), c.groupsAfter > 0 ? Content::groups : Content::nothingFound);
        const auto afterMove = shown();
        EXPECT_EQ(std::get<0>(afterMove).size(), c.groupsAfter);
        EXPECT_TRUE(model().tickedPaths().empty()) << "a copy in the Trash cannot be ticked";

        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return !searching(); }));
        EXPECT_EQ(shown(), afterMove);
    }
}

} // namespace
} // namespace qnt
