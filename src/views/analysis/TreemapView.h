#pragma once

#include "model/DirectoryKnowledge.h"
#include "model/FileNode.h"
#include "model/TreemapLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace qnt {

class EmptyHint;

// The treemap pane: the children of one directory as category-coloured tiles (the 56 largest),
// with its title bar, hint line and a painted hover tooltip. One click selects a tile (or the
// directory itself over empty space); a double click on a tile enters it. It owns only its tiles
// and the hovered identity; the owner decides what is shown and what select and enter do.
class TreemapView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t kTileLimit = 56;

    explicit TreemapView(QWidget* parent = nullptr);

    // The directory shown and the node drawn as selected (by identity). Lays the tiles out again
    // when the directory, its size or its number of children changed.
    void setInputs(FileNode::Ptr node, FileNode::Ptr selected);
    std::function<void(const FileNode::Ptr&)> onSelect;
    std::function<void(const FileNode::Ptr&)> onEnter;

    // The tile under a point of the view (the last one drawn wins), or nullptr: the view's hit
    // test, as an item view's indexAt(). Valid until the tiles are laid out again.
    [[nodiscard]] const TreemapTile* tileAt(QPointF point) const;
    // The tiles as laid out, in drawing order.
    [[nodiscard]] const std::vector<TreemapTile>& tiles() const { return m_tiles; }
    // Whether the title bar over a directory says only the largest 56 are shown: more than 56
    // children of any size.
    [[nodiscard]] static bool showsLimitNote(const FileNode& directory) {
        return directory.children.size() > kTileLimit;
    }

    // A tile's name as drawn in room pixels of a font: shortened with an ellipsis when too wide, and
    // empty when not even one character fits before it.
    [[nodiscard]] static QString tileLabel(const QString& name, const QFontMetricsF& metrics, double room);
    // A tile's size as drawn under its name in room pixels: in words ("至少 6.2 MB" for a lower bound),
    // or where those do not fit a lower bound's sign ("≥ 6.2 MB"); empty where neither fits, as a
    // figure without its "at least" would read as whole.
    [[nodiscard]] static QString tileFigure(const FileNode& node, const QFontMetricsF& metrics, double room);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Where the title bar's texts go, and what they say; the subtitle shortened to its room.
    struct TitleBar {
        QFont titleFont;
        QFont subFont;
        QFont limitFont;
        QRectF title;
        QRectF subRect;
        QString sub;
        QString subShown;
        QString limitText;
    };
    [[nodiscard]] TitleBar titleBar() const;
    // The bands above and below the tiles, where the title bar and the hint line lie: as tall as
    // their texts need with the gap the smallest text size leaves, and never less than there.
    [[nodiscard]] double titleBand() const;
    [[nodiscard]] static double hintBand();
    [[nodiscard]] static double hintLineHeight();
    static void drawLabels(QPainter& painter, const QRectF& r, const FileNode& node);
    void relayout();
    void updateEmptyHint();
    void drawTile(QPainter& painter, const TreemapTile& tile, std::size_t index) const;
    void drawTitleBar(QPainter& painter) const;
    void drawHintLine(QPainter& painter) const;
    void drawTooltip(QPainter& painter) const;
    void setHovered(const void* id);
    [[nodiscard]] const FileNode* hoveredNode() const;

    FileNode::Ptr m_node;
    FileNode::Ptr m_selected;
    std::vector<TreemapTile> m_tiles;
    // Each tile's category, which gives its colour.
    std::vector<NodeCategory> m_tileCategories;
    // Compared only, never dereferenced: the node may be gone.
    const void* m_hoveredID = nullptr;
    // What the current tiles were laid out for.
    const FileNode* m_laidOutNode = nullptr;
    std::size_t m_laidOutCount = 0;
    std::int64_t m_laidOutSize = -1;
    QSize m_laidOutViewSize;
    EmptyHint* m_empty = nullptr;
    std::string m_emptyKey; // the subtitle the hint shows
};

} // namespace qnt
