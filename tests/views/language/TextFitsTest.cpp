// Every state a user reaches, in every shipped language, at every text size the settings offer and
// in the narrowest window: no text is drawn in less room than it needs (sideways or up and down),
// over another text or against a divider, and no page scrolls sideways. Only a name, a path or a
// version may be shortened with an ellipsis, and hovering it shows the whole; the program's own
// words never are (TextFitCheck.h). The states: the overview and the welcome page before any scan;
// each page as a user sees it after a scan of a folder deep in the temporary folder that skipped
// folders it could not read (the analysis page's warning), whose names hold line breaks and wide,
// CJK, Thai or Devanagari characters (applications with leftovers, duplicate groups in folders of
// CJK text, Hangul and underscores with copies the deletion refuses, large files with one it
// refuses, each saying why, System Data locations, the extensions
// inventory with such a kernel extension and background item), its header and the sidebar with
// each destination chosen in turn; the settings, duplicates and large-files pages with permanent
// deletion offered; the duplicates page under each keep rule; the analysis page drilled into the deepest
// folder, its breadcrumb eight crumbs deep and using the header's room, with the delete and
// permanent-delete confirmations of the file there; each placed file (kPlacedFiles) selected, with
// its Trash confirmation; the detail page of an application with a long name, with its uninstall
// and permanent-delete confirmations; the cleanup sheet of a System Data location; a system
// extension's uninstall guide and a background item's cleanup dialog; the alert after a language
// change; the analysis page over a whole disk with a protected folder selected, with a folder not
// read whole selected (and its two confirmations, and the overview of that scan), drilled into
// the deepest folder below the home folder and below the whole disk, and under a running scan;
// the folder panel, in the toolkit's own words of the language (where its table lacks one, the
// program's), its dates written as the language writes them.
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "services/DeletionService.h"
#include "views/apps/DeleteConfirmationSheet.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/StyledButton.h"
#include "views/desktop/FolderPanel.h"
#include "views/desktop/ToolkitTranslations.h"
#include "views/extensions/ExtensionsView.h"
#include "views/extensions/SystemExtensionGuideSheet.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"
#include "views/systemData/SystemDataCleanupSheet.h"

#include "../../app/AppTestSupport.h"
#include "../analysis/TreemapTextCheck.h"
#include "../apps/AppFixture.h"
#include "../duplicates/DuplicatesFixture.h"
#include "../extensions/ExtensionsFixture.h"
#include "../systemData/SystemDataFixture.h"
#include "CaseNames.h"
#include "FreshDefaults.h"
#include "Parts.h"
#include "RenderAid.h"
#include "TextFitCheck.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qnt {
namespace {

std::chrono::system_clock::time_point modified(std::int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

struct Case {
    const char* language;
    int scale; // percent
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.language << " at " << c.scale << " %";
}

// The folder a scan that runs until it is cancelled is asked for, and what it reports meanwhile.
constexpr const char* kHeldScan = "/held";

// A folder deep enough that its paths outgrow every place that shows one, whatever the
// temporary folder is.
std::string deepFolder(const std::string& base) {
    const std::string folder = base + "/Client projects archive 2019-2024/Quarterly reports and deliverables (final)";
    test::makeDirs(folder);
    return folder;
}

// Names a user's disk holds: line breaks and other controls (drawn as marks), CJK, wide letters,
// accents, and names too long for any tile. Sizes differ, so no two look like copies.
void addOddNames(const FileNode::Ptr& tree) {
    std::int64_t size = 2'400'000'000;
    for (const char* name : {"dup\rCR one.mov", "copy\xc2\x85NEL C1.png", "写真とビデオのバックアップ 2023.zip",
                             "Ünïcödé naïve café façade.tar.gz", "WWWWWWWWWWWWWWWWWWWW.iso",
                             "Screenshot 2024-05-01 at 10.15.22 (edited by the design team).png", "gjpqy.dat"}) {
        tree->append(FileNode::makeFile(name, size, size, modified(1'650'000'000)));
        size = size * 2 / 3 + 1;
    }
    auto lineBreak = FileNode::makeDirectory("dir\nwith a line break");
    tree->append(lineBreak);
    lineBreak->append(FileNode::makeFile("inner\nfile.bin", 1'300'000'000, 1'300'000'000, std::nullopt));
}

// Eight folders down, each with a name too long for its crumb, in the scripts that shorten
// differently, and a file with a long name at the bottom.
void addDeepFolders(const FileNode::Ptr& tree) {
    FileNode::Ptr folder = tree;
    for (const char* name :
         {"Projektverwaltungszuständigkeitsbereich und Unterlagen",
          "日本語のとても長いディレクトリの名前（共有フォルダ）", "Documentos de planificación presupuestaria",
          "프로젝트 관리 문서 보관함 2024년 최종본", "Présentations pour le comité de direction",
          "長いフォルダ名のテスト用サブディレクトリ第六階層", "Zusammenfassungen der Quartalsberichte",
          "最も深いフォルダ：最終的な成果物と提出用ファイル一式"}) {
        auto child = FileNode::makeDirectory(name);
        folder->append(child);
        folder = child;
    }
    folder->append(FileNode::makeFile("Abschlussbericht der Projektverwaltung (endgültige Fassung, unterschrieben).pdf",
                                      310'000'000, 310'000'000, modified(1'660'000'000)));
}

// Files placed in the scanned tree for the places that show a name or a path: each is selected on
// the analysis page, with its Trash confirmation open, and the large-files page lists them among
// its first rows. A name that outgrows a line, or mixes scripts, joins here.
struct PlacedFile {
    const char* what;
    std::vector<std::string> folders; // below the scanned folder
    std::string name;
    std::int64_t size;
};

const PlacedFile kPlacedFiles[] = {
    {"long-folder-name",
     {"Sehr lange Ordnernamen entstehen beim Entpacken alter Archive und beim Kopieren von Netzlaufwerken, "
      "wenn jemand den ganzen Projekttitel samt Kunde, Jahr und Fassung in den Namen schreibt ohne Ende"},
     "Vertrag.pdf",
     5'000'000'000},
    {"folder-of-200-bytes", {std::string(200, 'q')}, "Rechnung.pdf", 4'400'000'000},
    {"japanese-underscores",
     {"フォルダー名_プロジェクト資料", "見積_2024_最終"},
     "見積書_最終版_控え.pdf",
     4'600'000'000},
    // Scripts whose fonts a machine lacks when it has only the CJK ones: the "_", "." and "/" inside a
    // Devanagari run are drawn in the run's font, and show as boxes with it.
    {"devanagari-and-thai", {"दस्तावेज़_संग्रह", "ภาษาไทย_เอกสาร"}, "वार्षिक_रिपोर्ट.2024.pdf", 5'300'000'000},
    {"thai", {"เอกสาร_สำคัญ"}, "รายงานประจำปี_2566.pdf", 5'200'000'000},
    // A file that a bind shows inside the home too: the deletion refuses it where it really lies,
    // and the large-files page says why.
    {"bound-system-file", {"modules"}, "initrd.img-6.1.0-18-amd64", 5'500'000'000},
};

// Where the bound file really lies: a path longer than its row has room for beside the reason.
constexpr const char* kBoundPlace =
    "/usr/lib/modules/6.1.0-18-amd64/kernel/drivers/gpu/drm/amd/amdgpu/firmware/initrd.img-6.1.0-18-amd64";

void addPlacedFiles(const FileNode::Ptr& tree) {
    for (const PlacedFile& placed : kPlacedFiles) {
        FileNode::Ptr folder = tree;
        for (const std::string& name : placed.folders) {
            auto child = FileNode::makeDirectory(name);
            folder->append(child);
            folder = child;
        }
        folder->append(FileNode::makeFile(placed.name, placed.size, placed.size, modified(1'680'000'000)));
    }
}

// The node a placed file became in the scanned tree.
FileNode::Ptr placedNode(const FileNode::Ptr& tree, const PlacedFile& placed) {
    FileNode::Ptr node = tree;
    std::vector<std::string> names = placed.folders;
    names.push_back(placed.name);
    for (const std::string& name : names) {
        const auto child = std::find_if(node->children.begin(), node->children.end(),
                                        [&](const FileNode::Ptr& c) { return c->name == name; });
        if (child == node->children.end()) {
            return nullptr;
        }
        node = *child;
    }
    return node;
}

// The folder with the most folders above it, and how many there are.
std::pair<FileNode::Ptr, int> deepestFolder(const FileNode::Ptr& node) {
    std::pair<FileNode::Ptr, int> deepest{node, 0};
    for (const auto& child : node->children) {
        if (child->isDirectory) {
            const auto [below, levels] = deepestFolder(child);
            if (levels + 1 > deepest.second) {
                deepest = {below, levels + 1};
            }
        }
    }
    return deepest;
}

// An application whose name outgrows its detail page's title.
constexpr const char* kLongAppName = "Professional Photo Library Manager and Archive Studio Deluxe";

// A whole disk as a scan of "/" leaves it: the system's folders beside the user's.
FileNode::Ptr wholeDisk() {
    auto disk = FileNode::makeDirectory("/");
    std::int64_t size = 9'000'000'000;
    for (const char* name : {"usr", "Users", "System", "Library", "Applications", "private", "opt", "var", "bin",
                             "sbin", "etc", "Volumes", "cores", "tmp", "dev", "home"}) {
        auto folder = FileNode::makeDirectory(name);
        disk->append(folder);
        folder->append(FileNode::makeFile(std::string(name) + ".data", size, size, std::nullopt));
        size = size * 3 / 4 + 1;
    }
    disk->finalizeTree();
    return disk;
}

// The deep folders below a root the breadcrumb names in the program's own words (the home
// folder, the whole disk): its first crumb on a deep path.
FileNode::Ptr deepBelow(const std::string& root) {
    auto tree = FileNode::makeDirectory(root);
    addDeepFolders(tree);
    tree->finalizeTree();
    return tree;
}

// A folder that could not be read whole, below root: its size is a lower bound ("至少 105.3 GB").
FileNode::Ptr partlyReadFolder(const std::string& root) {
    auto tree = FileNode::makeDirectory(root);
    auto archive = FileNode::makeDirectory("Archiv_アーカイブ");
    tree->append(archive);
    auto locked = FileNode::makeDirectory("locked");
    locked->isUnreadable = true;
    archive->append(locked);
    archive->append(FileNode::makeFile("backup.img", 105'300'000'000, 105'300'000'000, modified(1'690'000'000)));
    tree->finalizeTree();
    return tree;
}

// A machine with something on every page: a scanned folder with two sets of copies and, in the
// tree only, a few large files and odd names; applications with leftovers; System Data locations;
// extensions and background items. A scan of kHeldScan reports a path deep in the scanned folder
// and runs until it is cancelled.
class Machine {
public:
    Machine() {
        m_services = m_apps.services();
        const std::string scanned = m_scanned;
        m_services.scanTree = [scanned](const std::string& root, std::int64_t minFileSize,
                                        const ScanCancellation& cancel,
                                        const DiskScanner::ProgressCallback& progress) -> FileNode::Ptr {
            if (root == kHeldScan) {
                ScanProgress report;
                report.currentPath = scanned + "/photos/2023 Summer holiday in the mountains/IMG_20230715_183402.jpg";
                report.files = 1'234'567;
                report.dirs = 98'765;
                report.bytes = 123'456'789'012;
                report.startedAt = std::chrono::system_clock::now() - std::chrono::seconds(3725);
                progress(report);
                while (!cancel.isCancelled()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                return nullptr;
            }
            ScanProgress last;
            FileNode::Ptr tree = DiskScanner::scan(scanned, minFileSize, cancel, [&](const ScanProgress& report) {
                last = report;
                progress(report);
            });
            if (tree) {
                // Folders the scan could not read: the analysis page warns of them in its banner.
                last.unreadableDirs = 1'234;
                progress(last);
                // Sizes no test should write to disk: the large-files list only reads the tree.
                auto movies = FileNode::makeDirectory("Movies");
                tree->append(movies);
                movies->append(FileNode::makeFile("Holiday in the mountains 2023 (final cut).mov", 4'200'000'000,
                                                  4'200'000'000, modified(1'690'000'000)));
                movies->append(FileNode::makeFile("interview.mp4", 820'000'000, 820'000'000, std::nullopt));
                auto downloads = FileNode::makeDirectory("Downloads");
                tree->append(downloads);
                downloads->append(FileNode::makeFile("ubuntu-24.04-desktop-amd64.iso", 6'100'000'000, 6'100'000'000,
                                                     modified(1'700'000'000)));
                addOddNames(tree);
                addDeepFolders(tree);
                addPlacedFiles(tree);
                tree->finalizeTree();
            }
            return tree;
        };
        auto systemData = m_systemData.services();
        m_services.systemDataContributors = systemData.systemDataContributors;
        m_services.measureSystemData = systemData.measureSystemData;
        m_services.isPathAuthorized = [](const std::string&) { return true; };
        // What the deletion refuses, as the lists judge it: the bound file and one copy lie in a
        // protected place the bind shows them at, and another copy lies in the Trash's own folders.
        m_services.listJudgement = [copies = m_copies]() -> DeletionService::PlaceJudgement {
            return [copies](const std::string& path) -> PlaceVerdict {
                const auto bound = [](const std::string& place) {
                    return PlaceVerdict{
                        L10n::format("该项目也是「%@」：%@", {place, L10n::t("系统保护路径，无法删除")}), place, false};
                };
                if (path.ends_with("/modules/initrd.img-6.1.0-18-amd64")) {
                    return bound(kBoundPlace);
                }
                if (path == copies.a2) {
                    return bound("/usr/share/backgrounds/desktop-base/collections/2024/wallpapers/backup/a.jpg");
                }
                if (path == copies.b3) {
                    return {L10n::t("废纸篓自身的文件夹及其中的项目不能在这里删除"), {}, true};
                }
                return {};
            };
        };
        addOddInventory();
        auto extensions = m_extensions.services();
        m_services.scanExtensions = extensions.scanExtensions;
        // The folder panel opens on a folder of the test's own, and the test looks at it there.
        m_services.pickFolder = [this](const FolderPickerRequest& request) -> std::optional<std::string> {
            if (onFolderPanel) {
                FolderPickerRequest own = request;
                own.startDirectory = m_scanned;
                onFolderPanel(own);
            }
            return std::nullopt;
        };
        m_services.hasFullDiskAccess = [] { return false; };
        // Smaller than the first application, so the page opens on that one.
        const std::string bundle = m_apps.bundle(kLongAppName);
        test::writeFile(bundle + "/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.photolibrarymanager</string>
<key>CFBundleShortVersionString</key><string>12.4.1 (20240517)</string>
</dict></plist>)");
        test::writeFile(bundle + "/Contents/MacOS/PhotoLibraryManager", std::string(150'000, 'p'));
        test::writeFile(m_apps.lib("Caches/com.example.photolibrarymanager/thumbnails.db"), std::string(30'000, 't'));
    }

    [[nodiscard]] const AppServices& services() const { return m_services; }
    [[nodiscard]] std::string folder() const { return m_scanned; }

    // What happens when the state asks for a folder: the panel is looked at here.
    std::function<void(const FolderPickerRequest&)> onFolderPanel;

private:
    // A kernel extension and a background item whose names and paths mix CJK text, Hangul and
    // underscores, as a vendor's may: their lines must hold the underscores, never read as spaces.
    // The extension's identifier is one the captured kernel listing shows loaded.
    void addOddInventory() {
        test::writeFile(m_extensions.path("home/Library/Extensions/VendorNet_テスト.kext/Contents/Info.plist"),
                        test::plistOf({{"CFBundleIdentifier", "com.vendor.loadedonly"},
                                       {"CFBundleShortVersionString", "3"},
                                       {"CFBundleName", "VendorNet_テスト_드라이버"}}));
        test::writeFile(m_extensions.path("home/Library/LaunchAgents/com.vendor.同期_エージェント.plist"),
                        test::plistOf({{"Label", "com.vendor.同期_エージェント"},
                                       {"Program", "/opt/ベンダー_ツール/bin/동기화_도우미"}}));
    }

    test::TempDir m_folder{"qnt-textfits-"};
    std::string m_scanned = deepFolder(m_folder.path());
    // Copies whose folders mix CJK text, Hangul and underscores: the duplicates page's folder lines.
    test::CopiesFolder m_copies{m_scanned + "/日本語_フォルダ_テスト/下位_폴더"};
    test::AppFixture m_apps;
    test::SystemDataMachine m_systemData;
    test::ExtensionsMachine m_extensions;
    AppServices m_services;
};

// The treemap's texts against its tiles, when the page shows it.
std::vector<textfit::Fault> treemapFaults(RootView& root) {
    auto* treemap = findPart<TreemapView>(root, "treemap");
    return treemap != nullptr && treemap->isVisible() ? test::treemapTextFaults(*treemap)
                                                      : std::vector<textfit::Fault>{};
}

// Where a crumb is shortened while the header keeps room beside the breadcrumb: the crumbs are to
// use the room there is. The breadcrumb is parted from the counts by a spacer of 8 and the row's
// spacing on either side of it.
QString crumbRoomFault(QWidget& root) {
    QWidget* header = findPart(root, "header");
    if (header == nullptr || !header->isVisible()) {
        return {};
    }
    auto* counts = part(*header, "countsLabel");
    int end = -1;
    QStringList shortened;
    for (auto* crumb : header->findChildren<QToolButton*>(QStringLiteral("crumbButton"))) {
        if (!crumb->isVisibleTo(header)) {
            continue;
        }
        end = std::max(end, crumb->mapTo(header, QPoint(crumb->width(), 0)).x());
        if (crumb->sizeHint().width() > crumb->width()) {
            shortened << crumb->text();
        }
    }
    constexpr int kParting = 8 + 2 * 7;
    const int free = counts->x() - end - kParting;
    if (shortened.isEmpty() || end < 0 || free <= 4) {
        return {};
    }
    return QStringLiteral("crumbs shortened (%1) while %2 px beside them stay free")
        .arg(shortened.join(QStringLiteral(", ")))
        .arg(free);
}

// Handles the layout requests the last changes posted, and those they post in turn: a row that
// stacks its parts where they do not fit side by side settles over a turn or two of the event loop,
// which a busy machine may not have given it within a fixed wait.
void settleLayouts() {
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

class TextFits : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        L10n::setOverrideCode(GetParam().language);
        UserDefaults::standard().set("fontScale", PlistValue(std::int64_t{GetParam().scale}));
        options = textfit::optionsInForce();
    }
    void TearDown() override {
        UserDefaults::standard().remove("fontScale");
        L10n::setOverrideCode(std::nullopt);
        // The folder panel put the toolkit's translation of the language in place: the next test
        // finds the toolkit in the language in force again.
        ToolkitTranslations::follow();
    }

    // Waits for what the page starts when it shows, and for what a user would start on it.
    void settle(AppState::Section section, RootView& root) {
        using S = AppState::Section;
        const auto quiet = [&] {
            return !state.isScanning() && !state.appsLoading() && !state.leftoversLoading() &&
                   !state.systemDataScanning();
        };
        ASSERT_TRUE(test::waitUntil(quiet, std::chrono::seconds(20)));
        if (section == S::duplicates) {
            // The copies are smaller than the page's default minimum.
            auto* picker = part<SegmentedControl>(root, "sizePicker");
            QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(0).center().toPoint());
            if (auto* start = findPart<QAbstractButton>(root, "introStartButton"); start && start->isVisible()) {
                QTest::mouseClick(start, Qt::LeftButton);
            }
            ASSERT_TRUE(test::waitUntil(
                [&] { return findPart(root, "groupsContent") && part(root, "groupsContent")->isVisible(); },
                std::chrono::seconds(20)));
        }
        if (section == S::extensions) {
            auto* page = findPart<ExtensionsView>(root, "page");
            ASSERT_TRUE(page == nullptr || test::waitUntil([&] { return !page->isScanning(); }));
        }
        if (section == S::apps) {
            ASSERT_TRUE(test::waitUntil([&] { return state.appsLoaded() && !state.leftoversLoading(); }));
        }
        test::settle();
    }

    std::string renderName(const std::string& what) const {
        return std::string(GetParam().language) + "-" + std::to_string(GetParam().scale) + "-" + what;
    }

    // The window in the state it is in: as narrow as it may be, its texts and the treemap's.
    void expectFits(RootView& root, const std::string& what) {
        SCOPED_TRACE(what);
        settleLayouts();
        maybeSaveRender(root, renderName(what).c_str());
        // A page that needs more room than the window has pushes the window wider or taller: its
        // texts then fit only because the window no longer has its size.
        EXPECT_EQ(root.width(), MainWindow::minimumWidth) << textfit::describeWidest(root).toStdString();
        EXPECT_EQ(root.height(), MainWindow::minimumHeight) << "a part asks for a taller window than it may be";
        const auto faults = textfit::check(root, options);
        EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
        const auto onTiles = treemapFaults(root);
        EXPECT_TRUE(onTiles.empty()) << textfit::describe(onTiles).toStdString();
    }

    // A sheet or an alert over the window, on its own, then closed.
    void expectFitsAndClose(QDialog* sheet, const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_NE(sheet, nullptr);
        test::settle();
        settleLayouts();
        ASSERT_TRUE(sheet->isVisible());
        maybeSaveRender(*sheet, renderName(what).c_str());
        const auto faults = textfit::check(*sheet, options);
        EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
        sheet->reject();
        test::settle();
    }

    test::FreshDefaults defaults;
    Machine machine;
    AppState state{machine.services()};
    textfit::Options options;
};

TEST_P(TextFits, EveryStateAUserReachesFitsItsTexts) {
    using S = AppState::Section;
    // The narrowest the window can be: every text must fit there or give way.
    RootView root(state);
    root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    root.show();
    const auto show = [&](S section) {
        state.setSection(section);
        root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        settle(section, root);
    };

    // Before any scan: the overview with its access card's prompt, and the analysis page showing
    // the welcome page.
    show(S::overview);
    expectFits(root, "overview-before-scan");
    show(S::analysis);
    ASSERT_NE(findPart(root, "welcome"), nullptr);
    expectFits(root, "welcome");

    state.performScan(machine.folder());
    ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning() && state.rootNode(); }, std::chrono::seconds(20)));
    for (const S section : AppSections::allCases()) {
        show(section);
        expectFits(root, AppSections::rawValue(section));
    }

    // From here on the pages offer permanent deletion too, and the settings page warns of it.
    UserDefaults::standard().set("enablePermanentDelete", PlistValue(true));
    show(S::settings);
    expectFits(root, "settings-permanent-on");
    for (const S section : {S::duplicates, S::largeFiles}) {
        show(section);
        expectFits(root, AppSections::rawValue(section) + "-permanent-on");
    }

    // The duplicates page under each keep rule, which its footer names in the program's own words.
    {
        show(S::duplicates);
        for (QAction* rule : part<QToolButton>(root, "ruleButton")->menu()->actions()) {
            rule->trigger();
            test::settle();
            expectFits(root, "duplicates-keep-" + rule->data().toString().toStdString());
        }
    }

    // Drilled into the deepest folder, the file at its bottom selected, and that file's two
    // confirmations.
    {
        show(S::analysis);
        const auto [deepest, levels] = deepestFolder(state.rootNode());
        ASSERT_GE(levels, 8);
        ASSERT_FALSE(deepest->children.empty());
        state.goTo(deepest);
        state.setSelectedNode(deepest->children.front());
        root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        test::settle();
        expectFits(root, "deepest-folder");
        const QString crumbs = crumbRoomFault(root);
        EXPECT_TRUE(crumbs.isEmpty()) << crumbs.toStdString();
        QWidget* inspector = part(root, "inspector");
        part<StyledButton>(*inspector, "trashButton")->click();
        expectFitsAndClose(findPart<QMessageBox>(root, "deleteConfirm"), "trash-confirmation");
        part<QAbstractButton>(*inspector, "permanentButton")->click();
        expectFitsAndClose(findPart<PermanentDeleteSheet>(root, "permanentSheet"), "permanent-confirmation");
    }

    // Each placed file selected, and its Trash confirmation.
    for (const PlacedFile& placed : kPlacedFiles) {
        show(S::analysis);
        const FileNode::Ptr file = placedNode(state.rootNode(), placed);
        ASSERT_NE(file, nullptr) << placed.what;
        state.goTo(file->parent.lock());
        state.setSelectedNode(file);
        root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        test::settle();
        expectFits(root, placed.what);
        part<StyledButton>(*part(root, "inspector"), "trashButton")->click();
        expectFitsAndClose(findPart<QMessageBox>(root, "deleteConfirm"), std::string(placed.what) + "-trash");
    }

    // The detail page of an application with a long name, and its two confirmations.
    {
        show(S::apps);
        for (const auto& app : state.apps()) {
            if (app.name == kLongAppName) {
                state.selectApp(app);
            }
        }
        const auto detail = [&] { return findPart<AppDetailView>(root, "detailView"); };
        ASSERT_TRUE(test::waitUntil(
            [&] { return !state.leftoversLoading() && detail() && detail()->app().name == kLongAppName; }));
        root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        test::settle();
        expectFits(root, "long-app-name");
        part<StyledButton>(*detail(), "trashButton")->click();
        expectFitsAndClose(findPart<DeleteConfirmationSheet>(*detail(), "confirmSheet"), "uninstall-confirmation");
        part<QAbstractButton>(*detail(), "permanentButton")->click();
        expectFitsAndClose(findPart<PermanentDeleteSheet>(*detail(), "permanentSheet"), "uninstall-permanent");
    }

    // The application list when a search matches nothing: its empty hint in the narrowest list.
    {
        show(S::apps);
        auto* search = part<QLineEdit>(root, "searchField");
        search->setText(QStringLiteral("zqx"));
        test::settle();
        ASSERT_TRUE(part(root, "listEmptyHint")->isVisible());
        expectFits(root, "apps-no-match");
        search->clear();
        test::settle();
    }

    // A System Data location's cleanup sheet, its items listed, over a window away from the
    // screen's corner.
    {
        show(S::systemData);
        root.move(200, 150);
        part<QAbstractButton>(*part(root, "contributor:user-caches"), "cleanButton")->click();
        auto* sheet = findPart<SystemDataCleanupSheet>(root, "cleanupSheet");
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(test::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shownPart(*sheet, "loadingSpinner") == nullptr;
        }));
        // Over its window, as every sheet, whatever size the listing gave it: not at the screen's
        // top edge.
        const QRect window = root.frameGeometry();
        const QRect over = sheet->frameGeometry();
        EXPECT_TRUE(window.contains(over))
            << "the sheet at " << over.x() << "," << over.y() << " " << over.width() << "x" << over.height()
            << ", its window at " << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
        expectFitsAndClose(sheet, "cleanup-sheet");
    }

    // A system extension's uninstall guide, and the dialog of a background item's cleanup.
    {
        show(S::extensions);
        auto* page = part<ExtensionsView>(root, "page");
        shownPart<QAbstractButton>(*test::rowsOf(test::systemExtensionsCard(*page)).at(0), "guide")->click();
        expectFitsAndClose(test::guideSheet(*page), "extension-guide");
        ASSERT_FALSE(page->backgroundItems().empty());
        page->setPendingCleanup(ExtensionsView::PendingCleanup{page->backgroundItems().front()});
        expectFitsAndClose(test::cleanupDialog(*page), "background-item-cleanup");
    }

    // The alert a language change puts up.
    {
        state.setLanguage(*AppLanguages::fromRawValue(GetParam().language));
        expectFitsAndClose(findPart<QMessageBox>(root, "alert"), "language-alert");
    }

    // Trees of their own in the analysis page: the whole disk with a protected system folder
    // selected (its reason in the inspector); a folder not read whole selected (its size a lower
    // bound in words); each folder down the deep path below the home folder and below the whole
    // disk, whose first crumb is the program's own words (shown whole while the path is short
    // enough, collapsed once it is not).
    {
        struct Shown {
            std::string what;
            FileNode::Ptr tree;
            FileNode::Ptr current;
            FileNode::Ptr selected;
        };
        const FileNode::Ptr disk = wholeDisk();
        const FileNode::Ptr partly = partlyReadFolder(machine.folder());
        std::vector<Shown> trees{{"disk", disk, disk, disk->children[0]},
                                 {"partly-read-folder", partly, partly, partly->children[0]}};
        for (const auto& [what, top] :
             {std::pair{"home", AppState::realHomeDirectory()}, std::pair{"whole-disk", std::string("/")}}) {
            const FileNode::Ptr tree = deepBelow(top);
            int level = 0;
            for (FileNode::Ptr folder = tree; folder && folder->isDirectory; ++level) {
                trees.push_back({std::string(what) + "-level-" + std::to_string(level), tree, folder, folder});
                folder = folder->children.empty() ? nullptr : folder->children.front();
            }
        }
        for (const Shown& shown : trees) {
            show(S::analysis);
            state.setRootNode(shown.tree);
            state.setCurrentNode(shown.current);
            state.setSelectedNode(shown.selected);
            root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
            test::settle();
            expectFits(root, shown.what);
            const QString crumbs = crumbRoomFault(root);
            EXPECT_TRUE(crumbs.isEmpty()) << shown.what << ": " << crumbs.toStdString();
        }

        // A scan that could not read everything: the overview's figures of it, and the folder
        // holding what could not be read with its two confirmations, all lower bounds in words.
        state.setRootNode(partly);
        state.setCurrentNode(partly);
        state.setSelectedNode(partly->children[0]);
        show(S::overview);
        expectFits(root, "overview-partly-read");
        show(S::analysis);
        QWidget* inspector = part(root, "inspector");
        part<StyledButton>(*inspector, "trashButton")->click();
        expectFitsAndClose(findPart<QMessageBox>(root, "deleteConfirm"), "partly-read-trash");
        part<QAbstractButton>(*inspector, "permanentButton")->click();
        expectFitsAndClose(findPart<PermanentDeleteSheet>(root, "permanentSheet"), "partly-read-permanent");
    }

    // The folder panel (Ctrl+O, "选择其它文件夹"): the toolkit's own labels in the language, and every
    // text whole, its dates too.
    {
        bool looked = false;
        machine.onFolderPanel = [&](const FolderPickerRequest& request) {
            const std::unique_ptr<QFileDialog> panel = FolderPanel::panel(request);
            panel->show();
            auto* details = part<QTreeView>(*panel, "treeView");
            ASSERT_TRUE(test::waitUntil([&] { return details->model()->rowCount(details->rootIndex()) > 0; }));
            test::settle();
            if (GetParam().language != std::string("en")) {
                // The toolkit's English, which its translation replaces.
                EXPECT_NE(panel->labelText(QFileDialog::LookIn), QStringLiteral("Look in:"));
                EXPECT_NE(panel->labelText(QFileDialog::Reject), QStringLiteral("Cancel"));
                EXPECT_NE(details->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Date Modified"));
            }
            // The kind and the date of each folder in the program's language, not in the toolkit's
            // English where its table lacks the word, nor in the system's locale.
            QStringList shown;
            for (const auto& run : textfit::paintedRuns(*details->viewport())) {
                shown << run.text.trimmed();
            }
            const QString language = QString::fromLatin1(GetParam().language);
            if (language != QLatin1String("en")) {
                EXPECT_FALSE(shown.contains(QStringLiteral("Folder"))) << shown.join(QLatin1Char('|')).toStdString();
            }
            const auto* list = qobject_cast<const QAbstractProxyModel*>(details->model());
            ASSERT_NE(list, nullptr);
            const auto* files = qobject_cast<const QFileSystemModel*>(list->sourceModel());
            ASSERT_NE(files, nullptr);
            const QModelIndex first = list->mapToSource(list->index(0, 0, details->rootIndex()));
            struct stat status {};
            ASSERT_EQ(::lstat(QFile::encodeName(files->filePath(first)).constData(), &status), 0);
            const QString date = qs(formattedDateTime(FileTime(status.st_mtim.tv_sec, status.st_mtim.tv_nsec)));
            EXPECT_TRUE(shown.contains(date))
                << date.toStdString() << " not in " << shown.join(QLatin1Char('|')).toStdString();
            maybeSaveRender(*panel, renderName("folder-panel").c_str());
            const auto faults = textfit::check(*panel, options);
            EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
            looked = true;
        };
        state.chooseFolderAndScan();
        machine.onFolderPanel = nullptr;
        EXPECT_TRUE(looked);
    }

    // A scan under way: the overlay over the page, with the path it is reading.
    {
        state.performScan(kHeldScan);
        ASSERT_TRUE(test::waitUntil([&] { return state.isScanning() && state.progress().files > 0; }));
        test::settle();
        expectFits(root, "scanning");
        state.scanCancellation()->cancel();
        ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
    }
}

const Case kCases[] = {
    {"en", 100},      {"en", 140},      {"zh-Hans", 100}, {"zh-Hans", 140}, {"zh-Hant", 100}, {"zh-Hant", 140},
    {"es", 100},      {"es", 140},      {"de", 100},      {"de", 140},      {"fr", 100},      {"fr", 140},
    {"ja", 100},      {"ja", 140},      {"ko", 100},      {"ko", 140},      {"en", 115},      {"en", 130},
    {"zh-Hans", 115}, {"zh-Hans", 130}, {"zh-Hant", 115}, {"zh-Hant", 130}, {"es", 115},      {"es", 130},
    {"de", 115},      {"de", 130},      {"fr", 115},      {"fr", 130},      {"ja", 115},      {"ja", 130},
    {"ko", 115},      {"ko", 130},
};

INSTANTIATE_TEST_SUITE_P(Languages, TextFits, ::testing::ValuesIn(kCases), [](const auto& info) {
    return test::wordsOf(info.param.language) + "_" + std::to_string(info.param.scale);
});

} // namespace
} // namespace qnt
