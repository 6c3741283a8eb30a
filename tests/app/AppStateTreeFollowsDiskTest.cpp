#include "AppTestSupport.h"
#include "OwnMountNamespace.h"
#include "TestSupport.h"
#include "TreeOnDisk.h"
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "engine/DuplicateFinder.h"
#include "engine/FileSizeCalculator.h"
#include "model/DuplicateResults.h"
#include "platform/UserDefaults.h"
#include "services/DeletionService.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

// Seeded, reproducible sequences of moves to the Trash and deletions for good, drawn from every
// page that deletes, over a folder that holds files too small to be shown, hard links within and
// across folders, a folder bound inside it, a memory file system mounted in it, a folder that
// cannot be read and a Trash or none. After each step every folder of the tree the state edited
// is what a fresh scan of the same folder finds, and its root what du and find find.

namespace qnt {
namespace {

namespace fs = std::filesystem;

enum class Page { analysis, largeFiles, duplicates, systemData, leftovers };

const char* nameOf(Page page) {
    switch (page) {
    case Page::analysis:
        return "analysis";
    case Page::largeFiles:
        return "large files";
    case Page::duplicates:
        return "duplicates";
    case Page::systemData:
        return "System Data";
    case Page::leftovers:
        return "leftovers";
    }
    return "?";
}

// What the scanned folder holds besides its plain files.
struct Features {
    bool trash = false;          // the home Trash, with items, exists before the scan
    bool bind = false;           // Dups is bound at DupsBind inside the folder
    bool memory = false;         // a memory file system is mounted at vol inside it
    bool sealed = false;         // Private/Locked cannot be read
    bool filesElsewhere = false; // the Trash's files folder is another file system, so moves to it fail
    [[nodiscard]] bool mounts() const { return bind || memory || filesElsewhere; }
};

// One deletion: the page, the item (relative to the scanned folder; empty: drawn) and the mode.
struct Step {
    Page page;
    std::string item;
    bool permanent = false;
};

struct Sequence {
    const char* name;
    std::uint32_t seed;
    Features with;
    std::vector<Step> opening; // then drawnSteps drawn from pages (none given: every page)
    int drawnSteps;
    std::vector<Page> pages{};
};

constexpr std::int64_t kThreshold = 1'000'000; // the default "minFileSizeMB" of 1

class Folder {
public:
    Folder(const std::string& home, const Features& with) : m_home(home) {
        test::writeFile(home + "/Caches/app/small.txt", std::string(300'000, 's'));
        test::writeFile(home + "/Caches/app/big.bin", std::string(2'000'000, 'B'));
        test::writeFile(home + "/Caches/app/notes/n1.txt", std::string(4'000, 'n'));
        test::writeFile(home + "/Prefs/a.plist", std::string(5'000, 'a'));
        test::writeFile(home + "/Prefs/b.plist", std::string(7'000, 'b'));
        test::writeFile(home + "/b/one.bin", std::string(1'500'000, '1'));
        link(home + "/b/one.bin", home + "/keep/one.bin");
        test::writeFile(home + "/b/c/two.bin", std::string(1'200'000, '2'));
        test::writeFile(home + "/b/c/d/small.txt", "small");
        test::writeFile(home + "/keep/shared.txt", std::string(60'000, 'h'));
        link(home + "/keep/shared.txt", home + "/keep/sub/shared.txt");
        link(home + "/keep/shared.txt", home + "/Caches/app/shared.txt");
        const std::string x(1'200'000, 'x');
        const std::string y(1'100'000, 'y');
        test::writeFile(home + "/Dups/d1.bin", x);
        test::writeFile(home + "/Dups/d2.bin", x);
        test::writeFile(home + "/Dups/d3.bin", y);
        link(home + "/Dups/d1.bin", home + "/Dups/inner/d1-again.bin");
        test::writeFile(home + "/Docs/copy.bin", x);
        test::writeFile(home + "/Docs/y.bin", y);
        if (with.trash) {
            const std::string trash = home + "/.local/share/Trash";
            test::writeFile(trash + "/files/old/old.bin", std::string(1'100'000, 'O'));
            test::writeFile(trash + "/files/old.txt", "old");
            test::writeFile(trash + "/info/old.trashinfo", "[Trash Info]\n");
            test::writeFile(trash + "/info/old.txt.trashinfo", "[Trash Info]\n");
        }
        if (with.bind) {
            mount(home + "/Dups", home + "/DupsBind", nullptr, MS_BIND);
        }
        if (with.memory) {
            mount("tmpfs", home + "/vol", "tmpfs", 0);
            test::writeFile(home + "/vol/b2/x.bin", std::string(1'300'000, 'v'));
            test::writeFile(home + "/vol/b2/small.txt", "small");
            test::writeFile(home + "/vol/copy.bin", x);
            test::writeFile(home + "/vol/pair-a.bin", std::string(1'100'000, 'p'));
            link(home + "/vol/pair-a.bin", home + "/vol/b2/pair-b.bin");
        }
        if (with.filesElsewhere) {
            mount("tmpfs", home + "/.local/share/Trash/files", "tmpfs", 0);
        }
        if (with.sealed) {
            test::writeFile(home + "/Private/open.bin", std::string(1'100'000, 'o'));
            test::writeFile(home + "/Private/note.txt", "note");
            test::writeFile(home + "/Private/Locked/inner.bin", std::string(1'000'000, 'i'));
            test::writeFile(home + "/Private/Locked/s.txt", "secret");
            EXPECT_EQ(::chmod((home + "/Private/Locked").c_str(), 0), 0);
        }
    }

    // Why the folder could not be made as asked; empty when it was.
    [[nodiscard]] const std::string& failure() const { return m_failure; }

    // The items a page that lists paths could offer: everything below the folder but the
    // Trash's own folders and the mount points, in byte order.
    [[nodiscard]] std::vector<std::string> items() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_home, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string path = it->path().string();
            if (inTrash(path) || std::find(m_mountPoints.begin(), m_mountPoints.end(), path) != m_mountPoints.end()) {
                continue;
            }
            found.push_back(path);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    static bool inTrash(const std::string& path) {
        return path.find("/.local/share/Trash") != std::string::npos || path.find("/.Trash-") != std::string::npos;
    }

private:
    static void link(const std::string& from, const std::string& to) {
        test::makeDirs(fs::path(to).parent_path().string());
        EXPECT_EQ(::link(from.c_str(), to.c_str()), 0) << to;
    }
    void mount(const std::string& source, const std::string& at, const char* type, unsigned long flags) {
        test::makeDirs(at);
        m_mounts.push_back(std::make_unique<test::Mounted>(source.c_str(), at, type, flags));
        if (!m_mounts.back()->reason().empty() && m_failure.empty()) {
            m_failure = m_mounts.back()->reason();
        }
        m_mountPoints.push_back(at);
    }

    std::string m_home;
    std::vector<std::unique_ptr<test::Mounted>> m_mounts;
    std::vector<std::string> m_mountPoints;
    std::string m_failure;
};

// The state with the real scan, measures, judgement and deletion, its home Trash in the folder,
// and an application whose leftovers are what the test puts in leftovers.
AppServices servicesFor(const std::string& homeTrash, std::shared_ptr<std::vector<LeftoverItem>> leftovers) {
    AppServices s = test::fakeServices();
    DeletionEnvironment environment;
    environment.trashRoot = homeTrash;
    s.scanTree = DiskScanner::scan;
    s.measureItem = FileSizeCalculator::measure;
    s.measureShown = FileSizeCalculator::measureShown;
    s.protectionReason = [](const std::string& path) { return DeletionService::protectionReason(path); };
    s.judgePlace = [environment](const std::string& path) { return DeletionService::judgePlace(path, environment); };
    s.listJudgement = [environment] { return DeletionService::listJudgement(environment); };
    s.deleteItems = [environment](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                  const std::optional<std::string>& bundleID, bool allowAdmin) {
        return DeletionService::deleteItems(requests, mode, bundleID, allowAdmin, environment);
    };
    s.findLeftovers = [leftovers](const InstalledApp&) { return *leftovers; };
    return s;
}

class Driver {
public:
    Driver(AppState& state, const Folder& folder, std::shared_ptr<std::vector<LeftoverItem>> leftovers,
           std::uint32_t seed)
        : m_state(state), m_folder(folder), m_leftovers(std::move(leftovers)), m_draw(seed) {}

    // A step drawn from pages: its page, its mode and, when done, its items.
    Step draw(const std::vector<Page>& pages) {
        const Page page = pages[m_draw() % pages.size()];
        return {page, {}, m_draw() % 3 == 0};
    }

    // Does the step; what it asked for, to name a step that went wrong.
    std::string perform(const Step& step) {
        const std::string root = m_state.rootNode()->path();
        const std::string asked =
            std::string(nameOf(step.page)) + (step.permanent ? ", for good: " : ", to the Trash: ");
        switch (step.page) {
        case Page::analysis:
        case Page::largeFiles: {
            std::vector<FileNode::Ptr> nodes = named(root, step.item, step.page == Page::largeFiles);
            if (nodes.empty()) {
                return asked + "nothing to take";
            }
            std::string said = asked;
            for (const auto& node : nodes) {
                said += node->path() + " ";
            }
            if (step.page == Page::analysis) {
                m_state.trashNode(nodes.front(), step.permanent);
            } else {
                m_state.deleteFileNodes(nodes, step.permanent);
            }
            return said;
        }
        case Page::duplicates:
            return asked + deleteDuplicates(step.permanent);
        case Page::systemData:
        case Page::leftovers: {
            const std::vector<std::string> paths =
                step.item.empty() ? drawItems() : std::vector{root + "/" + step.item};
            if (paths.empty()) {
                return asked + "nothing to take";
            }
            std::string said = asked;
            std::vector<DeletionRequest> requests;
            m_leftovers->clear();
            for (const auto& path : paths) {
                said += path + " ";
                const ItemIdentity identity = ItemIdentity::atPath(path).value_or(ItemIdentity{});
                requests.push_back({path, identity, std::nullopt});
                LeftoverItem item;
                item.url = path;
                item.identity = identity;
                item.isDirectory = identity.kind == ItemIdentity::Kind::folder;
                m_leftovers->push_back(std::move(item));
            }
            if (step.page == Page::systemData) {
                EXPECT_TRUE(m_state.deleteSystemDataItems(requests, step.permanent, {}));
            } else {
                InstalledApp app;
                app.url = "/Applications/Tool.app";
                app.name = "Tool";
                m_state.selectApp(app);
                EXPECT_TRUE(test::waitUntil([&] { return !m_state.leftoversLoading(); }));
                m_state.selectAllLeftovers();
                m_state.deleteSelectedLeftovers(app, step.permanent);
            }
            return said;
        }
        }
        return asked;
    }

private:
    // The node at item, or nodes drawn from the tree: one to three files, or any one item.
    std::vector<FileNode::Ptr> named(const std::string& root, const std::string& item, bool files) {
        if (!item.empty()) {
            const FileNode::Ptr node = m_state.findNode(root + "/" + item);
            EXPECT_TRUE(node) << item;
            return node ? std::vector{node} : std::vector<FileNode::Ptr>{};
        }
        std::vector<std::pair<std::string, FileNode::Ptr>> offered;
        test::forEachNode(*m_state.rootNode(), [&](FileNode& node) {
            const std::string path = node.path();
            if (&node != m_state.rootNode().get() && !Folder::inTrash(path) && (!files || !node.isDirectory)) {
                offered.emplace_back(path, node.shared_from_this());
            }
        });
        std::sort(offered.begin(), offered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<FileNode::Ptr> nodes;
        for (std::size_t n = files ? 1 + m_draw() % 3 : 1; n > 0 && !offered.empty(); --n) {
            const std::size_t at = m_draw() % offered.size();
            nodes.push_back(offered[at].second);
            offered.erase(offered.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return nodes;
    }

    std::vector<std::string> drawItems() {
        std::vector<std::string> offered = m_folder.items();
        std::vector<std::string> paths;
        for (std::size_t n = 1 + m_draw() % 2; n > 0 && !offered.empty(); --n) {
            const std::size_t at = m_draw() % offered.size();
            paths.push_back(offered[at]);
            offered.erase(offered.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return paths;
    }

    // A search of the tree as the duplicates page makes it, and a deletion of what its rule ticks.
    std::string deleteDuplicates(bool permanent) {
        const ScanCancellation never;
        auto groups = DuplicateFinder::find(m_state.rootNode(), kThreshold, never, {}, m_state.treeGuard().get());
        const auto judge = m_state.listJudgement();
        auto listed =
            DuplicateResults::listed(std::move(groups), m_state.treeGuard().get(), [&](const std::string& path) {
                PlaceVerdict verdict = judge(path);
                return ListedDuplicateGroup::Refusal{verdict.reason.value_or(std::string()), verdict.inTrash};
            });
        DuplicateResults results;
        const std::int64_t token = results.beginSearch();
        results.finishSearch(token, false, std::move(listed));
        if (m_draw() % 2 == 0) {
            results.chooseStrategy(KeepStrategy::newest);
        }
        std::string said;
        for (const auto& path : results.selectedPaths()) {
            said += path + " ";
        }
        if (said.empty()) {
            return "no copy ticked";
        }
        m_state.deleteDuplicatePlan(results.planDeletion(), permanent);
        return said;
    }

    AppState& m_state;
    const Folder& m_folder;
    std::shared_ptr<std::vector<LeftoverItem>> m_leftovers;
    std::mt19937 m_draw;
};

// Runs the sequence; false when a step left the tree unlike the disk (the failure says which).
bool run(const Sequence& sequence, const std::string& home) {
    Folder folder(home, sequence.with);
    if (!folder.failure().empty()) {
        std::cout << "[ SKIPPED  ] " << sequence.name << ": " << folder.failure() << "\n";
        return true;
    }
    auto leftovers = std::make_shared<std::vector<LeftoverItem>>();
    AppState state(servicesFor(home + "/.local/share/Trash", leftovers));
    state.performScan(home);
    EXPECT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
    if (!state.rootNode()) {
        ADD_FAILURE() << "no tree";
        return false;
    }
    Driver driver(state, folder, leftovers, sequence.seed);
    const std::vector<Page> every{Page::analysis, Page::largeFiles, Page::duplicates, Page::systemData,
                                  Page::leftovers};
    const std::size_t count = sequence.opening.size() + static_cast<std::size_t>(sequence.drawnSteps);
    std::string done;
    for (std::size_t i = 0; i < count; ++i) {
        const Step step = i < sequence.opening.size() ? sequence.opening[i]
                                                      : driver.draw(sequence.pages.empty() ? every : sequence.pages);
        const std::string asked = driver.perform(step);
        done += "\n  " + std::to_string(i + 1) + ". " + asked;
        EXPECT_TRUE(test::waitUntil([&] { return !state.isDeleting(); }, std::chrono::seconds(30)));
        state.setAlertMessage(std::nullopt);
        std::string off;
        const auto settled = [&] {
            off = test::differenceFromDisk(state.rootNode(), state.lastScanErrors(), kThreshold);
            return off.empty();
        };
        if (!test::waitUntil(settled, std::chrono::seconds(10))) {
            ADD_FAILURE() << sequence.name << ", seed " << sequence.seed << ", after step " << i + 1 << ": " << off
                          << "\nThe steps:" << done;
            return false;
        }
    }
    // Nothing that arrives late undoes the last step.
    test::spin(std::chrono::milliseconds(200));
    const std::string late = test::differenceFromDisk(state.rootNode(), state.lastScanErrors(), kThreshold);
    EXPECT_EQ(late, "") << sequence.name << ", after the last step";
    return late.empty();
}

class TreeFollowsDisk : public test::StateTest {};

TEST_F(TreeFollowsDisk, AfterEveryDeletionFromAnyPageTheTreeIsWhatAFreshScanFinds) {
    // As root, in a mount namespace of its own, without the capabilities that let root read every
    // folder: a folder can be made that the account cannot read. An ordinary account can make one
    // anyway, but no mounts.
    const bool root = ::geteuid() == 0;
    if (root && !test::inOwnMountNamespace({"setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"})) {
        return;
    }
    UserDefaults::standard().set("allowAdminDelete", PlistValue(false));
    const Features plain;
    const Features all{.trash = false, .bind = true, .memory = true, .sealed = true};
    const Sequence sequences[] = {
        {"a small file from System Data", 11, plain, {{Page::systemData, "Caches/app/small.txt"}}, 6},
        {"small files from leftovers, for good", 12, plain, {{Page::leftovers, "Prefs/a.plist", true}}, 6},
        {"a hard-linked file into a Trash the move makes", 13, plain, {{Page::analysis, "b"}}, 6},
        {"a hard-linked file into a Trash already there",
         14,
         {.trash = true},
         {{Page::largeFiles, "b/one.bin"}, {Page::analysis, "keep/one.bin", true}},
         5},
        {"one folder under two names",
         15,
         {.bind = true},
         {{Page::analysis, "DupsBind/d3.bin"},
          {Page::largeFiles, "Dups/d2.bin", true},
          {Page::systemData, "Dups/inner"}},
         5},
        {"a memory file system inside", 16, {.memory = true}, {{Page::systemData, "vol/b2"}}, 6},
        {"a folder that cannot be read",
         17,
         {.sealed = true},
         {{Page::analysis, "Private", true}, {Page::leftovers, "Private"}},
         5},
        {"a Trash whose files lie on another disk", 18, {.filesElsewhere = true}, {{Page::analysis, "b/c"}}, 5},
        {"duplicates and large files", 19, all, {{Page::duplicates, {}}}, 7, {Page::duplicates, Page::largeFiles}},
        {"System Data and leftovers", 20, all, {}, 8, {Page::systemData, Page::leftovers}},
        {"every page, no Trash yet", 21, all, {}, 12},
        {"every page, a Trash already there", 22, {true, true, true, true}, {}, 12},
        {"every page, a Trash on another disk", 23, {true, true, true, true, true}, {}, 12},
        {"every page again, no Trash yet", 24, all, {}, 15},
        {"every page again, a Trash already there", 25, {true, true, true, true}, {}, 15},
        {"every page, no mounts", 26, {.trash = true, .sealed = true}, {}, 15},
        {"every page, mounts only", 27, {.bind = true, .memory = true}, {}, 15},
        {"every page, for good and to the Trash", 28, all, {}, 15},
    };
    QElapsedTimer timer;
    timer.start();
    int ran = 0;
    int steps = 0;
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        if (sequence.with.mounts() && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << sequence.name << ": mounts need root\n";
            continue;
        }
        test::TempDir dir{"qnt-tree-follows-"};
        run(sequence, dir / "home");
        ++ran;
        steps += static_cast<int>(sequence.opening.size()) + sequence.drawnSteps;
    }
    std::cout << ran << " sequences, " << steps << " steps, " << timer.elapsed() << " ms\n";
}

} // namespace
} // namespace qnt
