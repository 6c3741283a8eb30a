#include "views/desktop/FolderPanel.h"

#include "l10n/L10n.h"
#include "views/controls/Widgets.h"
#include "views/style/Text.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace qnt::FolderPanel {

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

std::optional<std::string> pick(const FolderPickerRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), qs(request.message),
                       QFile::decodeName(QByteArray::fromStdString(request.startDirectory)));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::Accept, qs(request.prompt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    Choice choice = pathFromPanel(dialog.selectedFiles().front());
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
