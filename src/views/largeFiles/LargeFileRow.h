#pragma once

#include "model/DirectoryKnowledge.h"
#include "model/LargeFileList.h"

#include <QRectF>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <string>

class QMenu;

namespace qnt {

class AppState;

// One line of the large-files list, painted: tick box, icon, name, folder, the tag naming the
// owning application or the category, the risk badge, the information button, date, size and the
// actions button. It decides nothing itself: clicks on its buttons are reported to the page,
// which owns the ticks, the menus' actions and the confirmations. Hover shows in every mode,
// screenshots included.
class LargeFileRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LargeFileRow(AppState& state, QObject* parent = nullptr);

    // What the row tells about its file. With an owning application (its bundle or data folder
    // holds the file) the row speaks of the application and rates the file "caution"; otherwise
    // the knowledge base explains it. All texts translated.
    struct Explanation {
        std::optional<std::string> ownerName;
        SafetyLevel safety = SafetyLevel::caution;
        std::string tag;
        std::string purpose;
        std::string impact;
        bool refused = false; // the tag says why the deletion would refuse the file
    };
    [[nodiscard]] static Explanation explain(const AppState& state, const FileNode& node, const std::string& path);
    // What the row of a listed file tells: explain(), but where the deletion would refuse the file,
    // its tag and what deleting it does say why, as the inspector does.
    [[nodiscard]] static Explanation explain(const AppState& state, const LargeFileList::Entry& entry);

    // Where the parts of a row lie within its rectangle. date is empty for a file without one; tag
    // holds why the deletion would refuse the file in as many lines as it takes.
    struct Geometry {
        QRectF background;
        QRectF tick;
        QRectF icon;
        QRectF name;
        QRectF folder;
        QRectF tag;
        QPointF badge;
        QRectF info;
        QRectF date;
        QRectF size;
        QRectF menu;
        double textHeight = 0; // the name's, the folder's and the tag's lines, from the first's top
    };
    [[nodiscard]] static Geometry layout(const QRectF& row, const FileNode& node, const Explanation& explanation);
    // The folder line: the parent folder's full path, or "—" for a file no longer in the tree.
    [[nodiscard]] static QString folderLine(const LargeFileList::Entry& entry);

    // What the items of the two menus do.
    struct Actions {
        std::function<void()> onReveal;
        std::function<void()> onCopy;
        std::function<void()> onLocate;
        std::function<void()> onTrash;
        std::function<void()> onPermanent;
        bool deleting = false; // a deletion runs: the two deleting items are disabled
        // Why the deletion would refuse the file: then the menus offer no deletion and say why.
        std::string refusal;
    };
    // The actions button's menu; "永久删除…" only while permanent deletion is switched on.
    static void fillActionsMenu(QMenu& menu, bool permanentEnabled, const Actions& actions);
    // The row's context menu: the same without locating the file.
    static void fillContextMenu(QMenu& menu, bool permanentEnabled, const Actions& actions);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void toggleClicked(const QModelIndex& index);
    // The information or actions button of a row was clicked; the button's rectangle in the
    // view's viewport.
    void infoClicked(const QModelIndex& index, const QRect& button);
    void menuClicked(const QModelIndex& index, const QRect& button);

private:
    // The geometry of the row at index; nothing when the index names no file.
    [[nodiscard]] std::optional<Geometry> geometryAt(const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const;
    AppState& m_state;
    // The texts' height in a row whose tag takes one line, made once: a list of 100,000 rows asks
    // for each one's, and the font setting cannot change while the page exists.
    double m_oneLineText;
};

} // namespace qnt
