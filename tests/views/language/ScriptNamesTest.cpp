// Names in every script, and with emoji, as the analysis page draws them at the largest text size
// in the smallest window: in the children's rows, on the treemap's tiles, in the breadcrumb and in
// the inspector, whole and shortened, and in the confirmation that moving one to the Trash asks for.
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "platform/UnicodeText.h"
#include "views/analysis/TreemapView.h"
#include "views/largeFiles/LargeFilesModel.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"
#include "views/style/EmojiText.h"

#include "FakeServices.h"
#include "FreshDefaults.h"
#include "LanguageAtSize.h"
#include "PaintedText.h"
#include "Parts.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextBoundaryFinder>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qnt {
namespace {

const char* const kFamily = "Familie 👨‍👩‍👧‍👦 🇩🇪 Urlaub";
const char* const kArabicFirst = "تقرير Annual summary of the whole year.bin";
const char* const kLatinFirst = "Quarterly summary of the whole year تقرير.bin";
const char* const kMyanmar = "သတ္တဝါ_ဓာတ်ပုံ_မြန်မာ_စာရွက်စာတမ်း_နောက်ဆုံး";
const char* const kSpoof = "pay\u200Dpal invoices";
const char* const kPictures = "🇯🇵 🇧🇷 🇪🇺 1️⃣ #️⃣ 🧑🏽 🏳️‍🌈 🤷‍♀️ ❤️";

// The folders of the scanned tree, largest first, each holding one file.
const char* const kNames[] = {
    kFamily,
    kPictures,
    kArabicFirst,
    kLatinFirst,
    kMyanmar,
    "क्षत्रिय_विद्यार्थी_दस्तावेज़_संग्रह_क्\u200Dष",
    "ශ්‍රී ලංකා ලේඛනය",
    "می‌خواهم گزارش سالانه",
    "മലയാളം ന്\u200D രേഖ",
    kSpoof,
};

class ScriptNames : public ::testing::TestWithParam<test::LanguageAtSize> {
protected:
    ScriptNames() {
        std::int64_t size = 9'000'000;
        for (const char* name : kNames) {
            test::writeFile(m_dir.path() + "/" + name + "/" + name + ".bin", std::string(std::size_t(size), 'x'));
            size = size * 4 / 5;
        }
        AppServices services = test::fakeServices();
        // Sizes counted a hundredfold, so that the files count as large ones.
        services.scanTree = [](const std::string& path, std::int64_t, const ScanCancellation& cancel,
                               const DiskScanner::ProgressCallback& progress) {
            FileNode::Ptr tree = DiskScanner::scan(path, 0, cancel, progress);
            if (tree) {
                test::forEachFile(*tree, [](FileNode& file) { file.size *= 100; });
                tree->finalizeTree();
            }
            return tree;
        };
        state = std::make_unique<AppState>(services);
    }

    // The analysis page in the smallest window, the folder scanned.
    RootView& analysisPage() {
        root = std::make_unique<RootView>(*state);
        root->resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        root->show();
        state->performScan(m_dir.path());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !state->isScanning() && state->rootNode(); }, 20'000));
        state->setSection(AppState::Section::analysis);
        settle();
        return *root;
    }

    // Drilled into the folder of that name, which is selected in its parent too.
    void into(const char* name) {
        const std::string folder = m_dir.path() + "/" + name;
        state->setCurrentNode(state->findNode(folder));
        state->setSelectedNode(state->findNode(folder + "/" + name + ".bin"));
        settle();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // What is wrong with the names as the window (or another widget) draws them now.
    std::vector<std::string> faults(const std::string& what, QWidget* shown = nullptr) {
        QWidget& widget = shown != nullptr ? *shown : *root;
        maybeSaveRender(widget, (std::string("script-names-") + GetParam().language + "-" + what).c_str());
        painted_text_detail::RecordingDevice device(widget.size());
        const auto& runs = painted_text_detail::record(widget, device).runs;
        std::vector<std::string> found;
        const auto fault = [&](const std::string& text, const QString& run) {
            found.push_back(what + ": " + text + ": \"" + run.toStdString() + "\"");
        };
        for (const auto& run : runs) {
            // Every emoji is drawn by the colour font, as one picture.
            QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, run.text);
            qsizetype start = 0;
            for (qsizetype end = clusters.toNextBoundary(); end >= 0; end = clusters.toNextBoundary()) {
                const QString cluster = run.text.mid(start, end - start);
                start = end;
                if (UnicodeText::isEmojiCluster(std::u16string_view(reinterpret_cast<const char16_t*>(cluster.utf16()),
                                                                    std::size_t(cluster.size()))) &&
                    run.font.families() != QStringList{QString::fromLatin1(kEmojiFamily)}) {
                    fault("an emoji drawn in pieces", run.text);
                }
            }
            // A mark at the start of a run is drawn on a dotted circle: a cluster was cut.
            if (!run.text.isEmpty() && run.text.front().isMark()) {
                fault("a mark without its letter", run.text);
            }
            // Joiners of spelling draw as the script draws them. (The mark's "<" may come in the
            // run of the letters before it.)
            if ((run.text.contains(QStringLiteral("ZWJ>")) || run.text.contains(QStringLiteral("ZWNJ>"))) &&
                !run.text.contains(QStringLiteral("pay"))) {
                fault("a joiner of spelling shown as a mark", run.text);
            }
        }
        // A name reads in the direction of its first letter, whole or shortened: read right to left,
        // a name that begins with its Arabic word shows it on the right of its Latin ones; read
        // left to right, one that ends with it shows it there too.
        for (const auto& arabic : runs) {
            if (!arabic.text.contains(QChar(0x062A))) {
                continue;
            }
            for (const auto& latin : runs) {
                if (std::abs(latin.baseline.y() - arabic.baseline.y()) < 0.5 &&
                    (latin.text.contains(QStringLiteral("Ann")) || latin.text.contains(QStringLiteral("Qua"))) &&
                    arabic.box.center().x() < latin.box.center().x()) {
                    fault("a name set against the direction of its first letter", latin.text + " | " + arabic.text);
                }
            }
        }
        return found;
    }

    test::FreshDefaults defaults;
    test::InterfaceAt interface { GetParam() };
    test::TempDir m_dir{"qnt-scripts-"};
    std::unique_ptr<AppState> state;
    std::unique_ptr<RootView> root;
};

TEST_P(ScriptNames, EveryNameDrawsWholeInItsScriptAndDirection) {
    analysisPage();
    std::vector<std::string> found = faults("root");

    for (const char* name : {kFamily, kArabicFirst, kLatinFirst, kMyanmar, kSpoof}) {
        into(name);
        const auto more = faults(std::to_string(found.size()) + "-" + std::string(name).substr(0, 6));
        found.insert(found.end(), more.begin(), more.end());
    }
    // A joiner that changes nothing that shows keeps its mark: the name would read as another.
    painted_text_detail::RecordingDevice device(root->size());
    bool marked = false;
    for (const auto& run : painted_text_detail::record(*root, device).runs) {
        marked = marked || run.text.contains(QStringLiteral("pay<ZWJ>pal"));
    }
    EXPECT_TRUE(marked);
    // The folder of pictures only, as the treemap's tile names it and as the confirmation quotes it.
    into(kPictures);
    state->setCurrentNode(state->rootNode());
    state->setSelectedNode(state->findNode(m_dir.path() + "/" + kPictures));
    settle();
    auto* treemap = part<TreemapView>(*root, "treemap");
    painted_text_detail::RecordingDevice onTiles(treemap->size());
    bool tileNamed = false;
    for (const auto& run : painted_text_detail::record(*treemap, onTiles).runs) {
        tileNamed = tileNamed || run.text.contains(QStringLiteral("🇯🇵"));
    }
    EXPECT_TRUE(tileNamed) << "the tile of the folder of pictures shows no name";
    part<QAbstractButton>(*shownPart(*root, "inspector"), "trashButton")->click();
    settle();
    auto* alert = part<QMessageBox>(*root, "deleteConfirm");
    const auto inAlert = faults("trash-alert", alert);
    found.insert(found.end(), inAlert.begin(), inAlert.end());
    alert->reject();
    settle();

    // The large-files list, whose rows name each file and its folder.
    state->setSection(AppState::Section::largeFiles);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QWidget* spinner = findPart(*root, "spinner");
            return part<LargeFilesModel>(*root, "model")->rowCount() == int(std::size(kNames)) && spinner &&
                   !spinner->isVisible();
        },
        20'000));
    settle();
    const auto inList = faults("large-files");
    found.insert(found.end(), inList.begin(), inList.end());

    std::string all;
    for (const auto& f : found) {
        all += f + "\n";
    }
    EXPECT_EQ(all, "");
}

INSTANTIATE_TEST_SUITE_P(Languages, ScriptNames,
                         ::testing::Values(test::LanguageAtSize{"en", 140}, test::LanguageAtSize{"ja", 140}),
                         [](const auto& info) { return test::caseName(info.param); });

} // namespace
} // namespace qnt
