#pragma once

#include "model/DuplicateResults.h"
#include "views/controls/BoxedText.h"

#include <QStyledItemDelegate>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qnt {

// Paints one group of identical files as a card of the duplicates page's list: a header with the
// number of copies, the length of each and what deleting every copy but the kept one frees, then
// a row per file with its tick box, icon, name, folder, the "保留" badge on the group's only
// unticked file, and its date. A file the deletion would refuse has a disabled box and says why. The groups and the
// ticks come from the list's DuplicateGroupsModel. Only the tick box reacts (it asks the page to tick or untick the
// file); the card keeps no state of its own.
class DuplicateGroupCard : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Toggle = std::function<void(const std::string& path)>;

    explicit DuplicateGroupCard(Toggle onToggle, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the card of a row lies in its item (the list's padding and the gaps between cards are
    // part of the items).
    [[nodiscard]] static QRectF cardRect(const QRect& item, int row, int rowCount);
    // The tick box of a group's file, in the card's coordinates.
    [[nodiscard]] QRectF tickRect(const QRectF& card, const ListedDuplicateGroup& group, std::size_t file) const;
    // The file whose tick box holds the point, if any.
    [[nodiscard]] std::optional<std::size_t> tickAt(const QRectF& card, const ListedDuplicateGroup& group,
                                                    const QPointF& point) const;
    // The folder line of a file: its parent folder's path, or "—" once the file has no parent.
    [[nodiscard]] static QString folderLine(const FileNode& node, const std::string& path);
    // What the header says: the number of copies, the length of each, and what deleting every
    // copy but the kept one (the badge's, else the rule's) frees (DuplicateKeepRules::wastedBytes).
    struct HeaderWords {
        QString count;
        QString each;
        QString free;
    };
    [[nodiscard]] static HeaderWords headerWords(const ListedDuplicateGroup& group, KeepStrategy strategy,
                                                 const PathSet& selected);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // A text shortened in its box (a name, a folder, a date) shows whole over it.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // The fonts and heights of the card, made once: a list of many groups asks for every row's
    // height, and the font setting cannot change while the page exists (the window is rebuilt).
    struct Metrics {
        Metrics();
        QFont count, each, free, name, folder, badge, date;
        double tickSize = 0;
        // The width of the date's box, which grows with the text size.
        double dateWidth = 0;
        double header = 0;
        // The name's and the folder's lines, each as tall as a name or path in its font needs.
        double nameLine = 0;
        double folderLine = 0;
        // A file's row; one that says why the deletion would refuse its file is taller by the lines
        // that takes (rowHeights).
        double row = 0;
    };

    // The height of each file's row of the group in a card width wide.
    [[nodiscard]] std::vector<double> rowHeights(double width, const ListedDuplicateGroup& group) const;
    // The card's height for those rows.
    [[nodiscard]] double cardHeight(const std::vector<double>& rows) const;
    // Where a file's row lies in the card.
    [[nodiscard]] QRectF rowRect(const QRectF& card, const std::vector<double>& rows, std::size_t file) const;

    // The header's texts (headerWords) in their boxes.
    [[nodiscard]] std::vector<BoxedText> headerTexts(const QRectF& card, const ListedDuplicateGroup& group,
                                                     KeepStrategy strategy, const PathSet& selected) const;
    // A file row's texts (its date, name and folder, and below them why the deletion would refuse
    // the file, when it would: refusal) and, on the kept file, where its badge goes.
    struct FileTexts {
        std::vector<BoxedText> texts;
        std::optional<WrappedText> why;
        QString badge;
        QRectF badgeBox;
    };
    [[nodiscard]] FileTexts fileTexts(const QRectF& row, const FileNode& node, const std::string& path, bool kept,
                                      const std::string& refusal) const;

    void paintHeader(QPainter& painter, const QRectF& card, const ListedDuplicateGroup& group, KeepStrategy strategy,
                     const PathSet& selected) const;
    void paintFile(QPainter& painter, const QRectF& row, const FileNode& node, const std::string& path, bool ticked,
                   bool kept, const std::string& refusal) const;

    Toggle m_onToggle;
    Metrics m_metrics;
};

} // namespace qnt
