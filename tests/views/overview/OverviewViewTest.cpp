#include "views/overview/OverviewView.h"
#include "app/AppState.h"

#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <string>
#include <vector>

namespace qnt {
namespace {

bool showsText(QWidget* root, const std::string& text) {
    const QString wanted = QString::fromStdString(text);
    for (auto* label : root->findChildren<QLabel*>()) {
        if (label->text() == wanted) {
            return true;
        }
    }
    return false;
}

// A root of 100 bytes with eight children of falling sizes.
FileNode::Ptr sampleTree() {
    auto root = FileNode::makeDirectory("/data/scan");
    for (int i = 0; i < 8; ++i) {
        auto child = FileNode::makeDirectory("d" + std::to_string(i));
        child->ownSize = 40 - i * 5;
        root->append(child);
    }
    root->finalizeTree();
    return root;
}

TEST(OverviewViewTest, BarWidthIsAShareOfTheRootWithAStub) {
    EXPECT_DOUBLE_EQ(OverviewView::barFillWidth(50, 100, 160), 80);
    EXPECT_DOUBLE_EQ(OverviewView::barFillWidth(100, 100, 160), 160);
    EXPECT_DOUBLE_EQ(OverviewView::barFillWidth(300, 100, 160), 160);
    EXPECT_DOUBLE_EQ(OverviewView::barFillWidth(1, 100, 160), 3);
    EXPECT_DOUBLE_EQ(OverviewView::barFillWidth(10, 0, 160), 3);
}

TEST(OverviewViewTest, BeforeAnyScan) {
    L10n::setLanguage(AppLanguage::zhHans);
    AppState state;
    OverviewView page(state);
    page.resize(1100, 800);
    page.show();
    EXPECT_EQ(findPart(page, "topDirectories"), nullptr);
    EXPECT_TRUE(showsText(part(page, "content"), "还没有扫描结果"));
    L10n::setLanguage(AppLanguage::system);
}

TEST(OverviewViewTest, TopSixRowsOpenTheAnalysisPageOnTheirItem) {
    AppState state;
    const FileNode::Ptr root = sampleTree();
    state.setRootNode(root);
    state.setCurrentNode(root);
    state.setSection(AppState::Section::overview);
    OverviewView page(state);
    page.resize(1100, 900);
    page.show();
    QWidget* top = findPart(page, "topDirectories");
    ASSERT_NE(top, nullptr);
    maybeSaveRender(page, "overview-tree");
    std::vector<QAbstractButton*> rows;
    for (auto* b : top->findChildren<QAbstractButton*>()) {
        rows.push_back(b);
    }
    ASSERT_EQ(rows.size(), 6u) << "only the first six children are listed";
    EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("d0"));
    rows[2]->click();
    EXPECT_EQ(state.section(), AppState::Section::analysis);
    EXPECT_EQ(state.currentNode(), root);
    EXPECT_EQ(state.selectedNode(), root->children[2]);
}

} // namespace
} // namespace qnt
