// Names as the file system allows them: a line break, a tab and a byte that is no UTF-8 inside one
// name. Every display that shows a name or path on one line draws such a name on one line, whole
// (both halves, the break and the tab as visible marks); search, copy, reveal and deletion still
// act on the name's own bytes. The rows that show such a name paint their own tick boxes, checked
// here on the same pages.
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "services/DeletionService.h"
#include "views/analysis/AnalysisView.h"
#include "views/analysis/TreemapView.h"
#include "views/apps/AppDetailView.h"
#include "views/apps/AppsView.h"
#include "views/apps/DeleteConfirmationSheet.h"
#include "views/apps/LeftoverRow.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/StyledButton.h"
#include "views/desktop/DesktopServices.h"
#include "views/duplicates/DuplicateGroupCard.h"
#include "views/duplicates/DuplicateGroupsModel.h"
#include "views/duplicates/DuplicatesView.h"
#include "views/largeFiles/LargeFileInfoPopover.h"
#include "views/largeFiles/LargeFileRow.h"
#include "views/largeFiles/LargeFilesModel.h"
#include "views/largeFiles/LargeFilesView.h"
#include "views/shell/RootView.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"
#include "views/systemData/SystemDataCleanupSheet.h"

#include "Contrast.h"
#include "FakeServices.h"
#include "PaintedText.h"
#include "Parts.h"
#include "RenderAid.h"
#include "TestSupport.h"
#include "apps/AppFixture.h"
#include "systemData/SystemDataFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

namespace fs = std::filesystem;

// The hostile part of every name below, and how a one-line display shows it.
const std::string kStem = "north\nsouth\t\xFF";
const QString kShownStem = QString::fromUtf8("north⏎south⇥<FF>");

const std::string kFile = kStem + ".bin";
const std::string kFolder = kStem + ".dir";

// What is wrong with how the lines show the hostile name; empty when it shows whole on as many
// lines as expected, and a line with only part of it is one shortened with an ellipsis.
std::string faultsIn(const QStringList& lines, int expectedLines) {
    std::string faults;
    int whole = 0;
    for (const QString& line : lines) {
        if (line.contains(kShownStem)) {
            ++whole;
        } else if ((line.contains(QStringLiteral("north")) || line.contains(QStringLiteral("south"))) &&
                   !line.contains(QChar(0x2026))) {
            faults += "a line holds part of the name: \"" + line.toStdString() + "\"\n";
        }
        for (const QChar c : line) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') ||
                c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
                faults += "a control character is drawn: \"" + line.toStdString() + "\"\n";
                break;
            }
        }
    }
    if (whole < expectedLines) {
        faults += "the whole name shows on " + std::to_string(whole) + " lines, not " + std::to_string(expectedLines) +
                  "; the lines are:\n" + lines.join(QLatin1Char('\n')).toStdString();
    }
    return faults;
}

// A display's name as a test name and a file name: "large-file rows" gives "large_file_rows".
std::string caseName(const std::string& display) {
    std::string name;
    for (const char c : display) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// Opens widget's context menu at its centre and chooses the entry of that text, as a user would.
void chooseFromContextMenu(QWidget& widget, const QString& entry) {
    QTimer::singleShot(0, [entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == entry) {
                menu->setActiveAction(action);
            }
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint centre = widget.rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, widget.mapToGlobal(centre));
    QApplication::sendEvent(&widget, &event);
}

// The button of the message box that has that role.
QAbstractButton* buttonOf(QMessageBox& box, QMessageBox::ButtonRole role) {
    for (QAbstractButton* button : box.buttons()) {
        if (box.buttonRole(button) == role) {
            return button;
        }
    }
    return nullptr;
}

// A scanned folder that holds the hostile name as a file, a copy of it in a subfolder and as a
// folder, next to an ordinary file; the state's services are pointed at it (sizes may be scaled
// so that these small files count as large ones).
//   <stem>.bin 1.5 MB · copy/<stem>.bin 1.5 MB (the same bytes) · <stem>.dir/inner.bin 0.2 MB ·
//   other.bin 0.3 MB
class ScannedFolder {
public:
    ScannedFolder() {
        const std::string copied(1'500'000, 'n');
        test::writeFile(file(), copied);
        test::writeFile(root() + "/copy/" + kFile, copied);
        test::writeFile(folder() + "/inner.bin", std::string(200'000, 'i'));
        test::writeFile(root() + "/other.bin", std::string(300'000, 'o'));
        test::makeDirs(trash());
    }

    [[nodiscard]] std::string root() const { return m_dir.path() + "/scanned"; }
    [[nodiscard]] std::string file() const { return root() + "/" + kFile; }
    [[nodiscard]] std::string folder() const { return root() + "/" + kFolder; }
    [[nodiscard]] std::string trash() const { return m_dir / "trash"; }

    AppServices services() {
        AppServices s = test::fakeServices();
        s.scanTree = [this](const std::string& path, std::int64_t, const ScanCancellation& cancel,
                            const DiskScanner::ProgressCallback& progress) -> FileNode::Ptr {
            if (path != root()) {
                return nullptr;
            }
            FileNode::Ptr tree = DiskScanner::scan(path, 0, cancel, progress);
            test::forEachFile(*tree, [this](FileNode& file) { file.size *= scale; });
            tree->finalizeTree();
            return tree;
        };
        s.deleteItems = [this](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                               const std::optional<std::string>& terminate, bool allowAdmin) {
            std::vector<DeletionOutcome> outcomes;
            DeletionEnvironment environment;
            environment.trashRoot = trash();
            for (const auto& request : requests) {
                if (failing) {
                    outcomes.push_back({request.url, false, std::nullopt, std::string("无法移到废纸篓")});
                } else {
                    const auto one = DeletionService::deleteItems({request}, mode, terminate, allowAdmin, environment);
                    outcomes.insert(outcomes.end(), one.begin(), one.end());
                }
            }
            return outcomes;
        };
        s.addUserChosenFolder = [this]() -> std::optional<std::string> { return folder(); };
        return s;
    }

    std::int64_t scale = 1;
    bool failing = false;

private:
    test::TempDir m_dir{"qnt-1l-"};
};

class OneLineFixture {
protected:
    OneLineFixture() {
        L10n::setOverrideCode("zh-Hans");
        UserDefaults::standard().remove("enablePermanentDelete");
    }
    ~OneLineFixture() {
        L10n::setOverrideCode(std::nullopt);
        UserDefaults::standard().remove("enablePermanentDelete");
    }

    // The state scans the folder; its tree is shown from the root.
    AppState& scanned(std::int64_t scale = 1) {
        // The pages of an earlier state go first: they hold it.
        m_analysis.reset();
        m_largeFiles.reset();
        folder.scale = scale;
        state = std::make_unique<AppState>(folder.services());
        state->performScan(folder.root());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !state->isScanning(); }, 10'000));
        EXPECT_TRUE(state->rootNode());
        return *state;
    }
    // The node of the scanned tree at that path, or null.
    [[nodiscard]] FileNode::Ptr node(const std::string& path) const { return state->findNode(path); }

    // A widget at a window's size, shown.
    template <class W> W& shown(std::unique_ptr<W>& holder, std::unique_ptr<W> made, QSize size = {1340, 840}) {
        holder = std::move(made);
        holder->resize(size);
        holder->show();
        QCoreApplication::processEvents();
        return *holder;
    }

    // The analysis page over the scanned tree (the hostile folder current when asked).
    AnalysisView& analysisPage(bool insideFolder = false) {
        scanned();
        if (insideFolder) {
            state->setCurrentNode(node(folder.folder()));
        }
        return shown(m_analysis, std::make_unique<AnalysisView>(*state));
    }
    // The large-files page over the scanned tree, its sizes counted a hundredfold, with its list in.
    LargeFilesView& largeFilesPage() {
        scanned(100);
        auto& page = shown(m_largeFiles, std::make_unique<LargeFilesView>(*state), {1100, 760});
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QWidget* spinner = findPart(page, "spinner");
                return part<LargeFilesModel>(page, "model")->rowCount() == 2 && spinner && !spinner->isVisible();
            },
            10'000));
        settle();
        return page;
    }
    // What a page replaced goes only on a later turn of the event loop; what takes its room is then
    // laid out.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // The row of the large-files list that shows that path.
    static int rowOf(const LargeFilesView& page, const std::string& path) {
        const auto& model = *part<LargeFilesModel>(page, "model");
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.entryAt(row).path == path) {
                return row;
            }
        }
        return -1;
    }

    // The applications page with an application of the hostile name (the largest, so selected)
    // and a leftover of that name.
    AppsView& appsPage() {
        m_apps = std::make_unique<Apps>();
        auto& page = shown(m_appsView, std::make_unique<AppsView>(m_apps->state), {1122, 780});
        EXPECT_TRUE(test::waitForSelectedApp(m_apps->state));
        EXPECT_EQ(m_apps->state.selectedAppID(), m_apps->fixture.bundle(kStem));
        QCoreApplication::processEvents();
        return page;
    }

    struct Apps {
        Apps() {
            test::writeFile(fixture.bundle(kStem) + "/Contents/MacOS/x", std::string(700'000, 'o'));
            test::writeFile(fixture.lib("Logs/" + kStem + "/run.log"), "log");
        }
        test::AppFixture fixture;
        AppState state{fixture.services()};
    };

    ScannedFolder folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AnalysisView> m_analysis;
    std::unique_ptr<LargeFilesView> m_largeFiles;
    std::unique_ptr<Apps> m_apps;
    std::unique_ptr<AppsView> m_appsView;
};

// One display of a name: what the user does to see it, the widget that then shows it, and on how
// many of its lines the name shows.
struct Shown {
    QWidget* widget = nullptr;
    int lines = 1;
};

class OneLineNames : public OneLineFixture, public ::testing::TestWithParam<const char*> {
protected:
    Shown show(const std::string& display) {
        const std::map<std::string, std::function<Shown()>> displays{
            {"treemap label", [&] { return Shown{part<TreemapView>(analysisPage(), "treemap")}; }},
            {"treemap tooltip",
             [&] {
                 auto* treemap = part<TreemapView>(analysisPage(), "treemap");
                 hoverTile(*treemap, kFile);
                 return Shown{treemap, 2}; // the tile's label and the tooltip over it
             }},
            {"treemap title", [&] { return Shown{part<TreemapView>(analysisPage(true), "treemap")}; }},
            {"breadcrumb", [&] { return Shown{part(analysisPage(true), "header")}; }},
            {"children rows",
             [&] {
                 return Shown{part<QListView>(*part(analysisPage(), "childrenList"), "listView"), 2};
             }},
            {"inspector",
             [&] {
                 AnalysisView& page = analysisPage();
                 state->setSelectedNode(node(folder.file()));
                 QCoreApplication::processEvents();
                 return Shown{shownPart(page, "inspector"), 2}; // the name and its path
             }},
            {"inspector trash alert",
             [&] {
                 AnalysisView& page = analysisPage();
                 state->setSelectedNode(node(folder.file()));
                 QCoreApplication::processEvents();
                 part<QAbstractButton>(*shownPart(page, "inspector"), "trashButton")->click();
                 return Shown{part<QMessageBox>(*page.window(), "deleteConfirm")};
             }},
            {"large-file rows",
             [&] {
                 return Shown{part<QListView>(largeFilesPage(), "listView"), 2};
             }}, // the file and its copy
            {"large-file info popover",
             [&] {
                 LargeFilesView& page = largeFilesPage();
                 auto* list = part<QListView>(page, "listView");
                 const auto& model = *part<LargeFilesModel>(page, "model");
                 const QModelIndex index = model.index(rowOf(page, folder.file()));
                 const auto& entry = model.entryAt(index.row());
                 const auto g = LargeFileRow::layout(QRectF(list->visualRect(index)).adjusted(0, 0, 0, -1), *entry.node,
                                                     LargeFileRow::explain(*state, *entry.node, entry.path));
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, g.info.center().toPoint());
                 return Shown{part<LargeFileInfoPopover>(page, "infoPopover")};
             }},
            {"large-file trash alert",
             [&] {
                 LargeFilesView& page = largeFilesPage();
                 page.rowActions(node(folder.file())).onTrash();
                 return Shown{part<QMessageBox>(page, "trashAlert")};
             }},
            {"permanent-delete sheet",
             [&] {
                 UserDefaults::standard().set("enablePermanentDelete", true);
                 LargeFilesView& page = largeFilesPage();
                 page.rowActions(node(folder.file())).onPermanent();
                 return Shown{part<PermanentDeleteSheet>(*page.window(), "permanentSheet"), 3}; // title, name, path
             }},
            {"duplicate cards",
             [&] {
                 return Shown{duplicatesList(), 2};
             }},
            {"application list", [&] { return Shown{part<QListView>(appsPage(), "listView")}; }},
            {"application header",
             [&] {
                 return Shown{part(*part(appsPage(), "detailView"), "header"), 2};
             }},
            {"leftover rows",
             [&] {
                 return Shown{part(*part(appsPage(), "detailView"), "leftoverSection"), 4};
             }}, // 2 × name, path
            {"uninstall sheet",
             [&] {
                 QWidget* detail = part(appsPage(), "detailView");
                 m_apps->state.selectAllLeftovers();
                 part<StyledButton>(*detail, "trashButton")->click();
                 // The title, the application's name and path, the leftover's name and path.
                 return Shown{part<DeleteConfirmationSheet>(*detail, "confirmSheet"), 5};
             }},
            {"cleanup sheet",
             [&] {
                 return Shown{cleanupSheet(), 2};
             }}, // the name and the path
            {"toast",
             [&] {
                 RootView& root = rootView();
                 state->addAuthorizedDirectory();
                 QCoreApplication::processEvents();
                 return Shown{part(root, "toastView")};
             }},
            {"alert",
             [&] {
                 RootView& root = rootView();
                 folder.failing = true;
                 state->deleteFileNodes({node(folder.file())}, false, {});
                 EXPECT_TRUE(QTest::qWaitFor([&] { return !state->isDeleting(); }, 10'000));
                 QCoreApplication::processEvents();
                 return Shown{part<QMessageBox>(root, "alert")};
             }},
        };
        return displays.at(display)();
    }

    static void hoverTile(TreemapView& treemap, const std::string& name) {
        for (int y = 0; y < treemap.height(); y += 4) {
            for (int x = 0; x < treemap.width(); x += 4) {
                const TreemapTile* tile = treemap.tileAt(QPointF(x + 0.5, y + 0.5));
                if (tile && tile->node->name == name) {
                    QTest::mouseMove(&treemap, QPoint(int(tile->rect.x + tile->rect.width / 2),
                                                      int(tile->rect.y + tile->rect.height / 2)));
                    QCoreApplication::processEvents();
                    return;
                }
            }
        }
        ADD_FAILURE() << "no tile for the name";
    }

    // The groups of copies found in the scanned folder.
    QWidget* duplicatesList() {
        scanned();
        auto& page = shown(m_duplicates, std::make_unique<DuplicatesView>(*state), {1120, 780});
        auto* picker = part<SegmentedControl>(page, "sizePicker");
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(0).center().toPoint()); // 1 MB
        QTest::mouseClick(part<StyledButton>(page, "introStartButton"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownPart(page, "groupsContent") != nullptr; }, 10'000));
        return part<QListView>(page, "listView");
    }

    // The cleanup sheet of the user caches, where a cache folder has the hostile name.
    QWidget* cleanupSheet() {
        m_machine = std::make_unique<SystemData>();
        auto& sheet = shown(
            m_sheet,
            std::make_unique<SystemDataCleanupSheet>(m_machine->state, m_machine->machine.location("user-caches")),
            {700, 580});
        EXPECT_TRUE(test::eventually([&] { return shownPart(sheet, "loadingSpinner") == nullptr; }));
        test::settle();
        return &sheet;
    }

    RootView& rootView() {
        scanned();
        return shown(m_root, std::make_unique<RootView>(*state));
    }

    struct SystemData {
        SystemData() {
            test::writeFile(machine.home + "/Library/Caches/" + kStem + "/blob.bin", std::string(500'000, 'x'));
        }
        test::SystemDataMachine machine;
        AppState state{machine.services()};
    };

    std::unique_ptr<DuplicatesView> m_duplicates;
    std::unique_ptr<SystemData> m_machine;
    std::unique_ptr<SystemDataCleanupSheet> m_sheet;
    std::unique_ptr<RootView> m_root;
};

TEST_P(OneLineNames, TheNameShowsWholeOnOneLine) {
    const Shown shown = show(GetParam());
    ASSERT_NE(shown.widget, nullptr);
    maybeSaveRender(*shown.widget->window(), ("one-line-" + caseName(GetParam())).c_str());
    EXPECT_EQ(faultsIn(paintedLines(*shown.widget), shown.lines), "");
}

INSTANTIATE_TEST_SUITE_P(Displays, OneLineNames,
                         ::testing::Values("treemap label", "treemap tooltip", "treemap title", "breadcrumb",
                                           "children rows", "inspector", "inspector trash alert", "large-file rows",
                                           "large-file info popover", "large-file trash alert",
                                           "permanent-delete sheet", "duplicate cards", "application list",
                                           "application header", "leftover rows", "uninstall sheet", "cleanup sheet",
                                           "toast", "alert"),
                         [](const auto& info) { return caseName(info.param); });

// What a user does with the name acts on its bytes, not on what is drawn.
class OneLineNamesKeepTheBytes : public OneLineFixture, public ::testing::Test {};

TEST_F(OneLineNamesKeepTheBytes, TheLargeFilesSearchFindsTheFileByItsSecondHalf) {
    LargeFilesView& page = largeFilesPage();
    auto* field = part<QLineEdit>(page, "searchField");
    const auto& model = *part<LargeFilesModel>(page, "model");
    const std::vector<std::string> both{folder.file(), folder.root() + "/copy/" + kFile};
    // The marks are only drawn: the name holds no "⏎" to be found.
    const std::pair<const char*, std::vector<std::string>> searches[] = {
        {"south", both}, {"SOUTH", both}, {"⏎", {}}, {"north⏎south", {}}};
    for (const auto& [typed, expected] : searches) {
        field->setText(QString::fromUtf8(typed));
        std::vector<std::string> listed;
        for (int row = 0; row < model.rowCount(); ++row) {
            listed.push_back(model.entryAt(row).path);
        }
        EXPECT_EQ(listed, expected) << typed;
    }
    // The row names the file in its display form.
    field->setText(QStringLiteral("south"));
    settle();
    maybeSaveRender(page, "one-line-large-files-search");
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0).data().toString(), kShownStem + QStringLiteral(".bin"));
}

TEST_F(OneLineNamesKeepTheBytes, CopyAndRevealHandOverThePathItself) {
    LargeFilesView& page = largeFilesPage();
    const LargeFileRow::Actions actions = page.rowActions(node(folder.file()));
    // A line break must not reach a terminal as one: the path goes as its file URI, as text too,
    // and the notice says so.
    const QString uri = DesktopServices::fileUri(folder.file());
    const auto copiedExactly = [&uri] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data != nullptr && data->text() == uri &&
               data->data(QStringLiteral("text/uri-list")) == uri.toLatin1() + "\r\n";
    };
    actions.onCopy();
    EXPECT_TRUE(copiedExactly());
    ASSERT_TRUE(state->toast().has_value());
    EXPECT_EQ(state->toast()->text, "路径含有无法作为纯文本粘贴的字符，已复制为文件链接");
    QStringList revealed;
    DesktopServices::setFileManagerCall([&revealed](const QStringList& uris) {
        revealed = uris;
        return true;
    });
    actions.onReveal();
    DesktopServices::setFileManagerCall({});
    EXPECT_EQ(revealed, QStringList{DesktopServices::fileUri(folder.file())});

    // The inspector's path copies the same bytes.
    AnalysisView& analysis = analysisPage();
    state->setSelectedNode(node(folder.file()));
    QCoreApplication::processEvents();
    QGuiApplication::clipboard()->clear();
    part<QAbstractButton>(*shownPart(analysis, "inspector"), "pathButton")->click();
    EXPECT_TRUE(copiedExactly());

    // A leftover row's Copy Path shows no notice for a plain path, so for this one it must say
    // that the path went as a file link.
    AppsView& apps = appsPage();
    const std::string leftover = m_apps->fixture.lib("Logs/" + kStem);
    LeftoverRow* row = nullptr;
    for (LeftoverRow* shown : shownParts<LeftoverRow>(*part(apps, "detailView"))) {
        row = shown->item().url == leftover ? shown : row;
    }
    ASSERT_NE(row, nullptr);
    QGuiApplication::clipboard()->clear();
    chooseFromContextMenu(*row, qs(L10n::t("复制路径")));
    const QString leftoverUri = DesktopServices::fileUri(leftover);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), leftoverUri);
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")), leftoverUri.toLatin1() + "\r\n");
    ASSERT_TRUE(m_apps->state.toast().has_value());
    EXPECT_EQ(m_apps->state.toast()->text, "路径含有无法作为纯文本粘贴的字符，已复制为文件链接");
}

TEST_F(OneLineNamesKeepTheBytes, TheFileItselfGoesToTheTrash) {
    LargeFilesView& page = largeFilesPage();
    page.rowActions(node(folder.file())).onTrash();
    auto* alert = part<QMessageBox>(page, "trashAlert");
    buttonOf(*alert, QMessageBox::DestructiveRole)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->isDeleting(); }, 10'000));
    EXPECT_FALSE(fs::exists(folder.file()));
    EXPECT_TRUE(fs::exists(folder.trash() + "/files/" + kFile));
    EXPECT_TRUE(fs::exists(folder.root() + "/copy/" + kFile)) << "its copy of the same name stays";
}

// The rows paint their tick boxes as the style paints a check box, so an empty one stays visible in
// the dark appearance: its outline stands out from the row behind it at 3:1 or more, as non-text
// parts of a control want. Every box of the display is checked, the empty ones included.
class PaintedTickBoxes : public OneLineNames {
protected:
    void SetUp() override {
        m_before = QApplication::palette();
        QApplication::setPalette(Theme::darkPalette());
    }
    void TearDown() override { QApplication::setPalette(m_before); }

    struct Box {
        QWidget* host;
        QRect area;
    };
    // Every tick box the display paints, with the widget it is painted on; some of them empty.
    std::vector<Box> boxes(const std::string& display) {
        std::vector<Box> found;
        if (display == "large-file rows") { // none is ticked at first
            LargeFilesView& page = largeFilesPage();
            auto* list = part<QListView>(page, "listView");
            const auto& model = *part<LargeFilesModel>(page, "model");
            for (int row = 0; row < model.rowCount(); ++row) {
                const auto& entry = model.entryAt(row);
                const auto g =
                    LargeFileRow::layout(QRectF(list->visualRect(model.index(row))).adjusted(0, 0, 0, -1), *entry.node,
                                         LargeFileRow::explain(*state, *entry.node, entry.path));
                found.push_back({list->viewport(), g.tick.toAlignedRect()});
            }
        } else if (display == "duplicate cards") { // the kept copy of each group is not ticked
            auto* list = static_cast<QListView*>(duplicatesList());
            const auto* model = qobject_cast<const DuplicateGroupsModel*>(list->model());
            const auto* card = qobject_cast<const DuplicateGroupCard*>(list->itemDelegate());
            for (int row = 0; model && card && row < model->rowCount(); ++row) {
                const QRectF rect =
                    DuplicateGroupCard::cardRect(list->visualRect(model->index(row)), row, model->rowCount());
                for (std::size_t file = 0; file < model->groupAt(row)->group.files.size(); ++file) {
                    found.push_back(
                        {list->viewport(), card->tickRect(rect, *model->groupAt(row), file).toAlignedRect()});
                }
            }
        } else if (display == "leftover rows") {
            QWidget* section = part(*part(appsPage(), "detailView"), "leftoverSection");
            m_apps->state.setSelectedLeftoverIDs({});
            QCoreApplication::processEvents();
            for (QWidget* box : section->findChildren<QWidget*>(QStringLiteral("checkBox"))) {
                found.push_back({box, box->rect()});
            }
        } else if (display == "cleanup sheet") {
            QWidget* sheet = cleanupSheet();
            part<QAbstractButton>(*sheet, "selectNone")->click();
            QCoreApplication::processEvents();
            for (QWidget* box : sheet->findChildren<QWidget*>(QStringLiteral("checkbox"))) {
                found.push_back({box, box->rect()});
            }
        }
        return found;
    }

private:
    QPalette m_before;
};

TEST_P(PaintedTickBoxes, AnEmptyBoxStandsOutInTheDarkAppearance) {
    const std::vector<Box> found = boxes(GetParam());
    ASSERT_FALSE(found.empty());
    QWidget* window = found.front().host->window();
    maybeSaveRender(*window, ("tick-boxes-" + caseName(GetParam())).c_str());
    const QImage shot = window->grab().toImage();
    const double ratio = shot.devicePixelRatio();
    for (const Box& box : found) {
        const QRect area(box.host->mapTo(window, box.area.topLeft()), box.area.size());
        // The row just beside the box, which the box has to stand out from.
        const QRgb behind = shot.pixel(QPoint(area.left() - 2, area.center().y()) * ratio);
        double strongest = 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                strongest = std::max(strongest, test::contrast(shot.pixel(QPoint(x, y) * ratio), behind));
            }
        }
        EXPECT_GE(strongest, 3.0) << "the box at " << area.x() << "," << area.y();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PaintedTickBoxes,
                         ::testing::Values("large-file rows", "duplicate cards", "leftover rows", "cleanup sheet"),
                         [](const auto& info) { return caseName(info.param); });

} // namespace
} // namespace qnt
