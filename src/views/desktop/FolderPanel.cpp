#include "views/desktop/FolderPanel.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "platform/Collation.h"
#include "platform/FileTime.h"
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
#include <QMessageBox>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qnt::FolderPanel {

namespace {
// The least size of the panel: room for a folder's name beside its size, kind and whole date.
constexpr QSize kPanelSize(820, 500);

// The column of the list's modification dates.
constexpr int kDateColumn = 3;

// The moment the item at the model's index was last modified, as lstat gives it: the toolkit's
// own time is counted in milliseconds from 1970 and loses the times before year 1 and the far ones
// that file systems store (the largest reads as the last minute of 1969, the smallest as none).
std::optional<FileTime> modifiedAt(const QFileSystemModel& files, const QModelIndex& index) {
    struct stat status {};
    if (::lstat(QFile::encodeName(files.filePath(index)).constData(), &status) != 0) {
        return std::nullopt;
    }
    return FileTime(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
}

// The list between the panel and the toolkit's file model: writes each date as the other pages
// write it, in the interface language (the toolkit writes the system's, with two-digit years),
// and orders by date on the times themselves. Every other order stays the toolkit's own.
class DatesAsStatKeepsThem : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSourceModel(QAbstractItemModel* source) override {
        for (const QMetaObject::Connection& connection : m_watching) {
            disconnect(connection);
        }
        m_watching.clear();
        m_times.clear();
        // Before the list's own handling of the same signals, which orders the changed rows again.
        if (source != nullptr) {
            m_watching = {
                connect(source, &QAbstractItemModel::dataChanged, this,
                        [this](const QModelIndex& from, const QModelIndex& to) {
                            forget(from.parent(), from.row(), to.row());
                        }),
                connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                        [this](const QModelIndex& parent, int first, int last) { forget(parent, first, last); }),
                connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_times.clear(); }),
            };
        }
        QSortFilterProxyModel::setSourceModel(source);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() != kDateColumn || role != Qt::DisplayRole) {
            return QSortFilterProxyModel::data(index, role);
        }
        const std::optional<FileTime> modified = timeOf(mapToSource(index));
        return modified ? qs(formattedDateTime(*modified)) : QString();
    }

    void sort(int column, Qt::SortOrder order) override {
        if (column == kDateColumn) {
            QSortFilterProxyModel::sort(column, order);
            return;
        }
        // The toolkit's model orders the other columns itself (folders first, numbers in names by
        // value, sizes by size); the list takes its order as it stands.
        QSortFilterProxyModel::sort(-1, Qt::AscendingOrder);
        sourceModel()->sort(column, order);
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const std::optional<FileTime> a = timeOf(left);
        const std::optional<FileTime> b = timeOf(right);
        if (a != b) {
            return a < b;
        }
        // Folders of the same time in the order the other pages give names.
        return Collation::localizedStandardCompare(files().fileName(left).toStdString(),
                                                   files().fileName(right).toStdString()) < 0;
    }

private:
    [[nodiscard]] const QFileSystemModel& files() const { return *static_cast<QFileSystemModel*>(sourceModel()); }

    // Each item's time, read once until the toolkit's model says the item changed: ordering a
    // large folder compares each item many times, and a file system call each time took seconds.
    [[nodiscard]] std::optional<FileTime> timeOf(const QModelIndex& source) const {
        const auto [at, unknown] = m_times.try_emplace(source.internalPointer());
        if (unknown) {
            at->second = modifiedAt(files(), source);
        }
        return at->second;
    }

    void forget(const QModelIndex& parent, int first, int last) {
        for (int row = first; row <= last; ++row) {
            m_times.erase(sourceModel()->index(row, 0, parent).internalPointer());
        }
    }

    // By the toolkit's item, which stays the same while the item is listed.
    mutable std::unordered_map<const void*, std::optional<FileTime>> m_times;
    std::vector<QMetaObject::Connection> m_watching;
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
    // Before the columns are set up: the list makes them anew from the model it is given.
    dialog->setProxyModel(new DatesAsStatKeepsThem(dialog.get()));
    // Each column after the names is as wide as its texts, which the toolkit's fixed widths cut in
    // the middle (a date, a translated kind of item); the names take the rest, in a panel wide
    // enough for them all.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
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
