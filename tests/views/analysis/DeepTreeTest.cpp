// The analysis page on a chain of folders 100,000 levels deep, as a runaway script or a copy of a
// folder into itself leaves behind: the page shows its deepest folder and file with the widgets
// a shallow one takes, and lets the user climb back up it.
#include "app/AppState.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/analysis/AnalysisHeader.h"
#include "views/analysis/InspectorView.h"
#include "views/controls/RiskBadge.h"
#include "views/largeFiles/LargeFilesView.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"
#include "views/style/Text.h"

#include "FakeServices.h"
#include "FreshDefaults.h"
#include "NodeChain.h"
#include "Parts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qnt {
namespace {

constexpr int kDepth = 100000;

// The number of folders above node.
int depthOf(const FileNode::Ptr& node) {
    int depth = 0;
    for (FileNode::Ptr up = node->parent.lock(); up; up = up->parent.lock()) {
        ++depth;
    }
    return depth;
}

// The place judge of the tests: it refuses the deepest file, notes on which thread each judgement
// ran, and answers only once let go (or after a while), so that what shows meanwhile can be seen.
struct HeldJudge {
    std::mutex mutex;
    std::condition_variable letGo;
    bool free = false;
    int onMainThread = 0;
    int judged = 0;
    // What every judgement says, where set; else the deepest file is refused and nothing else.
    std::optional<PlaceVerdict> verdict;

    void release() {
        const std::lock_guard lock(mutex);
        free = true;
        letGo.notify_all();
    }
};

constexpr const char* kRefusal = "refused by the test";

AppServices heldJudging(const std::shared_ptr<HeldJudge>& held) {
    AppServices services = test::fakeServices();
    services.judgePlace = [held, main = QThread::currentThread()](const std::string& path) {
        std::unique_lock lock(held->mutex);
        ++held->judged;
        held->onMainThread += QThread::currentThread() == main ? 1 : 0;
        held->letGo.wait_for(lock, std::chrono::seconds(2), [&] { return held->free; });
        if (held->verdict) {
            return *held->verdict;
        }
        return path.ends_with("/data.bin") ? PlaceVerdict{kRefusal, {}} : PlaceVerdict{};
    };
    return services;
}

class DeepTree : public ::testing::Test {
protected:
    void TearDown() override { held->release(); }

    void SetUp() override {
        FileNode::Ptr tip;
        root = test::nodeChain("/srv/deep", kDepth, [&](FileNode& folder, int level) {
            if (level == kDepth) {
                folder.append(FileNode::makeFile("data.bin", 5'000'000, 5'000'000, std::nullopt));
            }
        });
        tip = root;
        while (!tip->children.empty() && tip->children.front()->isDirectory) {
            tip = tip->children.front();
        }
        deepest = tip;
        state.setSection(AppState::Section::analysis);
        state.setRootNode(root);
        state.setCurrentNode(deepest);
        state.setSelectedNode(deepest->children.front());
        window.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        window.show();
        QApplication::processEvents();
        header = part<AnalysisHeader>(window, "header");
    }

    test::FreshDefaults defaults;
    std::shared_ptr<HeldJudge> held = std::make_shared<HeldJudge>();
    AppState state{heldJudging(held)};
    FileNode::Ptr root;
    FileNode::Ptr deepest;
    RootView window{state};
    AnalysisHeader* header = nullptr;
};

TEST_F(DeepTree, TheBreadcrumbBuildsWhatCanShowAndItsMenuClimbsBackUp) {
    // A crumb for each of the 100,000 parents would be 200,000 widgets.
    const QList<QAbstractButton*> built = header->findChildren<QAbstractButton*>(QStringLiteral("crumbButton"));
    EXPECT_LE(built.size(), 256);
    const QList<QAbstractButton*> crumbs = shownParts<QAbstractButton>(*header, QStringLiteral("crumbButton"));
    ASSERT_FALSE(crumbs.isEmpty());
    EXPECT_EQ(crumbs.back()->text(), QStringLiteral("d"));
    auto* leading = part<QAbstractButton>(*header, "collapsedCrumbs");
    ASSERT_TRUE(leading->isVisibleTo(header));

    // The scan root first, then, past a gap, the parents nearest the crumbs that show.
    QTest::mouseClick(leading, Qt::LeftButton);
    auto* menu = header->findChild<QMenu*>(QStringLiteral("collapsedCrumbsMenu"));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_LE(actions.size(), 40);
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions.front()->text(), QStringLiteral("deep"));
    EXPECT_FALSE(actions[1]->isEnabled());
    const int nearest = kDepth - int(crumbs.size());
    actions.back()->trigger();
    menu->hide();
    QApplication::processEvents();
    ASSERT_TRUE(state.currentNode());
    EXPECT_EQ(depthOf(state.currentNode()), nearest);
    EXPECT_EQ(shownParts<QAbstractButton>(*header, QStringLiteral("crumbButton")).back()->text(), QStringLiteral("d"));

    actions.front()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(state.currentNode(), root);
    EXPECT_FALSE(part<QAbstractButton>(*header, "collapsedCrumbs")->isVisibleTo(header));
}

// Judging where an item 100,000 levels deep lies walks every folder above it: the window does not
// wait for it. The inspector offers no deletion until the verdict comes, then shows it.
TEST_F(DeepTree, TheInspectorJudgesADeepItemOnAWorkerAndShowsTheVerdictWhenItComes) {
    auto* inspector = part<InspectorView>(window, "inspector");
    ASSERT_NE(inspector, nullptr);
    ASSERT_EQ(state.selectedNode(), deepest->children.front());
    auto* trash = inspector->findChild<QAbstractButton*>(QStringLiteral("trashButton"));
    ASSERT_NE(trash, nullptr);
    EXPECT_FALSE(trash->isEnabled()) << "no deletion is offered before the place is judged";

    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inspector->findChild<QLabel*>(QStringLiteral("reasonLabel")); }, 5000));
    EXPECT_EQ(inspector->findChild<QLabel*>(QStringLiteral("reasonLabel"))->text(), QString::fromUtf8(kRefusal));
    EXPECT_EQ(inspector->findChild<QAbstractButton*>(QStringLiteral("trashButton")), nullptr);

    const std::lock_guard lock(held->mutex);
    EXPECT_GE(held->judged, 1);
    EXPECT_EQ(held->onMainThread, 0);
}

// A verdict that lets the deletion go ahead where the item was asked for only lets the inspector's
// waiting buttons go: the panel built before it stays. One that finds the item another place too
// builds the panel again, explaining that place.
TEST_F(DeepTree, TheInspectorBuildsADeepItemsPanelAgainOnlyForAVerdictThatChangesIt) {
    UserDefaults::standard().set("enablePermanentDelete", PlistValue(true));
    auto* inspector = part<InspectorView>(window, "inspector");
    ASSERT_NE(inspector, nullptr);
    const FileNode::Ptr file = deepest->children.front();
    const auto riskShown = [&] {
        const QList<RiskBadge*> badges = shownParts<RiskBadge>(*inspector);
        return badges.size() == 1 ? badges.front()->text() : QString();
    };
    const QString systemRisk = qs(L10n::t(RiskBadge::labelKey(SafetyLevel::system, true)));
    const struct {
        const char* name;
        PlaceVerdict verdict;
        bool panelStays;
    } cases[] = {
        {"nothing refused, nowhere else", PlaceVerdict{}, true},
        {"another place too", PlaceVerdict{std::nullopt, "/etc/hostname"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const std::lock_guard lock(held->mutex);
            held->free = false;
            held->verdict = c.verdict;
        }
        state.setSelectedNode(deepest);
        state.setSelectedNode(file);
        QApplication::processEvents();
        QAbstractButton* trash = part<QAbstractButton>(*inspector, "trashButton");
        QAbstractButton* permanent = part<QAbstractButton>(*inspector, "permanentButton");
        ASSERT_NE(trash, nullptr);
        ASSERT_NE(permanent, nullptr);
        ASSERT_FALSE(trash->isEnabled());
        ASSERT_FALSE(permanent->isEnabled());
        const std::uint64_t arrived = state.shownVerdicts();
        held->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return state.shownVerdicts() > arrived; }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(part<QAbstractButton>(*inspector, "trashButton") == trash, c.panelStays);
        EXPECT_TRUE(part<QAbstractButton>(*inspector, "trashButton")->isEnabled());
        EXPECT_TRUE(part<QAbstractButton>(*inspector, "permanentButton")->isEnabled());
        EXPECT_EQ(riskShown() == systemRisk, !c.panelStays);
    }
}

// The confirmation of a deep file opens once its place is judged: clicks meanwhile open no
// second one over it, and once it is closed the next click opens one again.
TEST_F(DeepTree, ALargeFileConfirmationOpensOnceWhileItsPlaceIsJudged) {
    auto kept = FileNode::makeFile("kept.bin", 5'000'000, 5'000'000, std::nullopt);
    deepest->append(kept);
    LargeFilesView page(state);
    const auto open = [&](const char* name) {
        int shown = 0;
        for (auto* dialog : page.findChildren<QDialog*>(QString::fromUtf8(name))) {
            shown += dialog->isVisible() ? 1 : 0;
        }
        return shown;
    };
    struct Case {
        const char* dialog;
        void (*ask)(const LargeFileRow::Actions&);
    };
    for (const Case& c : {Case{"trashAlert", [](const LargeFileRow::Actions& a) { a.onTrash(); }},
                          Case{"permanentSheet", [](const LargeFileRow::Actions& a) { a.onPermanent(); }}}) {
        {
            const std::lock_guard lock(held->mutex);
            held->free = false;
        }
        const LargeFileRow::Actions actions = page.rowActions(kept);
        c.ask(actions);
        c.ask(actions);
        held->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return open(c.dialog) > 0; }, 5000)) << c.dialog;
        c.ask(actions);
        QTest::qWait(100);
        EXPECT_EQ(open(c.dialog), 1) << c.dialog;
        for (auto* dialog : page.findChildren<QDialog*>(QString::fromUtf8(c.dialog))) {
            dialog->reject();
        }
        QApplication::processEvents();
        c.ask(actions);
        EXPECT_TRUE(QTest::qWaitFor([&] { return open(c.dialog) == 1; }, 5000)) << c.dialog << " after closing";
        for (auto* dialog : page.findChildren<QDialog*>(QString::fromUtf8(c.dialog))) {
            dialog->reject();
        }
        QApplication::processEvents();
    }
}

} // namespace
} // namespace qnt
