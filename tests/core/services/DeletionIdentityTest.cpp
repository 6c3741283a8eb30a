// Deletion takes an item only while its name leads to what the user was shown: the same file or
// folder, and for a copy of a duplicate the same content state. What stands there instead, however
// it came, stays whole.
#include "DeletionTestSupport.h"
#include "l10n/L10n.h"
#include "platform/MountTable.h"
#include "platform/Process.h"

#include "../platform/TrashMounts.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

using test::writeFile;

std::string mountedText(const std::string& mountPoint) {
    return L10n::format("「%@」处挂载着另一个文件系统或文件夹，其中的内容未被改动；请先卸载它", {mountPoint});
}

const std::string& changedText() {
    static const std::string text = L10n::t("该项目在显示后已被更改或替换，未被移动或删除");
    return text;
}

// What a page shows of the item at path now: which file or folder, and, for a copy, its content state.
DeletionRequest shown(const std::string& path, bool withContent = false) {
    DeletionRequest request{path, ItemIdentity::atPath(path).value_or(ItemIdentity{}), std::nullopt};
    if (withContent) {
        request.content = FileStamp::atPath(path);
    }
    return request;
}

// The name's entry after a swap: moved aside (kept, so that its inode is not given out again) and
// replaced by what make puts there.
void swapFor(const std::string& path, const std::function<void()>& make) {
    ASSERT_EQ(::rename(path.c_str(), (path + ".was").c_str()), 0) << path;
    make();
}

struct Swap {
    const char* what;
    bool folder;      // the item shown is a folder ("item/inner.txt" inside it), else a file
    bool withContent; // shown as a copy whose content counts
    std::function<void(const std::string& item)> change;
    bool goes; // the item counts as the one shown: it is deleted
};

const std::vector<Swap>& swaps() {
    static const std::vector<Swap> rows{
        {"a file replaced by a folder", false, false,
         [](const std::string& item) { swapFor(item, [&] { writeFile(item + "/document.txt", "5 MB document"); }); },
         false},
        {"a file replaced by a link to a folder", false, false,
         [](const std::string& item) {
             swapFor(item, [&] {
                 writeFile(item + ".target/document.txt", "linked document");
                 ASSERT_EQ(::symlink((item + ".target").c_str(), item.c_str()), 0);
             });
         },
         false},
        {"a file replaced by another file", false, false,
         [](const std::string& item) { swapFor(item, [&] { writeFile(item, "another file"); }); }, false},
        {"a folder replaced by another folder", true, false,
         [](const std::string& item) { swapFor(item, [&] { writeFile(item + "/other.txt", "another folder"); }); },
         false},
        {"a folder replaced by a file", true, false,
         [](const std::string& item) { swapFor(item, [&] { writeFile(item, "a file now"); }); }, false},
        {"a copy rewritten with its length and modification time kept", false, true,
         [](const std::string& item) { test::rewriteKeepingLengthAndTime(item, "unique"); }, false},
        {"a file rewritten in place, its content not asked about", false, false,
         [](const std::string& item) { test::rewriteKeepingLengthAndTime(item, "unique"); }, true},
        {"a folder whose content changed", true, false,
         [](const std::string& item) {
             writeFile(item + "/added.txt", "added");
             ASSERT_EQ(::unlink((item + "/inner.txt").c_str()), 0);
         },
         true},
        {"a copy as it was found", false, true, [](const std::string&) {}, true},
    };
    return rows;
}

// Every swap in both modes, with the administrator's removal allowed (and granted): an item that is
// no longer the one shown is neither moved nor removed by anyone, and the outcome says why.
TEST_F(DeletionFixture, OnlyTheItemShownIsDeleted) {
    adminAnswer = "";
    int index = 0;
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        for (const Swap& row : swaps()) {
            SCOPED_TRACE(std::string(row.what) + " / " + modeName(mode));
            const std::string folder = home + "/case" + std::to_string(index++);
            const std::string item = folder + "/item";
            writeFile(row.folder ? item + "/inner.txt" : item, "shown!");
            const DeletionRequest request = shown(item, row.withContent);
            row.change(item);
            const Tree before = snapshot(folder);
            const Tree trashBefore = snapshot(trash);

            const std::vector<DeletionOutcome> outcomes =
                DeletionService::deleteItems({request}, mode, std::nullopt, true, environment);
            ASSERT_EQ(outcomes.size(), 1u);
            if (row.goes) {
                EXPECT_TRUE(outcomes[0].success) << outcomes[0].message.value_or("");
                EXPECT_EQ(snapshot(folder), without(before, "item"));
            } else {
                EXPECT_FALSE(outcomes[0].success);
                EXPECT_EQ(outcomes[0].message, changedText());
                EXPECT_EQ(snapshot(folder), before);
                EXPECT_EQ(snapshot(trash), trashBefore) << "no record without its item";
            }
        }
    }
    EXPECT_TRUE(adminCalls.empty());
}

// Each part of what was shown counts on its own: the device (on btrfs every subvolume's top folder
// is inode 256, and a number is given out again once its file is gone), the inode and the kind. An
// entry that differs from the item shown in one of them alone is another item, and stays.
TEST_F(DeletionFixture, EachPartOfTheIdentityShownCounts) {
    const struct {
        const char* what;
        bool folder; // the entry now at the name
        std::function<void(ItemIdentity&)> shownAs;
    } rows[] = {
        {"a file where a file of another device was shown", false, [](ItemIdentity& id) { ++id.file.device; }},
        {"a file where another inode was shown", false, [](ItemIdentity& id) { ++id.file.inode; }},
        {"a file where a folder with its number was shown", false,
         [](ItemIdentity& id) { id.kind = ItemIdentity::Kind::folder; }},
        {"a file where a link with its number was shown", false,
         [](ItemIdentity& id) { id.kind = ItemIdentity::Kind::link; }},
        {"a folder where a file with its number was shown", true,
         [](ItemIdentity& id) { id.kind = ItemIdentity::Kind::file; }},
    };
    int index = 0;
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + " / " + modeName(mode));
            const std::string folder = home + "/part" + std::to_string(index++);
            const std::string item = folder + "/item";
            writeFile(row.folder ? item + "/inner.txt" : item, "now here");
            DeletionRequest request = shown(item);
            row.shownAs(request.shown);
            const Tree before = snapshot(folder);
            const Tree trashBefore = snapshot(trash);

            const auto outcomes = DeletionService::deleteItems({request}, mode, std::nullopt, false, environment);
            ASSERT_EQ(outcomes.size(), 1u);
            EXPECT_FALSE(outcomes[0].success);
            EXPECT_EQ(outcomes[0].message, changedText());
            EXPECT_EQ(snapshot(folder), before);
            EXPECT_EQ(snapshot(trash), trashBefore);
        }
    }
}

// The same, with no number made up: two fresh memory file systems give their first files the same
// inode, so a volume mounted over the folder shown puts a file with the shown file's number, of
// another device, at its name. It is not the file shown, and stays.
TEST_F(DeletionFixture, TheSameInodeOnAnotherVolumeIsAnotherFile) {
    int index = 0;
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        SCOPED_TRACE(modeName(mode));
        const std::string volume = home + "/volume" + std::to_string(index++);
        test::makeDirs(volume);
        const test::MemoryMount first(volume);
        if (!first.ok()) {
            GTEST_SKIP() << first.reason();
        }
        writeFile(volume + "/item", "shown");
        const DeletionRequest request = shown(volume + "/item");
        const test::MemoryMount second(volume);
        ASSERT_TRUE(second.ok()) << second.reason();
        writeFile(volume + "/item", "another volume's");
        const auto now = ItemIdentity::atPath(volume + "/item");
        ASSERT_TRUE(now.has_value());
        if (now->file.inode != request.shown.file.inode) {
            GTEST_SKIP() << "this kernel numbers the files of memory file systems from one count";
        }
        ASSERT_NE(now->file.device, request.shown.file.device);
        const Tree before = snapshot(volume);

        const auto outcomes = DeletionService::deleteItems({request}, mode, std::nullopt, false, environment);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].success);
        EXPECT_EQ(outcomes[0].message, changedText());
        EXPECT_EQ(snapshot(volume), before);
    }
}

// The second look, right before the act, is what keeps a file that took the name after the first
// look: the request's own hook runs between the two, where the swap lands without a race.
TEST_F(DeletionFixture, AFileSwappedAfterTheFirstLookIsLeftAlone) {
    const struct {
        const char* what;
        bool withContent;
        std::function<void(const std::string& item)> change;
    } rows[] = {
        {"another file", false, [](const std::string& item) { swapFor(item, [&] { writeFile(item, "another"); }); }},
        {"a folder", false,
         [](const std::string& item) { swapFor(item, [&] { writeFile(item + "/document.txt", "a document"); }); }},
        {"a link to a file", false,
         [](const std::string& item) {
             swapFor(item, [&] { ASSERT_EQ(::symlink((item + ".was").c_str(), item.c_str()), 0); });
         }},
        {"a copy rewritten with its length and modification time kept", true,
         [](const std::string& item) { test::rewriteKeepingLengthAndTime(item, "SHOWN!"); }},
    };
    // The move to the Trash makes the Trash's folders before it looks again: only records count.
    test::makeDirs(trash + "/files");
    test::makeDirs(trash + "/info");
    int index = 0;
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + " / " + modeName(mode));
            const std::string folder = home + "/between" + std::to_string(index++);
            const std::string item = folder + "/item";
            writeFile(item, "shown!");
            DeletionRequest request = shown(item, row.withContent);
            Tree before;
            bool asked = false;
            request.beforeActing = [&]() -> std::optional<std::string> {
                asked = true;
                row.change(item);
                before = snapshot(folder);
                return std::nullopt;
            };
            const Tree trashBefore = snapshot(trash);

            const auto outcomes = DeletionService::deleteItems({request}, mode, std::nullopt, false, environment);
            ASSERT_TRUE(asked);
            ASSERT_EQ(outcomes.size(), 1u);
            EXPECT_FALSE(outcomes[0].success);
            EXPECT_EQ(outcomes[0].message, changedText());
            EXPECT_EQ(snapshot(folder), before);
            EXPECT_EQ(snapshot(trash), trashBefore) << "no record without its item";
        }
    }
}

// The look that counts is the one at the act: a folder swapped after its place was judged (while
// the batch reads the mount table again for it) is left whole by the move to the Trash and by the
// removal walk alike; a mount attached there meanwhile stops the walk, which empties neither the
// mount nor the folder it covers.
TEST_F(DeletionFixture, WhatLandsAtAFolderAfterItsFirstLookIsLeftWhole) {
    // Mounts made during the deletion must be seen through the folders it opened before: the test
    // takes its mount namespace of its own first.
    test::makeDirs(dir / "probe");
    const test::MemoryMount probe(dir / "probe");
    enum class Landing { anotherFolder, linkToAFolder, memoryFileSystem, itselfBound };
    const struct {
        const char* what;
        Landing landing;
    } rows[] = {
        {"another folder", Landing::anotherFolder},
        {"a link to a folder", Landing::linkToAFolder},
        {"a memory file system mounted there", Landing::memoryFileSystem},
        {"the folder bound onto itself", Landing::itselfBound},
    };
    int index = 0;
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + " / " + modeName(mode));
            const bool mounts = row.landing == Landing::memoryFileSystem || row.landing == Landing::itselfBound;
            if (mounts && !probe.ok()) {
                continue; // no right to mount here
            }
            const std::string folder = home + "/late" + std::to_string(index++);
            const std::string item = folder + "/item";
            writeFile(folder + "/first.txt", "first");
            writeFile(item + "/inner.txt", "shown");
            const std::vector<DeletionRequest> requests{shown(folder + "/first.txt"), shown(item)};
            std::optional<test::MemoryMount> memory;
            std::optional<test::BindMount> bound;
            int reads = 0;
            environment.mountTable = [&] {
                auto table = MountTable::current(); // read before: it does not show what lands
                if (++reads != 2) {
                    return table;
                }
                switch (row.landing) {
                case Landing::anotherFolder:
                    swapFor(item, [&] { writeFile(item + "/other.txt", "another folder"); });
                    break;
                case Landing::linkToAFolder:
                    swapFor(item, [&] {
                        writeFile(folder + "/target/other.txt", "linked folder");
                        EXPECT_EQ(::symlink("target", item.c_str()), 0);
                    });
                    break;
                case Landing::memoryFileSystem:
                    memory.emplace(item);
                    if (memory->ok()) {
                        writeFile(item + "/mounted.txt", "in memory");
                    }
                    break;
                case Landing::itselfBound:
                    bound.emplace(item, item);
                    break;
                }
                return table;
            };
            const auto outcomes = DeletionService::deleteItems(requests, mode, std::nullopt, false, environment);
            ASSERT_TRUE((!memory || memory->ok()) && (!bound || bound->ok()));
            ASSERT_EQ(reads, 2) << "the table is read again for the folder, after its first look";
            ASSERT_EQ(outcomes.size(), 2u);
            EXPECT_TRUE(outcomes[0].success);
            EXPECT_FALSE(outcomes[1].success);
            switch (row.landing) {
            case Landing::anotherFolder:
            case Landing::linkToAFolder:
                EXPECT_EQ(outcomes[1].message, changedText());
                EXPECT_EQ(snapshot(item + ".was"), (Tree{{"inner.txt", "file:shown"}}));
                EXPECT_EQ(snapshot(item + "/"),
                          (Tree{{"other.txt", row.landing == Landing::anotherFolder ? "file:another folder"
                                                                                    : "file:linked folder"}}));
                break;
            case Landing::memoryFileSystem:
            case Landing::itselfBound:
                EXPECT_EQ(outcomes[1].message, mountedText(item));
                EXPECT_EQ(snapshot(item),
                          memory ? (Tree{{"mounted.txt", "file:in memory"}}) : (Tree{{"inner.txt", "file:shown"}}));
                memory.reset();
                bound.reset();
                EXPECT_EQ(snapshot(item), (Tree{{"inner.txt", "file:shown"}}));
                break;
            }
            for (const auto& [name, kind] : snapshot(trash)) {
                EXPECT_EQ(name.find("/item"), std::string::npos) << name << " in the Trash, or its record";
            }
        }
    }
}

// A mount attached at the item between showing and deleting puts another file or folder at its
// name: nothing is moved or removed, and the message names the mount (which the user can undo),
// not a swap that never happened.
TEST_F(DeletionFixture, AMountAttachedAtTheItemSinceItWasShownIsNamed) {
    int index = 0;
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        for (const bool folder : {true, false}) {
            SCOPED_TRACE(std::string(folder ? "a memory file system over a folder" : "a file bound over a file") +
                         " / " + modeName(mode));
            const std::string item = home + "/mounted" + std::to_string(index++);
            writeFile(folder ? item + "/inner.txt" : item, "shown");
            writeFile(dir / "other.txt", "bound over");
            const DeletionRequest request = shown(item);
            std::optional<test::MemoryMount> memory;
            std::optional<test::BindMount> bound;
            if (folder) {
                memory.emplace(item);
            } else {
                bound.emplace(dir / "other.txt", item);
            }
            if ((memory && !memory->ok()) || (bound && !bound->ok())) {
                GTEST_SKIP() << (memory ? memory->reason() : bound->reason());
            }
            const Tree before = snapshot(home);
            const Tree trashBefore = snapshot(trash);

            const auto outcomes = DeletionService::deleteItems({request}, mode, std::nullopt, false, environment);
            ASSERT_EQ(outcomes.size(), 1u);
            EXPECT_FALSE(outcomes[0].success);
            EXPECT_EQ(outcomes[0].message, mountedText(item));
            EXPECT_EQ(snapshot(home), before);
            EXPECT_EQ(snapshot(trash), trashBefore);
            memory.reset();
            bound.reset();
            EXPECT_EQ(snapshot(item), folder ? (Tree{{"inner.txt", "file:shown"}}) : Tree{});
        }
    }
}

} // namespace
} // namespace qnt
