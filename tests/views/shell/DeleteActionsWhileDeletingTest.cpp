// One deletion at a time: while one runs (here held before it deletes anything), no page offers a
// way to start another. Every deleting action a user can reach (the inspector's buttons, the
// large-files batch button and both row menus, the duplicates footer, the application footer and
// the System Data cleanup sheet) is usable before and not while it runs.
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/analysis/AnalysisView.h"
#include "views/apps/AppsView.h"
#include "views/controls/SegmentedControl.h"
#include "views/duplicates/DuplicatesView.h"
#include "views/largeFiles/LargeFileRow.h"
#include "views/largeFiles/LargeFilesModel.h"
#include "views/largeFiles/LargeFilesView.h"
#include "views/systemData/SystemDataCleanupSheet.h"

#include "../../app/AppTestSupport.h"
#include "FakeServices.h"
#include "Parts.h"
#include "TestSupport.h"
#include "apps/AppFixture.h"
#include "duplicates/DuplicatesFixture.h"
#include "systemData/SystemDataFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qnt {
namespace {

// Whether the button of that name shows on the page and can be pressed.
bool usable(const QWidget& page, const char* name) {
    const auto* button = shownPart<QAbstractButton>(page, name);
    return button != nullptr && button->isEnabled();
}

// Whether each deleting item of the menu that open() pops up can be chosen; the menu is read
// while it is open and closed unchosen.
std::map<std::string, bool> deletingItemsOf(const std::function<void()>& open) {
    std::map<std::string, bool> items;
    QTimer::singleShot(0, [&items] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        for (QAction* action : menu->actions()) {
            const std::string text = action->text().toStdString();
            if (text == L10n::t("移到废纸篓…") || text == L10n::t("永久删除…")) {
                items[text] = action->isEnabled();
            }
        }
        menu->close();
    });
    open();
    return items;
}

class DeleteActionsWhileDeleting : public ::testing::Test {
protected:
    DeleteActionsWhileDeleting() {
        L10n::setOverrideCode("zh-Hans");
        UserDefaults::standard().set("enablePermanentDelete", true);
    }
    ~DeleteActionsWhileDeleting() override {
        gate.open();
        (void)test::waitUntil([&] { return !state.isDeleting(); });
        L10n::setOverrideCode(std::nullopt);
    }

    // The applications and System Data of their fixtures, a scan of the copies beside one file the
    // large-files page lists (counted a hundredfold), and a deletion that waits at the gate and
    // then says every item went, touching nothing.
    AppServices services() {
        AppServices s = apps.services();
        s.scanTree = [this](const std::string& path, std::int64_t threshold, const ScanCancellation& cancel,
                            const DiskScanner::ProgressCallback& progress) {
            FileNode::Ptr tree = DiskScanner::scan(path, threshold, cancel, progress);
            if (tree) {
                test::forEachFile(*tree, [](FileNode& file) {
                    if (file.name == "large.bin") {
                        file.size *= 100;
                    }
                });
                tree->finalizeTree();
            }
            return tree;
        };
        s.systemDataContributors = [this] { return machine.contributors(); };
        s.deleteItems = [this](const std::vector<DeletionRequest>& requests, DeletionMode,
                               const std::optional<std::string>&, bool) {
            gate.wait();
            std::vector<DeletionOutcome> outcomes;
            for (const auto& request : requests) {
                outcomes.push_back({request.url, true, std::nullopt, std::nullopt});
            }
            return outcomes;
        };
        return s;
    }

    // Every deleting action on the pages, opened as a user opens them, and whether it can be used.
    std::map<std::string, bool> deletingActions() {
        std::map<std::string, bool> found;
        {
            AnalysisView page(state);
            page.resize(1340, 840);
            page.show();
            state.setSelectedNode(state.findNode(large));
            QCoreApplication::processEvents();
            const QWidget* inspector = shownPart(page, "inspector");
            EXPECT_NE(inspector, nullptr);
            found["inspector: trash"] = inspector != nullptr && usable(*inspector, "trashButton");
            found["inspector: permanent"] = inspector != nullptr && usable(*inspector, "permanentButton");
        }
        {
            LargeFilesView page(state);
            page.resize(1100, 760);
            page.show();
            const auto& model = *part<LargeFilesModel>(page, "model");
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const QWidget* spinner = findPart(page, "spinner");
                    return model.rowCount() == 1 && spinner != nullptr && !spinner->isVisible();
                },
                10'000));
            part<QAbstractButton>(page, "selectAllButton")->click();
            QCoreApplication::processEvents();
            found["large files: batch trash"] = usable(page, "batchTrashButton");
            auto* list = part<QListView>(page, "listView");
            const QModelIndex index = model.index(0);
            const auto& entry = model.entryAt(0);
            const auto row = LargeFileRow::layout(QRectF(list->visualRect(index)).adjusted(0, 0, 0, -1), *entry.node,
                                                  LargeFileRow::explain(state, *entry.node, entry.path));
            for (const auto& [item, enabled] : deletingItemsOf(
                     [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.menu.center().toPoint()); })) {
                found["large files: actions menu " + item] = enabled;
            }
            for (const auto& [item, enabled] : deletingItemsOf([&] {
                     const QPoint at = row.name.center().toPoint();
                     QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
                     QApplication::sendEvent(list->viewport(), &event);
                 })) {
                found["large files: context menu " + item] = enabled;
            }
        }
        {
            DuplicatesView page(state);
            page.resize(1120, 780);
            page.show();
            auto* sizes = part<SegmentedControl>(page, "sizePicker"); // the copies are of 1 MB and more
            QTest::mouseClick(sizes, Qt::LeftButton, {}, sizes->segmentRect(0).center().toPoint());
            part<QAbstractButton>(page, "startButton")->click();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const QWidget* groups = findPart(page, "groupsContent");
                    return groups != nullptr && groups->isVisibleTo(&page);
                },
                10'000));
            found["duplicates: trash"] = usable(page, "trashButton");
            found["duplicates: permanent"] = usable(page, "permanentButton");
        }
        {
            AppsView page(state);
            page.resize(1122, 780);
            page.show();
            EXPECT_TRUE(test::waitForSelectedApp(state));
            state.selectAllLeftovers();
            QCoreApplication::processEvents();
            const QWidget* detail = shownPart(page, "detailView");
            EXPECT_NE(detail, nullptr);
            for (const char* name : {"uninstallOnlyButton", "trashButton", "permanentButton"}) {
                found[std::string("application: ") + name] = detail != nullptr && usable(*detail, name);
            }
        }
        {
            QWidget host;
            SystemDataCleanupSheet sheet(state, machine.location("user-caches"), &host);
            sheet.open();
            EXPECT_TRUE(test::eventually([&] { return shownPart(sheet, "loadingSpinner") == nullptr; }));
            test::settle();
            found["cleanup sheet: trash"] = usable(sheet, "trashButton");
            found["cleanup sheet: permanent"] = usable(sheet, "permanentButton");
        }
        return found;
    }

    // Only those that can be used.
    static std::vector<std::string> usableOnes(const std::map<std::string, bool>& actions) {
        std::vector<std::string> names;
        for (const auto& [name, canUse] : actions) {
            if (canUse) {
                names.push_back(name);
            }
        }
        return names;
    }

    test::TempDir dir{"qnt-one-deletion-"};
    test::CopiesFolder copies{dir / "scanned"};
    std::string large = dir / "scanned/large.bin";
    test::AppFixture apps;
    test::SystemDataMachine machine;
    test::Gate gate;
    AppState state{services()};
};

TEST_F(DeleteActionsWhileDeleting, NoPageOffersASecondDeletion) {
    test::writeFile(large, std::string(1'100'000, 'l'));
    state.performScan(dir / "scanned");
    ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning() && state.rootNode(); }));

    const std::map<std::string, bool> before = deletingActions();
    ASSERT_EQ(before.size(), 14u) << "every page showed its deleting actions";
    EXPECT_EQ(usableOnes(before).size(), before.size()) << "all usable while nothing is deleted";

    // One copy of the duplicates goes first, as from the duplicates page; it waits at the gate.
    state.deleteFileNodes({state.findNode(copies.b3)}, false);
    ASSERT_TRUE(state.isDeleting());
    const std::map<std::string, bool> during = deletingActions();
    EXPECT_EQ(during.size(), before.size());
    EXPECT_EQ(usableOnes(during), std::vector<std::string>{});
}

} // namespace
} // namespace qnt
