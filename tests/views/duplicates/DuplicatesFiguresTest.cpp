// What the duplicates page says a deletion frees, against what deleting the ticked copies really
// frees on disk, for copies that hold their blocks in every way a file can.
#include "views/duplicates/DuplicatesView.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/FileDescriptor.h"
#include "platform/UserDefaults.h"
#include "views/duplicates/DuplicateGroupCard.h"
#include "views/duplicates/DuplicateGroupsModel.h"
#include "views/style/Text.h"

#include "DuplicatesFixture.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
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

} // namespace
} // namespace qnt
