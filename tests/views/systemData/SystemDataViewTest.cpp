/*
 * Drives the System Data page over the temporary fixture machine, with live measurement and
 * deletion, and checks what the page shows as a scan starts, reports, is cancelled and ends. Each
 * test builds an AppState from the fixture's services and starts a scan either through the page's
 * authorization gate or by calling scanSystemData directly. It then waits in `scanned` and
 * inspects parts found by object name: groups are named "group:" plus their category, and rows
 * "contributor:" plus their id. The test class pins Simplified Chinese, so expected texts are
 * Chinese unless a test sets another language. `eventually` and `settle` flush deferred deletions
 * so that widgets dropped by a rebuild are not found.
 */
#include "views/systemData/SystemDataView.h"

#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "SystemDataFixture.h"
#include "TestSupport.h"
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/UserDefaults.h"
#include "views/controls/StyledButton.h"
#include "views/systemData/SystemDataCleanupSheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using test::eventually;
using test::settle;

// Overrides the language for one scope and clears the override on destruction, so a test can
// switch away from the fixture's default language.
class LanguageGuard {
public:
    explicit LanguageGuard(const std::string& code) { L10n::setOverrideCode(code); }
    ~LanguageGuard() { L10n::setOverrideCode(std::nullopt); }
};

QString labelText(QWidget* root, const char* name) {
    auto* label = findPart<QLabel>(*root, name);
    return label ? label->text() : QStringLiteral("<none>");
}

QWidget* contributorsSection(SystemDataView& page) {
    return part(page, "contributorsSection");
}

QWidget* header(SystemDataView& page) {
    return part(page, "header");
}

SystemDataCleanupSheet* cleanupSheet(SystemDataView& page) {
    return findPart<SystemDataCleanupSheet>(page, "cleanupSheet");
}

// Drops the six-character "group:" prefix, leaving the category text the groups are named by.
std::vector<std::string> groupsShown(SystemDataView& page) {
    std::vector<std::string> groups;
    for (auto* w : contributorsSection(page)->findChildren<QWidget*>()) {
        if (w->objectName().startsWith("group:")) {
            groups.push_back(w->objectName().mid(6).toStdString());
        }
    }
    return groups;
}

// Drops the twelve-character "contributor:" prefix, leaving the contributor id.
std::vector<std::string> rowsShown(QWidget* root) {
    std::vector<std::string> rows;
    for (auto* w : root->findChildren<QWidget*>()) {
        if (w->objectName().startsWith("contributor:")) {
            rows.push_back(w->objectName().mid(12).toStdString());
        }
    }
    return rows;
}

// Searches only the contributors section, so a part with the same name elsewhere on the page is
// never returned.
QWidget* row(SystemDataView& page, const std::string& id) {
    return findPart(*contributorsSection(page), ("contributor:" + id).c_str());
}

class SystemDataViewTest : public ::testing::Test {
protected:
    SystemDataViewTest() { L10n::setOverrideCode("zh-Hans"); }
    ~SystemDataViewTest() override { L10n::setOverrideCode(std::nullopt); }

    // Waits up to the default 20 seconds for the scan to stop with results. Then, through the &&
    // short-circuit, it settles once more, only on success, so the page's last rebuild has run
    // before the test inspects it.
    bool scanned(AppState& state) {
        return eventually([&] { return !state.systemDataScanning() && !state.systemDataContributors().empty(); }) &&
               (settle(), true);
    }

    test::SystemDataMachine m_machine;
};

TEST_F(SystemDataViewTest, FixtureHomeIsGroupedInOrderWithTotalsAndTheMissingToggle) {
    AppState state(m_machine.services());
    // Showing the page then starts the scan itself.
    state.previewAuthorizationOverride = true; // the gate passes: the page starts the scan itself
    SystemDataView page(state);
    page.resize(1100, 900);
    page.show();
    // Showing either started the scan or it already finished, so the page did not wait for an
    // explicit call.
    ASSERT_TRUE(state.systemDataScanning() || !state.systemDataContributors().empty());
    ASSERT_TRUE(scanned(state));
    maybeSaveRender(page, "systemdata-fixture");

    // Only groups with a present, measured location appear. Those are the caches, developer, Trash
    // and log folders the fixture wrote files into.
    EXPECT_EQ(groupsShown(page), (std::vector<std::string>{"缓存", "开发", "废纸篓", "日志"}));
    EXPECT_EQ(rowsShown(contributorsSection(page)),
              (std::vector<std::string>{"user-caches", "homebrew-cache", "derived-data", "trash", "system-logs",
                                        "private-var-log"}));
    // The expected total is the fixture's own measurement of the same six paths, not a hard-coded
    // number, so it does not depend on how the file system counts blocks.
    std::int64_t total = 0;
    for (const char* id :
         {"user-caches", "homebrew-cache", "derived-data", "trash", "system-logs", "private-var-log"}) {
        total += m_machine.sizeOf(m_machine.location(id).path);
    }
    QWidget* section = contributorsSection(page);
    EXPECT_EQ(labelText(section, "sourceCount"), QStringLiteral("6 个来源"));
    EXPECT_EQ(labelText(section, "measuredTotal"), QString::fromStdString("已统计 " + formattedBytesShort(total)));
    EXPECT_EQ(labelText(row(page, "derived-data"), "size"),
              QString::fromStdString(formattedBytesShort(m_machine.sizeOf(m_machine.location("derived-data").path))));

    // 17 of the 23 locations are missing here; the toggle lists them, in every group.
    part<QCheckBox>(*section, "showMissing")->click();
    settle();
    // The click rebuilds the list, so the checkbox is looked up again on the page rather than
    // through the old section pointer.
    EXPECT_TRUE(part<QCheckBox>(page, "showMissing")->isChecked()) << "the rebuilt list keeps the toggle on";
    EXPECT_EQ(rowsShown(contributorsSection(page)).size(), 23u);
    EXPECT_EQ(groupsShown(page), (std::vector<std::string>{"缓存", "应用数据", "开发", "备份", "通信", "云盘", "虚拟机",
                                                           "废纸篓", "日志", "内存"}));
    EXPECT_EQ(labelText(contributorsSection(page), "sourceCount"), QStringLiteral("23 个来源"));
    // The mail location does not exist in the fixture, so its size text is the "not found" case.
    EXPECT_EQ(labelText(row(page, "mail"), "size"), QStringLiteral("未找到"));
    maybeSaveRender(page, "systemdata-fixture-missing");
}

TEST_F(SystemDataViewTest, RowsOfferTheActionsTheirLocationAllows) {
    AppState state(m_machine.services());
    // The scan is started directly, with no authorization gate involved.
    state.scanSystemData(true);
    ASSERT_TRUE(scanned(state));
    // A scan of the fixture home holds the caches folder, and a file to locate.
    auto home = FileNode::makeDirectory(m_machine.home);
    auto library = FileNode::makeDirectory("Library");
    auto caches = FileNode::makeDirectory("Caches");
    auto file = FileNode::makeFile("notes.txt", 4'096, 4'096, std::nullopt);
    home->append(library);
    library->append(caches);
    caches->append(file);
    home->finalizeTree();
    state.setRootNode(home);
    state.setCurrentNode(home);
    SystemDataView page(state);
    page.resize(1100, 900);
    page.show();
    settle();

    // The user caches row gets clean, reveal and locate buttons because its folder is in the
    // scanned tree, and it needs no admin rights.
    QWidget* caches_ = row(page, "user-caches");
    ASSERT_NE(caches_, nullptr);
    EXPECT_NE(caches_->findChild<QWidget*>("cleanButton"), nullptr);
    EXPECT_NE(caches_->findChild<QWidget*>("revealButton"), nullptr);
    EXPECT_NE(caches_->findChild<QWidget*>("locateButton"), nullptr);
    EXPECT_EQ(caches_->findChild<QWidget*>("adminBadge"), nullptr);
    QWidget* trash = row(page, "trash");
    EXPECT_EQ(trash->findChild<QWidget*>("cleanButton"), nullptr) << "the Trash is emptied, not cleaned here";
    EXPECT_NE(trash->findChild<QWidget*>("revealButton"), nullptr);
    EXPECT_EQ(trash->findChild<QWidget*>("locateButton"), nullptr) << "not in the scanned tree";
    // The system log folder is an absolute location that needs admin rights, so it carries the
    // admin badge.
    EXPECT_NE(row(page, "system-logs")->findChild<QWidget*>("adminBadge"), nullptr);
    EXPECT_EQ(row(page, "system-logs")->findChild<QWidget*>("lockBadge"), nullptr);

    // Locating a folder opens it; a file opens its folder with the file selected.
    page.locate(m_machine.location("user-caches"));
    // Locating a folder switches to the analysis section and makes that folder both current and
    // selected.
    EXPECT_EQ(state.section(), AppState::Section::analysis);
    EXPECT_EQ(state.currentNode(), caches);
    EXPECT_EQ(state.selectedNode(), caches);
    SystemDataContributor filePlace = m_machine.location("user-caches");
    filePlace.path = file->path();
    // The section is set back to System Data before each locate, so a locate that does nothing can
    // be seen from the section staying put.
    state.setSection(AppState::Section::systemData);
    page.locate(filePlace);
    EXPECT_EQ(state.currentNode(), caches);
    // For a file, its parent folder becomes current and the file itself is selected.
    EXPECT_EQ(state.selectedNode(), file);
    filePlace.path = m_machine.home + "/elsewhere";
    state.setSection(AppState::Section::systemData);
    page.locate(filePlace);
    EXPECT_EQ(state.section(), AppState::Section::systemData) << "a path outside the tree does nothing";
}

TEST_F(SystemDataViewTest, WithoutAuthorizationNothingStartsButRescanAndALaterAuthorizationDo) {
    AppState state(m_machine.services());
    SystemDataView page(state);
    page.resize(1100, 900);
    page.show();
    // With no folder authorized and no preview override, the gate starts nothing, and the missing
    // toggle is not built while there are no results.
    settle();
    EXPECT_FALSE(state.systemDataScanning());
    EXPECT_TRUE(state.systemDataContributors().empty());
    EXPECT_EQ(findPart<QCheckBox>(*contributorsSection(page), "showMissing"), nullptr);

    // Rescan bypasses the gate and starts a scan at once.
    part<StyledButton>(*header(page), "rescanButton")->click();
    EXPECT_TRUE(state.systemDataScanning());
    ASSERT_TRUE(scanned(state));

    // Authorising the home folder while the page shows re-runs the gate; with results held it
    // starts nothing, so the contributors stay those of the finished scan.
    const std::string home = AppState::realHomeDirectory();
    // The fixture's fake authorization check reads this set. Bumping the authorized-folder count
    // is what makes the page run its gate again.
    m_machine.authorized.insert(home);
    state.setAuthorizedDirectoryCount(state.authorizedDirectoryCount() + 1);
    EXPECT_FALSE(state.systemDataScanning());

    // A fresh state: authorising while the page shows starts the scan; the Library folder alone
    // is enough.
    m_machine.authorized = {};
    // A second state and page start with no results, so the gate alone decides whether a scan
    // begins.
    AppState fresh(m_machine.services());
    SystemDataView second(fresh);
    second.show();
    EXPECT_FALSE(fresh.systemDataScanning());
    m_machine.authorized.insert(home + "/Library");
    // Authorizing only the Library folder under the real home is enough to start the scan.
    fresh.setAuthorizedDirectoryCount(1);
    EXPECT_TRUE(fresh.systemDataScanning());
    ASSERT_TRUE(scanned(fresh));
}

TEST_F(SystemDataViewTest, HeaderFollowsTheScanAndCancelStopsIt) {
    test::Gate gate;
    AppServices services = m_machine.services();
    auto measure = services.measureSystemData;
    // Wraps the live measurement so it blocks until the gate opens. This keeps the scan running
    // while the header, progress text and scanning card are inspected.
    services.measureSystemData = [&gate, measure](std::vector<SystemDataContributor> items,
                                                  const ScanCancellation& token,
                                                  const SystemDataScanner::ProgressCallback& progress,
                                                  const SystemDataScanner::ItemCallback& onItem) {
        gate.wait();
        return measure(std::move(items), token, progress, onItem);
    };
    AppState state(services);
    SystemDataView page(state);
    page.resize(1100, 900);
    page.show();
    state.scanSystemData(true);
    settle();
    EXPECT_EQ(findPart<StyledButton>(*header(page), "rescanButton"), nullptr);
    auto* cancel = part<QPushButton>(*header(page), "cancelButton");
    bool sawProgress = false;
    for (auto* label : header(page)->findChildren<QLabel*>()) {
        // Before any progress report, the header shows 0 done out of at least one.
        sawProgress = sawProgress || label->text() == QStringLiteral("扫描中 0/1");
    }
    EXPECT_TRUE(sawProgress) << "before the first report: 0 of at least 1";
    ASSERT_NE(findPart(page, "scanningCard"), nullptr);
    EXPECT_TRUE(part(page, "scanningCard")->isVisible());
    maybeSaveRender(page, "systemdata-scanning");

    // Cancelling only marks the token. The blocked measurement sees it once the gate opens, then
    // returns with nothing measured.
    cancel->click();
    EXPECT_TRUE(state.systemDataCancellation()->isCancelled());
    gate.open();
    ASSERT_TRUE(scanned(state));
    EXPECT_NE(findPart<StyledButton>(*header(page), "rescanButton"), nullptr);
    EXPECT_EQ(findPart(page, "scanningCard"), nullptr);
    // Unmeasured rows are hidden by default, so the toggle is needed to show them.
    page.setShowMissing(true);
    settle();
    EXPECT_EQ(labelText(row(page, "user-caches"), "size"), QStringLiteral("—")) << "cancelled before measuring";
}

TEST_F(SystemDataViewTest, SnapshotCardListsSixAndCountsTheRest) {
    // Three cases cover no snapshots, exactly six snapshots, and one more than the six rows the
    // card lists. Each case builds a fresh state and page.
    for (const std::size_t count : {std::size_t{0}, std::size_t{6}, std::size_t{7}}) {
        AppServices services = m_machine.services();
        services.localSnapshots = [count] {
            std::vector<LocalSnapshot> list;
            for (std::size_t i = 0; i < count; ++i) {
                list.push_back(
                    {"com.apple.TimeMachine.2026-01-0" + std::to_string(i), "2026-01-0" + std::to_string(i)});
            }
            return list;
        };
        AppState state(services);
        state.scanSystemData(true);
        SystemDataView page(state);
        page.resize(1100, 900);
        page.show();
        ASSERT_TRUE(scanned(state));
        QWidget* card = part(page, "snapshotsCard");
        int rows = 0;
        // Counts only the visible snapshot rows.
        for (auto* w : card->findChildren<QWidget*>("snapshot")) {
            rows += w->isVisible();
        }
        EXPECT_EQ(rows, std::min<int>(int(count), 6)) << count;
        // The count label appears only when at least one snapshot exists.
        EXPECT_EQ(card->findChild<QWidget*>("snapshotCount") != nullptr, count > 0) << count;
        EXPECT_EQ(labelText(card, "moreSnapshots"),
                  count == 7 ? QStringLiteral("…另有 1 个") : QStringLiteral("<none>"));
        bool none = false;
        for (auto* label : card->findChildren<QLabel*>()) {
            // The "no local snapshots" message is expected only when the list is empty.
            none = none || label->text() == QStringLiteral("未发现本地快照。");
        }
        EXPECT_EQ(none, count == 0) << count;
    }
}

TEST_F(SystemDataViewTest, CleanupStagingOpensTheUserCachesSheetOncePerPage) {
    AppState state(m_machine.services());
    {
        // The cleanup staging variable is set to "true", which is not exactly "1", so the scan
        // ends without opening a sheet.
        test::ScopedEnvironment env("TARNIVALE_SNAPSHOT_SYSDATA_CLEANUP", "true");
        SystemDataView page(state);
        page.show();
        state.scanSystemData(true);
        ASSERT_TRUE(scanned(state));
        EXPECT_EQ(cleanupSheet(page), nullptr) << "only exactly \"1\" acts";
    }
    test::ScopedEnvironment env("TARNIVALE_SNAPSHOT_SYSDATA_CLEANUP", "1");
    {
        // The same state already holds a finished scan. A page shown afterwards sees no scan end,
        // so it opens nothing.
        SystemDataView page(state);
        page.show();
        settle();
        EXPECT_EQ(cleanupSheet(page), nullptr) << "a scan that ended before the page showed opens nothing";
    }
    SystemDataView page(state);
    page.show();
    // This page sees a scan end while the variable is exactly "1", so it opens the user caches
    // cleanup sheet.
    state.scanSystemData(true);
    ASSERT_TRUE(scanned(state));
    SystemDataCleanupSheet* sheet = cleanupSheet(page);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("清理 用户缓存")) << "the sheet of the user caches";
    // Rejecting the sheet and settling deletes it, so it is no longer found among the page's
    // children.
    sheet->reject();
    settle();
    EXPECT_EQ(cleanupSheet(page), nullptr) << "closing the sheet lets it go";
    // A second scan ending on the same page does not reopen the sheet.
    state.scanSystemData(true);
    ASSERT_TRUE(scanned(state));
    EXPECT_EQ(cleanupSheet(page), nullptr) << "once per page";
}

TEST_F(SystemDataViewTest, ScrollStagingBringsTheContributorsToTheTop) {
    AppState state(m_machine.services());
    state.scanSystemData(true);
    ASSERT_TRUE(scanned(state));
    // The value "1 " with a trailing space must leave the scroll at the top. Only "1" makes the
    // page scroll.
    for (const char* value : {"1 ", "1"}) {
        test::ScopedEnvironment env("TARNIVALE_SNAPSHOT_SCROLL", value);
        SystemDataView page(state);
        page.setScrollStagingDelay(std::chrono::milliseconds(20));
        // The short window height makes the page taller than the view, so there is room to scroll,
        // which the check on the scroll bar maximum confirms.
        page.resize(1100, 500);
        page.show();
        settle(std::chrono::milliseconds(120));
        auto* scroll = part<QScrollArea>(page, "scrollArea");
        QScrollBar* bar = scroll->verticalScrollBar();
        const auto target = [&] {
            // The target is recomputed on each poll, since the layout can still move. It is the
            // section's top within the scrolled content, capped at the scroll bar's maximum when
            // the section sits near the end.
            const int anchor = contributorsSection(page)->mapTo(scroll->widget(), QPoint(0, 0)).y();
            return std::min(anchor, bar->maximum());
        };
        ASSERT_GT(bar->maximum(), 0);
        if (std::string(value) == "1") {
            // The delayed scroll may land late on a busy machine: wait for it rather than guess.
            EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == target(); }, 5000));
            EXPECT_EQ(bar->value(), target());
        } else {
            EXPECT_EQ(bar->value(), 0);
        }
    }
}

TEST_F(SystemDataViewTest, EnglishPageTranslatesTitlesAndUpperCasesGroups) {
    LanguageGuard en("en");
    AppState state(m_machine.services());
    state.scanSystemData(true);
    ASSERT_TRUE(scanned(state));
    SystemDataView page(state);
    page.resize(1100, 900);
    page.show();
    settle();
    bool title = false;
    bool group = false;
    // In English, the row shows its translated title.
    for (auto* label : row(page, "user-caches")->findChildren<QLabel*>()) {
        title = title || label->text() == QStringLiteral("User Caches");
    }
    for (auto* label : contributorsSection(page)->findChildren<QLabel*>()) {
        // Group headings show the translated category in upper case.
        group = group || label->text() == QString::fromStdString(L10n::t("缓存")).toUpper();
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(group);
    maybeSaveRender(page, "systemdata-fixture-en");
}

// Parts that are as tall as their lines at their width and got less than that, on screen now.
std::vector<std::string> squeezedParts(QWidget& page) {
    std::vector<std::string> squeezed;
    for (QWidget* w : page.findChildren<QWidget*>()) {
        // A widget counts as squeezed when it is visible, its height depends on its width, and it
        // got fewer pixels than its lines need at that width. The message records the class, name
        // and both heights.
        if (w->isVisible() && w->hasHeightForWidth() && w->height() < w->heightForWidth(w->width())) {
            squeezed.push_back(std::string(w->metaObject()->className()) + "#" + w->objectName().toStdString() + " " +
                               std::to_string(w->height()) + " < " + std::to_string(w->heightForWidth(w->width())));
        }
    }
    return squeezed;
}

// The parts are rebuilt while a measurement reports, and the column grows or shrinks with them:
// after no turn of the event loop is a card laid out in less height than its lines need, in a
// language whose texts wrap onto more lines at a larger text size as much as at the usual one.
TEST_F(SystemDataViewTest, NoCardIsSqueezedWhileTheScanRebuildsThePage) {
    // Japanese at 130 % and German at 140 % make texts wrap onto more lines. English at 100 %
    // covers the usual size.
    for (const auto& [code, scale] : {std::pair{"ja", 130}, std::pair{"de", 140}, std::pair{"en", 100}}) {
        SCOPED_TRACE(std::string(code) + " at " + std::to_string(scale) + " %");
        LanguageGuard language(code);
        // Sets the text size through the stored font scale. It is removed again at the end of each
        // pass.
        UserDefaults::standard().set("fontScale", PlistValue(std::int64_t{scale}));
        AppState state(m_machine.services());
        state.previewAuthorizationOverride = true;
        SystemDataView page(state);
        page.resize(900, 720);
        page.show();
        const auto watchTurns = [&] {
            // Processes one turn of the event loop at a time and checks for squeezed parts after
            // each turn. It stops after ten quiet turns in a row with no scan running, or after
            // 100,000 turns.
            for (int quiet = 0, turns = 0; quiet < 10 && turns < 100'000; ++turns) {
                quiet = state.systemDataScanning() ? 0 : quiet + 1;
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                const auto squeezed = squeezedParts(page);
                ASSERT_TRUE(squeezed.empty()) << "after turn " << turns << ": " << squeezed.front();
            }
        };
        watchTurns();
        // Checks that the first scan ended with results, so that a rescan button exists to click.
        ASSERT_FALSE(state.systemDataContributors().empty());
        // A rescan brings the scanning card back above the others.
        part<StyledButton>(*header(page), "rescanButton")->click();
        watchTurns();
        // Removes the font scale so the next language and later tests start from the default text
        // size.
        UserDefaults::standard().remove("fontScale");
    }
}

} // namespace
} // namespace qnt
