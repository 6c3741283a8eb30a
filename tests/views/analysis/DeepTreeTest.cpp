// The analysis page on a chain of folders 100,000 levels deep, as a runaway script or a copy of a
// folder into itself leaves behind: the page shows its deepest folder and file with the widgets
// a shallow one takes, and lets the user climb back up it.
#include "app/AppState.h"
#include "views/analysis/AnalysisHeader.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"

#include "FakeServices.h"
#include "FreshDefaults.h"
#include "NodeChain.h"
#include "Parts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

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

class DeepTree : public ::testing::Test {
protected:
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
    AppState state{test::fakeServices()};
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

} // namespace
} // namespace qnt
