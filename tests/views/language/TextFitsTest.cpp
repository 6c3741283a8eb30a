// Every page in every shipped language, at every text size the settings offer: no text is drawn in
// less room than it needs (sideways or up and down), over another text or against a divider,
// unless it is shortened with an ellipsis and hovering it shows the whole text. The pages are
// filled as a user sees them after a scan of a folder deep in the temporary folder, whose names
// hold line breaks and wide or CJK characters: applications with leftovers, duplicate groups,
// large files, System Data locations and the extensions inventory. The analysis page is also seen
// over a whole disk with a protected folder selected, and under a running scan.
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"

#include "../../app/AppTestSupport.h"
#include "../analysis/TreemapTextCheck.h"
#include "../apps/AppFixture.h"
#include "../duplicates/DuplicatesFixture.h"
#include "../extensions/ExtensionsFixture.h"
#include "../systemData/SystemDataFixture.h"
#include "CaseNames.h"
#include "Parts.h"
#include "RenderAid.h"
#include "TextFitCheck.h"

#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace qnt {
namespace {

std::chrono::system_clock::time_point modified(std::int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

struct Case {
    const char* language;
    int scale; // percent
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.language << " at " << c.scale << " %";
}

// The folder a scan that runs until it is cancelled is asked for, and what it reports meanwhile.
constexpr const char* kHeldScan = "/held";

// A folder deep enough that its paths outgrow every place that shows one, whatever the
// temporary folder is.
std::string deepFolder(const std::string& base) {
    const std::string folder = base + "/Client projects archive 2019-2024/Quarterly reports and deliverables (final)";
    test::makeDirs(folder);
    return folder;
}

// Names a user's disk holds: line breaks and other controls (drawn as marks), CJK, wide letters,
// accents, and names too long for any tile. Sizes differ, so no two look like copies.
void addOddNames(const FileNode::Ptr& tree) {
    std::int64_t size = 2'400'000'000;
    for (const char* name : {"dup\rCR one.mov", "copy\xc2\x85NEL C1.png", "写真とビデオのバックアップ 2023.zip",
                             "Ünïcödé naïve café façade.tar.gz", "WWWWWWWWWWWWWWWWWWWW.iso",
                             "Screenshot 2024-05-01 at 10.15.22 (edited by the design team).png", "gjpqy.dat"}) {
        tree->append(FileNode::makeFile(name, size, size, modified(1'650'000'000)));
        size = size * 2 / 3 + 1;
    }
    auto lineBreak = FileNode::makeDirectory("dir\nwith a line break");
    tree->append(lineBreak);
    lineBreak->append(FileNode::makeFile("inner\nfile.bin", 1'300'000'000, 1'300'000'000, std::nullopt));
}

// A whole disk as a scan of "/" leaves it: the system's folders beside the user's.
FileNode::Ptr wholeDisk() {
    auto disk = FileNode::makeDirectory("/");
    std::int64_t size = 9'000'000'000;
    for (const char* name : {"usr", "Users", "System", "Library", "Applications", "private", "opt", "var", "bin",
                             "sbin", "etc", "Volumes", "cores", "tmp", "dev", "home"}) {
        auto folder = FileNode::makeDirectory(name);
        disk->append(folder);
        folder->append(FileNode::makeFile(std::string(name) + ".data", size, size, std::nullopt));
        size = size * 3 / 4 + 1;
    }
    disk->finalizeTree();
    return disk;
}

// A machine with something on every page: a scanned folder with two sets of copies and, in the
// tree only, a few large files and odd names; applications with leftovers; System Data locations;
// extensions and background items. A scan of kHeldScan reports a path deep in the scanned folder
// and runs until it is cancelled.
class Machine {
public:
    Machine() {
        m_services = m_apps.services();
        const std::string scanned = m_scanned;
        m_services.scanTree = [scanned](const std::string& root, std::int64_t minFileSize,
                                        const ScanCancellation& cancel,
                                        const DiskScanner::ProgressCallback& progress) -> FileNode::Ptr {
            if (root == kHeldScan) {
                ScanProgress report;
                report.currentPath = scanned + "/photos/2023 Summer holiday in the mountains/IMG_20230715_183402.jpg";
                report.files = 1'234'567;
                report.dirs = 98'765;
                report.bytes = 123'456'789'012;
                report.startedAt = std::chrono::system_clock::now() - std::chrono::seconds(3725);
                progress(report);
                while (!cancel.isCancelled()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                return nullptr;
            }
            FileNode::Ptr tree = DiskScanner::scan(scanned, minFileSize, cancel, progress);
            if (tree) {
                // Sizes no test should write to disk: the large-files list only reads the tree.
                auto movies = FileNode::makeDirectory("Movies");
                tree->append(movies);
                movies->append(FileNode::makeFile("Holiday in the mountains 2023 (final cut).mov", 4'200'000'000,
                                                  4'200'000'000, modified(1'690'000'000)));
                movies->append(FileNode::makeFile("interview.mp4", 820'000'000, 820'000'000, std::nullopt));
                auto downloads = FileNode::makeDirectory("Downloads");
                tree->append(downloads);
                downloads->append(FileNode::makeFile("ubuntu-24.04-desktop-amd64.iso", 6'100'000'000, 6'100'000'000,
                                                     modified(1'700'000'000)));
                addOddNames(tree);
                tree->finalizeTree();
            }
            return tree;
        };
        auto systemData = m_systemData.services();
        m_services.systemDataContributors = systemData.systemDataContributors;
        m_services.measureSystemData = systemData.measureSystemData;
        m_services.isPathAuthorized = [](const std::string&) { return true; };
        auto extensions = m_extensions.services();
        m_services.scanExtensions = extensions.scanExtensions;
        m_services.hasFullDiskAccess = [] { return false; };
    }

    [[nodiscard]] const AppServices& services() const { return m_services; }
    [[nodiscard]] std::string folder() const { return m_scanned; }

private:
    test::TempDir m_folder{"qnt-textfits-"};
    std::string m_scanned = deepFolder(m_folder.path());
    test::CopiesFolder m_copies{m_scanned};
    test::AppFixture m_apps;
    test::SystemDataMachine m_systemData;
    test::ExtensionsMachine m_extensions;
    AppServices m_services;
};

// The treemap's texts against its tiles, when the page shows it.
std::vector<textfit::Fault> treemapFaults(RootView& root) {
    auto* treemap = findPart<TreemapView>(root, "treemap");
    return treemap != nullptr && treemap->isVisible() ? test::treemapTextFaults(*treemap)
                                                      : std::vector<textfit::Fault>{};
}

class TextFits : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        L10n::setOverrideCode(GetParam().language);
        UserDefaults::standard().set("fontScale", PlistValue(std::int64_t{GetParam().scale}));
    }
    void TearDown() override {
        UserDefaults::standard().remove("fontScale");
        L10n::setOverrideCode(std::nullopt);
    }

    // Waits for what the page starts when it shows, and for what a user would start on it.
    void settle(AppState::Section section, RootView& root) {
        using S = AppState::Section;
        const auto quiet = [&] {
            return !state.isScanning() && !state.appsLoading() && !state.leftoversLoading() &&
                   !state.systemDataScanning();
        };
        ASSERT_TRUE(test::waitUntil(quiet, std::chrono::seconds(20)));
        if (section == S::duplicates) {
            // The copies are smaller than the page's default minimum.
            auto* picker = part<SegmentedControl>(root, "sizePicker");
            QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(0).center().toPoint());
            if (auto* start = findPart<QAbstractButton>(root, "introStartButton"); start && start->isVisible()) {
                QTest::mouseClick(start, Qt::LeftButton);
            }
            ASSERT_TRUE(test::waitUntil(
                [&] { return findPart(root, "groupsContent") && part(root, "groupsContent")->isVisible(); },
                std::chrono::seconds(20)));
        }
        if (section == S::extensions) {
            auto* page = findPart<ExtensionsView>(root, "page");
            ASSERT_TRUE(page == nullptr || test::waitUntil([&] { return !page->isScanning(); }));
        }
        if (section == S::apps) {
            ASSERT_TRUE(test::waitUntil([&] { return state.appsLoaded() && !state.leftoversLoading(); }));
        }
        test::settle();
    }

    Machine machine;
    AppState state{machine.services()};
};

TEST_P(TextFits, EveryPageFitsItsTexts) {
    textfit::Options options;
    options.wholeTexts = textfit::wholeTextsWithEllipsis();

    // The narrowest the window can be: every text must fit there or give way.
    RootView root(state);
    root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    root.show();
    state.performScan(machine.folder());
    ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning() && state.rootNode(); }, std::chrono::seconds(20)));

    for (const AppState::Section section : AppSections::allCases()) {
        SCOPED_TRACE(AppSections::rawValue(section));
        state.setSection(section);
        root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        settle(section, root);
        maybeSaveRender(root, (std::string(GetParam().language) + "-" + std::to_string(GetParam().scale) + "-" +
                               AppSections::rawValue(section))
                                  .c_str());
        // A page that needs more room than the window has pushes the window wider: its texts
        // then fit only because the window no longer has its size.
        EXPECT_EQ(root.width(), MainWindow::minimumWidth) << textfit::describeWidest(root).toStdString();
        const auto faults = textfit::check(root, options);
        EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
        const auto onTiles = treemapFaults(root);
        EXPECT_TRUE(onTiles.empty()) << textfit::describe(onTiles).toStdString();
    }

    // The whole disk, a protected system folder selected: its reason in the inspector.
    {
        SCOPED_TRACE("whole disk");
        state.setSection(AppState::Section::analysis);
        const FileNode::Ptr disk = wholeDisk();
        state.setRootNode(disk);
        state.setCurrentNode(disk);
        state.setSelectedNode(disk->children[0]);
        root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        test::settle();
        maybeSaveRender(root,
                        (std::string(GetParam().language) + "-" + std::to_string(GetParam().scale) + "-disk").c_str());
        const auto faults = textfit::check(root, options);
        EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
        const auto onTiles = treemapFaults(root);
        EXPECT_TRUE(onTiles.empty()) << textfit::describe(onTiles).toStdString();
    }

    // A scan under way: the overlay over the page, with the path it is reading.
    {
        SCOPED_TRACE("scan overlay");
        state.performScan(kHeldScan);
        ASSERT_TRUE(test::waitUntil([&] { return state.isScanning() && state.progress().files > 0; }));
        test::settle();
        maybeSaveRender(
            root, (std::string(GetParam().language) + "-" + std::to_string(GetParam().scale) + "-scanning").c_str());
        const auto faults = textfit::check(root, options);
        EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
        state.scanCancellation()->cancel();
        ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
    }
}

const Case kCases[] = {
    {"en", 100},      {"en", 140},      {"zh-Hans", 100}, {"zh-Hans", 140}, {"zh-Hant", 100}, {"zh-Hant", 140},
    {"es", 100},      {"es", 140},      {"de", 100},      {"de", 140},      {"fr", 100},      {"fr", 140},
    {"ja", 100},      {"ja", 140},      {"ko", 100},      {"ko", 140},      {"en", 115},      {"en", 130},
    {"zh-Hans", 115}, {"zh-Hans", 130}, {"zh-Hant", 115}, {"zh-Hant", 130}, {"es", 115},      {"es", 130},
    {"de", 115},      {"de", 130},      {"fr", 115},      {"fr", 130},      {"ja", 115},      {"ja", 130},
    {"ko", 115},      {"ko", 130},
};

INSTANTIATE_TEST_SUITE_P(Languages, TextFits, ::testing::ValuesIn(kCases), [](const auto& info) {
    return test::wordsOf(info.param.language) + "_" + std::to_string(info.param.scale);
});

} // namespace
} // namespace qnt
