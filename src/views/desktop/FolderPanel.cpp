#include "views/desktop/FolderPanel.h"

#include "l10n/L10n.h"
#include "views/controls/Widgets.h"
#include "views/desktop/ToolkitTranslations.h"
#include "views/style/Text.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace qnt::FolderPanel {

namespace {
// The least size of the panel: room for a folder's name beside its size, kind and whole date.
constexpr QSize kPanelSize(820, 500);

// The column of the list's modification dates.
constexpr int kDateColumn = 3;

// Writes the list's dates in the interface language: the toolkit's file model writes them in the
// system's, which need not be the language the program speaks.
class DateInLanguage : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* files = qobject_cast<const QFileSystemModel*>(index.model());
        if (files == nullptr) {
            return;
        }
        const QDateTime modified = files->lastModified(index);
        if (modified.isValid()) {
            option->text = QLocale(qs(L10n::effectiveCode())).toString(modified, QLocale::ShortFormat);
        }
    }
};

} // namespace

// The one place where the panel's text becomes a path. The panel lists names decoded from their
// bytes, and a name that is not valid in the file-name encoding reaches us with its stray bytes
// replaced by U+FFFD: encoding it again gives other bytes, which name no folder (or, at worst,
// another one). So the result is checked to exist before anything is scanned or remembered, and
// a name that lost bytes is said to be the reason.
Choice pathFromPanel(const QString& chosen) {
    std::string path = QFile::encodeName(chosen).toStdString();
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_directory(path, ec)) {
        return {std::move(path), {}};
    }
    if (chosen.contains(QChar::ReplacementCharacter)) {
        return {std::nullopt, L10n::format("这个文件夹的名称含有无法识别的字符，请重命名后再选择：%@",
                                           {oneLineText(chosen.toStdString())})};
    }
    return {std::nullopt, L10n::format("所选文件夹已不存在：%@", {oneLineText(chosen.toStdString())})};
}

std::unique_ptr<QFileDialog> panel(const FolderPickerRequest& request) {
    // Before the panel is made: it takes its labels from the translation in place then.
    ToolkitTranslations::follow();
    auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow(), qs(request.message),
                                                QFile::decodeName(QByteArray::fromStdString(request.startDirectory)));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog->setLabelText(QFileDialog::Accept, qs(request.prompt));
    // Each column after the names is as wide as its texts, which the toolkit's fixed widths cut in
    // the middle (a date, a translated kind of item); the names take the rest, in a panel wide
    // enough for them all.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        details->setItemDelegateForColumn(kDateColumn, new DateInLanguage(details));
    }
    // The places beside the list (the computer, the home folder) read whole in their own language.
    if (auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"))) {
        places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth() +
                                places->verticalScrollBar()->sizeHint().width());
    }
    dialog->resize(dialog->sizeHint().expandedTo(kPanelSize));
    // The folder the panel is in, a path that its field may shorten, shows whole on hover.
    if (auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        QFileDialog* shown = dialog.get();
        const auto showWhole = [lookIn, shown] { Widgets::setPlainToolTip(lookIn, shown->directory().absolutePath()); };
        showWhole();
        QObject::connect(shown, &QFileDialog::directoryEntered, lookIn, showWhole);
    }
    return dialog;
}

std::optional<std::string> pick(const FolderPickerRequest& request) {
    const std::unique_ptr<QFileDialog> dialog = panel(request);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    Choice choice = pathFromPanel(dialog->selectedFiles().front());
    if (!choice.path) {
        showProblem(qs(request.prompt), qs(choice.problem));
    }
    return choice.path;
}

void showProblem(const QString& title, const QString& problem) {
    // The problem names the folder: its name is shown as written, never read as markup.
    const std::unique_ptr<QMessageBox> box(Widgets::alert(title, problem, QApplication::activeWindow()));
    box->setIcon(QMessageBox::Warning);
    box->setStandardButtons(QMessageBox::Ok);
    box->exec();
}

} // namespace qnt::FolderPanel
