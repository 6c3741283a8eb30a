// Names of spaces, or with spaces at an end, show where they begin and end: each such space as
// "␣" in every list, the inspector and every confirmation, so that a file named "   " is not shown
// as nothing and its path not as its folder's. Spaces between other characters stay as they are,
// none of them lost. Names that hold a character that takes no room or turns the text's direction,
// or bytes that are no UTF-8, show what they hold in the same places: "rlo" + U+202E + "gpj.exe"
// reads as such, not as "rloexe.jpg", and two names that differ in one such byte read differently.
// Deleting still acts on the name's bytes (the one-line names' tests).
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/analysis/AnalysisView.h"
#include "views/analysis/TreemapView.h"
#include "views/apps/AppDetailView.h"
#include "views/apps/AppsView.h"
#include "views/apps/DeleteConfirmationSheet.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/StyledButton.h"
#include "views/duplicates/DuplicatesView.h"
#include "views/largeFiles/LargeFilesModel.h"
#include "views/largeFiles/LargeFilesView.h"

#include "CaseNames.h"
#include "FakeServices.h"
#include "PaintedText.h"
#include "Parts.h"
#include "RenderAid.h"
#include "ShownPage.h"
#include "TestSupport.h"
#include "apps/AppFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListView>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

// Each name, how it shows, and how a path that ends in it ends (a path's own ends are marked;
// after its slash, a name's first space shows as the gap it is).
struct Name {
    std::string bytes;
    QString shown;
    QString pathEnd;
};
using Names = std::vector<Name>;
const Names kSpaceNames = {
    {"   ", QString::fromUtf8("␣␣␣"), QString::fromUtf8("/␣␣␣")},
    {" a", QString::fromUtf8("␣a"), QStringLiteral("/ a")},
    {"a ", QString::fromUtf8("a␣"), QString::fromUtf8("/a␣")},
    {"a  b", QStringLiteral("a  b"), QStringLiteral("/a  b")},
};
const Names kHiddenCharacterNames = {
    {"rlo\u202Egpj.exe", QString::fromUtf8("rlo<RLO>gpj.exe"), QString::fromUtf8("/rlo<RLO>gpj.exe")},
    {"lri\u2066x", QString::fromUtf8("lri<LRI>x"), QString::fromUtf8("/lri<LRI>x")},
    {"rlm\u200Fx", QString::fromUtf8("rlm<RLM>x"), QString::fromUtf8("/rlm<RLM>x")},
    {"alm\u061Cx", QString::fromUtf8("alm<ALM>x"), QString::fromUtf8("/alm<ALM>x")},
    {"zw\u200Bsp", QString::fromUtf8("zw<ZWSP>sp"), QString::fromUtf8("/zw<ZWSP>sp")},
    {"x\xFF.bin", QString::fromUtf8("x<FF>.bin"), QString::fromUtf8("/x<FF>.bin")},
    {"x\xFE.bin", QString::fromUtf8("x<FE>.bin"), QString::fromUtf8("/x<FE>.bin")},
    {"x\uFFFD.bin", QString::fromUtf8("x\uFFFD.bin"), QString::fromUtf8("/x\uFFFD.bin")},
};

// A character drawn that would turn the text's direction or take no room, where it should show as
// its name.
bool drawsHiddenCharacter(const QString& line) {
    return std::any_of(line.begin(), line.end(),
                       [](QChar c) { return invisibleCharacterName(c.unicode()) != nullptr; });
}

// The lines of the painted text that hold the text.
int linesHolding(const QStringList& lines, const QString& shown) {
    int count = 0;
    for (const QString& line : lines) {
        count += line.contains(shown) ? 1 : 0;
    }
    return count;
}

// The lines that end a path with the name's end: a path too long for its line (a long TMPDIR) may
// be broken after its last "/", and then the line after it begins with the name.
int pathEndsHolding(const QStringList& lines, const QString& pathEnd) {
    int count = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool brokenAfterTheSlash =
            i > 0 && lines[i - 1].endsWith(QLatin1Char('/')) && lines[i].startsWith(pathEnd.mid(1));
        count += lines[i].contains(pathEnd) || brokenAfterTheSlash ? 1 : 0;
    }
    return count;
}

// A scanned folder "names" holding a file of each name, all with the same bytes (so one group of
// copies), and applications named alike.
class ShownNames : public ::testing::TestWithParam<const char*> {
protected:
    explicit ShownNames(const Names& names) : m_names(names) {
        const std::string bytes(1'200'000, 's');
        for (const Name& name : m_names) {
            test::writeFile(folder() + "/" + name.bytes, bytes);
        }
        L10n::setOverrideCode("zh-Hans");
        UserDefaults::standard().set("enablePermanentDelete", true);
    }
    ~ShownNames() override {
        m_page.reset();
        UserDefaults::standard().remove("enablePermanentDelete");
        L10n::setOverrideCode(std::nullopt);
    }

    [[nodiscard]] std::string folder() const { return m_dir / "names"; }

    // The state over a scan of the folder; its files count scale times their size.
    AppState& scanned(std::int64_t scale = 1) {
        AppServices services = test::fakeServices();
        services.scanTree = [scale](const std::string& path, std::int64_t minFileSize, const ScanCancellation& cancel,
                                    const DiskScanner::ProgressCallback& progress) {
            FileNode::Ptr tree = DiskScanner::scan(path, minFileSize, cancel, progress);
            test::forEachFile(*tree, [scale](FileNode& file) { file.size *= scale; });
            tree->finalizeTree();
            return tree;
        };
        m_state = std::make_unique<AppState>(services);
        m_state->performScan(folder());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_state->isScanning(); }, 10'000));
        EXPECT_TRUE(m_state->rootNode());
        return *m_state;
    }
    [[nodiscard]] FileNode::Ptr node(const std::string& name) const { return m_state->findNode(folder() + "/" + name); }

    // One display of the names: what shows each name, on how many of its lines at least as a name,
    // and on how many at the end of a path.
    struct Display {
        std::function<QWidget*(const std::string& name)> show;
        int names = 1;
        int paths = 0;
    };

    // The confirmation the inspector's button opens for the name (the window's one of that name).
    template <class Dialog>
    std::function<QWidget*(const std::string&)> opened(std::function<QWidget&(const std::string&)> inspecting,
                                                       const char* button, const char* dialog) {
        return [this, inspecting, button, dialog](const std::string& name) -> QWidget* {
            QWidget& inspector = inspecting(name);
            delete findPart<Dialog>(*m_page, dialog); // the one opened for the name before
            part<QAbstractButton>(inspector, button)->click();
            return part<Dialog>(*m_page, dialog);
        };
    }

    Display display(const std::string& which) {
        const auto analysis = [this]() -> AnalysisView& {
            if (m_page == nullptr) {
                scanned();
                showPage(m_page, std::make_unique<AnalysisView>(*m_state), {1340, 840});
            }
            return *static_cast<AnalysisView*>(m_page.get());
        };
        const auto inspecting = [this, analysis](const std::string& name) -> QWidget& {
            AnalysisView& page = analysis();
            m_state->setSelectedNode(node(name));
            QCoreApplication::processEvents();
            return *shownPart(page, "inspector");
        };
        const std::map<std::string, Display> displays{
            {"children list",
             {[analysis](const std::string&) { return part<QListView>(*part(analysis(), "childrenList"), "listView"); },
              1}},
            {"treemap", {[analysis](const std::string&) { return part<TreemapView>(analysis(), "treemap"); }, 1}},
            {"inspector", {[inspecting](const std::string& name) { return &inspecting(name); }, 1, 1}}, // name, path
            {"trash alert", {opened<QMessageBox>(inspecting, "trashButton", "deleteConfirm"), 0, 1}},   // the path
            // The heading (the path), the row's name and path.
            {"permanent-delete sheet",
             {opened<PermanentDeleteSheet>(inspecting, "permanentButton", "permanentSheet"), 1, 2}},
            {"large-file rows",
             {[this](const std::string&) -> QWidget* {
                  if (m_page == nullptr) {
                      scanned(100); // large enough for the page's least size
                      auto& page = showPage(m_page, std::make_unique<LargeFilesView>(*m_state), {1100, 760});
                      EXPECT_TRUE(QTest::qWaitFor(
                          [&] { return part<LargeFilesModel>(page, "model")->rowCount() == int(m_names.size()); },
                          10'000));
                      QCoreApplication::processEvents();
                  }
                  return part<QListView>(*m_page, "listView");
              },
              1}},
            {"duplicate cards",
             {[this](const std::string&) -> QWidget* {
                  if (m_page == nullptr) {
                      scanned();
                      auto& page = showPage(m_page, std::make_unique<DuplicatesView>(*m_state), {1120, 780});
                      auto* picker = part<SegmentedControl>(page, "sizePicker");
                      QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(0).center().toPoint());
                      QTest::mouseClick(part<StyledButton>(page, "introStartButton"), Qt::LeftButton);
                      EXPECT_TRUE(QTest::qWaitFor([&] { return shownPart(page, "groupsContent") != nullptr; }, 10'000));
                  }
                  return part<QListView>(*m_page, "listView");
              },
              1}},
            {"leftover rows",
             {[this](const std::string& name) { return part(*appDetail(name), "leftoverSection"); }, 1}},
            {"uninstall sheet",
             {[this](const std::string& name) -> QWidget* {
                  QWidget* detail = appDetail(name);
                  m_apps->state.selectAllLeftovers();
                  part<StyledButton>(*detail, "trashButton")->click();
                  return part<DeleteConfirmationSheet>(*detail, "confirmSheet");
              },
              2}}, // the title and the application's row
        };
        return displays.at(which);
    }

    // The detail page of the application with that name, among the fixture's applications.
    QWidget* appDetail(const std::string& name) {
        if (m_apps == nullptr) {
            m_apps = std::make_unique<Apps>(m_names);
            showPage(m_page, std::make_unique<AppsView>(m_apps->state), {1122, 780});
            EXPECT_TRUE(test::waitForSelectedApp(m_apps->state));
        }
        for (const InstalledApp& app : m_apps->state.apps()) {
            if (app.url == m_apps->fixture.bundle(name)) {
                m_apps->state.selectApp(app); // its leftovers are looked for
            }
        }
        EXPECT_EQ(m_apps->state.selectedAppID(), m_apps->fixture.bundle(name));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_apps->state.leftoversLoading(); }, 10'000));
        QCoreApplication::processEvents();
        return part(*m_page, "detailView");
    }

    struct Apps {
        explicit Apps(const Names& names) {
            for (const Name& name : names) {
                test::writeFile(fixture.bundle(name.bytes) + "/Contents/MacOS/x", std::string(10'000, 'o'));
            }
        }
        test::AppFixture fixture;
        AppState state{fixture.services()};
    };

    // Each name shows as it should in the display: on at least as many lines as a name, and at
    // the end of a path, as the display shows them; and nothing it draws turns the direction or
    // hides.
    void expectEachNameShows() {
        const Display shown = display(GetParam());
        for (const Name& name : m_names) {
            SCOPED_TRACE(test::quoted(name.bytes));
            QWidget* widget = shown.show(name.bytes);
            ASSERT_NE(widget, nullptr);
            maybeSaveRender(*widget->window(),
                            ("shown-names-" + test::wordsOf(GetParam()) + "-" + test::wordsOf(name.bytes)).c_str());
            const QStringList lines = paintedLines(*widget);
            const std::string all = lines.join(QLatin1Char('\n')).toStdString();
            EXPECT_GE(linesHolding(lines, name.shown), shown.names) << all;
            EXPECT_GE(pathEndsHolding(lines, name.pathEnd), shown.paths) << all;
            EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), drawsHiddenCharacter)) << all;
        }
    }

    const Names& m_names;
    test::TempDir m_dir{"qnt-spaces-"};
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<Apps> m_apps;
    std::unique_ptr<QWidget> m_page;
};

class SpaceNames : public ShownNames {
protected:
    SpaceNames() : ShownNames(kSpaceNames) {}
};
class HiddenCharacterNames : public ShownNames {
protected:
    HiddenCharacterNames() : ShownNames(kHiddenCharacterNames) {}
};

TEST_P(SpaceNames, EachNameShowsWhereItBeginsAndEnds) {
    expectEachNameShows();
}

TEST_P(HiddenCharacterNames, EachNameShowsWhatItHolds) {
    expectEachNameShows();
}

const auto kDisplays =
    ::testing::Values("children list", "treemap", "inspector", "trash alert", "permanent-delete sheet",
                      "large-file rows", "duplicate cards", "leftover rows", "uninstall sheet");
const auto kDisplayName = [](const auto& info) { return test::wordsOf(info.param); };
INSTANTIATE_TEST_SUITE_P(Displays, SpaceNames, kDisplays, kDisplayName);
INSTANTIATE_TEST_SUITE_P(Displays, HiddenCharacterNames, kDisplays, kDisplayName);

} // namespace
} // namespace qnt
