// A tooltip shows its text once and as written: a name, a path or an identifier that looks like
// markup is never drawn as markup, nor shown twice, nor with the tags of its own conversion. Each
// place is hovered as a user would, where its text is shortened.
#include "app/AppState.h"
#include "l10n/L10n.h"
#include "views/analysis/AnalysisView.h"
#include "views/analysis/TreemapView.h"
#include "views/apps/AppsView.h"
#include "views/controls/ElidedLabel.h"
#include "views/style/Text.h"
#include "views/systemData/SystemDataView.h"

#include "CaseNames.h"
#include "FakeServices.h"
#include "PaintedText.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "ShownPage.h"
#include "TestSupport.h"
#include "ToolTips.h"
#include "apps/AppFixture.h"
#include "systemData/SystemDataFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QListView>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qnt {
namespace {

// Looks like markup, and is long enough to be shortened wherever it shows on one line.
const std::string kMarkup = "<b>Quarterly</b> &amp; <i>annual</i> reports<br>of every department, with the "
                            "measurements and their corrections, kept for the auditors of the year";

// Where a user hovers, and the whole text the tooltip must read.
struct Hover {
    QWidget* widget = nullptr;
    QPoint point;
    QString expected;
};

class ToolTipText : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { L10n::setOverrideCode("zh-Hans"); }
    void TearDown() override {
        m_page.reset();
        L10n::setOverrideCode(std::nullopt);
    }

    // The analysis page inside a folder of the markup name, holding a file of that name too.
    AnalysisView& analysis() {
        auto root = FileNode::makeDirectory("/srv/archive");
        m_folder = FileNode::makeDirectory(kMarkup);
        root->append(m_folder);
        m_file = FileNode::makeFile(kMarkup + ".pdf", 5'000'000, 5'000'000, std::nullopt);
        m_folder->append(m_file);
        root->finalizeTree();
        m_state = std::make_unique<AppState>(test::fakeServices());
        m_state->setRootNode(root);
        m_state->setCurrentNode(m_folder);
        m_state->setSelectedNode(m_file);
        return showPage(m_page, std::make_unique<AnalysisView>(*m_state), {1120, 720});
    }

    // The label of a System Data location whose description is the given text.
    QLabel* locationDescription(const std::string& description) {
        m_machine = std::make_unique<test::SystemDataMachine>();
        L10n::setOverrideCode("zh-Hans"); // the machine starts from fresh settings
        AppServices services = m_machine->services();
        SystemDataContributor location = m_machine->location("user-caches");
        location.explanation = description;
        services.systemDataContributors = [location] { return std::vector<SystemDataContributor>{location}; };
        m_state = std::make_unique<AppState>(services);
        m_state->previewAuthorizationOverride = true;
        auto& page = showPage(m_page, std::make_unique<SystemDataView>(*m_state), {1120, 720});
        EXPECT_TRUE(test::eventually(
            [&] { return !m_state->systemDataScanning() && findPart(page, "contributor:user-caches"); }));
        test::settle();
        for (auto* label : part(page, "contributor:user-caches")->findChildren<QLabel*>()) {
            if (label->text() == qs(description)) {
                return label;
            }
        }
        ADD_FAILURE() << "no label shows the description";
        return nullptr;
    }

    Hover hover(const std::string& place) {
        const std::map<std::string, std::function<Hover()>> places{
            {"treemap subtitle",
             [&] {
                 auto* treemap = part<TreemapView>(analysis(), "treemap");
                 const QString expected = qs(kMarkup) + QStringLiteral(" · 5.0 MB · 1 个子项");
                 // Down the left of the title bar, to the subtitle.
                 for (int y = 0; y < 60; ++y) {
                     if (!toolTipAt(treemap, QPoint(40, y)).isEmpty()) {
                         return Hover{treemap, QPoint(40, y), expected};
                     }
                 }
                 return Hover{treemap, QPoint(40, 30), expected};
             }},
            {"breadcrumb",
             [&] {
                 const QList<QAbstractButton*> crumbs =
                     shownParts<QAbstractButton>(*part(analysis(), "header"), QStringLiteral("crumbButton"));
                 return Hover{crumbs.back(), crumbs.back()->rect().center(), qs(kMarkup)};
             }},
            {"children list",
             [&] {
                 auto* list = part<QListView>(*part(analysis(), "childrenList"), "listView");
                 return Hover{list->viewport(), list->visualRect(list->model()->index(0, 0)).center(),
                              qs(m_file->path())};
             }},
            {"inspector name",
             [&] {
                 QWidget* inspector = shownPart(analysis(), "inspector");
                 for (auto* label : inspector->findChildren<ElidedLabel*>()) {
                     if (label->isVisibleTo(inspector) && label->text() == qs(m_file->name)) {
                         return Hover{label, label->rect().center(), qs(m_file->name)};
                     }
                 }
                 return Hover{};
             }},
            {"application identifier",
             [&] {
                 m_apps = std::make_unique<test::AppFixture>();
                 const std::string bundle = m_apps->bundle("Markup");
                 test::writeFile(bundle + "/Contents/Info.plist",
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>CFBundleIdentifier</key><string>&lt;b&gt;com.example.markup&lt;/b&gt;</string>"
                                 "</dict></plist>\n");
                 test::writeFile(bundle + "/Contents/MacOS/x", std::string(700'000, 'm'));
                 m_state = std::make_unique<AppState>(m_apps->services());
                 auto& page = showPage(m_page, std::make_unique<AppsView>(*m_state), {1122, 780});
                 EXPECT_TRUE(test::waitForSelectedApp(*m_state));
                 QCoreApplication::processEvents();
                 const QString id = QStringLiteral("<b>com.example.markup</b>");
                 for (auto* label : part(page, "detailView")->findChildren<QLabel*>()) {
                     if (label->isVisible() && label->text().contains(QStringLiteral("com.example.markup"))) {
                         return Hover{label, label->rect().center(), id};
                     }
                 }
                 return Hover{};
             }},
        };
        return places.at(place)();
    }

    std::unique_ptr<test::SystemDataMachine> m_machine;
    std::unique_ptr<test::AppFixture> m_apps;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<QWidget> m_page;
    FileNode::Ptr m_folder;
    FileNode::Ptr m_file;
};

TEST_P(ToolTipText, TheTooltipShowsItsTextOnceAsWritten) {
    const Hover h = hover(GetParam());
    ASSERT_NE(h.widget, nullptr);
    EXPECT_EQ(toolTipAt(h.widget, h.point), h.expected);
}

INSTANTIATE_TEST_SUITE_P(Places, ToolTipText,
                         ::testing::Values("treemap subtitle", "breadcrumb", "children list", "inspector name",
                                           "application identifier"),
                         [](const auto& info) { return test::wordsOf(info.param); });

// A System Data location's description is the program's own words: longer than its row, it reads
// whole over as many lines as it needs, and as written (one that looks like markup is never drawn
// as markup).
using LocationDescription = ToolTipText;

TEST_F(LocationDescription, ReadsWholeAsWrittenOverItsLines) {
    const std::string description = kMarkup + " " + kMarkup;
    QLabel* label = locationDescription(description);
    ASSERT_NE(label, nullptr);
    const QStringList lines = paintedLines(*label);
    EXPECT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), qs(description).remove(QLatin1Char(' ')));
}

} // namespace
} // namespace qnt
