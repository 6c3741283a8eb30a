// A folder the scan could not read whole has lower bounds for figures: every surface that shows one
// says "at least", and a folder read whole keeps its plain figures. Real files, scanned as the
// unprivileged user with a subfolder of mode 000 among them; du and a count of the files made as
// root are the truth the scan's figures fall short of.
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "model/DirectoryKnowledge.h"
#include "platform/UserDefaults.h"
#include "views/analysis/InspectorView.h"
#include "views/analysis/TreemapView.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/shell/RootView.h"
#include "views/style/Text.h"

#include "../../core/engine/ScanTestSupport.h"
#include "FakeServices.h"
#include "FreshDefaults.h"
#include "LanguageAtSize.h"
#include "PaintedText.h"
#include "Parts.h"
#include "RenderAid.h"
#include "TestSupport.h"
#include "language/TextFitCheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace qnt {
namespace {

// Lets the pages follow the state, and what they closed go.
void settle() {
    QTest::qWait(30);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Regular files below folder, as find -type f counts them.
std::int64_t filesBelow(const std::string& folder) {
    std::int64_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

FileNode::Ptr childNamed(const FileNode::Ptr& folder, const std::string& name) {
    for (const auto& child : folder->children) {
        if (child->name == name) {
            return child;
        }
    }
    return nullptr;
}

// The texts every label below widget shows.
QStringList labelTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const ElidedLabel* label : widget.findChildren<ElidedLabel*>()) {
        texts << label->text();
    }
    return texts;
}

// What widget paints, its lines joined: a text drawn in two scripts may reach the paint engine as
// several runs.
QString paintedText(QWidget& widget) {
    return paintedLines(widget).join(QStringLiteral(" | "));
}

// What widget paints inside area, its runs in the order drawn.
QString paintedIn(QWidget& widget, const QRectF& area) {
    QString text;
    for (const auto& run : textfit::paintedRuns(widget)) {
        if (area.contains(run.ink.center())) {
            text += run.text;
        }
    }
    return text;
}

// In the source language, and at the largest text size in languages that put "at least" before
// the figure, after it, and after the counted word.
class PartlyReadFigures : public ::testing::TestWithParam<test::LanguageAtSize> {
protected:
    void TearDown() override {
        // What the unprivileged scan could not read, the folder's removal can.
        ::chmod(locked.c_str(), 0755);
    }

    test::FreshDefaults defaults;
    test::InterfaceAt interface { GetParam() };
    test::TempDir dir{"qnt-partly-read-"};
    std::string base = dir / "home";
    std::string locked = base + "/c/locked";
};

TEST_P(PartlyReadFigures, EverySurfaceSaysAtLeastWhereTheScanCouldNotReadAll) {
    test::writeFile(base + "/plain/a.bin", std::string(1'500'000, 'a'));
    test::writeFile(base + "/c/open.bin", std::string(1'500'000, 'o'));
    test::writeFile(locked + "/hidden.bin", std::string(1'500'000, 'h'));
    test::writeFile(locked + "/inner/x.txt", "x");
    for (const std::string& folder : {dir.path(), base, base + "/plain", base + "/c"}) {
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0) << folder;
    }
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const FileNode::Ptr scanned = test::treeOf(test::deserialize(test::runUnprivileged([&] {
        ScanCancellation token;
        return test::serialize(DiskScanner::scan(base, 1'000'000, token, [](const ScanProgress&) {}), {});
    })));
    ASSERT_NE(scanned, nullptr);
    const FileNode::Ptr partly = childNamed(scanned, "c");
    const FileNode::Ptr whole = childNamed(scanned, "plain");
    ASSERT_TRUE(partly && whole);
    // The truth, read with the lock taken off again (an ordinary account running the suite cannot
    // read past it any more than the scan could): what the scan gives of c falls short of it, of
    // plain not.
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
    ASSERT_GT(test::duBytes(base + "/c"), partly->size);
    ASSERT_GT(filesBelow(base + "/c"), partly->fileCount);
    ASSERT_GT(test::duBytes(base), scanned->size);
    ASSERT_EQ(test::duBytes(base + "/plain"), whole->size);
    ASSERT_EQ(filesBelow(base + "/plain"), whole->fileCount);

    AppServices services = test::fakeServices();
    services.scanTree = [scanned](const std::string&, std::int64_t, const ScanCancellation&,
                                  const DiskScanner::ProgressCallback&) { return scanned; };
    AppState state(std::move(services));
    UserDefaults::standard().set("enablePermanentDelete", PlistValue(true));
    RootView root(state);
    root.resize(1340, 840);
    root.show();
    state.performScan(base);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isScanning() && state.rootNode(); }, 10000));

    const auto atLeast = [](const std::string& figure) { return L10n::format("至少 %@", {figure}); };
    const auto size = [&](const FileNode& node, bool lowerBound) {
        return qs(lowerBound ? atLeast(formattedBytesShort(node.size)) : formattedBytesShort(node.size));
    };
    const auto count = [&](std::int64_t n, bool lowerBound) {
        return qs(lowerBound ? atLeast(formattedCount(n)) : formattedCount(n));
    };
    // What a surface shows holds the figure as expected, and no "at least" where the figure is whole.
    const QString marker = qs(atLeast("")).trimmed();
    const auto expectShows = [&](const QString& shown, const QString& figure, bool lowerBound) {
        EXPECT_TRUE(shown.contains(figure)) << "\"" << figure.toStdString() << "\" not in: " << shown.toStdString();
        EXPECT_TRUE(lowerBound || !shown.contains(marker)) << shown.toStdString();
    };

    // The notice at the end of the scan.
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text,
              L10n::format("扫描完成：%@，至少 %@ 个文件",
                           {atLeast(formattedBytesShort(scanned->size)), formattedCount(scanned->fileCount)}));

    // The overview: the last scan's figures, the recent-scan card and the largest items.
    state.setSection(AppState::Section::overview);
    settle();
    for (const char* card : {"volumeCard", "scanCard"}) {
        SCOPED_TRACE(card);
        const QStringList texts = labelTexts(*part(root, card));
        EXPECT_TRUE(texts.contains(size(*scanned, true))) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains(count(scanned->fileCount, true))) << texts.join(" | ").toStdString();
    }
    for (const auto& [node, lowerBound] : {std::pair{partly, true}, std::pair{whole, false}}) {
        SCOPED_TRACE(node->name);
        QAbstractButton* row = nullptr;
        for (auto* button : part(root, "topDirectories")->findChildren<QAbstractButton*>()) {
            row = button->accessibleName() == qs(node->name) ? button : row;
        }
        ASSERT_NE(row, nullptr);
        expectShows(paintedText(*row), size(*node, lowerBound), lowerBound);
    }
    maybeSaveRender(root, ("partly-read-overview-" + test::caseName(GetParam())).c_str());

    state.setSection(AppState::Section::analysis);
    settle();
    auto* treemap = part<TreemapView>(root, "treemap");
    auto* rows = part<QListView>(root, "listView");
    auto* inspector = part<InspectorView>(root, "inspector");
    for (const auto& [node, lowerBound] : {std::pair{partly, true}, std::pair{whole, false}}) {
        SCOPED_TRACE(node->name);
        state.setCurrentNode(scanned);
        state.setSelectedNode(node);
        settle();
        // The line of its size and files, as the tooltip and the Trash confirmation give it.
        const QString figuresLine =
            qs(lowerBound ? L10n::format("%@ · 至少 %@ 个文件",
                                         {atLeast(formattedBytesShort(node->size)), Count::grouped(node->fileCount)})
                          : L10n::format("%@ · %@ 个文件",
                                         {formattedBytesShort(node->size), Count::grouped(node->fileCount)}));

        // Its tile: the size under the name, and the tooltip over it.
        const TreemapTile* tile = nullptr;
        for (const auto& shown : treemap->tiles()) {
            tile = shown.node == node ? &shown : tile;
        }
        ASSERT_NE(tile, nullptr);
        const QRectF area(tile->rect.x, tile->rect.y, tile->rect.width, tile->rect.height);
        expectShows(paintedIn(*treemap, area), size(*node, lowerBound), lowerBound);
        const QPointF over = area.center();
        QMouseEvent move(QEvent::MouseMove, over, treemap->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(treemap, &move);
        EXPECT_TRUE(paintedLines(*treemap).contains(figuresLine)) << paintedText(*treemap).toStdString();
        maybeSaveRender(root, ("partly-read-" + node->name + "-" + test::caseName(GetParam())).c_str());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(treemap, &leave);

        // Its row in the list: the size, and the counts under the name.
        QRect rowArea;
        for (int i = 0; i < rows->model()->rowCount(); ++i) {
            const QModelIndex index = rows->model()->index(i, 0);
            rowArea = index.data(Qt::ToolTipRole).toString() == qs(node->path()) ? rows->visualRect(index) : rowArea;
        }
        ASSERT_FALSE(rowArea.isEmpty());
        const QString row = paintedIn(*rows->viewport(), rowArea);
        expectShows(row, size(*node, lowerBound), lowerBound);
        expectShows(row,
                    qs(lowerBound ? L10n::format("至少 %@ 个子目录 · 至少 %@ 个文件",
                                                 {Count::plain(node->dirCount), Count::grouped(node->fileCount)})
                                  : L10n::format("%@ 个子目录 · %@ 个文件",
                                                 {Count::plain(node->dirCount), Count::grouped(node->fileCount)})),
                    lowerBound);

        // The inspector: its figures, and those of the explanation of an ordinary folder.
        QStringList figures;
        for (const ElidedLabel* value : part(*inspector, "stats")->findChildren<ElidedLabel*>()) {
            figures << value->text();
        }
        EXPECT_EQ(figures, (QStringList{size(*node, lowerBound), count(node->fileCount, lowerBound),
                                        count(node->dirCount, lowerBound)}));
        // Only the source language fills figures into a generic folder's explanation.
        if (L10n::effectiveCode() == "zh-Hans" &&
            DirectoryKnowledge::describe(node->path(), node->name, true, std::nullopt, 1, 1).category ==
                NodeCategory::other) {
            const QString explained = labelTexts(*inspector).join(" | ");
            EXPECT_EQ(explained.contains(qs(L10n::format("共至少 %@", {formattedBytesShort(node->size)}))), lowerBound)
                << explained.toStdString();
            EXPECT_TRUE(lowerBound || !explained.contains(marker)) << explained.toStdString();
        }

        // Its confirmations.
        part<QAbstractButton>(*inspector, "trashButton")->click();
        auto* confirm = part<QMessageBox>(root, "deleteConfirm");
        expectShows(confirm->text() + " | " + confirm->informativeText(), figuresLine, lowerBound);
        confirm->reject();
        settle();
        part<QAbstractButton>(*inspector, "permanentButton")->click();
        auto* sheet = part<PermanentDeleteSheet>(root, "permanentSheet");
        expectShows(labelTexts(*sheet).join(" | "),
                    qs(L10n::format("共 %@ 项 · %@", {Count::plain(1), size(*node, lowerBound).toStdString()})),
                    lowerBound);
        sheet->reject();
        settle();
    }
    maybeSaveRender(root, ("partly-read-analysis-" + test::caseName(GetParam())).c_str());
}

INSTANTIATE_TEST_SUITE_P(Languages, PartlyReadFigures,
                         ::testing::Values(test::LanguageAtSize{"zh-Hans", 100}, test::LanguageAtSize{"en", 140},
                                           test::LanguageAtSize{"de", 140}, test::LanguageAtSize{"ja", 140},
                                           test::LanguageAtSize{"ko", 140}),
                         [](const auto& info) { return test::caseName(info.param); });

} // namespace
} // namespace qnt
