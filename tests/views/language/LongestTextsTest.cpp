// The places that tell something of a file or a folder in a painted row, a tile or a card, each with
// the longest content it can be given, in every language at the largest text size in the narrowest
// window: names and paths as long as a file system allows, counts in the hundreds of millions,
// sizes in petabytes, every reason a listed file can be refused for, quoting such a path. Every
// word the program says there is read whole: a reason takes the lines it needs, a figure keeps the
// word that says what it counts, a tile keeps its figure in a form that fits, and no line of a
// wrapped text holds one character alone where the line above could give it one. What may give way
// (a name, a path) shows whole on hover (TextFitCheck.h).
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "services/DeletionFailure.h"
#include "views/analysis/ChildrenModel.h"
#include "views/analysis/TreemapView.h"
#include "views/controls/SegmentedControl.h"
#include "views/duplicates/DuplicateGroupsModel.h"
#include "views/duplicates/DuplicatesView.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"
#include "views/shell/StatusCard.h"
#include "views/style/Text.h"

#include "../../app/AppTestSupport.h"
#include "../analysis/TreemapTextCheck.h"
#include "FakeServices.h"
#include "FreshDefaults.h"
#include "LanguageAtSize.h"
#include "Parts.h"
#include "RenderAid.h"
#include "TextFitCheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListView>
#include <QTest>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qnt {
namespace {

// The longest name a file system allows, 255 bytes, of words a user writes, ending in extension.
std::string longestName(const std::string& extension) {
    std::string name;
    for (int i = 0; name.size() + extension.size() < 255; ++i) {
        name += i % 2 == 0 ? "Quartalsbericht " : "Abschlussfassung_";
    }
    name.resize(255 - extension.size());
    return name + extension;
}

// Folders below base whose path reaches the longest a path may be (4,095 bytes) with a file of the
// longest name in the deepest of them.
std::vector<std::string> longestFolders(const std::string& base) {
    std::vector<std::string> folders;
    std::size_t length = base.size();
    for (int i = 0; length + 1 + 255 + 1 + 255 < 4095; ++i) {
        folders.push_back(longestName(std::to_string(i)));
        length += 1 + folders.back().size();
    }
    return folders;
}

constexpr const char* kBase = "/srv/Archiv";

// Every reason the lists give for a file the deletion would refuse, in the language in force, each
// quoting place where it names one: the mount, the protection rules (alone, and naming the place
// the item also is, or shows its contents at) and the Trash's own folders.
std::vector<std::string> everyRefusal(const std::string& place) {
    const std::string quoted = oneLineText(place);
    std::vector<std::string> reasons{DeletionFailure::mountedText(place)};
    for (const char* rule : {"系统保护路径，无法删除", "废纸篓自身的文件夹及其中的项目不能在这里删除",
                             "不能删除个人文件夹", "路径层级过浅，已阻止删除"}) {
        reasons.push_back(L10n::t(rule));
        reasons.push_back(L10n::format("该项目也是「%@」：%@", {quoted, L10n::t(rule)}));
        reasons.push_back(L10n::format("该项目中的内容也显示在「%@」：%@", {quoted, L10n::t(rule)}));
    }
    return reasons;
}

// What a text says, for a comparison that line breaks do not change: its white space taken out.
QString withoutSpaces(QString text) {
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

// The runs widget paints with their ink inside area, in the order drawn, joined.
QString paintedIn(QWidget& widget, const QRectF& area) {
    QString text;
    for (const auto& run : textfit::paintedRuns(widget)) {
        if (area.contains(run.ink.center())) {
            text += run.text;
        }
    }
    return withoutSpaces(text);
}

// The parts of whole that a place must show as they are, in order: whole less what it quotes of
// quoted, which may give way.
QStringList ownParts(const std::string& whole, const std::string& quoted) {
    const QString text = qs(whole);
    QStringList parts = quoted.empty() ? QStringList{text} : text.split(qs(oneLineText(quoted)));
    parts.removeAll(QString());
    return parts;
}

// The parts (ownParts) that painted lacks, or has out of order.
QStringList missing(const QString& painted, const QStringList& parts) {
    QStringList lacking;
    qsizetype from = 0;
    for (const QString& part : parts) {
        const qsizetype at = painted.indexOf(withoutSpaces(part), from);
        if (at < 0) {
            lacking << part;
        } else {
            from = at + withoutSpaces(part).size();
        }
    }
    return lacking;
}

// Lines of a wrapped text that hold one character alone, broken from the line above inside a run of
// letters (where a script breaks between any two, as Chinese and Japanese do): the line above could
// have given it a companion. wholes are the texts the lines are made of.
QStringList loneCharacters(QWidget& widget, const QStringList& wholes) {
    const auto runs = textfit::paintedRuns(widget);
    QStringList lone;
    for (const auto& run : runs) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run.text);
        if (graphemes.toNextBoundary() != run.text.size() || !run.text.at(0).isLetterOrNumber()) {
            continue;
        }
        for (const auto& above : runs) {
            const bool lineAbove =
                above.ink.bottom() <= run.ink.top() + 1 && run.ink.top() - above.ink.bottom() < run.ink.height() * 1.5;
            const QString joined = above.text + run.text;
            if (lineAbove && std::any_of(wholes.begin(), wholes.end(),
                                         [&](const QString& whole) { return whole.contains(joined); })) {
                lone << QStringLiteral("\"%1\" / \"%2\"").arg(above.text, run.text);
            }
        }
    }
    return lone;
}

// Lets the pages follow the state, and what they closed go.
void settle() {
    QTest::qWait(30);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

class LongestTexts : public ::testing::TestWithParam<const char*> {
protected:
    LongestTexts() {
        services.listJudgement = [this] {
            return DeletionService::PlaceJudgement([reasons = refusals](const std::string& path) -> PlaceVerdict {
                const auto found = reasons.find(path);
                return found == reasons.end() ? PlaceVerdict{} : PlaceVerdict{found->second, {}, false};
            });
        };
        services.hasFullDiskAccess = [] { return false; };
        state = std::make_unique<AppState>(services);
        root = std::make_unique<RootView>(*state);
        root->resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        root->show();
    }

    // The page of section in the narrowest window, or in a wider one, as a user who narrows it later
    // first sees it.
    void show(AppState::Section section, bool wider = false) {
        state->setSection(section);
        root->resize(MainWindow::minimumWidth + (wider ? 500 : 0), MainWindow::minimumHeight + (wider ? 200 : 0));
        settle();
    }

    std::string renderName(const std::string& what) const { return std::string(GetParam()) + "-140-" + what; }

    // The window as it is: as narrow as it may be, and every text whole or giving way as it may.
    void expectFits(const std::string& what) {
        SCOPED_TRACE(what);
        settle();
        maybeSaveRender(*root, renderName(what).c_str());
        EXPECT_EQ(root->width(), MainWindow::minimumWidth) << textfit::describeWidest(*root).toStdString();
        const auto faults = textfit::check(*root, options);
        EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
    }

    // Narrows the window, scrolls each row of list to the top in turn, as far as the rows before it
    // pushed it out of sight, and has look() judge every row wholly in sight; the window is checked
    // at each stop. The list laid its rows out at the window's width before: it does so again.
    void eachRowInSight(QListView& list, const std::string& what, const std::function<void(int, QRect)>& look) {
        // Laid out as the rows were shown, at the wider width, before the window narrows.
        maybeSaveRender(*root, renderName(what + "-wider").c_str());
        root->resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        settle();
        const int rows = list.model()->rowCount();
        for (int row = 0; row < rows;) {
            list.scrollTo(list.model()->index(row, 0), QAbstractItemView::PositionAtTop);
            expectFits(what + "-row-" + std::to_string(row));
            const int first = row;
            const auto inSight = [&](int r) {
                const QRect area = list.visualRect(list.model()->index(r, 0));
                return area.top() >= 0 && area.bottom() < list.viewport()->height();
            };
            while (row < rows && inSight(row)) {
                look(row, list.visualRect(list.model()->index(row, 0)));
                ++row;
            }
            if (row == first) {
                ADD_FAILURE() << what << ": row " << row << " is taller than the list, "
                              << list.visualRect(list.model()->index(row, 0)).height() << " px";
                ++row;
            }
        }
    }

    // A tree of folders as deep as a path may go with a file of the longest name at the bottom for
    // each reason a list gives, each refused with it, the largest sizes first; with copies, a copy of
    // each in a folder beside the deep ones too, refused with the next reason. The files, in order.
    std::vector<FileNode::Ptr> refusedFiles(bool copies) {
        tree = FileNode::makeDirectory(kBase);
        FileNode::Ptr deepest = tree;
        for (const std::string& name : longestFolders(kBase)) {
            auto child = FileNode::makeDirectory(name);
            deepest->append(child);
            deepest = child;
        }
        auto beside = FileNode::makeDirectory("Sicherungskopien der Abteilung");
        tree->append(beside);
        // The largest sizes whose sum a disk could still hold.
        std::int64_t size = 500'000'000'000'000'000;
        const std::string place = std::string(kBase) + "/" + longestFolders(kBase).front();
        const std::vector<std::string> reasons = everyRefusal(place);
        std::vector<FileNode::Ptr> files;
        for (std::size_t i = 0; i < reasons.size(); ++i) {
            quotedIn[reasons[i]] = place;
            const std::string name = std::to_string(i) + longestName(".iso").substr(3);
            for (const auto& [folder, reason] :
                 {std::pair{deepest, reasons[i]}, std::pair{beside, reasons[(i + 1) % reasons.size()]}}) {
                if (folder == beside && !copies) {
                    continue;
                }
                auto file =
                    FileNode::makeFile(name, size, size, FileNode::TimePoint(std::chrono::seconds(1'700'000'000)));
                folder->append(file);
                refusals[folder->path() + "/" + name] = reason;
                files.push_back(file);
            }
            size -= 1'000'000'000'000'000;
        }
        tree->finalizeTree();
        return files;
    }

    // What the window paints of list's row in area lacks of why the deletion refuses each of files
    // (each in order), and which lines hold one character alone.
    void expectSaysWhy(QListView& list, int row, QRect area, const std::vector<FileNode::Ptr>& files) {
        const QString painted = paintedIn(*list.viewport(), area);
        for (const FileNode::Ptr& file : files) {
            const std::string& reason = refusals[file->path()];
            ASSERT_FALSE(reason.empty()) << file->path();
            const QStringList lacking = missing(painted, ownParts(reason, quotedIn[reason]));
            EXPECT_TRUE(lacking.isEmpty()) << "row " << row << " lacks \"" << lacking.join("\", \"").toStdString()
                                           << "\" of \"" << reason << "\"; it shows " << painted.toStdString();
            const QStringList lone = loneCharacters(*list.viewport(), {qs(reason)});
            EXPECT_TRUE(lone.isEmpty()) << lone.join(", ").toStdString();
        }
    }

    test::FreshDefaults defaults;
    test::InterfaceAt interface {
        { GetParam(), 140 }
    };
    textfit::Options options = textfit::optionsInForce();
    FileNode::Ptr tree;
    // What the lists' judge refuses, by path, and the place each reason quotes.
    std::map<std::string, std::string> refusals;
    std::map<std::string, std::string> quotedIn;
    AppServices services = test::fakeServices();
    std::unique_ptr<AppState> state;
    std::unique_ptr<RootView> root;
};

// A large file refused for each reason, with the longest name and path beside it: every word of the
// reason shows on its row, the quoted path giving way.
TEST_P(LongestTexts, ALargeFileRowSaysWhyWhole) {
    const std::vector<FileNode::Ptr> files = refusedFiles(false);
    state->setRootNode(tree);
    show(AppState::Section::largeFiles, true);
    auto* list = part<QListView>(*root, "listView");
    ASSERT_TRUE(test::waitUntil([&] { return list->model()->rowCount() == int(files.size()); }));
    eachRowInSight(*list, "large-files", [&](int row, QRect area) {
        const QString name = list->model()->index(row, 0).data(Qt::DisplayRole).toString();
        const auto file =
            std::find_if(files.begin(), files.end(), [&](const FileNode::Ptr& f) { return qs(f->name) == name; });
        ASSERT_NE(file, files.end()) << name.toStdString();
        expectSaysWhy(*list, row, area, {*file});
    });
}

// Groups of two copies of a file of the longest name, both refused: each says why whole.
TEST_P(LongestTexts, BothRefusedCopiesSayWhyWhole) {
    const std::vector<FileNode::Ptr> files = refusedFiles(true);
    std::vector<DuplicateGroup> groups;
    for (std::size_t i = 0; i + 1 < files.size(); i += 2) {
        groups.push_back({std::string(63, '0') + char('a' + i / 2), files[i]->size, {files[i], files[i + 1]}, {}});
    }
    state->setRootNode(tree);
    show(AppState::Section::duplicates, true);
    auto* page = part<DuplicatesView>(*root, "page");
    page->setFinder([groups](const FileNode::Ptr&, std::int64_t, const ScanCancellation&,
                             const DuplicateFinder::ProgressCallback&, DuplicateFinder::TreeGuard*) { return groups; });
    auto* picker = part<SegmentedControl>(*root, "sizePicker");
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(0).center().toPoint());
    if (auto* start = findPart<QAbstractButton>(*root, "introStartButton"); start && start->isVisible()) {
        QTest::mouseClick(start, Qt::LeftButton);
    }
    QListView* list = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        list = findPart<QListView>(*root, "listView");
        return list != nullptr && list->isVisible() && list->model()->rowCount() == int(groups.size());
    }));
    eachRowInSight(*list, "duplicates", [&](int row, QRect area) {
        const auto* model = qobject_cast<const DuplicateGroupsModel*>(list->model());
        ASSERT_NE(model, nullptr);
        expectSaysWhy(*list, row, area, model->groupAt(row)->group.files);
    });
}

// A folder's rows with the largest counts each kind of row can give, lower bounds and whole,
// a kind named after an extension as long as a name may be, and the row of the small files
// folded into the folder: every count keeps the word that says what it counts.
TEST_P(LongestTexts, AnAnalysisRowKeepsEveryCountWithItsWord) {
    tree = FileNode::makeDirectory(kBase);
    const auto folder = [&](const std::string& name, bool package, bool unread) {
        auto node = FileNode::makeDirectory(name);
        node->append(FileNode::makeFile("inner.bin", 1'000'000, 1'000'000, std::nullopt));
        node->isPackage = package;
        node->isUnreadable = unread;
        tree->append(node);
        return node;
    };
    const std::vector<std::pair<FileNode::Ptr, bool>> counted{
        {folder(longestName(""), false, false), true},
        {folder("Archiv", false, false), false},
        {folder("Fotomediathek.photoslibrary", true, false), true},
        {folder("Gesperrt", false, true), false}};
    tree->append(FileNode::makeFile("Sicherung." + std::string(244, 'q'), 2'000'000'000, 2'000'000'000, std::nullopt));
    tree->finalizeTree();
    std::int64_t size = 400'000'000'000'000'000;
    for (const auto& [node, partly] : counted) {
        node->dirCount = 14'700'000;
        node->fileCount = 147'000'000;
        node->holdsUnreadContent = partly;
        node->size = size -= 10'000'000'000'000'000;
    }
    tree->smallFileCount = 147'000'000;
    tree->smallFileBytes = 40'000'000'000'000'000;
    state->setRootNode(tree);
    state->setCurrentNode(tree);
    show(AppState::Section::analysis, true);
    auto* list = part<QListView>(*part(*root, "childrenList"), "listView");
    const auto* model = qobject_cast<const ChildrenModel*>(list->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), int(tree->children.size()) + 1);
    eachRowInSight(*list, "analysis", [&](int row, QRect area) {
        const FileNode::Ptr node = model->nodeAt(row);
        // The counts under a name, or the title and the note of the small files.
        const QStringList words =
            node ? QStringList{ChildrenModel::subtitle(*node)}
                 : QStringList{ChildrenModel::smallFilesTitle(*tree), qs(L10n::t("小于显示阈值，已合并计入目录总量"))};
        const QString painted = paintedIn(*list->viewport(), area);
        const QStringList lacking = missing(painted, words);
        EXPECT_TRUE(lacking.isEmpty()) << "row " << row << " lacks \"" << lacking.join("\", \"").toStdString()
                                       << "\"; it shows " << painted.toStdString();
        const QStringList lone = loneCharacters(*list->viewport(), words);
        EXPECT_TRUE(lone.isEmpty()) << lone.join(", ").toStdString();
    });
}

// Tiles of every size holding lower bounds: whether a tile shows its figure does not hang on the
// language, whose words for "at least" may be longer than the tile has room for.
TEST_P(LongestTexts, ASmallTileKeepsItsFigureInEveryLanguage) {
    tree = FileNode::makeDirectory(kBase);
    std::int64_t size = 6'200'000'000;
    for (int i = 0; i < 40; ++i) {
        tree->append(FileNode::makeFile("Datei " + std::to_string(i) + ".bin", size, size, std::nullopt));
        size = size * 4 / 5;
    }
    tree->finalizeTree();
    for (const auto& child : tree->children) {
        child->holdsUnreadContent = true;
    }
    state->setRootNode(tree);
    state->setCurrentNode(tree);
    show(AppState::Section::analysis);
    auto* treemap = part<TreemapView>(*root, "treemap");
    // The names of the tiles that show their figure, in some form.
    const auto withFigures = [&] {
        std::set<std::string> names;
        const auto runs = textfit::paintedRuns(*treemap);
        for (const TreemapTile& tile : treemap->tiles()) {
            const QRectF area(tile.rect.x, tile.rect.y, tile.rect.width, tile.rect.height);
            const QString figure = qs(formattedBytesShort(tile.node->size));
            for (const auto& run : runs) {
                if (area.contains(run.ink.center()) && run.text.contains(figure)) {
                    names.insert(tile.node->name);
                }
            }
        }
        return names;
    };
    const std::set<std::string> shown = withFigures();
    maybeSaveRender(*root, renderName("tiles").c_str());
    L10n::setOverrideCode("en");
    const std::set<std::string> inEnglish = withFigures();
    L10n::setOverrideCode(GetParam());
    ASSERT_GE(inEnglish.size(), 4u) << "too few tiles show a figure to tell";
    std::vector<std::string> dropped;
    std::set_difference(inEnglish.begin(), inEnglish.end(), shown.begin(), shown.end(), std::back_inserter(dropped));
    EXPECT_TRUE(dropped.empty()) << "tiles without their figure: " << ::testing::PrintToString(dropped);
    const auto faults = test::treemapTextFaults(*treemap);
    EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
}

// The sidebar's card, its access not given: its title and note wrap without a character alone.
TEST_P(LongestTexts, TheSidebarCardLeavesNoCharacterAlone) {
    show(AppState::Section::overview);
    expectFits("sidebar");
    auto* card = part(*root, "sidebar")->findChild<StatusCard*>();
    ASSERT_NE(card, nullptr);
    const QStringList texts{qs(L10n::t("完全磁盘访问")), qs(L10n::t("未开启")),
                            qs(L10n::t("点击开启，以获得完整扫描和清理能力"))};
    const QStringList lone = loneCharacters(*card, texts);
    EXPECT_TRUE(lone.isEmpty()) << lone.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, LongestTexts,
                         ::testing::Values("en", "zh-Hans", "zh-Hant", "es", "de", "fr", "ja", "ko"),
                         [](const auto& info) { return test::wordsOf(info.param); });

} // namespace
} // namespace qnt
