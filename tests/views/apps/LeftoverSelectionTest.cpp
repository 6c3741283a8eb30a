// What the user ticks on the uninstall page is what goes: the cache and log folders listed inside
// an application's data folder go with that folder when it is ticked, the totals count each byte
// once, and a leftover that could not be deleted stays listed and ticked.
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "views/apps/AppDetailView.h"
#include "views/apps/AppsView.h"
#include "views/apps/DeleteConfirmationSheet.h"
#include "views/apps/LeftoverRow.h"
#include "views/controls/SelectionSummary.h"
#include "views/controls/StyledButton.h"
#include "views/style/Text.h"

#include "AppFixture.h"
#include "AppsParts.h"
#include "LockedFolders.h"
#include "Parts.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qnt {
namespace {

namespace fs = std::filesystem;

class UninstallTicks : public test::AppsPageFixture {
protected:
    LeftoverRow* row(const std::string& path) const {
        for (LeftoverRow* r : test::rows(*part<LeftoverSection>(*detail(), "leftoverSection"))) {
            if (r->item().url == path) {
                return r;
            }
        }
        ADD_FAILURE() << path << " has no row";
        return nullptr;
    }
    // A click on the row's padding, as a user ticks a row.
    void click(const std::string& path) const {
        LeftoverRow* r = row(path);
        ASSERT_NE(r, nullptr);
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(r->width() - 3, r->height() / 2));
    }
    // The rows shown ticked, and those of them whose tick box cannot be used.
    std::set<std::string> shownTicked(bool lockedOnly = false) const {
        std::set<std::string> paths;
        for (LeftoverRow* r : test::rows(*part<LeftoverSection>(*detail(), "leftoverSection"))) {
            if (r->isTicked() && (!lockedOnly || !part<QAbstractButton>(*r, "checkBox")->isEnabled())) {
                paths.insert(r->item().url);
            }
        }
        return paths;
    }
    // Opens the confirmation, checks that it counts what the footer counts, confirms and waits.
    void trashTicked(const QString& counts) {
        part<StyledButton>(*detail(), "trashButton")->click();
        auto* sheet = findPart<DeleteConfirmationSheet>(*detail(), "confirmSheet");
        ASSERT_NE(sheet, nullptr);
        bool shown = false;
        for (const QLabel* label : sheet->findChildren<QLabel*>()) {
            shown = shown || label->text() == counts;
        }
        EXPECT_TRUE(shown) << "the sheet counts " << counts.toStdString();
        part<StyledButton>(*sheet, "confirmButton")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isDeleting(); }, 10'000));
        QCoreApplication::processEvents();
    }
};

// The application's data folder holds a cache and a log folder that the search lists apart.
struct NestedCase {
    const char* name;
    std::vector<const char*> clicks;  // rows clicked, in order, from nothing ticked
    std::set<std::string> ticked;     // rows shown ticked
    std::set<std::string> locked;     // of those, the rows whose box cannot be used
    std::vector<std::string> removed; // what goes, measured as whole folders
};

class NestedLeftovers : public UninstallTicks, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(NestedLeftovers, GoWithTheirFolderAsTheScreenShows) {
    const NestedCase& c = GetParam();
    const std::string folder = fixture.lib("Application Support/Super Editor");
    test::writeFile(folder + "/Cache/blob", std::string(700'000, 'c'));
    test::writeFile(folder + "/Logs/run.log", std::string(50'000, 'l'));
    const std::map<std::string, std::string> paths{
        {"folder", folder}, {"cache", folder + "/Cache"}, {"logs", folder + "/Logs"}};
    showPage();
    ASSERT_EQ(state.selectedAppID(), fixture.bundle("Super Editor"));
    state.setSelectedLeftoverIDs({});
    for (const char* name : c.clicks) {
        click(paths.at(name));
    }
    const auto resolve = [&](const auto& names) {
        std::set<std::string> out;
        for (const auto& name : names) {
            out.insert(paths.at(name));
        }
        return out;
    };
    EXPECT_EQ(shownTicked(), resolve(c.ticked));
    EXPECT_EQ(shownTicked(true), resolve(c.locked));
    maybeSaveRender(*detail(), (std::string("leftovers-nested-") + c.name).c_str());

    // The totals are what the disk gives back, each byte once.
    std::int64_t bytes = 0;
    for (const auto& name : c.removed) {
        bytes += test::duBytes(paths.at(name));
    }
    EXPECT_EQ(state.selectedLeftoverBytes(), bytes);
    const auto count = static_cast<std::int64_t>(c.ticked.size());
    EXPECT_EQ(part<QLabel>(*detail(), "footerSummary")->text(), SelectionSummary::items(count, bytes));
    trashTicked(qs(L10n::format("已选择 %@ 项 · %@", {std::to_string(count), formattedBytesShort(bytes)})));

    EXPECT_FALSE(state.alertMessage().has_value()) << state.alertMessage().value_or("");
    const std::set<std::string> gone = resolve(c.ticked);
    for (const auto& [name, path] : paths) {
        EXPECT_EQ(fs::exists(path), !gone.contains(path)) << name << ": removed exactly when shown ticked";
    }
    for (const auto& item : state.leftovers()) {
        EXPECT_FALSE(gone.contains(item.url)) << item.url << " still listed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, NestedLeftovers,
    ::testing::Values(NestedCase{"FolderTickedCacheUnticked",
                                 {"folder", "cache"},
                                 {"folder", "cache", "logs"},
                                 {"cache", "logs"},
                                 {"folder"}},
                      NestedCase{"CacheTickedFirstThenFolder",
                                 {"cache", "folder", "cache"},
                                 {"folder", "cache", "logs"},
                                 {"cache", "logs"},
                                 {"folder"}},
                      NestedCase{"CacheAlone", {"cache"}, {"cache"}, {}, {"cache"}},
                      NestedCase{"FolderUntickedFreesItsRows", {"logs", "folder", "folder"}, {"logs"}, {}, {"logs"}}),
    [](const ::testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });

// A leftover the user may not move (its folder is locked against the user who deletes) stays
// listed and ticked; the others go and leave the list.
TEST_F(UninstallTicks, ALeftoverThatCouldNotGoStaysListedAndTicked) {
    if (!test::canLockFolders()) {
        GTEST_SKIP() << "needs root to hand the folder to another user";
    }
    AppServices services = fixture.services();
    DeletionEnvironment environment;
    environment.home = fixture.home();
    environment.trashRoot = fixture.home() + "/.local/share/Trash";
    environment.trashViaFinder = [](const std::string&) { return false; };
    services.deleteItems = test::unprivilegedDeletion(environment);
    AppState lockedState(services);
    view = std::make_unique<AppsView>(lockedState);
    view->resize(1122, 780);
    view->show();
    ASSERT_TRUE(test::waitForSelectedApp(lockedState));
    QCoreApplication::processEvents();

    const std::string caches = fixture.lib("Caches/com.example.supereditor");
    const std::string logs = fixture.lib("Logs/Super Editor");
    click(fixture.bundle("Super Editor")); // the application itself stays
    const std::set<std::string> before = shownTicked();
    ASSERT_FALSE(before.contains(fixture.bundle("Super Editor")));
    ASSERT_TRUE(before.contains(caches));
    ASSERT_TRUE(before.contains(logs));
    test::handOver(fixture.root());
    test::lockFolder(fixture.lib("Logs"));
    part<StyledButton>(*detail(), "trashButton")->click();
    part<StyledButton>(*findPart<DeleteConfirmationSheet>(*detail(), "confirmSheet"), "confirmButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lockedState.isDeleting(); }, 10'000));
    QCoreApplication::processEvents();

    ASSERT_TRUE(lockedState.alertMessage().has_value());
    EXPECT_TRUE(fs::exists(logs));
    EXPECT_FALSE(fs::exists(caches));
    EXPECT_EQ(shownTicked(), std::set<std::string>{logs}) << "only what failed is left ticked";
    EXPECT_NE(row(logs), nullptr);
    EXPECT_EQ(lockedState.selectedLeftoverIDs(), std::set<std::string>{logs});
    view.reset();
}

} // namespace
} // namespace qnt
