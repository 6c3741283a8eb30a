/*
 * Tests the overview page: the bar-width helper's arithmetic, the empty page before any scan, the
 * list of top children that sends a click to the analysis page, and the scan and apps cards'
 * controls. Each widget test sets up an AppState first, then builds the page on it, sizes and
 * shows it, and finds widgets by their part names. Tests that pin a language reset it at the end,
 * so later tests start from the usual one.
 */
#include "views/overview/OverviewView.h"
#include "app/AppState.h"
#include "views/controls/StyledButton.h"
#include "views/style/AppFont.h"
#include "views/style/Theme.h"

#include "HeldScan.h"
#include "LinkLook.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

namespace qnt {
namespace {

// Only an exact match counts; a label that holds the text inside a longer one does not.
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
        // Sizes run 40, 35, 30 and on down to 5 for d0 to d7, so d0 is the largest and the order
        // of appending is also the order by size.
        child->ownSize = 40 - i * 5;
        root->append(child);
    }
    root->finalizeTree();
    return root;
}

TEST(OverviewViewTest, BarWidthIsAShareOfTheRootWithAStub) {
    // The fill is a share of the width: 50 of 100 at 160 gives 80, and a size past the root is
    // capped at 160. A tiny share still gets a 3-wide stub (1 of 100 would be 1.6), as does a zero
    // root, which gets no division by zero.
    EXPECT_DOUBLE_EQ(OverviewView::barFillWidth(50, 100, 160), 80);
    EXPECT_DOUBLE_EQ(OverviewView::barFillWidth(100, 100, 160), 160);
    EXPECT_DOUBLE_EQ(OverviewView::barFillWidth(300, 100, 160), 160);
    EXPECT_DOUBLE_EQ(OverviewView::barFillWidth(1, 100, 160), 3);
    EXPECT_DOUBLE_EQ(OverviewView::barFillWidth(10, 0, 160), 3);
}

TEST(OverviewViewTest, BeforeAnyScan) {
    // The empty-state text is checked in Simplified Chinese, so that language is set first.
    L10n::setLanguage(AppLanguage::zhHans);
    AppState state;
    OverviewView page(state);
    page.resize(1100, 800);
    page.show();
    // With no root node there is no list of top directories at all.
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
    // Clicking d2 switches to analysis, keeps the root as the current node and selects that child.
    rows[2]->click();
    EXPECT_EQ(state.section(), AppState::Section::analysis);
    EXPECT_EQ(state.currentNode(), root);
    EXPECT_EQ(state.selectedNode(), root->children[2]);
}

// The scan card's "取消" is a link, the apps card's "仅 /Applications" the quiet compact button
// beside the filled "一键授权".
TEST(OverviewViewTest, CancelIsALinkAndApplicationsOnlyAQuietButton) {
    L10n::setOverrideCode("zh-Hans");
    ScanProgress report;
    report.files = 1234;
    std::vector<std::string> offered;
    AppServices services = test::servicesWithHeldScan(report);
    // Records where the chooser would start and returns nothing, as a cancelled chooser would.
    services.pickFolder = [&offered](const FolderPickerRequest& request) -> std::optional<std::string> {
        offered.push_back(request.startDirectory);
        return std::nullopt;
    };
    AppState state{services};
    // The held scan stays under way until endHeldScan, so the scan card with its cancel link is on
    // the page.
    ASSERT_TRUE(test::startHeldScan(state, report));
    state.setSection(AppState::Section::overview);
    OverviewView page(state);
    page.resize(1100, 800);
    page.show();

    auto* cancel = part<QToolButton>(page, "cancelScan");
    test::expectPlainLink(*cancel, AppFont::make(10), Theme::accent());
    cancel->click();
    EXPECT_TRUE(state.scanCancellation()->isCancelled());

    auto* only = part<StyledButton>(page, "authorizeApplications");
    // get_if yields null unless the button's style variant holds the secondary style.
    const auto* quiet = std::get_if<SecondaryButtonStyle>(&only->buttonStyle());
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(quiet->compact);
    EXPECT_EQ(only->text(), QString::fromUtf8("仅 /Applications"));
    only->click();
    // The button offers the chooser starting at /Applications rather than scanning at once.
    EXPECT_EQ(offered, std::vector<std::string>{"/Applications"});

    test::endHeldScan(state);
    L10n::setOverrideCode(std::nullopt);
}

} // namespace
} // namespace qnt
