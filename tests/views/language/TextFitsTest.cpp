// Every page in every shipped language, at the smallest and the largest text size the settings
// offer: no text is drawn in less room than it needs, over another text or against a divider,
// unless it is shortened with an ellipsis and hovering it shows the whole text. The pages are
// filled as a user sees them after a scan: applications with leftovers, duplicate groups, large
// files, System Data locations and the extensions inventory.
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"

#include "../../app/AppTestSupport.h"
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

#include <cstdint>
#include <optional>
#include <string>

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

// A machine with something on every page: a scanned folder with two sets of copies and, in the
// tree only, a few large files; applications with leftovers; System Data locations; extensions
// and background items.
class Machine {
public:
    Machine() {
        m_services = m_apps.services();
        const std::string scanned = m_folder.path();
        m_services.scanTree = [scanned](const std::string&, std::int64_t minFileSize, const ScanCancellation& cancel,
                                        const DiskScanner::ProgressCallback& progress) {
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
    [[nodiscard]] std::string folder() const { return m_folder.path(); }

private:
    test::TempDir m_folder{"qnt-textfits-"};
    test::CopiesFolder m_copies{m_folder.path()};
    test::AppFixture m_apps;
    test::SystemDataMachine m_systemData;
    test::ExtensionsMachine m_extensions;
    AppServices m_services;
};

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
