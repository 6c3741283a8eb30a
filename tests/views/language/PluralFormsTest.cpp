// What the user reads where a number of things is shown, in the shipped languages with plural
// forms and in the source language: each count text with 0, 1, 2 and 1,234, and "%@ 文件" both
// as a file kind and as a count. The texts come from the functions and widgets the pages use.
#include "app/AppState.h"
#include "app/DeletionSummary.h"
#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "model/DirectoryKnowledge.h"
#include "views/analysis/ChildrenModel.h"
#include "views/analysis/InspectorView.h"
#include "views/apps/DeleteConfirmationSheet.h"
#include "views/apps/LeftoverRow.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/SelectionSummary.h"
#include "views/style/Text.h"

#include "Parts.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

// Checks that each text showing a number of things agrees with that number, in every language the
// suite runs, by driving the functions and widgets the pages call. A fixture parameterized by
// language code forces that language in SetUp and clears it in TearDown. It holds an AppState
// whose scan service returns a tree the test prepares. text() maps each surface name in kRows to a
// lambda that builds the needed node, items or widget for a count and returns what it shows. The
// first test compares four counts per surface against the table, and the second checks the PDF
// kind rows in kKinds.
constexpr std::array<std::int64_t, 4> kCounts{0, 1, 2, 1234};
// Every nonzero count pairs with this one size, so only the number changes between the four
// columns of a row, and the size text stays identical across them.
constexpr std::int64_t kBytes = 5'300'000; // "5.3 MB" in every language

// One surface in one language, with the four texts expected for the counts in kCounts, taken in
// the same order.
struct Row {
    // Must equal a key of the producers map in text(); any other value records a failure and
    // yields an empty string.
    const char* surface;
    // Compared by content with the test parameter, so a row whose code is not among the
    // instantiated values is never checked.
    const char* language;
    std::array<const char*, 4> texts; // for 0, 1, 2 and 1,234
};

// clang-format off
const Row kRows[] = {
    // Children list: a folder's and a package's second line, the small-files row.
    {"children: folder", "en", {"0 subfolders · 0 files", "1 subfolder · 1 file", "2 subfolders · 2 files", "1234 subfolders · 1,234 files"}},
    {"children: folder", "de", {"0 Unterordner · 0 Dateien", "1 Unterordner · 1 Datei", "2 Unterordner · 2 Dateien", "1234 Unterordner · 1,234 Dateien"}},
    {"children: folder", "es", {"0 subcarpetas · 0 archivos", "1 subcarpeta · 1 archivo", "2 subcarpetas · 2 archivos", "1234 subcarpetas · 1,234 archivos"}},
    {"children: folder", "fr", {"0 sous-dossier · 0 fichier", "1 sous-dossier · 1 fichier", "2 sous-dossiers · 2 fichiers", "1234 sous-dossiers · 1,234 fichiers"}},
    {"children: folder", "zh-Hans", {"0 个子目录 · 0 个文件", "1 个子目录 · 1 个文件", "2 个子目录 · 2 个文件", "1234 个子目录 · 1,234 个文件"}},
    {"children: package", "en", {"App/Package · 0 files", "App/Package · 1 file", "App/Package · 2 files", "App/Package · 1,234 files"}},
    {"children: package", "de", {"App/Paket · 0 Dateien", "App/Paket · 1 Datei", "App/Paket · 2 Dateien", "App/Paket · 1,234 Dateien"}},
    {"children: package", "es", {"App/paquete · 0 archivos", "App/paquete · 1 archivo", "App/paquete · 2 archivos", "App/paquete · 1,234 archivos"}},
    {"children: package", "fr", {"App/paquet · 0 fichier", "App/paquet · 1 fichier", "App/paquet · 2 fichiers", "App/paquet · 1,234 fichiers"}},
    {"children: package", "zh-Hans", {"应用/资源包 · 0 个文件", "应用/资源包 · 1 个文件", "应用/资源包 · 2 个文件", "应用/资源包 · 1,234 个文件"}},
    // A folder the scan could not read whole: its counts are lower bounds.
    {"children: folder read in part", "en", {"at least 0 subfolders · at least 0 files", "at least 1 subfolder · at least 1 file", "at least 2 subfolders · at least 2 files", "at least 1234 subfolders · at least 1,234 files"}},
    {"children: folder read in part", "de", {"mind. 0 Unterordner · mind. 0 Dateien", "mind. 1 Unterordner · mind. 1 Datei", "mind. 2 Unterordner · mind. 2 Dateien", "mind. 1234 Unterordner · mind. 1,234 Dateien"}},
    {"children: folder read in part", "es", {"al menos 0 subcarpetas · al menos 0 archivos", "al menos 1 subcarpeta · al menos 1 archivo", "al menos 2 subcarpetas · al menos 2 archivos", "al menos 1234 subcarpetas · al menos 1,234 archivos"}},
    {"children: folder read in part", "fr", {"au moins 0 sous-dossier · au moins 0 fichier", "au moins 1 sous-dossier · au moins 1 fichier", "au moins 2 sous-dossiers · au moins 2 fichiers", "au moins 1234 sous-dossiers · au moins 1,234 fichiers"}},
    {"children: folder read in part", "zh-Hans", {"至少 0 个子目录 · 至少 0 个文件", "至少 1 个子目录 · 至少 1 个文件", "至少 2 个子目录 · 至少 2 个文件", "至少 1234 个子目录 · 至少 1,234 个文件"}},
    {"children: small files", "en", {"0 other small files", "1 other small file", "2 other small files", "1,234 other small files"}},
    {"children: small files", "de", {"0 weitere kleine Dateien", "1 weitere kleine Datei", "2 weitere kleine Dateien", "1,234 weitere kleine Dateien"}},
    {"children: small files", "es", {"Otros 0 archivos pequeños", "1 archivo pequeño más", "Otros 2 archivos pequeños", "Otros 1,234 archivos pequeños"}},
    {"children: small files", "fr", {"0 autre petit fichier", "1 autre petit fichier", "2 autres petits fichiers", "1,234 autres petits fichiers"}},
    {"children: small files", "zh-Hans", {"其余 0 个小文件", "其余 1 个小文件", "其余 2 个小文件", "其余 1,234 个小文件"}},

    // Inspector: the captions over the file and subfolder counts, the figures of the alert.
    {"inspector: captions", "en", {"Files / Subfolders", "File / Subfolder", "Files / Subfolders", "Files / Subfolders"}},
    {"inspector: captions", "de", {"Dateien / Unterordner", "Datei / Unterordner", "Dateien / Unterordner", "Dateien / Unterordner"}},
    {"inspector: captions", "es", {"Archivos / Subcarpetas", "Archivo / Subcarpeta", "Archivos / Subcarpetas", "Archivos / Subcarpetas"}},
    {"inspector: captions", "fr", {"Fichier / Sous-dossier", "Fichier / Sous-dossier", "Fichiers / Sous-dossiers", "Fichiers / Sous-dossiers"}},
    {"inspector: captions", "zh-Hans", {"文件 / 子目录", "文件 / 子目录", "文件 / 子目录", "文件 / 子目录"}},
    {"inspector: alert", "en", {"5.3 MB · 0 files", "5.3 MB · 1 file", "5.3 MB · 2 files", "5.3 MB · 1,234 files"}},
    {"inspector: alert", "de", {"5.3 MB · 0 Dateien", "5.3 MB · 1 Datei", "5.3 MB · 2 Dateien", "5.3 MB · 1,234 Dateien"}},
    {"inspector: alert", "es", {"5.3 MB · 0 archivos", "5.3 MB · 1 archivo", "5.3 MB · 2 archivos", "5.3 MB · 1,234 archivos"}},
    {"inspector: alert", "fr", {"5.3 MB · 0 fichier", "5.3 MB · 1 fichier", "5.3 MB · 2 fichiers", "5.3 MB · 1,234 fichiers"}},
    {"inspector: alert", "zh-Hans", {"5.3 MB · 0 个文件", "5.3 MB · 1 个文件", "5.3 MB · 2 个文件", "5.3 MB · 1,234 个文件"}},

    // Selection footers: large files, leftovers and System Data; duplicates; the uninstall
    // sheet; the permanent-delete sheet.
    {"footer: items", "en", {"0 selected · 0 B", "1 selected · 5.3 MB", "2 selected · 5.3 MB", "1234 selected · 5.3 MB"}},
    {"footer: items", "de", {"0 ausgewählt · 0 B", "1 ausgewählt · 5.3 MB", "2 ausgewählt · 5.3 MB", "1234 ausgewählt · 5.3 MB"}},
    {"footer: items", "es", {"0 seleccionados · 0 B", "1 seleccionado · 5.3 MB", "2 seleccionados · 5.3 MB", "1234 seleccionados · 5.3 MB"}},
    {"footer: items", "fr", {"0 sélectionné · 0 B", "1 sélectionné · 5.3 MB", "2 sélectionnés · 5.3 MB", "1234 sélectionnés · 5.3 MB"}},
    {"footer: items", "zh-Hans", {"已选 0 项 · 0 B", "已选 1 项 · 5.3 MB", "已选 2 项 · 5.3 MB", "已选 1234 项 · 5.3 MB"}},
    {"footer: duplicates", "en", {"0 files selected · 0 B", "1 file selected · 5.3 MB", "2 files selected · 5.3 MB", "1234 files selected · 5.3 MB"}},
    {"footer: duplicates", "de", {"0 Dateien ausgewählt · 0 B", "1 Datei ausgewählt · 5.3 MB", "2 Dateien ausgewählt · 5.3 MB", "1234 Dateien ausgewählt · 5.3 MB"}},
    {"footer: duplicates", "es", {"0 archivos seleccionados · 0 B", "1 archivo seleccionado · 5.3 MB", "2 archivos seleccionados · 5.3 MB", "1234 archivos seleccionados · 5.3 MB"}},
    {"footer: duplicates", "fr", {"0 fichier sélectionné · 0 B", "1 fichier sélectionné · 5.3 MB", "2 fichiers sélectionnés · 5.3 MB", "1234 fichiers sélectionnés · 5.3 MB"}},
    {"footer: duplicates", "zh-Hans", {"已选 0 个文件 · 0 B", "已选 1 个文件 · 5.3 MB", "已选 2 个文件 · 5.3 MB", "已选 1234 个文件 · 5.3 MB"}},
    {"footer: uninstall sheet", "en", {"0 items selected · 0 B", "1 item selected · 5.3 MB", "2 items selected · 5.3 MB", "1234 items selected · 5.3 MB"}},
    {"footer: uninstall sheet", "de", {"0 Objekte ausgewählt · 0 B", "1 Objekt ausgewählt · 5.3 MB", "2 Objekte ausgewählt · 5.3 MB", "1234 Objekte ausgewählt · 5.3 MB"}},
    {"footer: uninstall sheet", "es", {"0 elementos seleccionados · 0 B", "1 elemento seleccionado · 5.3 MB", "2 elementos seleccionados · 5.3 MB", "1234 elementos seleccionados · 5.3 MB"}},
    {"footer: uninstall sheet", "fr", {"0 élément sélectionné · 0 B", "1 élément sélectionné · 5.3 MB", "2 éléments sélectionnés · 5.3 MB", "1234 éléments sélectionnés · 5.3 MB"}},
    {"footer: uninstall sheet", "zh-Hans", {"已选择 0 项 · 0 B", "已选择 1 项 · 5.3 MB", "已选择 2 项 · 5.3 MB", "已选择 1234 项 · 5.3 MB"}},
    {"footer: permanent delete", "en", {"0 items · 0 B", "1 item · 5.3 MB", "2 items · 5.3 MB", "1234 items · 5.3 MB"}},
    {"footer: permanent delete", "de", {"0 Objekte · 0 B", "1 Objekt · 5.3 MB", "2 Objekte · 5.3 MB", "1234 Objekte · 5.3 MB"}},
    {"footer: permanent delete", "es", {"0 elementos · 0 B", "1 elemento · 5.3 MB", "2 elementos · 5.3 MB", "1234 elementos · 5.3 MB"}},
    {"footer: permanent delete", "fr", {"0 élément · 0 B", "1 élément · 5.3 MB", "2 éléments · 5.3 MB", "1234 éléments · 5.3 MB"}},
    {"footer: permanent delete", "zh-Hans", {"共 0 项 · 0 B", "共 1 项 · 5.3 MB", "共 2 项 · 5.3 MB", "共 1234 项 · 5.3 MB"}},

    // Leftover rows: "%@ 文件" as a count; an item without files shows none.
    {"leftover row", "en", {"", "1 file", "2 files", "1,234 files"}},
    {"leftover row", "de", {"", "1 Datei", "2 Dateien", "1,234 Dateien"}},
    {"leftover row", "es", {"", "1 archivo", "2 archivos", "1,234 archivos"}},
    {"leftover row", "fr", {"", "1 fichier", "2 fichiers", "1,234 fichiers"}},
    {"leftover row", "zh-Hans", {"", "1 文件", "2 文件", "1,234 文件"}},

    // Toast at the end of a scan, and the first line of the alert after a partly failed deletion.
    {"toast: scan finished", "en", {"Scan complete: 5.3 MB, 0 files", "Scan complete: 5.3 MB, 1 file", "Scan complete: 5.3 MB, 2 files", "Scan complete: 5.3 MB, 1,234 files"}},
    {"toast: scan finished", "de", {"Scan abgeschlossen: 5.3 MB, 0 Dateien", "Scan abgeschlossen: 5.3 MB, 1 Datei", "Scan abgeschlossen: 5.3 MB, 2 Dateien", "Scan abgeschlossen: 5.3 MB, 1,234 Dateien"}},
    {"toast: scan finished", "es", {"Análisis completado: 5.3 MB, 0 archivos", "Análisis completado: 5.3 MB, 1 archivo", "Análisis completado: 5.3 MB, 2 archivos", "Análisis completado: 5.3 MB, 1,234 archivos"}},
    {"toast: scan finished", "fr", {"Analyse terminée : 5.3 MB, 0 fichier", "Analyse terminée : 5.3 MB, 1 fichier", "Analyse terminée : 5.3 MB, 2 fichiers", "Analyse terminée : 5.3 MB, 1,234 fichiers"}},
    {"toast: scan finished", "zh-Hans", {"扫描完成：5.3 MB，0 个文件", "扫描完成：5.3 MB，1 个文件", "扫描完成：5.3 MB，2 个文件", "扫描完成：5.3 MB，1,234 个文件"}},
    {"toast: scan read in part", "en", {"Scan complete: at least 5.3 MB, at least 0 files", "Scan complete: at least 5.3 MB, at least 1 file", "Scan complete: at least 5.3 MB, at least 2 files", "Scan complete: at least 5.3 MB, at least 1,234 files"}},
    {"toast: scan read in part", "de", {"Scan abgeschlossen: mindestens 5.3 MB, mindestens 0 Dateien", "Scan abgeschlossen: mindestens 5.3 MB, mindestens 1 Datei", "Scan abgeschlossen: mindestens 5.3 MB, mindestens 2 Dateien", "Scan abgeschlossen: mindestens 5.3 MB, mindestens 1,234 Dateien"}},
    {"toast: scan read in part", "es", {"Análisis completado: al menos 5.3 MB, al menos 0 archivos", "Análisis completado: al menos 5.3 MB, al menos 1 archivo", "Análisis completado: al menos 5.3 MB, al menos 2 archivos", "Análisis completado: al menos 5.3 MB, al menos 1,234 archivos"}},
    {"toast: scan read in part", "fr", {"Analyse terminée : au moins 5.3 MB, au moins 0 fichier", "Analyse terminée : au moins 5.3 MB, au moins 1 fichier", "Analyse terminée : au moins 5.3 MB, au moins 2 fichiers", "Analyse terminée : au moins 5.3 MB, au moins 1,234 fichiers"}},
    {"toast: scan read in part", "zh-Hans", {"扫描完成：至少 5.3 MB，至少 0 个文件", "扫描完成：至少 5.3 MB，至少 1 个文件", "扫描完成：至少 5.3 MB，至少 2 个文件", "扫描完成：至少 5.3 MB，至少 1,234 个文件"}},
    {"alert: deletion summary", "en", {"0 succeeded, 0 failed.", "1 succeeded, 1 failed.", "2 succeeded, 2 failed.", "1234 succeeded, 1234 failed."}},
    {"alert: deletion summary", "de", {"0 erfolgreich, 0 fehlgeschlagen.", "1 erfolgreich, 1 fehlgeschlagen.", "2 erfolgreich, 2 fehlgeschlagen.", "1234 erfolgreich, 1234 fehlgeschlagen."}},
    {"alert: deletion summary", "es", {"0 correctos, 0 fallidos.", "1 correcto, 1 fallido.", "2 correctos, 2 fallidos.", "1234 correctos, 1234 fallidos."}},
    {"alert: deletion summary", "fr", {"0 réussi, 0 échoué.", "1 réussi, 1 échoué.", "2 réussis, 2 échoués.", "1234 réussis, 1234 échoués."}},
    {"alert: deletion summary", "zh-Hans", {"成功 0 项，失败 0 项。", "成功 1 项，失败 1 项。", "成功 2 项，失败 2 项。", "成功 1234 项，失败 1234 项。"}},
};

// "%@ 文件" as the kind of a PDF file, alone and in the children list's second line.
const struct {
    // Language code matched against the test parameter, just as Row::language is.
    const char* language;
    // Expected kindLabel() of a PDF file in that language.
    const char* kind;
    // Expected children-list second line of the same file, which carries that kind and its own
    // count of one file.
    const char* fileRow;
} kKinds[] = {
    {"en", "PDF File", "PDF File · 1 file"},
    {"de", "PDF-Datei", "PDF-Datei · 1 Datei"},
    {"es", "Archivo PDF", "Archivo PDF · 1 archivo"},
    {"fr", "Fichier PDF", "Fichier PDF · 1 fichier"},
    {"zh-Hans", "PDF 文件", "PDF 文件 · 1 个文件"},
};
// clang-format on

std::int64_t bytesFor(std::int64_t count) {
    // Zero items have zero size, so empty footers read "0 B". Any other count gets kBytes:
    // bytesFor(1234) is 5,300,000, shown as 5.3 MB.
    return count == 0 ? 0 : kBytes;
}

// The parameter is a language code from the instantiation below, and each test runs once per code.
class PluralForms : public ::testing::TestWithParam<const char*> {
protected:
    // Forcing the language before each test makes every producer format its text in that language.
    void SetUp() override { L10n::setOverrideCode(GetParam()); }
    // Clearing the override keeps the forced language from leaking into suites that run later in
    // the process.
    void TearDown() override { L10n::setOverrideCode(std::nullopt); }

    // Starts from the live services and replaces only scanTree, so performScan receives the
    // prepared tree instead of walking a real disk.
    AppServices services() {
        AppServices s = AppServices::live();
        // The lambda captures this and reads m_scanResult when it is called, not when it is built.
        // scanToast therefore sets the tree first and then calls performScan.
        s.scanTree = [this](const std::string&, std::int64_t, const ScanCancellation&,
                            const DiskScanner::ProgressCallback&) { return m_scanResult; };
        return s;
    }

    // The text each surface shows for a count, produced by the code the page runs.
    QString text(const std::string& surface, std::int64_t n) {
        // Built afresh on each call; every lambda captures n by reference, which holds because
        // only the one found is called before text() returns.
        const std::map<std::string, std::function<QString()>> producers{
            {"children: folder",
             [&] {
                 // A named directory node whose subfolder and file counts are set, so one row
                 // checks both nouns of the subtitle.
                 auto folder = FileNode::makeDirectory("photos");
                 folder->dirCount = n;
                 folder->fileCount = n;
                 // Both counts are n, so the noun forms for subfolders and files must agree with
                 // the same number.
                 return ChildrenModel::subtitle(*folder);
             }},
            {"children: package",
             [&] {
                 // A package sets only its file count, and its subtitle shows a package label
                 // where a folder shows its subfolders.
                 auto package = FileNode::makeDirectory("Tool.app");
                 package->isPackage = true;
                 package->fileCount = n;
                 // The expected texts begin with the package label, so the package flag decides
                 // the subtitle's first part.
                 return ChildrenModel::subtitle(*package);
             }},
            {"children: folder read in part",
             [&] {
                 auto folder = FileNode::makeDirectory("photos");
                 folder->dirCount = n;
                 folder->fileCount = n;
                 // Marks the folder as read in part, which the table expects to turn each count
                 // into a lower bound.
                 folder->holdsUnreadContent = true;
                 return ChildrenModel::subtitle(*folder);
             }},
            {"children: small files",
             [&] {
                 // Only the small-file count is set; smallFilesTitle reads the count from the
                 // directory node.
                 auto directory = FileNode::makeDirectory("docs");
                 directory->smallFileCount = n;
                 return ChildrenModel::smallFilesTitle(*directory);
             }},
            {"inspector: captions", [&] { return inspectorCaptions(n); }},
            {"inspector: alert",
             [&] {
                 // The size equals kBytes so the alert's figures line shows the same size text in
                 // every column.
                 auto folder = FileNode::makeDirectory("/data/big");
                 folder->size = kBytes;
                 folder->fileCount = n;
                 // The message is split at blank lines and the second paragraph is kept; value(1)
                 // returns an empty string when there is no second paragraph, which then fails
                 // against the table.
                 return InspectorView::deleteMessage(*folder, DirectoryInfo{}).split(QStringLiteral("\n\n")).value(1);
             }},
            {"footer: items", [&] { return SelectionSummary::items(n, bytesFor(n)); }},
            {"footer: duplicates", [&] { return SelectionSummary::files(n, bytesFor(n)); }},
            {"footer: uninstall sheet",
             [&] {
                 // n default items, so the sheet counts exactly n; with n = 0 the vector is empty
                 // and the expected size is "0 B".
                 std::vector<LeftoverItem> items(static_cast<std::size_t>(n));
                 for (std::size_t i = 0; i < items.size(); ++i) {
                     // Each item gets its own path, so no two items share a url.
                     items[i].url = "/Library/Caches/item" + std::to_string(i);
                 }
                 if (!items.empty()) {
                     // Only the first item carries a size, so the total stays kBytes whatever n
                     // is, e.g. 5.3 MB for both 2 and 1,234 items.
                     items.front().size = kBytes;
                 }
                 return DeleteConfirmationSheet::countsLine(items);
             }},
            {"footer: permanent delete",
             [&] {
                 // Same shape as the uninstall sheet: n items, only the first with a size, so the
                 // line varies only in its count.
                 std::vector<PermanentDeleteItem> items(static_cast<std::size_t>(n));
                 if (!items.empty()) {
                     items.front().size = kBytes;
                 }
                 // totalLine sees an empty vector for n = 0, matching the expected "0 … · 0 B"
                 // texts.
                 return PermanentDeleteSheet::totalLine(items);
             }},
            {"leftover row",
             [&] {
                 // A single leftover with a fixed size and n files; only fileCount changes between
                 // columns.
                 LeftoverItem item;
                 item.url = "/Library/Caches/com.example.editor";
                 item.kind = LeftoverKind::caches;
                 item.matchReason = "Bundle ID 匹配";
                 item.size = kBytes;
                 item.fileCount = n;
                 // Built on the shared AppState, so m_state must exist before any leftover row is
                 // made.
                 LeftoverRow row(*m_state, item, QStringLiteral("com.example.editor"));
                 // The count is read from the child label named "fileCount".
                 const auto* files = findPart<QLabel>(row, "fileCount");
                 // A missing label yields an empty string, which is what the table expects for
                 // zero files, so hiding the label and leaving it empty both pass.
                 return files ? files->text() : QString();
             }},
            {"toast: scan finished", [&] { return scanToast(n, false); }},
            {"toast: scan read in part", [&] { return scanToast(n, true); }},
            {"alert: deletion summary",
             [&] {
                 std::vector<DeletionOutcome> outcomes;
                 // Makes 2n outcomes whose first n succeed and the rest fail, so both figures of
                 // the summary equal n: for n = 2, items 0 and 1 succeed and 2 and 3 fail.
                 for (std::int64_t i = 0; i < 2 * n; ++i) {
                     outcomes.push_back({"/tmp/item" + std::to_string(i), i < n, std::nullopt, std::nullopt});
                 }
                 // Only the first line of the alert is compared; the lines after it are not
                 // checked here.
                 return qs(DeletionSummary::batchAlert(outcomes)).section(QLatin1Char('\n'), 0, 0);
             }},
        };
        const auto producer = producers.find(surface);
        // An unknown surface is reported as a failure but still returns an empty string, so the
        // remaining rows are checked.
        if (producer == producers.end()) {
            ADD_FAILURE() << "no surface " << surface;
            return {};
        }
        return producer->second();
    }

    // The inspector of a folder with n files in n subfolders: the captions of the cells that
    // show those two numbers, in order.
    QString inspectorCaptions(std::int64_t n) {
        // File and subfolder counts are both n, so both figures carry the same accessible name and
        // the search below finds each of them.
        auto folder = FileNode::makeDirectory("/data/big");
        folder->size = kBytes;
        folder->fileCount = n;
        folder->dirCount = n;
        // The selection must be set before the inspector is built, since the view is constructed
        // from this state.
        m_state->setSelectedNode(folder);
        InspectorView inspector(*m_state);
        // A figure is painted and read whole by assistive tools; its caption is the label beside it.
        const QString value = qs(formattedCount(n));
        QStringList captions;
        // Scans every descendant widget of the inspector, in the order findChildren returns them,
        // which decides the order of the joined captions.
        for (const QWidget* figure : inspector.findChildren<QWidget*>()) {
            // Labels are skipped, because a figure is a painted widget, and so is any widget whose
            // accessible name is not the formatted count.
            if (qobject_cast<const QLabel*>(figure) != nullptr || figure->accessibleName() != value) {
                continue;
            }
            // The caption is a label directly under the figure's parent; cells with no such label
            // or with several are ignored rather than guessed.
            const auto cell = figure->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
            if (cell.size() == 1) {
                captions << cell.front()->text();
            }
        }
        // Clearing the selection leaves the shared state without a node for the next producer.
        m_state->setSelectedNode(nullptr);
        // With two matching cells this gives "caption / caption"; with fewer, the text differs
        // from every table entry and fails.
        return captions.join(QStringLiteral(" / "));
    }

    // The scan toast for a scan that counted n files, read whole or in part.
    QString scanToast(std::int64_t n, bool readInPart) {
        // Must be assigned before performScan, since the replaced scanTree returns whatever
        // m_scanResult holds at that moment.
        m_scanResult = FileNode::makeDirectory("/qnt-plural-forms");
        m_scanResult->size = kBytes;
        m_scanResult->fileCount = n;
        // A partly read root is expected to make both the size and the count read as lower bounds.
        m_scanResult->holdsUnreadContent = readInPart;
        m_state->performScan("/qnt-plural-forms");
        // Waits at most 10,000 ms for scanning to stop; a timeout or a missing toast gives "(no
        // notice)", which matches no table text, so the failure message shows what happened.
        if (!QTest::qWaitFor([&] { return !m_state->isScanning(); }, 10000) || !m_state->toast()) {
            return QStringLiteral("(no notice)");
        }
        return qs(m_state->toast()->text);
    }

    // The tree the replaced scan service hands back; declared before m_state.
    FileNode::Ptr m_scanResult;
    // Initialized after m_scanResult because it is declared later, so services() runs once that
    // member exists. It is destroyed first, before the pointer its scan lambda reads.
    std::unique_ptr<AppState> m_state = std::make_unique<AppState>(services());
};

TEST_P(PluralForms, CountTextsAgreeWithTheirNumbers) {
    const std::string language = GetParam();
    int rows = 0;
    for (const Row& row : kRows) {
        // row.language is a C string, but comparing it with a std::string compares contents, not
        // addresses.
        if (row.language != language) {
            continue;
        }
        ++rows;
        for (std::size_t i = 0; i < kCounts.size(); ++i) {
            // The extra text names language, surface and count, so a failure points at one table
            // cell.
            EXPECT_EQ(text(row.surface, kCounts[i]).toStdString(), row.texts[i])
                << language << ", " << row.surface << ", " << kCounts[i];
        }
    }
    // The table has 14 surfaces, so a language missing any row fails here even when every row
    // present passes.
    EXPECT_EQ(rows, 14) << "every surface has a row for " << language;
}

// Checks that one translation serves both as a file's kind and, next to it, in the count of one
// file on the same row.
TEST_P(PluralForms, TheSameKeyNamesAKindAndCountsFiles) {
    const std::string language = GetParam();
    for (const auto& expected : kKinds) {
        if (expected.language != language) {
            continue;
        }
        const auto pdf = FileNode::makeFile("report.pdf", kBytes, kBytes, std::nullopt);
        // The kind label is checked alone first, then within the subtitle that pairs it with the
        // file count.
        EXPECT_EQ(pdf->kindLabel(), expected.kind);
        EXPECT_EQ(ChildrenModel::subtitle(*pdf).toStdString(), expected.fileRow);
        // Returns after the first row for the language, so only that row is checked.
        return;
    }
    // Reached only when kKinds has no row for the parameter.
    ADD_FAILURE() << "no kind row for " << language;
}

// Runs both tests once for each of the five language codes.
INSTANTIATE_TEST_SUITE_P(Languages, PluralForms, ::testing::Values("en", "de", "es", "fr", "zh-Hans"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // Test names may not contain '-', so "zh-Hans" becomes "zhHans".
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
} // namespace qnt
