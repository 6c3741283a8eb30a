#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "l10n/Formatters.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <sys/stat.h>

namespace qnt {
namespace {

namespace fs = std::filesystem;

// One recorded call of the deletion service.
struct DeleteCall {
    std::vector<std::string> urls;
    std::vector<DeletionRequest> requests;
    DeletionMode mode;
    std::optional<std::string> terminateBundleID;
    bool allowAdmin;
};

// A deletion service that records its calls, waits at an optional gate and answers from a script:
// a path listed in `failures` fails with the given message (none: no message), anything else
// succeeds. With `real`, the real service runs with its Trash inside the test's folder.
struct FakeDeleter {
    std::mutex mutex;
    std::vector<DeleteCall> calls;
    std::map<std::string, std::optional<std::string>> failures;
    test::Gate* gate = nullptr;
    bool throws = false;
    std::string realTrash; // non-empty: run the real service with this Trash

    void install(AppServices& services) {
        services.deleteItems = [this](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                      const std::optional<std::string>& bundleID, bool allowAdmin) {
            std::vector<std::string> urls;
            for (const auto& request : requests) {
                urls.push_back(request.url);
            }
            {
                std::lock_guard lock(mutex);
                calls.push_back({urls, requests, mode, bundleID, allowAdmin});
            }
            if (gate) {
                gate->wait();
            }
            if (throws) {
                throw std::runtime_error("service failed");
            }
            if (!realTrash.empty()) {
                DeletionEnvironment environment;
                environment.trashRoot = realTrash;
                return DeletionService::deleteItems(requests, mode, bundleID, allowAdmin, environment);
            }
            std::vector<DeletionOutcome> outcomes;
            for (const auto& url : urls) {
                auto failure = failures.find(url);
                if (failure == failures.end()) {
                    outcomes.push_back({url, true, std::nullopt, std::nullopt});
                } else {
                    outcomes.push_back({url, false, std::nullopt, failure->second});
                }
            }
            return outcomes;
        };
    }
    std::size_t callCount() {
        std::lock_guard lock(mutex);
        return calls.size();
    }
    // The paths handed to the service, in order, whichever call carried them.
    std::vector<std::string> urlsSent() {
        std::lock_guard lock(mutex);
        std::vector<std::string> urls;
        for (const auto& call : calls) {
            urls.insert(urls.end(), call.urls.begin(), call.urls.end());
        }
        return urls;
    }
};

// A tree that mirrors real files: <dir>/sub/a.bin (40 KB), <dir>/sub/b.bin (8 KB), <dir>/c.txt,
// <dir>/Tool.app (a package). Sizes are what the test says, not the disk's.
struct FixtureTree {
    test::TempDir dir{"qnt-delete-"};
    FileNode::Ptr root, sub, a, b, c, app;

    FixtureTree() {
        test::writeFile(dir / "sub/a.bin", std::string(40'000, 'a'));
        test::writeFile(dir / "sub/b.bin", std::string(8'000, 'b'));
        test::writeFile(dir / "c.txt", "c");
        test::writeFile(dir / "Tool.app/Contents/Info.plist", "x");
        root = FileNode::makeDirectory(dir.path());
        sub = FileNode::makeDirectory("sub");
        a = FileNode::makeFile("a.bin", 40'960, 40'000, std::nullopt);
        b = FileNode::makeFile("b.bin", 8'192, 8'000, std::nullopt);
        c = FileNode::makeFile("c.txt", 4'096, 1, std::nullopt);
        app = FileNode::makeDirectory("Tool.app");
        app->isPackage = true;
        sub->append(a);
        sub->append(b);
        root->append(sub);
        root->append(c);
        root->append(app);
        root->finalizeTree();
        test::identifyFromDisk(*root);
    }
    void showIn(AppState& state) const {
        state.setRootNode(root);
        state.setCurrentNode(root);
        state.setSelectedNode(a);
    }
};

// System Data items as a listing gives them; the fake deletion never looks at what was listed.
std::vector<DeletionRequest> listed(std::initializer_list<std::string> paths) {
    std::vector<DeletionRequest> items;
    for (const auto& path : paths) {
        items.push_back({path, {}, std::nullopt});
    }
    return items;
}

// A protection rule that refuses exactly one path.
std::function<std::optional<std::string>(const std::string&)> protectOnly(const std::string& protectedPath) {
    return [protectedPath](const std::string& path) -> std::optional<std::string> {
        if (path == protectedPath) {
            return std::string("系统保护路径，无法删除");
        }
        return std::nullopt;
    };
}

class AppStateDeletion : public test::StateTest {
protected:
    void SetUp() override { m_deleter.install(m_services); }
    bool waitForDeletion(AppState& state) {
        return test::waitUntil([&] { return !state.isDeleting(); });
    }
    FakeDeleter m_deleter;
    AppServices m_services = test::fakeServices();
};

TEST_F(AppStateDeletion, TrashNodeMovesTheFileToTheTrashAndAdjustsTheTree) {
    FixtureTree tree;
    test::TempDir trash("qnt-trash-");
    m_deleter.realTrash = trash.path();
    AppState state(m_services);
    tree.showIn(state);
    const std::int64_t rootBefore = tree.root->size;
    const std::int64_t subBefore = tree.sub->size;

    state.trashNode(tree.a, false);
    EXPECT_TRUE(state.isDeleting());
    ASSERT_TRUE(waitForDeletion(state));

    EXPECT_FALSE(fs::exists(tree.dir / "sub/a.bin"));
    EXPECT_TRUE(fs::exists(trash.path() + "/files/a.bin"));
    EXPECT_EQ(tree.sub->size, subBefore - 40'960);
    EXPECT_EQ(tree.root->size, rootBefore - 40'960);
    EXPECT_EQ(tree.sub->fileCount, 1);
    EXPECT_EQ(tree.sub->children.size(), 1u);
    EXPECT_EQ(state.currentNode(), tree.sub);
    EXPECT_EQ(state.selectedNode(), tree.sub);
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "已移到废纸篓：约 " + formattedBytesShort(40'960) + "，清空废纸篓后释放");
    EXPECT_FALSE(state.alertMessage().has_value());
    ASSERT_EQ(m_deleter.calls.size(), 1u);
    EXPECT_EQ(m_deleter.calls[0].mode, DeletionMode::trash);
    EXPECT_FALSE(m_deleter.calls[0].terminateBundleID.has_value());
}

// Asked to stop while the first of three files is being moved (the program is asked to end):
// that file goes whole, the other two are never handed to the service and stay in the tree.
TEST_F(AppStateDeletion, AStopEndsTheBatchAfterTheItemItIsAt) {
    FixtureTree tree;
    test::TempDir trash("qnt-trash-");
    m_deleter.realTrash = trash.path();
    test::Gate gate;
    m_deleter.gate = &gate;
    AppState state(m_services);
    tree.showIn(state);
    state.stopDeletionAfterCurrentItem(); // no deletion runs: nothing to stop, nothing kept for later
    state.deleteFileNodes({tree.a, tree.b, tree.c}, false);
    ASSERT_TRUE(test::waitUntil([&] { return m_deleter.callCount() == 1; }));
    state.stopDeletionAfterCurrentItem();
    gate.open();
    ASSERT_TRUE(waitForDeletion(state));

    EXPECT_EQ(m_deleter.urlsSent(), std::vector<std::string>{tree.dir / "sub/a.bin"});
    EXPECT_TRUE(fs::exists(trash.path() + "/files/a.bin"));
    EXPECT_TRUE(fs::exists(trash.path() + "/info/a.bin.trashinfo"));
    EXPECT_TRUE(fs::exists(tree.dir / "sub/b.bin"));
    EXPECT_TRUE(fs::exists(tree.dir / "c.txt"));
    EXPECT_EQ(tree.a->parent.lock(), nullptr);
    EXPECT_EQ(tree.b->parent.lock(), tree.sub);
    EXPECT_EQ(tree.c->parent.lock(), tree.root);
    EXPECT_TRUE(state.alertMessage().has_value()) << "the two left count as not deleted";

    state.deleteFileNodes({tree.b}, false); // the next deletion runs whole
    ASSERT_TRUE(waitForDeletion(state));
    EXPECT_FALSE(fs::exists(tree.dir / "sub/b.bin"));
}

TEST_F(AppStateDeletion, ProtectedNodesAreRefusedWithTheirReason) {
    FixtureTree tree;
    m_services.protectionReason = protectOnly(tree.c->path());
    // A bind of a system folder made over a.bin's folder after the confirmation was shown.
    const std::string bound = "该项目也是「/etc/hostname」：系统保护路径，无法删除";
    m_services.judgePlace = [bound, a = tree.a->path()](const std::string& path) {
        return path == a ? PlaceVerdict{bound, "/etc/hostname"} : PlaceVerdict{};
    };
    AppState state(m_services);
    tree.showIn(state);
    const std::vector<std::pair<FileNode::Ptr, std::string>> refused{
        {tree.root, L10n::t("不能删除正在分析的根目录")},
        {tree.c, *m_services.protectionReason(tree.c->path())},
        {tree.a, bound},
    };
    for (const bool permanent : {false, true}) {
        for (const auto& [node, reason] : refused) {
            SCOPED_TRACE(node->name);
            state.setAlertMessage(std::nullopt);
            state.trashNode(node, permanent);
            EXPECT_FALSE(state.isDeleting());
            EXPECT_EQ(state.alertMessage(), reason);
        }
    }
    EXPECT_EQ(m_deleter.callCount(), 0u);
    EXPECT_FALSE(state.toast().has_value());
    EXPECT_TRUE(fs::exists(tree.dir / "sub/a.bin"));
}

TEST_F(AppStateDeletion, NodeOfAReplacedTreeIsDetachedButTheViewStays) {
    FixtureTree tree;
    test::Gate gate;
    m_deleter.gate = &gate;
    AppState state(m_services);
    tree.showIn(state);
    state.trashNode(tree.a, true);
    ASSERT_TRUE(state.isDeleting());

    // A rescan (or the settings page's clear) replaces the tree while the deletion runs.
    FixtureTree other;
    other.showIn(state);
    gate.open();
    ASSERT_TRUE(waitForDeletion(state));

    EXPECT_TRUE(tree.a->parent.expired());
    EXPECT_EQ(tree.sub->children.size(), 1u);
    EXPECT_EQ(state.rootNode(), other.root);
    EXPECT_EQ(state.currentNode(), other.root);
    EXPECT_EQ(state.selectedNode(), other.a);
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "已永久删除：约 " + formattedBytesShort(40'960));
}

TEST_F(AppStateDeletion, FailedNodeDeletionGoesToTheAlert) {
    const struct {
        std::optional<std::string> message;
        bool throws;
        std::string alert;
    } cases[] = {
        {std::string("权限不足"), false, "权限不足"},
        {std::nullopt, false, "删除失败"},
        {std::nullopt, true, "删除失败"},
    };
    for (const auto& c : cases) {
        FixtureTree tree;
        m_deleter.failures = {{tree.a->path(), c.message}};
        m_deleter.throws = c.throws;
        AppState state(m_services);
        tree.showIn(state);
        state.trashNode(tree.a, false);
        ASSERT_TRUE(waitForDeletion(state));
        EXPECT_EQ(state.alertMessage(), std::optional<std::string>(c.alert));
        EXPECT_EQ(tree.a->parent.lock(), tree.sub);
        EXPECT_EQ(state.selectedNode(), tree.a);
        EXPECT_FALSE(state.toast().has_value());
    }
}

// A tree scanned through a link into a protected place (here the memory file system below
// "/dev"): deleting a file of it from the inspector leaves the file and the tree as they are,
// and the alert gives the protection reason the real place has, naming that place.
TEST_F(AppStateDeletion, AFileReachedThroughALinkIntoAProtectedPlaceStays) {
    std::string scratch = "/dev/shm/qnt-app-protected-XXXXXX";
    if (::mkdtemp(scratch.data()) == nullptr) {
        GTEST_SKIP() << "no /dev/shm to stand for a protected place";
    }
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup{scratch};
    test::writeFile(scratch + "/a.bin", "victim");
    test::TempDir dir("qnt-delete-");
    test::TempDir trash("qnt-trash-");
    ASSERT_EQ(::symlink(scratch.c_str(), (dir / "alias").c_str()), 0);
    m_deleter.realTrash = trash.path();
    const auto root = FileNode::makeDirectory(dir / "alias");
    const auto file = FileNode::makeFile("a.bin", 4'096, 6, std::nullopt);
    root->append(file);
    root->finalizeTree();
    for (const bool permanent : {false, true}) {
        AppState state(m_services);
        state.setRootNode(root);
        state.setCurrentNode(root);
        state.setSelectedNode(file);
        state.trashNode(file, permanent);
        ASSERT_TRUE(waitForDeletion(state));
        EXPECT_EQ(state.alertMessage(),
                  L10n::format("该项目也是「%@」：%@", {scratch + "/a.bin", L10n::t("系统保护路径，无法删除")}));
        EXPECT_EQ(file->parent.lock(), root);
        EXPECT_TRUE(fs::exists(scratch + "/a.bin"));
    }
}

TEST_F(AppStateDeletion, RequestsWhileDeletingAreIgnored) {
    FixtureTree tree;
    test::Gate gate;
    m_deleter.gate = &gate;
    AppState state(m_services);
    tree.showIn(state);
    state.trashNode(tree.a, false);
    int completions = 0;
    state.trashNode(tree.b, false);
    state.deleteFileNodes({tree.b}, false, [&](const std::set<std::string>&) { ++completions; });
    // Refused, and said so: a caller waiting for the completion would otherwise wait for ever.
    EXPECT_FALSE(state.deleteSystemDataItems(listed({tree.dir / "c.txt"}), false,
                                             [&](const std::set<std::string>&) { ++completions; }));
    gate.open();
    ASSERT_TRUE(waitForDeletion(state));
    test::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(m_deleter.callCount(), 1u);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tree.b->parent.lock(), tree.sub);
}

TEST_F(AppStateDeletion, FileNodesWithNothingToDeleteDoNothing) {
    FixtureTree tree;
    AppState state(m_services);
    tree.showIn(state);
    int completions = 0;
    state.deleteFileNodes({tree.sub, tree.app, tree.root}, false, [&](const std::set<std::string>&) { ++completions; });
    state.deleteFileNodes({}, false, [&](const std::set<std::string>&) { ++completions; });
    EXPECT_FALSE(state.deleteSystemDataItems({}, false, [&](const std::set<std::string>&) { ++completions; }));
    EXPECT_FALSE(state.isDeleting());
    test::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(m_deleter.callCount(), 0u);
    EXPECT_FALSE(state.alertMessage().has_value());
    EXPECT_FALSE(state.toast().has_value());
}

// A file the protection rules refuse, or one that left the tree since a page listed it (deleted
// from another page: it knows only its name now), is not deleted, and the alert says why.
TEST_F(AppStateDeletion, ARefusedFileIsSaidWhy) {
    FixtureTree tree;
    m_services.protectionReason = [](const std::string& path) -> std::optional<std::string> {
        return path.starts_with("/") && !path.ends_with("/c.txt")
                   ? std::nullopt
                   : std::optional<std::string>("系统保护路径，无法删除");
    };
    AppState state(m_services);
    tree.showIn(state);
    tree.b->removeFromParentAdjustingAncestors();
    int completions = 0;
    state.deleteFileNodes({tree.c, tree.b}, false, [&](const std::set<std::string>&) { ++completions; });
    ASSERT_TRUE(waitForDeletion(state));
    EXPECT_EQ(completions, 0) << "nothing was handed to the deletion";
    EXPECT_EQ(m_deleter.callCount(), 0u);
    EXPECT_EQ(state.alertMessage(),
              L10n::format("成功 %@ 项，失败 %@ 项。\n\n%@",
                           {Count::plain(0), Count::plain(2),
                            "• c.txt：系统保护路径，无法删除\n• b.bin：" + L10n::t("项目已不存在")}));
}

// A confirmation's promise leaves out, in count and size, a file the deletion would refuse where
// it lies, and all its files are judged by one judge made for it: the mount table is read once
// per promise, not once per file.
TEST_F(AppStateDeletion, APromiseLeavesOutWhatItsOneJudgeRefuses) {
    FixtureTree tree;
    int judges = 0;
    m_services.listJudgement = [&judges, refused = tree.dir / "sub/b.bin"] {
        ++judges;
        return DeletionService::PlaceJudgement([protect = protectOnly(refused)](const std::string& path) {
            return PlaceVerdict{protect(path), {}};
        });
    };
    AppState state(m_services);
    tree.showIn(state);
    const AppState::DeletionPromise promise = state.deletionPromise({tree.a, tree.b, tree.c}, true);
    EXPECT_EQ(promise.files, 2u);
    EXPECT_EQ(promise.bytes, tree.a->size + tree.c->size);
    EXPECT_EQ(judges, 1);
}

TEST_F(AppStateDeletion, DeletedSelectedFileMovesTheSelectionToItsFolder) {
    FixtureTree tree;
    test::TempDir trash("qnt-trash-");
    m_deleter.realTrash = trash.path();
    AppState state(m_services);
    tree.showIn(state);
    const std::int64_t rootBefore = tree.root->size;
    int completions = 0;
    // The same node twice and a folder: the folder is left out, the file deleted and counted once.
    state.deleteFileNodes({tree.a, tree.sub, tree.a, tree.c}, false,
                          [&](const std::set<std::string>&) { ++completions; });
    ASSERT_TRUE(waitForDeletion(state));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(m_deleter.urlsSent(), (std::vector<std::string>{tree.dir / "sub/a.bin", tree.dir / "c.txt"}));
    EXPECT_EQ(state.selectedNode(), tree.sub);
    EXPECT_EQ(tree.root->size, rootBefore - 40'960 - 4'096);
    EXPECT_EQ(tree.root->fileCount, 1);
    EXPECT_FALSE(fs::exists(tree.dir / "c.txt"));
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "已移到废纸篓：约 " + formattedBytesShort(40'960 + 4'096) + "，清空废纸篓后释放");
}

TEST_F(AppStateDeletion, FileWithAnInvalidUtf8NameIsDeletedAndDetached) {
    test::TempDir dir("qnt-delete-bytes-");
    const std::string name = "bad\xff\xfe name.bin";
    test::writeFile(dir / name, "data");
    auto root = FileNode::makeDirectory(dir.path());
    auto file = FileNode::makeFile(name, 4'096, 4, std::nullopt);
    root->append(file);
    root->finalizeTree();
    test::identifyFromDisk(*root);
    test::TempDir trash("qnt-trash-");
    m_deleter.realTrash = trash.path();
    AppState state(m_services);
    state.setRootNode(root);
    state.setCurrentNode(root);
    state.deleteFileNodes({file}, true);
    ASSERT_TRUE(waitForDeletion(state));
    EXPECT_FALSE(fs::exists(dir / name));
    EXPECT_TRUE(root->children.empty());
    EXPECT_FALSE(state.alertMessage().has_value());
}

TEST_F(AppStateDeletion, SummaryAlertListsAtMostFourFailures) {
    test::TempDir dir("qnt-delete-many-");
    auto root = FileNode::makeDirectory(dir.path());
    std::vector<FileNode::Ptr> files;
    for (int i = 0; i < 7; ++i) {
        auto f = FileNode::makeFile("f" + std::to_string(i), 1'000, 1'000, std::nullopt);
        root->append(f);
        files.push_back(f);
    }
    root->finalizeTree();
    // f0 succeeds; f1..f6 fail, f3 without a message.
    for (int i = 1; i < 7; ++i) {
        m_deleter.failures[files[i]->path()] =
            i == 3 ? std::nullopt : std::optional<std::string>("错误" + std::to_string(i));
    }
    AppState state(m_services);
    state.setRootNode(root);
    state.setCurrentNode(root);
    std::optional<std::set<std::string>> deleted;
    state.deleteFileNodes(files, false, [&](const std::set<std::string>& gone) { deleted = gone; });
    ASSERT_TRUE(waitForDeletion(state));
    // The completion is told what went, so a page drops exactly those rows.
    EXPECT_EQ(deleted, std::optional<std::set<std::string>>({dir / "f0"}));
    EXPECT_EQ(
        state.alertMessage(),
        std::optional<std::string>("成功 1 项，失败 6 项。\n\n• f1：错误1\n• f2：错误2\n• f3：删除失败\n• f4：错误4"));
    EXPECT_FALSE(state.toast().has_value());
    EXPECT_EQ(root->children.size(), 6u); // the success is applied all the same
}

// Many deleted files leave the tree a slice at a time, the window answering between slices: at
// each step the totals of every folder are those of what it still holds, and the deletion counts
// as running (nothing new can start) until the last file is detached; then the notice and the
// completion follow, once.
TEST_F(AppStateDeletion, ManyDeletedFilesLeaveTheTreeInSlices) {
    constexpr int kFolders = 4;
    constexpr int kPerFolder = 3'000;
    test::TempDir dir("qnt-delete-slices-");
    auto root = FileNode::makeDirectory(dir.path());
    std::vector<FileNode::Ptr> files;
    for (int f = 0; f < kFolders; ++f) {
        auto folder = FileNode::makeDirectory("d" + std::to_string(f));
        for (int i = 0; i < kPerFolder; ++i) {
            auto file = FileNode::makeFile("f" + std::to_string(i), 4'096, 4'000, std::nullopt);
            folder->append(file);
            files.push_back(file);
        }
        root->append(folder);
    }
    root->finalizeTree();
    AppState state(m_services);
    state.setRootNode(root);
    state.setCurrentNode(root);
    state.setSelectedNode(files.front());
    const auto whole = [&] {
        std::int64_t size = 0;
        std::int64_t count = 0;
        for (const auto& folder : root->children) {
            std::int64_t inside = 0;
            for (const auto& file : folder->children) {
                inside += file->size;
            }
            if (folder->size != inside || folder->fileCount != std::int64_t(folder->children.size())) {
                return false;
            }
            size += folder->size;
            count += folder->fileCount;
        }
        return root->size == size && root->fileCount == count;
    };
    // The selected file goes in the first slice: the selection follows it there.
    std::size_t leftWhenSelectionMoved = 0;
    bool wholeThen = false;
    bool runningThen = false;
    QObject::connect(&state, &AppState::selectedNodeChanged, &state, [&] {
        if (state.selectedNode() != files.front()) {
            leftWhenSelectionMoved = static_cast<std::size_t>(root->fileCount);
            wholeThen = whole();
            runningThen = state.isDeleting();
        }
    });
    std::size_t leftWhenEnded = files.size();
    QObject::connect(&state, &AppState::isDeletingChanged, &state, [&] {
        if (!state.isDeleting()) {
            leftWhenEnded = static_cast<std::size_t>(root->fileCount);
        }
    });
    int completions = 0;
    std::size_t deleted = 0;
    state.deleteFileNodes(files, false, [&](const std::set<std::string>& gone) {
        ++completions;
        deleted = gone.size();
    });
    ASSERT_TRUE(waitForDeletion(state));
    EXPECT_GT(leftWhenSelectionMoved, 0u) << "not all in one go";
    EXPECT_LT(leftWhenSelectionMoved, files.size());
    EXPECT_TRUE(wholeThen);
    EXPECT_TRUE(runningThen) << "a deletion half applied still runs";
    EXPECT_EQ(state.selectedNode(), root->children.front());
    EXPECT_EQ(leftWhenEnded, 0u);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(deleted, files.size());
    EXPECT_EQ(root->size, 0);
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text,
              "已移到废纸篓：约 " + formattedBytesShort(4'096 * std::int64_t(files.size())) + "，清空废纸篓后释放");
}

TEST_F(AppStateDeletion, SystemDataItemsAreMeasuredBeforeDeleting) {
    std::vector<std::string> measured;
    m_services.measureItem = [&](const std::string& path) {
        measured.push_back(path);
        return FileSizeResult{.bytes = 1'500'000, .files = 1, .dirs = 0, .errors = 0, .linked = {}};
    };
    AppState state(m_services);
    int completions = 0;
    EXPECT_TRUE(state.deleteSystemDataItems(listed({"/x/Caches/one", "/x/Caches/two"}), false,
                                            [&](const std::set<std::string>&) { ++completions; }));
    ASSERT_TRUE(waitForDeletion(state));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(measured, (std::vector<std::string>{"/x/Caches/one", "/x/Caches/two"}));
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "已移到废纸篓：约 " + formattedBytesShort(3'000'000));

    m_deleter.failures = {{"/private/var/x", std::string("系统保护路径，无法删除")}};
    std::set<std::string> deleted;
    state.deleteSystemDataItems(listed({"/private/var/x", "/x/Caches/one"}), true,
                                [&](const std::set<std::string>& gone) {
                                    deleted = gone;
                                    ++completions;
                                });
    ASSERT_TRUE(waitForDeletion(state));
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(deleted, std::set<std::string>{"/x/Caches/one"});
    EXPECT_EQ(m_deleter.calls.back().mode, DeletionMode::permanent);
    EXPECT_EQ(state.alertMessage(),
              std::optional<std::string>("成功 1 项，失败 1 项。\n\n• x：系统保护路径，无法删除"));
}

TEST_F(AppStateDeletion, GoneStateNeverCallsTheCompletion) {
    FixtureTree tree;
    test::Gate gate;
    m_deleter.gate = &gate;
    auto* state = new AppState(m_services);
    tree.showIn(*state);
    bool completed = false;
    state->deleteFileNodes({tree.a}, false, [&](const std::set<std::string>&) { completed = true; });
    delete state;
    gate.open();
    test::spin(std::chrono::milliseconds(100));
    EXPECT_FALSE(completed);
    EXPECT_EQ(tree.a->parent.lock(), tree.sub);
}

TEST_F(AppStateDeletion, GoneStateAllowsNoAdministratorFallback) {
    // System Data items are measured before they are deleted: the job is held there, already
    // started while the state was alive and allowed it, and the state goes meanwhile.
    UserDefaults::standard().set("allowAdminDelete", true);
    test::Gate measuring;
    std::atomic<bool> held{false};
    m_services.measureItem = [&](const std::string&) {
        held = true;
        measuring.wait();
        return FileSizeResult{.bytes = 1, .files = 1, .dirs = 0, .errors = 0, .linked = {}};
    };
    auto* state = new AppState(m_services);
    bool completed = false;
    state->deleteSystemDataItems(listed({"/x/Caches/one"}), false,
                                 [&](const std::set<std::string>&) { completed = true; });
    ASSERT_TRUE(test::waitUntil([&] { return held.load(); }));
    delete state;
    measuring.open();
    ASSERT_TRUE(test::waitUntil([&] { return m_deleter.callCount() == 1; }));
    test::spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(m_deleter.calls[0].allowAdmin);
    EXPECT_FALSE(completed);
}

TEST_F(AppStateDeletion, DetachWaitsForAWalkOfTheTree) {
    FixtureTree tree;
    AppState state(m_services);
    tree.showIn(state);
    std::atomic<bool> walking{false};
    std::atomic<bool> sawWholeTree{false};
    std::thread walker([&, guard = state.treeGuard()] {
        std::shared_lock lock(*guard);
        walking = true;
        // Long enough for the deletion to come back and try to detach meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sawWholeTree = tree.root->collectFiles(0).size() == 3;
    });
    ASSERT_TRUE(test::waitUntil([&] { return walking.load(); }));
    state.deleteFileNodes({tree.a}, false);
    ASSERT_TRUE(waitForDeletion(state));
    walker.join();
    EXPECT_TRUE(sawWholeTree);
    EXPECT_TRUE(tree.a->parent.expired());
}

// A real tree with files of several hard links, scanned by the real scanner:
//   scan/both/a and scan/both/b each hold a name of big.bin (3 MB, a third name lies outside the
//   scanned folder), pair.bin (2 MB, exactly these two names) and small.bin (folded into its
//   folder, a third name outside); scan/other holds an unrelated file.
// The scan charges each file to the folder it walks first ("carrier"), the other one ("spare")
// counts the names without bytes.
struct LinkedTree {
    test::TempDir dir{"qnt-links-"};
    std::string scan = dir / "scan";
    FileNode::Ptr root;
    std::string carrier, spare; // "both/a" and "both/b", in the order the scan counts them

    LinkedTree() {
        test::makeDirs(scan + "/both/b");
        test::makeDirs(dir / "outside");
        const auto linked = [&](const std::string& name, std::size_t bytes, bool outside) {
            test::writeFile(scan + "/both/a/" + name, std::string(bytes, 'x'));
            EXPECT_EQ(::link((scan + "/both/a/" + name).c_str(), (scan + "/both/b/" + name).c_str()), 0);
            if (outside) {
                EXPECT_EQ(::link((scan + "/both/a/" + name).c_str(), (dir / "outside/" + name).c_str()), 0);
            }
        };
        linked("big.bin", 3'000'000, true);
        linked("pair.bin", 2'000'000, false);
        linked("small.bin", 20'000, true);
        test::writeFile(scan + "/other/filler.bin", std::string(1'500'000, 'f'));
        ScanCancellation token;
        root = DiskScanner::scan(scan, 1'000'000, token, [](const ScanProgress&) {});
        carrier = node("both/a/big.bin") ? "both/a" : "both/b";
        spare = carrier == "both/a" ? "both/b" : "both/a";
    }
    // The node at a path relative to the scanned folder; null when there is none.
    [[nodiscard]] FileNode::Ptr node(const std::string& relative) const {
        std::vector<FileNode::Ptr> stack{root};
        while (!stack.empty()) {
            FileNode::Ptr n = stack.back();
            stack.pop_back();
            if (n->path() == scan + "/" + relative) {
                return n;
            }
            stack.insert(stack.end(), n->children.begin(), n->children.end());
        }
        return nullptr;
    }
    // "C" and "S" at the start of a relative path stand for the carrier and the spare folder.
    [[nodiscard]] std::string resolve(const std::string& relative) const {
        if (relative.starts_with("C")) {
            return carrier + relative.substr(1);
        }
        if (relative.starts_with("S")) {
            return spare + relative.substr(1);
        }
        return relative;
    }
    [[nodiscard]] std::int64_t namesOnDisk() const {
        std::int64_t names = 0;
        for (const auto& entry : fs::recursive_directory_iterator(scan)) {
            names += entry.is_regular_file() ? 1 : 0;
        }
        return names;
    }
};

// Deleting names of hard-linked files, one name, both names, a folder holding names whose other
// names lie elsewhere, to the Trash or for good: afterwards the scanned folder's total is du's
// again, the folder holding both names keeps blocks a remaining name holds, and the notice counts
// only blocks that no name holds any more (du of the folder holding everything but the Trash).
TEST_F(AppStateDeletion, HardLinkedNamesKeepTotalsAtDuAndNoticesAtWhatIsFreed) {
    struct Step {
        bool wholeNode; // trashNode of one node, else deleteFileNodes of the listed files
        std::vector<std::string> paths;
        bool permanent;
    };
    const std::vector<std::vector<Step>> rows{
        {{false, {"C/big.bin"}, false}},
        {{false, {"C/big.bin", "C/pair.bin"}, true}},
        {{true, {"C/big.bin"}, true}},
        {{true, {"C"}, false}},
        {{true, {"S"}, true}},
        {{true, {"both"}, false}},
        {{false, {"C/pair.bin"}, true}, {false, {"S/pair.bin"}, true}},
        {{true, {"C"}, false}, {true, {"S"}, false}},
        {{true, {"S"}, true}, {false, {"C/big.bin", "C/pair.bin"}, true}},
    };
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        LinkedTree tree;
        ASSERT_NE(tree.root, nullptr);
        ASSERT_EQ(tree.root->size, test::duBytes(tree.scan));
        test::TempDir trash("qnt-trash-");
        m_deleter.realTrash = trash.path();
        AppState state(m_services);
        state.setRootNode(tree.root);
        state.setCurrentNode(tree.root);
        for (const Step& step : rows[row]) {
            const std::int64_t held = test::duBytes(tree.dir.path());
            const auto toastBefore = state.toast();
            if (step.wholeNode) {
                const FileNode::Ptr node = tree.node(tree.resolve(step.paths.front()));
                ASSERT_NE(node, nullptr) << step.paths.front();
                state.trashNode(node, step.permanent);
            } else {
                std::vector<FileNode::Ptr> nodes;
                for (const auto& path : step.paths) {
                    nodes.push_back(tree.node(tree.resolve(path)));
                    ASSERT_NE(nodes.back(), nullptr) << path;
                }
                state.deleteFileNodes(nodes, step.permanent);
            }
            ASSERT_TRUE(waitForDeletion(state));
            ASSERT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
            ASSERT_FALSE(fs::exists(tree.scan + "/" + tree.resolve(step.paths.front())));

            EXPECT_EQ(tree.root->size, test::duBytes(tree.scan));
            if (const FileNode::Ptr both = tree.node("both")) {
                EXPECT_EQ(both->size, test::duBytes(tree.scan + "/both"));
            }
            EXPECT_EQ(tree.root->fileCount, tree.namesOnDisk());
            const std::int64_t freed = held - test::duBytes(tree.dir.path());
            ASSERT_TRUE(state.toast().has_value());
            EXPECT_NE(state.toast(), toastBefore);
            EXPECT_EQ(state.toast()->text,
                      step.permanent ? "已永久删除：约 " + formattedBytesShort(freed)
                                     : "已移到废纸篓：约 " + formattedBytesShort(freed) + "，清空废纸篓后释放");
            // Totals made again from the folders' own counters agree with what the deletions left.
            const std::int64_t total = tree.root->size;
            tree.root->finalizeTree();
            EXPECT_EQ(tree.root->size, total);
        }
    }
}

// The name that takes over the blocks of a file shown as a node is shown as a node in its place.
TEST_F(AppStateDeletion, RemainingNameOfALargeFileBecomesItsNode) {
    LinkedTree tree;
    ASSERT_NE(tree.root, nullptr);
    const FileNode::Ptr spare = tree.node(tree.spare);
    ASSERT_NE(spare, nullptr);
    const std::int64_t spareFiles = spare->fileCount;
    ASSERT_EQ(tree.node(tree.spare + "/big.bin"), nullptr);
    const FileNode::Ptr big = tree.node(tree.carrier + "/big.bin");
    AppState state(m_services);
    state.setRootNode(tree.root);
    state.setCurrentNode(tree.root);
    state.deleteFileNodes({big}, true);
    ASSERT_TRUE(waitForDeletion(state));

    const FileNode::Ptr heir = tree.node(tree.spare + "/big.bin");
    ASSERT_NE(heir, nullptr);
    EXPECT_EQ(heir->size, big->size);
    EXPECT_EQ(heir->logicalSize, 3'000'000);
    EXPECT_EQ(heir->modifiedAt, big->modifiedAt);
    EXPECT_EQ(spare->fileCount, spareFiles);
    EXPECT_EQ(spare->ownFileCount, spareFiles - 1);
    // Its folder, now the larger of the two, moves in front of the other.
    EXPECT_EQ(tree.node("both")->children.front(), spare);

    // It shows the same file as the name it stands in for: a deletion of it asks for that file.
    state.deleteFileNodes({heir}, true);
    ASSERT_TRUE(waitForDeletion(state));
    ASSERT_EQ(m_deleter.calls.back().requests.size(), 1u);
    EXPECT_TRUE(m_deleter.calls.back().requests.front().shown ==
                ItemIdentity::atPath(tree.scan + "/" + tree.spare + "/big.bin"));
}

TEST_F(AppStateDeletion, AdministratorFallbackFollowsTheSetting) {
    for (bool allowed : {true, false}) {
        UserDefaults::standard().set("allowAdminDelete", allowed);
        FixtureTree tree;
        AppState state(m_services);
        tree.showIn(state);
        state.trashNode(tree.a, true);
        ASSERT_TRUE(waitForDeletion(state));
        EXPECT_EQ(m_deleter.calls.back().allowAdmin, allowed);
    }
}

} // namespace
} // namespace qnt
