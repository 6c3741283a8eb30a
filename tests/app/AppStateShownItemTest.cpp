// What the user confirmed is what goes, or nothing: each page's deletion, in both modes, acts on a
// real scanned folder in which the item shown was swapped for something else after it was shown.
#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "engine/DuplicateFinder.h"
#include "model/DuplicatePlanCheck.h"
#include "model/DuplicateResults.h"

#include "../core/services/DeletionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

using test::writeFile;

// The three ways the pages hand what they show to the state.
enum class Page { analysis, largeFiles, duplicates };

const char* pageName(Page page) {
    switch (page) {
    case Page::analysis:
        return "analysis";
    case Page::largeFiles:
        return "large files";
    case Page::duplicates:
        return "duplicates";
    }
    return "";
}

// The name's entry moved aside (kept, so that its inode is not given out again) and replaced by
// what make puts there.
void swapFor(const std::string& path, const std::function<void()>& make) {
    ASSERT_EQ(::rename(path.c_str(), (path + ".was").c_str()), 0) << path;
    make();
}

struct Swap {
    const char* what;
    bool folder; // the item shown is a folder (only the analysis page shows folders)
    std::function<void(const std::string& item)> change;
    // The pages on which the item still counts as the one shown: it is deleted there.
    std::vector<Page> goesOn;
};

class AppStateShownItem : public test::StateTest {
protected:
    AppStateShownItem() {
        m_services.protectionReason = [](const std::string& path) { return DeletionService::protectionReason(path); };
        m_services.deleteItems = [this](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                        const std::optional<std::string>& bundleID, bool allowAdmin) {
            DeletionEnvironment environment;
            environment.trashRoot = trash;
            return DeletionService::deleteItems(requests, mode, bundleID, allowAdmin, environment);
        };
    }

    test::TempDir dir{"qnt-shown-"};
    std::string trash = dir / "Trash";
    AppServices m_services = test::fakeServices();
};

// The table of swaps between showing and deleting, on every page that shows such an item and in
// both modes: every swapped-in file stays, the tree keeps the node, and the alert says the item
// changed since it was shown. A file rewritten in place is still the file the analysis and
// large-files pages showed; only a copy of a duplicate is judged by its content too.
TEST_F(AppStateShownItem, ASwappedInItemIsNeverDeleted) {
    const std::vector<Swap> swaps{
        {"a file replaced by a folder holding a document",
         false,
         [](const std::string& item) { swapFor(item, [&] { writeFile(item + "/document.txt", "5 MB document"); }); },
         {}},
        {"a file replaced by a link to a folder",
         false,
         [](const std::string& item) {
             swapFor(item, [&] {
                 writeFile(item + ".target/document.txt", "linked document");
                 ASSERT_EQ(::symlink((item + ".target").c_str(), item.c_str()), 0);
             });
         },
         {}},
        {"a file replaced by another file",
         false,
         [](const std::string& item) { swapFor(item, [&] { writeFile(item, "another"); }); },
         {}},
        {"a folder replaced by another folder",
         true,
         [](const std::string& item) { swapFor(item, [&] { writeFile(item + "/other.txt", "another folder"); }); },
         {}},
        {"a copy rewritten with its length and modification time kept",
         false,
         [](const std::string& item) { test::rewriteKeepingLengthAndTime(item, "SHOWN CONTENT"); },
         {Page::analysis, Page::largeFiles}},
    };
    const std::string changed = L10n::t("该项目在显示后已被更改或替换，未被移动或删除");
    // The duplicates page's plan is checked group by group before the first copy goes.
    const std::string groupChanged = DuplicatePlanCheck::refusalText(DuplicatePlanCheck::Refusal::copyChanged);
    int index = 0;
    for (const bool permanent : {false, true}) {
        for (const Page page : {Page::analysis, Page::largeFiles, Page::duplicates}) {
            for (const Swap& row : swaps) {
                if (row.folder && page != Page::analysis) {
                    continue; // the large-files and duplicates pages list files only
                }
                SCOPED_TRACE(std::string(row.what) + " / " + pageName(page) +
                             (permanent ? " / permanent" : " / trash"));
                const std::string folder = dir / ("case" + std::to_string(index++));
                const std::string item = folder + "/item";
                writeFile(row.folder ? item + "/inner.txt" : item, "shown content");
                writeFile(folder + "/twin", "shown content");

                const ScanCancellation cancel;
                const FileNode::Ptr root = DiskScanner::scan(folder, 0, cancel, {});
                ASSERT_TRUE(root);
                const auto at = std::find_if(root->children.begin(), root->children.end(),
                                             [](const FileNode::Ptr& node) { return node->name == "item"; });
                ASSERT_NE(at, root->children.end());
                const FileNode::Ptr node = *at;
                // The duplicates page's own plan: the item ticked, its twin kept.
                DuplicateResults::DeletionPlan plan;
                if (page == Page::duplicates) {
                    const auto groups = DuplicateFinder::find(root, 0, cancel, {});
                    ASSERT_EQ(groups.size(), 1u);
                    const auto& group = groups.front();
                    ASSERT_EQ(group.files.size(), group.found.size());
                    for (std::size_t i = 0; i < group.files.size(); ++i) {
                        plan.copies.push_back({group.files[i], group.found[i], group.files[i] == node, i == 0});
                    }
                }
                AppState state(m_services);
                state.setRootNode(root);
                state.setCurrentNode(root);

                row.change(item);
                const Tree before = snapshot(folder);
                const Tree trashBefore = snapshot(trash);
                switch (page) {
                case Page::analysis:
                    state.trashNode(node, permanent);
                    break;
                case Page::largeFiles:
                    state.deleteFileNodes({node}, permanent);
                    break;
                case Page::duplicates:
                    state.deleteDuplicatePlan(plan, permanent);
                    break;
                }
                ASSERT_TRUE(state.isDeleting());
                ASSERT_TRUE(test::waitUntil([&] { return !state.isDeleting(); }));

                if (std::find(row.goesOn.begin(), row.goesOn.end(), page) != row.goesOn.end()) {
                    EXPECT_EQ(snapshot(folder), without(before, "item"));
                    EXPECT_EQ(node->parent.lock(), nullptr);
                    continue;
                }
                EXPECT_EQ(snapshot(folder), before);
                EXPECT_EQ(node->parent.lock(), root);
                EXPECT_NE(state.alertMessage().value_or("").find(page == Page::duplicates ? groupChanged : changed),
                          std::string::npos)
                    << state.alertMessage().value_or("no alert");
                EXPECT_EQ(snapshot(trash), trashBefore) << "nothing moved, no record left";
            }
        }
    }
}

// A group's kept copy is looked at again on the deleting thread right before each of its copies
// goes, not only when the page planned the deletion: changed or gone before the first copy, no
// copy goes; changed after the first went, the second stays, holding the content that would
// otherwise be lost.
TEST_F(AppStateShownItem, TheKeptCopyIsLookedAtAgainRightBeforeEachCopyGoes) {
    enum class Change { none, rewritten, removed };
    const struct {
        const char* what;
        Change change;
        std::size_t before; // the copy (0 or 1) before which the kept copy changes
        std::size_t going;  // the ticked copies that go
        const char* reason; // the failures' reason
    } rows[] = {
        {"the kept copy as found", Change::none, 0, 2, nullptr},
        {"the kept copy rewritten before the first copy", Change::rewritten, 0, 0,
         "要保留的副本在查找后被修改或替换，这一组没有删除"},
        {"the kept copy removed before the first copy", Change::removed, 0, 0, "要保留的副本已不存在，这一组没有删除"},
        {"the kept copy rewritten after the first copy went", Change::rewritten, 1, 1,
         "要保留的副本在查找后被修改或替换，这一组没有删除"},
    };
    int index = 0;
    for (const bool permanent : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (permanent ? " / permanent" : " / trash"));
            const std::string folder = dir / ("group" + std::to_string(index++));
            for (const char* name : {"a", "b", "c"}) {
                writeFile(folder + "/" + name, "shown content");
            }
            const ScanCancellation cancel;
            const FileNode::Ptr root = DiskScanner::scan(folder, 0, cancel, {});
            ASSERT_TRUE(root);
            // The page's own plan: the rule ticks every copy but the one it keeps.
            DuplicateResults results;
            ASSERT_TRUE(
                results.finishSearch(results.beginSearch(), false,
                                     DuplicateResults::listed(DuplicateFinder::find(root, 0, cancel, {}), nullptr)));
            const DuplicateResults::DeletionPlan plan = results.planDeletion();
            std::string kept;
            std::vector<std::string> ticked;
            for (const auto& copy : plan.copies) {
                (copy.ticked ? ticked.emplace_back() : kept) = copy.node->path();
            }
            ASSERT_EQ(ticked.size(), 2u);

            AppServices services = m_services;
            std::size_t calls = 0;
            services.deleteItems =
                [&, real = m_services.deleteItems](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                                   const std::optional<std::string>& bundleID, bool allowAdmin) {
                    if (calls++ == row.before) {
                        if (row.change == Change::rewritten) {
                            test::rewriteKeepingLengthAndTime(kept, "SHOWN CONTENT");
                        } else if (row.change == Change::removed) {
                            EXPECT_EQ(::unlink(kept.c_str()), 0);
                        }
                    }
                    return real(requests, mode, bundleID, allowAdmin);
                };
            AppState state(services);
            state.setRootNode(root);
            state.setCurrentNode(root);
            state.deleteDuplicatePlan(plan, permanent);
            ASSERT_TRUE(test::waitUntil([&] { return !state.isDeleting(); }));

            std::size_t left = 0;
            for (const auto& path : ticked) {
                left += exists(path) ? 1 : 0;
            }
            EXPECT_EQ(2 - left, row.going);
            if (row.reason == nullptr) {
                EXPECT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
                continue;
            }
            EXPECT_NE(state.alertMessage().value_or("").find(L10n::t(row.reason)), std::string::npos)
                << state.alertMessage().value_or("no alert");
            // The content found is still on disk, in a copy that was to go.
            const std::string last = ticked.back().substr(folder.size() + 1);
            EXPECT_EQ(snapshot(folder)[last], "file:shown content");
        }
    }
}

} // namespace
} // namespace qnt
