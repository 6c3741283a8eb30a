/*
 * Tests the applications page from pure logic up to the whole window. The static helpers of
 * AppsView and AppDetailView are checked on hand-built inventories and leftovers: filtering,
 * search, sorting, raw-value parsing, byte totals and risk. The page tests run on bundles the
 * fixture writes to disk. They find children by object name with part and findPart, and drive them
 * with QTest clicks and keys. Loading, deleting and staging finish later, so they wait with
 * qWaitFor on AppState flags. AppState is the state the page and the tests share: selection,
 * ticked leftovers, toasts and alerts are all read back from it.
 */
#include "views/apps/AppsView.h"
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/UserDefaults.h"
#include "views/apps/AppDetailView.h"
#include "views/apps/AppListModel.h"
#include "views/apps/AppRowDelegate.h"
#include "views/apps/DeleteConfirmationSheet.h"
#include "views/apps/LeftoverRow.h"
#include "views/apps/LeftoverSection.h"
#include "views/apps/StatCard.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/StyledButton.h"
#include "views/shell/RootView.h"
#include "views/style/Theme.h"

#include "AppFixture.h"
#include "AppsParts.h"
#include "ModelCheck.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "ToolTips.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

namespace fs = std::filesystem;
using Filter = AppsView::AppFilter;
using Sort = AppsView::AppSort;

// Builds an inventory entry whose url is folder + "/" + name + ".app", so app("Zoom", 50, false,
// "us.zoom.xos", "/Users/u/Applications") lies at "/Users/u/Applications/Zoom.app". The size is
// marked known, and the default folder is "/Applications".
InstalledApp app(const std::string& name, std::int64_t size, bool system = false, const std::string& bundleID = "",
                 const std::string& folder = "/Applications") {
    InstalledApp a;
    a.url = folder + "/" + name + ".app";
    a.name = name;
    a.bundleID = bundleID;
    a.size = size;
    a.sizeKnown = true;
    a.isSystem = system;
    return a;
}

// Keeps the order of the apps, so each expectation below checks the sort as well as the
// membership.
std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) {
        out.push_back(a.name);
    }
    return out;
}

// Every case filters the same five-app inventory, and the tie rules depend on its order. For user
// by size, Zoom (50) and "app 2" (7) lead, then "App 10" and "App 2" (both 5) stay as listed. By
// name, "App 2" precedes "app 2" because it comes first in the inventory, and 2 sorts before 10.
TEST(AppsViewLogic, FilterSearchAndSort) {
    const std::vector<InstalledApp> apps{
        app("App 10", 5, false, "org.ten"),  app("Mail", 30, true, "com.apple.mail", "/System/Applications"),
        app("App 2", 5, false, "org.two"),   app("Zoom", 50, false, "us.zoom.xos", "/Users/u/Applications"),
        app("app 2", 7, false, "org.other"),
    };
    // One row per call: filter, raw search text, sort, and the names expected in order.
    struct Case {
        Filter filter;
        QString search;
        Sort sort;
        std::vector<std::string> expected;
    } const cases[] = {
        // Larger first; equal sizes keep the inventory order.
        {Filter::user, "", Sort::size, {"Zoom", "app 2", "App 10", "App 2"}},
        // Digit runs compare as numbers; names equal but for case keep the inventory order.
        {Filter::user, "", Sort::name, {"App 2", "app 2", "App 10", "Zoom"}},
        {Filter::system, "", Sort::size, {"Mail"}},
        {Filter::all, "", Sort::size, {"Zoom", "Mail", "app 2", "App 10", "App 2"}},
        // Only blanks: nothing is searched for.
        {Filter::user, "  \n ", Sort::size, {"Zoom", "app 2", "App 10", "App 2"}},
        // A folder of the bundle path, a fragment of an identifier, in any case, trimmed.
        {Filter::all, "users/U", Sort::size, {"Zoom"}},
        {Filter::all, " APPLE.m ", Sort::size, {"Mail"}},
        {Filter::user, "org.t", Sort::name, {"App 2", "App 10"}},
        {Filter::system, "zoom", Sort::size, {}},
    };
    // The failure message prints the raw values of filter and sort, so a failing row can be found
    // in the table.
    for (const auto& c : cases) {
        EXPECT_EQ(names(AppsView::filteredApps(apps, c.filter, c.search, c.sort)), c.expected)
            << AppsView::rawValue(c.filter) << " '" << c.search.toStdString() << "' " << AppsView::rawValue(c.sort);
    }
    // Raw values parse back to the enumerators. "User" with a capital letter is rejected, so
    // parsing is case-sensitive.
    EXPECT_EQ(AppsView::filterFromRawValue("system"), Filter::system);
    EXPECT_EQ(AppsView::sortFromRawValue("name"), Sort::name);
    EXPECT_FALSE(AppsView::filterFromRawValue("User").has_value());
    EXPECT_FALSE(AppsView::sortFromRawValue("").has_value());
}

// Six leftovers of one app, with two bundles and one entry at each risk level, feed every derived
// value checked below.
TEST(AppsViewLogic, DerivedValuesOfTheLeftovers) {
    // Only the fields the derived values read are set; isSystemApp defaults to false.
    auto item = [](const std::string& url, LeftoverKind kind, SafetyLevel risk, std::int64_t size,
                   bool systemApp = false) {
        LeftoverItem i;
        i.url = url;
        i.kind = kind;
        i.risk = risk;
        i.size = size;
        i.isSystemApp = systemApp;
        return i;
    };
    const std::vector<LeftoverItem> items{
        item("/A.app", LeftoverKind::appBundle, SafetyLevel::safe, 1000),
        item("/c", LeftoverKind::caches, SafetyLevel::safe, 10),
        item("/p", LeftoverKind::preferences, SafetyLevel::caution, 20),
        item("/g", LeftoverKind::groupContainer, SafetyLevel::dangerous, 40),
        item("/s", LeftoverKind::other, SafetyLevel::system, 80),
        item("/B.app", LeftoverKind::appBundle, SafetyLevel::safe, 5000),
    };
    // The first bundle wins, so "/A.app" is returned even though "/B.app" is larger. A list
    // without any bundle gives no value.
    EXPECT_EQ(AppDetailView::bundleItem(items)->url, "/A.app");
    EXPECT_FALSE(AppDetailView::bundleItem({items[1]}).has_value());
    // Six entries minus the two bundles leave four related items.
    EXPECT_EQ(AppDetailView::relatedItems(items).size(), 4u); // every bundle entry is left out
    // 10 + 20 + 40 + 80 = 150. The caution, dangerous and system-level entries all count toward
    // the related bytes.
    EXPECT_EQ(AppDetailView::relatedBytes(items), 150);       // the system-level entry counts
    // Only the 10-byte cache qualifies: the preferences are caution, the group container dangerous
    // and "/s" system level.
    EXPECT_EQ(AppDetailView::safeBytes(items), 10);           // neither bundle, caution nor danger
    // A safe cache that belongs to a system application contributes nothing to the safe bytes.
    EXPECT_EQ(AppDetailView::safeBytes({item("/x", LeftoverKind::caches, SafetyLevel::safe, 3, true)}), 0);

    // A file of the bundle with a second name in the cache, and one the cache shares with the
    // preferences: the related files add what the bundle does not hold, each file once.
    const LinkedFile inBundle{{1, 7}, 700, 2, 1};
    // The cache lists both files and the preferences list the second. Related bytes are 710 + 25 =
    // 735, minus the 700 already held by the bundle, minus the 5 counted twice: 30.
    const LinkedFile inCache{{1, 8}, 5, 2, 1};
    std::vector<LeftoverItem> sharing{item("/A.app", LeftoverKind::appBundle, SafetyLevel::safe, 1000),
                                      item("/c", LeftoverKind::caches, SafetyLevel::safe, 710),
                                      item("/p", LeftoverKind::preferences, SafetyLevel::caution, 25)};
    sharing[0].linked = {inBundle};
    sharing[1].linked = {inBundle, inCache};
    sharing[2].linked = {inCache};
    // Only the cache and the preferences count, since the bundle is excluded from related bytes.
    EXPECT_EQ(AppDetailView::relatedBytes(sharing), 30);
    // The safe total keeps the cache's full 710; unlike the related total, it does not subtract
    // the file the cache shares with the bundle.
    EXPECT_EQ(AppDetailView::safeBytes(sharing), 710);

    // Each row picks indexes into items: 0 bundle (safe), 1 cache (safe), 2 preferences (caution),
    // 3 group container (dangerous), 4 other (system). The expected value is the highest level
    // among the picks, whatever their order, and an empty pick is safe.
    const struct {
        std::vector<std::size_t> picked;
        SafetyLevel risk;
    } risks[] = {{{}, SafetyLevel::safe},
                 {{0, 1}, SafetyLevel::safe},
                 {{1, 2}, SafetyLevel::caution},
                 {{2, 3, 1}, SafetyLevel::dangerous},
                 {{4, 1}, SafetyLevel::system}};
    for (const auto& r : risks) {
        std::vector<LeftoverItem> selected;
        for (std::size_t i : r.picked) {
            selected.push_back(items[i]);
        }
        // The failure message prints only how many items were picked.
        EXPECT_EQ(AppDetailView::selectedRisk(selected), r.risk) << r.picked.size();
    }
    // Switching to zh-Hans fixes the wording of the title and the caption. The override is cleared
    // at the end so later tests do not inherit it.
    L10n::setOverrideCode("zh-Hans");
    // The count passes into the title unchanged; 1234 appears as written.
    EXPECT_EQ(AppDetailView::permanentTitle(app("Writer", 0), 1234),
              QString::fromUtf8("卸载 Writer 并永久删除选中的 1234 项"));
    EXPECT_EQ(LeftoverSection::groupCaption(SafetyLevel::safe, 3), QString::fromUtf8("可安全删除（3）"));
    L10n::setOverrideCode(std::nullopt);
}

// The page on fixture bundles: Super Editor (300 KB, with leftovers), Chat Desk (100 KB), the
// small ones, and zeta (500 KB) marked as a system application.
class AppsPageTest : public test::AppsPageFixture {
protected:
    // The leftover section of the current detail page; detail() must not be null when this is
    // called.
    LeftoverSection& section() const { return *part<LeftoverSection>(*detail(), "leftoverSection"); }
    // Linear search of the section's rows by the item url; returns null when no row shows that
    // url.
    LeftoverRow* row(const std::string& url) const {
        for (LeftoverRow* r : test::rows(section())) {
            if (r->item().url == url) {
                return r;
            }
        }
        return nullptr;
    }
    // Triggers the first action whose text equals the UTF-8 key exactly. If none matches,
    // ADD_FAILURE records the failure and the test goes on.
    void chooseMenu(const char* key) {
        for (QAction* action : part<QMenu>(section(), "selectionMenu")->actions()) {
            if (action->text() == QString::fromUtf8(key)) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << key;
    }
    // Selects through the fixture's bundle path, which is also the app's identifier in the state.
    void selectByName(const std::string& name) { selectBundle(fixture.bundle(name)); }
    AppListModel& model() const { return *part<AppListModel>(*view, "listModel"); }
    QListView* list() const { return part<QListView>(*view, "listView"); }
    StyledButton* button(const char* name) const { return part<StyledButton>(*detail(), name); }
    // The open uninstall confirmation, or null.
    DeleteConfirmationSheet* confirmSheet() const {
        return findPart<DeleteConfirmationSheet>(*detail(), "confirmSheet");
    }
    // Maps names to the identifiers the state uses. "Super Editor.app" becomes
    // fixture.bundle("Super Editor"), and anything else is resolved under the fixture's library
    // folder. A set makes the comparison ignore order.
    std::set<std::string> ids(std::initializer_list<std::string> relative) const {
        std::set<std::string> out;
        for (const auto& r : relative) {
            out.insert(r.ends_with(".app") ? fixture.bundle(r.substr(0, r.size() - 4)) : fixture.lib(r));
        }
        return out;
    }
};

// Also covers the footer, the filter control, the search field, and selecting by clicking a row.
TEST_F(AppsPageTest, ListsSortsFiltersAndSelectsTheFirstShownApplication) {
    showPage();
    const ModelCheck check(&model());
    // Larger first among the user applications; the first one is selected and detailed.
    const auto shown = test::shownApps(model());
    // Asserted first, so indexing into shown below stays in range.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0].name, "Super Editor");
    EXPECT_EQ(shown[1].name, "Chat Desk");
    EXPECT_EQ(state.selectedAppID(), fixture.bundle("Super Editor"));
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->app().name, "Super Editor");
    // The footer count follows the number of rows shown, not the size of the whole inventory.
    EXPECT_EQ(part<QLabel>(*view, "footerCount")->text(), QString::fromUtf8("%1 个应用").arg(shown.size()));
    std::int64_t total = 0;
    for (const auto& a : shown) {
        EXPECT_FALSE(a.isSystem);
        total += a.size;
    }
    // The loop checks that the default filter hides system apps, and sums the sizes so the footer
    // total can be compared with formattedBytesShort of that sum.
    EXPECT_EQ(part<QLabel>(*view, "footerTotal")->text(), QString::fromStdString(formattedBytesShort(total)));

    // By name: digit-aware, case-insensitive.
    view->setSortMode(Sort::name);
    EXPECT_EQ(model().appAt(0)->name, "beta");

    // The system filter shows zeta alone and keeps the selection that it hides.
    auto* filter = part<SegmentedControl>(*view, "filterControl");
    // Clicks the centre of a segment, so the filter changes through the control's own mouse
    // handling rather than through setFilter.
    auto pickFilter = [&](int index) {
        QTest::mouseClick(filter, Qt::LeftButton, {}, filter->segmentRect(index).center().toPoint());
    };
    // Segment 1 is the system filter and segment 0 the user filter, as the checks below show.
    pickFilter(1);
    EXPECT_EQ(filter->selectedIndex(), 1);
    ASSERT_EQ(model().rowCount(), 1);
    EXPECT_EQ(model().appAt(0)->name, "zeta");
    // Hiding the selected app under the system filter leaves selectedAppID as it was.
    EXPECT_EQ(state.selectedAppID(), fixture.bundle("Super Editor"));

    // A search without hits shows the hint and no footer; the clear button empties it.
    auto* clear = part<QToolButton>(*view, "clearSearchButton");
    // Types into the field key by key, so the search updates as it would for a user.
    QTest::keyClicks(part<QLineEdit>(*view, "searchField"), "no such app");
    EXPECT_TRUE(part(*view, "listEmptyHint")->isVisible());
    EXPECT_FALSE(part(*view, "listFooter")->isVisible());
    ASSERT_TRUE(clear->isVisible());
    // Clearing empties the search text, hides the clear button itself and brings the footer back.
    clear->click();
    EXPECT_TRUE(view->search().isEmpty());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(part(*view, "listFooter")->isVisible());

    // Clicking a row selects its application and shows a fresh detail page.
    pickFilter(0);
    // The row is -1 when the app is not shown; the assert guards the index before it is used.
    const int chat = test::rowOf(model(), fixture.bundle("Chat Desk"));
    ASSERT_GE(chat, 0);
    const QRect rect = list()->visualRect(model().index(chat));
    // Clicks the centre of the row's visual rectangle in the viewport, where the list receives
    // mouse events.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(state.selectedAppID(), fixture.bundle("Chat Desk"));
    // Lets queued events run before the detail page is checked.
    QCoreApplication::processEvents();
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->app().name, "Chat Desk");
}

// With zero authorized folders, showing the page starts no load, while an explicit reload still
// does.
TEST_F(AppsPageTest, WithoutAnAuthorizedFolderShowingLoadsNothingButReloadDoes) {
    *fixture.authorizedFolders = 0;
    AppState unauthorized(fixture.services());
    AppsView page(unauthorized);
    page.show();
    // Gives any load that showing might start time to begin before the flags are checked.
    QTest::qWait(50);
    EXPECT_FALSE(unauthorized.appsLoading());
    EXPECT_TRUE(unauthorized.apps().empty());
    EXPECT_TRUE(part(page, "listEmptyHint")->isVisible());
    EXPECT_EQ(findPart<AppDetailView>(page, "detailView"), nullptr);
    ASSERT_NE(findPart(page, "detailPlaceholder"), nullptr);

    // The reload button loads even without an authorized folder.
    part<QAbstractButton>(page, "reloadButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unauthorized.appsLoaded(); }, 10'000));
    EXPECT_FALSE(unauthorized.apps().empty());
    // The end of the load selects the first shown application.
    ASSERT_TRUE(QTest::qWaitFor([&] { return findPart<AppDetailView>(page, "detailView") != nullptr; }, 5'000));
    EXPECT_EQ(part<AppDetailView>(page, "detailView")->app().name, "Super Editor");
}

TEST_F(AppsPageTest, AReloadThatDropsTheSelectedApplicationSelectsTheFirstShownOne) {
    showPage();
    selectByName("Chat Desk");
    // Removing the bundle from disk means the reloaded inventory no longer contains Chat Desk.
    fs::remove_all(fixture.bundle("Chat Desk"));
    part<QAbstractButton>(*view, "reloadButton")->click();
    // The reload runs asynchronously: right after the click, the state is still loading.
    EXPECT_TRUE(state.appsLoading());
    // Meanwhile the old list and the detail stay.
    EXPECT_NE(test::rowOf(model(), fixture.bundle("Chat Desk")), -1);
    ASSERT_NE(detail(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.appsLoaded(); }, 10'000));
    // With the selected app gone, the selection falls back to the first shown app, Super Editor,
    // the largest user app.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.selectedAppID() == fixture.bundle("Super Editor"); }, 5'000));
    EXPECT_EQ(test::rowOf(model(), fixture.bundle("Chat Desk")), -1);
}

// Covers the default ticks, the section captions, the selection menu, and how the riskiest tick
// tints the Trash button.
TEST_F(AppsPageTest, DetailTicksTheDefaultsAndTheMenuReplacesTheSelection) {
    showPage();
    // The bundle and the safe leftovers; not the preferences, data, container or group container.
    const auto defaults = ids({"Super Editor.app", "Caches/com.example.supereditor", "Logs/Super Editor",
                               "Saved Application State/com.example.supereditor.savedState"});
    // The default ticks are exactly the bundle and the three safe leftovers.
    EXPECT_EQ(state.selectedLeftoverIDs(), defaults);
    for (LeftoverRow* r : test::rows(section())) {
        // Each row must be ticked exactly when its url is among the defaults, so a wrong extra
        // tick fails as well.
        EXPECT_EQ(r->isTicked(), defaults.count(r->item().url) > 0) << r->item().url;
    }
    const QStringList captions = test::captions(section());
    // Four groups: bundle, safe (3), confirm before deleting, and careful (1).
    ASSERT_EQ(captions.size(), 4);
    EXPECT_EQ(captions[0], QString::fromUtf8("应用本体"));
    EXPECT_EQ(captions[1], QString::fromUtf8("可安全删除（3）"));
    EXPECT_TRUE(captions[2].startsWith(QString::fromUtf8("删除前确认（")));
    EXPECT_EQ(captions[3], QString::fromUtf8("谨慎操作（1）"));
    EXPECT_EQ(part<ElidedLabel>(*test::rows(section()).front(), "displayName")->text(),
              QString::fromUtf8("Super Editor"));
    EXPECT_EQ(part<StatCard>(*detail(), "bundleStat")->detail(), QString::fromUtf8("可卸载"));
    EXPECT_TRUE(button("trashButton")->isEnabled());
    // With only safe items ticked the tint is positive. std::get throws if the style is not
    // PrimaryButtonStyle.
    EXPECT_EQ(std::get<PrimaryButtonStyle>(button("trashButton")->buttonStyle()).tint, Theme::positive());

    // Ticking nothing disables the Trash button and zeroes the footer summary.
    chooseMenu("全不选");
    EXPECT_TRUE(state.selectedLeftoverIDs().empty());
    EXPECT_FALSE(button("trashButton")->isEnabled());
    EXPECT_EQ(part<QLabel>(*detail(), "footerSummary")->text(), QString::fromUtf8("已选 0 项 · 0 B"));

    chooseMenu("仅选应用本体");
    EXPECT_EQ(state.selectedLeftoverIDs(), ids({"Super Editor.app"}));

    chooseMenu("全选安全项");
    EXPECT_EQ(state.selectedLeftoverIDs(), defaults);

    // A click on a row ticks it; the riskiest tick colours the Trash button.
    LeftoverRow* group = row(fixture.lib("Group Containers/TEAMID.com.example.supereditor"));
    ASSERT_NE(group, nullptr);
    // A click in the middle of the row ticks it, and a click on its check box unticks it again.
    QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(group->width() / 2, group->height() / 2));
    EXPECT_TRUE(group->isTicked());
    EXPECT_EQ(std::get<PrimaryButtonStyle>(button("trashButton")->buttonStyle()).tint, Theme::danger());
    part<QAbstractButton>(*group, "checkBox")->click();
    EXPECT_FALSE(group->isTicked());

    chooseMenu("全选");
    // Select all ticks every leftover, whatever its risk.
    EXPECT_EQ(state.selectedLeftoverIDs().size(), state.leftovers().size());
    maybeSaveRender(*view, "apps-detail");
}

// Confirming moves exactly the ticked items to the fixture's Trash, then drops the app from the
// list and the state.
TEST_F(AppsPageTest, ConfirmingMovesTheTickedItemsToTheTrashAndDropsTheApplication) {
    showPage();
    ASSERT_TRUE(button("trashButton")->isEnabled());
    button("trashButton")->click();
    DeleteConfirmationSheet* sheet = confirmSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(part<QLabel>(*sheet, "titleLabel")->text(), QString::fromUtf8("确认卸载 Super Editor？"));
    EXPECT_EQ(part<StyledButton>(*sheet, "confirmButton")->text(), QString::fromUtf8("卸载并清理"));
    EXPECT_EQ(test::listedNames(*sheet).front(), QString::fromUtf8("Super Editor"));
    // The bundle is listed first, then the three safe leftovers, which makes four names.
    EXPECT_EQ(test::listedNames(*sheet).size(), 4);

    part<StyledButton>(*sheet, "confirmButton")->click();
    // Waits until deletion has finished and a toast has appeared. The alert check below then makes
    // sure nothing failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isDeleting() && state.toast(); }, 10'000));
    EXPECT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();

    // In the Trash, and gone from where they were; what was not ticked stays.
    for (const std::string& path : {fixture.bundle("Super Editor"), fixture.lib("Caches/com.example.supereditor"),
                                    fixture.lib("Logs/Super Editor")}) {
        // symlink_status makes a dangling link still count as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    }
    EXPECT_TRUE(fixture.inTrash("Super Editor.app"));
    EXPECT_TRUE(fixture.inTrash("com.example.supereditor"));
    // The unticked preferences, data and group container remain in place.
    EXPECT_TRUE(fs::exists(fixture.lib("Preferences/com.example.supereditor.plist")));
    EXPECT_TRUE(fs::exists(fixture.lib("Application Support/Super Editor/data.db")));
    EXPECT_TRUE(fs::exists(fixture.lib("Group Containers/TEAMID.com.example.supereditor")));

    // The application leaves the list; the next one is selected once nothing is.
    EXPECT_EQ(test::rowOf(model(), fixture.bundle("Super Editor")), -1);
    for (const auto& a : state.apps()) {
        EXPECT_NE(a.name, "Super Editor");
    }
    // Afterwards there is either no detail page or one for another app.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail() == nullptr || detail()->app().name != "Super Editor"; }, 5'000));
}

// Runs twice, closing with Escape first and then with Cancel. Neither may start a deletion.
TEST_F(AppsPageTest, EscapeAndCancelDeleteNothing) {
    showPage();
    for (bool escape : {true, false}) {
        button("trashButton")->click();
        DeleteConfirmationSheet* sheet = confirmSheet();
        ASSERT_NE(sheet, nullptr);
        if (escape) {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else {
            part<StyledButton>(*sheet, "cancelButton")->click();
        }
        QCoreApplication::processEvents();
        // The sheet has to leave the detail page before the next round opens a new one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return confirmSheet() == nullptr; }, 2'000));
    }
    QTest::qWait(50);
    EXPECT_FALSE(state.isDeleting());
    EXPECT_TRUE(fs::exists(fixture.bundle("Super Editor")));
    EXPECT_TRUE(fs::exists(fixture.lib("Caches/com.example.supereditor/blob")));
    // The fixture's Trash folder is never created, so nothing was moved.
    EXPECT_FALSE(fs::exists(fixture.trashFiles()));
}

// The uninstall-only button ticks the bundle alone and opens the confirmation, which the Return
// key accepts.
TEST_F(AppsPageTest, UninstallOnlyTicksTheBundleAloneAndReturnConfirms) {
    showPage();
    button("uninstallOnlyButton")->click();
    EXPECT_EQ(state.selectedLeftoverIDs(), ids({"Super Editor.app"}));
    DeleteConfirmationSheet* sheet = confirmSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(test::listedNames(*sheet), QStringList{QString::fromUtf8("Super Editor")});
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isDeleting() && state.toast(); }, 10'000));
    EXPECT_TRUE(fixture.inTrash("Super Editor.app"));
    // The cache stays, since only the bundle was ticked.
    EXPECT_TRUE(fs::exists(fixture.lib("Caches/com.example.supereditor/blob")));
}

// A system app gets a banner and a "system application" stat, and its delete buttons, permanent
// button and footer are hidden.
TEST_F(AppsPageTest, ASystemApplicationOffersNoUninstall) {
    showPage();
    // Switches the filter directly, so that zeta is listed before it is selected.
    view->setFilter(Filter::system);
    selectByName("zeta");
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->app().name, "zeta");
    ASSERT_NE(findPart(*detail(), "systemBanner"), nullptr);
    EXPECT_TRUE(part(*detail(), "systemBanner")->isVisible());
    EXPECT_FALSE(button("trashButton")->isVisible());
    EXPECT_FALSE(button("uninstallOnlyButton")->isVisible());
    EXPECT_FALSE(part<QAbstractButton>(*detail(), "permanentButton")->isVisible());
    EXPECT_FALSE(part<QLabel>(*detail(), "footerSummary")->isVisible());
    EXPECT_EQ(part<StatCard>(*detail(), "bundleStat")->detail(), QString::fromUtf8("系统应用"));

    // Its bundle is not ticked by default, nor by a click on its box or its row.
    LeftoverRow* bundle = row(fixture.bundle("zeta"));
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(bundle->isTicked());
    // The disabled check box and the row click both leave the bundle unticked.
    EXPECT_FALSE(part<QAbstractButton>(*bundle, "checkBox")->isEnabled());
    QTest::mouseClick(bundle, Qt::LeftButton, {}, QPoint(bundle->width() / 2, bundle->height() / 2));
    EXPECT_FALSE(bundle->isTicked());
    // The menu still ticks it, yet no button can delete it.
    chooseMenu("全选安全项");
    EXPECT_TRUE(bundle->isTicked());
    EXPECT_FALSE(button("trashButton")->isVisible());
    EXPECT_TRUE(fs::exists(fixture.bundle("zeta")));
    maybeSaveRender(*view, "apps-system-app");
}

// Marks the app as running by bundle identifier before the page loads, so the detail page shows
// the badge and a quit button.
TEST_F(AppsPageTest, ARunningApplicationShowsItsMarkAndCanBeAskedToQuit) {
    fixture.running->insert("com.example.supereditor");
    showPage();
    EXPECT_TRUE(part(*detail(), "runningBadge")->isVisible());
    ASSERT_TRUE(button("quitButton")->isVisible());
    maybeSaveRender(*view, "apps-running-app");
    button("quitButton")->click();
    // The quit request is recorded under the bundle identifier, and the toast reports it.
    EXPECT_EQ(*fixture.quitRequests, std::vector<std::string>{"com.example.supereditor"});
    EXPECT_EQ(state.toast()->text, "正在请求退出 Super Editor（如未退出请手动退出）");

    // The row's running mark has its own tooltip; the rest of the row shows the path.
    const int r = test::rowOf(model(), fixture.bundle("Super Editor"));
    const QRect rect = list()->visualRect(model().index(r));
    // Recomputes the delegate's layout for the same row rectangle, so the tooltips are probed at
    // the points where the dot and the size were painted.
    const auto g = AppRowDelegate::geometry(rect, *model().appAt(r), true);
    ASSERT_FALSE(g.runningDot.isEmpty());
    EXPECT_EQ(toolTipAt(list()->viewport(), g.runningDot.center().toPoint()), QString::fromUtf8("正在运行"));
    EXPECT_EQ(toolTipAt(list()->viewport(), g.size.center().toPoint()),
              QString::fromStdString(fixture.bundle("Super Editor")));

    // The confirmation warns first that the application runs.
    button("trashButton")->click();
    ASSERT_NE(confirmSheet(), nullptr);
    const auto warnings = test::shownWarnings(*confirmSheet());
    ASSERT_FALSE(warnings.empty());
    // The running warning comes first among the sheet's warnings.
    EXPECT_EQ(warnings.front(), DeleteConfirmationSheet::Warning::running);
    // It quits meanwhile: the warning goes at the next update of the running list.
    fixture.running->clear();
    // Refreshing the running list updates the open sheet in place, and the warning disappears
    // without the sheet being reopened.
    state.refreshRunningApps();
    EXPECT_TRUE(test::shownWarnings(*confirmSheet()).empty());
    confirmSheet()->reject();
}

// A folder name may look like markup, which a tooltip would otherwise render (here the name in bold
// as "Bold & co.app"); the row shows the bundle's path as it is written.
TEST_F(AppsPageTest, TheRowTooltipShowsAPathThatLooksLikeMarkupAsWritten) {
    // The folder name holds markup characters, and the tooltip must still return the path as
    // written.
    const std::string odd = fixture.bundle("<b>Bold &amp; co");
    // A 1000-byte file gives the bundle content before the page loads its inventory.
    test::writeFile(odd + "/Contents/MacOS/x", std::string(1'000, 'x'));
    showPage();
    const int r = test::rowOf(model(), odd);
    ASSERT_NE(r, -1);
    const auto g = AppRowDelegate::geometry(list()->visualRect(model().index(r)), *model().appAt(r), false);
    EXPECT_EQ(toolTipAt(list()->viewport(), g.size.center().toPoint()), QString::fromStdString(odd));
}

// The sheet stays open while the selection changes, and it re-lists its names and warnings from
// the live state.
TEST_F(AppsPageTest, TheOpenSheetFollowsTheLiveSelection) {
    showPage();
    button("trashButton")->click();
    DeleteConfirmationSheet* sheet = confirmSheet();
    ASSERT_NE(sheet, nullptr);
    // Selects everything after the sheet is open; the sheet's list then grows to every leftover.
    state.selectAllLeftovers();
    EXPECT_EQ(std::size_t(test::listedNames(*sheet).size()), state.leftovers().size());
    const auto warnings = test::shownWarnings(*sheet);
    // Exactly two warnings, in this order, with no running warning because nothing runs.
    EXPECT_EQ(warnings,
              (std::vector<DeleteConfirmationSheet::Warning>{DeleteConfirmationSheet::Warning::sharedContainer,
                                                             DeleteConfirmationSheet::Warning::userData}));
    sheet->reject();
}

// Permanent deletion removes the ticked items without moving them to the Trash, and only after the
// confirmation word is typed.
TEST_F(AppsPageTest, PermanentDeletionAsksForTheWordAndRemovesForGood) {
    // The permanent button appears only once this user default is enabled.
    UserDefaults::standard().set("enablePermanentDelete", true);
    showPage();
    auto* permanent = part<QAbstractButton>(*detail(), "permanentButton");
    ASSERT_TRUE(permanent->isVisible());
    chooseMenu("仅选应用本体");
    permanent->click();
    auto* sheet = findPart<PermanentDeleteSheet>(*detail(), "permanentSheet");
    ASSERT_NE(sheet, nullptr);
    // Types "delete" into the confirmation field before the confirm button is pressed.
    QTest::keyClicks(part<QLineEdit>(*sheet, "confirmationField"), "delete");
    part<StyledButton>(*sheet, "confirmButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isDeleting() && state.toast(); }, 10'000));
    EXPECT_FALSE(fs::exists(fixture.bundle("Super Editor")));
    // Neither at the old place nor in the Trash; the unticked cache stays.
    EXPECT_FALSE(fixture.inTrash("Super Editor.app"));
    EXPECT_TRUE(fs::exists(fixture.lib("Caches/com.example.supereditor/blob")));
}

// Each round builds a fresh state and page under one value of the variable; only "1" opens the
// sheet, while "true" and "01" do not.
TEST_F(AppsPageTest, TheStagingVariableOpensTheConfirmationOnlyForOne) {
    for (const char* value : {"true", "01", "1"}) {
        setenv("TARNIVALE_SNAPSHOT_CONFIRM", value, 1);
        AppState staged(fixture.services());
        AppsView page(staged);
        page.show();
        // Waits until the apps are loaded, the detail page exists and its leftovers are loaded,
        // because staging needs them.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return staged.appsLoaded() && !staged.leftoversLoading() &&
                       findPart<AppDetailView>(page, "detailView") && !staged.leftovers().empty();
            },
            10'000));
        QCoreApplication::processEvents();
        auto* sheet = findPart<DeleteConfirmationSheet>(page, "confirmSheet");
        const bool opened = sheet != nullptr;
        EXPECT_EQ(opened, std::string(value) == "1") << value;
        if (opened) {
            sheet->reject();
        }
    }
    // A staged sheet that is rejected deletes nothing.
    EXPECT_TRUE(fs::exists(fixture.bundle("Super Editor")));
}

// The state already holds loaded leftovers when the new page appears, so staging is timed from the
// page appearing rather than from a load.
TEST_F(AppsPageTest, APageThatAppearsWithLoadedLeftoversIsStagedAfterTwoSeconds) {
    showPage();
    // Destroys the first page, so only the new page reacts to the state.
    view.reset();
    setenv("TARNIVALE_SNAPSHOT_CONFIRM", "1", 1);
    AppsView page(state);
    page.show();
    auto* shown = findPart<AppDetailView>(page, "detailView");
    ASSERT_NE(shown, nullptr);
    // After half a second there is still no sheet, and within three more seconds there is one,
    // which matches a delay of two seconds.
    QTest::qWait(500);
    EXPECT_EQ(findPart<DeleteConfirmationSheet>(*shown, "confirmSheet"), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return findPart<DeleteConfirmationSheet>(*shown, "confirmSheet") != nullptr; }, 3'000));
    part<DeleteConfirmationSheet>(*shown, "confirmSheet")->reject();
}

// The path button copies the bundle path to the system clipboard and confirms it with a toast.
TEST_F(AppsPageTest, ThePathButtonCopiesThePathWithANotice) {
    showPage();
    part<QAbstractButton>(*detail(), "pathButton")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(fixture.bundle("Super Editor")));
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "路径已复制");
}

} // namespace
} // namespace qnt

namespace qnt {
namespace {

// The whole window on the applications section, in the source language and in English.
TEST(AppsPageInWindow, TheRootPlacesThePageInEveryLanguage) {
    // Each language gets a fresh fixture, state and root window, so nothing carries over from the
    // previous round.
    for (const char* code : {"zh-Hans", "en"}) {
        L10n::setOverrideCode(code);
        test::AppFixture fixture;
        AppState state(fixture.services());
        // The section is set before the root is built, so the root opens on the applications page.
        state.setSection(AppState::Section::apps);
        RootView root(state);
        // A fixed size keeps the saved renders of both languages comparable.
        root.resize(1340, 840);
        root.show();
        auto* page = findPart<AppsView>(root, "page");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return findPart<AppDetailView>(*page, "detailView") && !state.leftoversLoading() &&
                       !state.leftovers().empty();
            },
            10'000));
        QCoreApplication::processEvents();
        auto* search = part<QLineEdit>(*page, "searchField");
        // The placeholder is the translation of the source string. For English it is also checked
        // against the literal text.
        EXPECT_EQ(search->placeholderText(), QString::fromStdString(L10n::t("搜索应用名称或 Bundle ID")));
        if (std::string(code) == "en") {
            EXPECT_EQ(search->placeholderText(), QStringLiteral("Search name or bundle ID"));
        }
        maybeSaveRender(root, (std::string("apps-window-") + code).c_str());
        auto* detail = part<AppDetailView>(*page, "detailView");
        // Opens the confirmation so that it can be rendered too, then rejects it, which deletes
        // nothing.
        part<StyledButton>(*detail, "trashButton")->click();
        auto* sheet = findPart<DeleteConfirmationSheet>(*detail, "confirmSheet");
        ASSERT_NE(sheet, nullptr);
        QCoreApplication::processEvents();
        maybeSaveRender(*sheet, (std::string("apps-confirm-") + code).c_str());
        sheet->reject();
    }
    // Clears the override so later tests run in the default language.
    L10n::setOverrideCode(std::nullopt);
}

} // namespace
} // namespace qnt
