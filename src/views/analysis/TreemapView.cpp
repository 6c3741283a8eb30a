/*
 * Draws one directory's children as treemap tiles and turns mouse input into hover, select and
 * enter. setInputs and resizeEvent both go through relayout. Relayout reruns TreemapLayout on the
 * area between the title band and the hint band only when the node, its child count, its size or
 * the view size differs from the last layout, and it caches each tile's category alongside.
 * paintEvent then draws the background, the tiles in order, the title bar, the hover tooltip, the
 * hint line and the border. Hover is kept as an opaque node id that is looked up among the tiles
 * whenever it is needed, so an id whose node has left the tiles matches nothing.
 */
#include "views/analysis/TreemapView.h"

#include "app/AppEnvironment.h"
#include "l10n/Formatters.h"
#include "model/DirectoryKnowledge.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/EmojiText.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace qnt {

namespace {

// Corner radius shared by the view's background fill and its outline stroke.
constexpr double kCorner = 14;

QColor textBackground() {
    return QApplication::palette().color(QPalette::Base);
}

QRectF toQt(const TreemapRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// Picks the empty hint's subtitle key from the node's flags. isUnreadable is checked first, so it
// wins when both flags are set, and a node with neither flag gets the third key.
std::string subtitleKey(const FileNode& node) {
    if (node.isUnreadable) {
        return "没有读取权限，请在系统设置中授予完全磁盘访问";
    }
    if (node.isUnenterable) {
        return "没有进入此文件夹的权限，无法读取其中的项目";
    }
    return "文件夹为空，或所有项目都小于显示阈值";
}

} // namespace

TreemapView::TreemapView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

void TreemapView::setInputs(FileNode::Ptr node, FileNode::Ptr selected) {
    // Compared before the move, by pointer identity. A changed selection alone does not lay the
    // tiles out again, so update() is called here for it.
    const bool selectionChanged = selected != m_selected;
    m_node = std::move(node);
    m_selected = std::move(selected);
    relayout();
    if (selectionChanged) {
        update();
    }
}

void TreemapView::relayout() {
    const std::size_t count = m_node ? m_node->children.size() : 0;
    // -1 stands for no node, the same value m_laidOutSize starts with.
    const std::int64_t size = m_node ? m_node->size : -1;
    // All four keys must match to skip, so a node whose children change in place without a change
    // of count or size keeps its earlier tiles.
    if (m_node.get() == m_laidOutNode && count == m_laidOutCount && size == m_laidOutSize &&
        this->size() == m_laidOutViewSize) {
        return;
    }
    m_laidOutNode = m_node.get();
    m_laidOutCount = count;
    m_laidOutSize = size;
    m_laidOutViewSize = this->size();
    const double w = width();
    const double h = height();
    const double top = titleBand();
    const double bottom = hintBand();
    // Tiles get a 6-pixel inset left and right and lie between the two bands, with both extents
    // clamped at zero for a view smaller than its bands. Example: a 400×300 view with bands of 50
    // and 32 gives an area of (6, 50, 388, 218).
    const TreemapRect area{6, top, std::max(w - 12, 0.0), std::max(h - top - bottom, 0.0)};
    m_tiles = m_node ? TreemapLayout::layout(m_node->children, area, kTileLimit) : std::vector<TreemapTile>{};
    // The tiles' categories follow from their paths, made here once from the folder's own rather than
    // walked up from every tile at every paint (a folder 100,000 levels deep).
    m_tileCategories.clear();
    m_tileCategories.reserve(m_tiles.size());
    // path() is only called when there are tiles, which also means m_node is set.
    const std::string folderPath = m_tiles.empty() ? std::string() : m_node->path();
    for (const TreemapTile& tile : m_tiles) {
        const FileNode& child = *tile.node;
        std::string path = folderPath;
        // A tile whose node is a direct child of the shown folder extends the folder's path by its
        // name; any other tile builds its own full path.
        if (child.parent.lock() == m_node) {
            FileNode::appendChildName(path, child.name);
        } else {
            path = child.path();
        }
        m_tileCategories.push_back(
            DirectoryKnowledge::describe(path, child.name, child.isDirectory, std::nullopt, child.fileCount, child.size)
                .category);
    }
    updateEmptyHint();
    update();
}

void TreemapView::updateEmptyHint() {
    // The hint shows only for a set node with no tiles; with no node at all the view stays blank
    // apart from its chrome.
    const bool show = m_tiles.empty() && m_node;
    const std::string key = m_node ? subtitleKey(*m_node) : std::string();
    // A new EmptyHint is built only when none exists or the subtitle key changed; otherwise the
    // existing one is reused, and only resized and shown or hidden.
    if (show && (!m_empty || m_emptyKey != key)) {
        delete m_empty;
        m_empty = new EmptyHint("square.dashed", "这里没有可显示的内容", key, this);
        m_empty->setObjectName(QStringLiteral("emptyHint"));
        // Transparent to the mouse, so clicks on the empty area still reach mousePressEvent and
        // select the directory.
        m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_emptyKey = key;
    }
    if (m_empty) {
        m_empty->setGeometry(rect());
        m_empty->setVisible(show);
    }
}

const TreemapTile* TreemapView::tileAt(QPointF point) const {
    // Searched from the last tile back, so where tiles overlap, the one drawn last, on top, is the
    // one hit.
    for (auto it = m_tiles.rbegin(); it != m_tiles.rend(); ++it) {
        if (toQt(it->rect).contains(point)) {
            return &*it;
        }
    }
    return nullptr;
}

const FileNode* TreemapView::hoveredNode() const {
    if (!m_hoveredID) {
        return nullptr;
    }
    for (const auto& tile : m_tiles) {
        // Matched by id, never by dereferencing m_hoveredID, so a hovered node that is no longer
        // among the tiles yields nullptr.
        if (tile.node->id() == m_hoveredID) {
            return tile.node.get();
        }
    }
    return nullptr;
}

void TreemapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
    if (m_empty) {
        m_empty->setGeometry(rect());
    }
}

void TreemapView::setHovered(const void* id) {
    if (id != m_hoveredID) {
        m_hoveredID = id;
        update();
    }
}

void TreemapView::mouseMoveEvent(QMouseEvent* event) {
    // In snapshot mode hover is never set, so tiles draw unhovered and no tooltip is painted.
    if (AppEnvironment::isSnapshot()) {
        return;
    }
    const TreemapTile* tile = tileAt(event->position());
    setHovered(tile ? tile->node->id() : nullptr);
}

void TreemapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!AppEnvironment::isSnapshot()) {
        setHovered(nullptr);
    }
}

void TreemapView::mousePressEvent(QMouseEvent* event) {
    // Any button other than the left one, or a view with no directory, is ignored.
    if (event->button() != Qt::LeftButton || !m_node) {
        return;
    }
    const TreemapTile* tile = tileAt(event->position());
    // A click off every tile selects the shown directory itself.
    const FileNode::Ptr target = tile ? tile->node : m_node;
    if (onSelect) {
        onSelect(target);
    }
}

void TreemapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (const TreemapTile* tile = tileAt(event->position())) {
        // Copied first: entering may replace the tiles this pointer lives in.
        const FileNode::Ptr target = tile->node;
        if (onEnter) {
            onEnter(target);
        }
    }
}

void TreemapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();

    QLinearGradient background(bounds.topLeft(), bounds.bottomLeft());
    background.setColorAt(0, textBackground());
    // A vertical gradient from the base colour to 92 % of it, clipped to the rounded corners.
    background.setColorAt(1, Theme::withOpacity(textBackground(), 0.92));
    painter.fillPath(Painting::roundedRect(bounds, kCorner), background);

    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        // Tiles are drawn in layout order, and each one's index picks both its cached category and
        // its shade.
        drawTile(painter, m_tiles[i], i);
    }
    if (m_node) {
        drawTitleBar(painter);
    }
    // The tooltip is drawn after the tiles and the title so it sits over them; the hint line and
    // the border come last.
    drawTooltip(painter);
    drawHintLine(painter);
    Painting::strokeInside(painter, bounds, kCorner, Theme::withOpacity(Theme::separator(), 0.6), 0.8);
}

void TreemapView::drawTile(QPainter& painter, const TreemapTile& tile, std::size_t index) const {
    const FileNode& node = *tile.node;
    const QRectF r = toQt(tile.rect);
    // Tiles one pixel wide or tall, or smaller, are skipped entirely.
    if (r.width() <= 1 || r.height() <= 1) {
        return;
    }
    const QColor color = Theme::categoryColor(m_tileCategories[index]);
    const bool selected = m_selected.get() == &node;
    const bool hovered = m_hoveredID == node.id();

    const QPainterPath shape = Painting::roundedRect(r, 5);
    // Opacity rises with state: 0.72 plain, 0.86 hovered, 0.96 selected.
    painter.fillPath(shape, Theme::withOpacity(color, selected ? 0.96 : hovered ? 0.86 : 0.72));

    painter.save();
    painter.setClipPath(shape);
    if (!selected && !hovered) {
        // Plain tiles darken by index modulo 4, with 0, 0.022, 0.044 or 0.066 black, so tiles of
        // one colour next to each other differ; the first of every four gets no shade.
        const double shade = double(index % 4) * 0.022;
        if (shade > 0) {
            painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, float(shade)));
        }
    }
    // The sheen covers the top 18 pixels, or the whole tile if it is shorter, fading from 18 %
    // white to none.
    const QRectF sheen(r.x(), r.y(), r.width(), std::min(r.height(), 18.0));
    QLinearGradient gloss(sheen.topLeft(), sheen.bottomLeft());
    gloss.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.18f));
    gloss.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    painter.fillRect(sheen, gloss);

    // Labels need a tile more than 52 by 22 pixels, and drawLabels then applies its own finer
    // checks.
    if (r.width() > 52 && r.height() > 22) {
        drawLabels(painter, r, node);
    }
    painter.restore();

    // The selection ring is drawn after restore, outside the clip, so its outer dark line, 1.2
    // pixels beyond the tile, is not cut off.
    if (selected) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2.2));
        painter.drawPath(shape);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.22f), 1));
        painter.drawPath(Painting::roundedRect(r.adjusted(-1.2, -1.2, 1.2, 1.2), 6));
    }
}

// The name, and under it the size, each on the line its font needs, in from the tile's corner by
// offsets that grow with the text; a name too wide ends in an ellipsis (the hover tooltip holds it
// whole), and a line the tile has no room for is left out.
void TreemapView::drawLabels(QPainter& painter, const QRectF& r, const FileNode& node) {
    // The font steps with the tile's width. Example: a 100-pixel-wide tile uses 10.5, and if
    // scaledSize(12) is 12 its name has 88 pixels of room.
    const double fontSize = r.width() > 120 ? 11.5 : r.width() > 80 ? 10.5 : 9.5;
    const QFont nameFont = AppFont::make(fontSize, AppFont::Weight::semibold);
    const QFontMetricsF nameMetrics(nameFont);
    const double left = r.x() + AppFont::scaledSize(7);
    const double room = r.width() - AppFont::scaledSize(12);
    const double nameTop = AppFont::scaledSize(6);
    if (nameTop + nameMetrics.height() > r.height()) {
        return;
    }
    const QString name = tileLabel(oneLine(node.displayName()), nameMetrics, room);
    if (!name.isEmpty()) {
        painter.setFont(nameFont);
        painter.setPen(Qt::white);
        drawTextLine(painter, QPointF(left, r.y() + nameTop + nameMetrics.ascent()), name);
    }
    // The size line needs a tile taller than 38 pixels, checked before any of its font metrics.
    if (r.height() <= 38) {
        return;
    }
    const QFont sizeFont = AppFont::make(9.5, AppFont::Weight::medium, AppFont::Design::rounded);
    const QFontMetricsF sizeMetrics(sizeFont);
    const QString size = tileFigure(node, sizeMetrics, room);
    // The size line starts at least scaledSize(15) below the name's top, and further down when the
    // name font is taller than that.
    const double sizeTop = nameTop + std::max(AppFont::scaledSize(15), nameMetrics.height());
    if (sizeTop + sizeMetrics.height() > r.height() || size.isEmpty()) {
        return;
    }
    painter.setFont(sizeFont);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.82f));
    painter.drawText(QPointF(left, r.y() + sizeTop + sizeMetrics.ascent()), size);
}

QString TreemapView::tileFigure(const FileNode& node, const QFontMetricsF& metrics, double room) {
    // A lower bound says so here as everywhere: a language's words for it may take more room than a
    // small tile has ("mindestens"), where the sign does not; the tooltip has the words.
    const QString words = qs(node.sizeText());
    // The full words are used whenever they fit.
    if (metrics.horizontalAdvance(words) <= room) {
        return words;
    }
    const QString sign = qs(L10n::format("≥ %@", {formattedBytesShort(node.size)}));
    // The sign only stands in for a lower bound; a whole size whose words do not fit gives an
    // empty string.
    return node.holdsUnreadContent && metrics.horizontalAdvance(sign) <= room ? sign : QString();
}

QString TreemapView::tileLabel(const QString& name, const QFontMetricsF& metrics, double room) {
    // A room of zero or less gives an empty label without eliding.
    const QString label = room > 0 ? elided(metrics, name, Qt::ElideRight, room) : QString();
    // An ellipsis alone says nothing about the tile.
    return label == QString(QChar(0x2026)) ? QString() : label;
}

TreemapView::TitleBar TreemapView::titleBar() const {
    TitleBar bar;
    bar.titleFont = AppFont::make(12, AppFont::Weight::semibold);
    bar.subFont = AppFont::make(10);
    bar.limitFont = AppFont::make(9.5);
    const QFontMetricsF titleMetrics(bar.titleFont);
    const QFontMetricsF subMetrics(bar.subFont);
    // Inset 14 at the sides and 11 at the top; the subtitle sits 2 pixels below the title line.
    const QRectF area = QRectF(rect()).adjusted(14, 11, -14, 0);
    bar.title = QRectF(area.left(), area.top(), area.width(), titleMetrics.height());
    bar.subRect = QRectF(area.left(), bar.title.bottom() + 2, area.width(), subMetrics.height());
    if (!m_node) {
        return bar;
    }
    double limitWidth = 0;
    // With more than kTileLimit children, the limit note's width plus 8 is taken from the
    // subtitle's room on the right.
    if (showsLimitNote(*m_node)) {
        bar.limitText = qs(L10n::t("显示最大的 56 项"));
        limitWidth = QFontMetricsF(bar.limitFont).horizontalAdvance(bar.limitText) + 8;
    }
    bar.sub = qs(L10n::format("%@ · %@ · %@ 个子项", {oneLineText(m_node->displayName()), m_node->sizeText(),
                                                      Count::plain(m_node->children.size())}));
    // Example: a 500-pixel area with a 120-pixel note leaves 380 for the subtitle, elided in its
    // middle. subRect is narrowed to match, so the tooltip test covers only the drawn text.
    const double subWidth = std::max(0.0, area.width() - limitWidth);
    bar.subShown = elided(subMetrics, bar.sub, Qt::ElideMiddle, subWidth);
    bar.subRect.setWidth(subWidth);
    return bar;
}

double TreemapView::titleBand() const {
    // At least 50 pixels, and more when the title and subtitle lines plus a 7-pixel gap need it.
    return std::max(50.0, titleBar().subRect.bottom() + 7);
}

double TreemapView::hintBand() {
    // 9 pixels below the line, as drawHintLine places it, then the line itself and 10 pixels above
    // it, never less than 32 in all.
    return std::max(32.0, 9 + hintLineHeight() + 10);
}

double TreemapView::hintLineHeight() {
    // The larger of the font's line height and 1.2 times the scaled 10-point size.
    return std::max(QFontMetricsF(AppFont::make(9.5)).height(), AppFont::scaledSize(10) * 1.2);
}

bool TreemapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_node && !AppEnvironment::isSnapshot()) {
        // The subtitle shortened in a narrow view shows whole under the pointer.
        const auto* help = static_cast<QHelpEvent*>(event);
        const TitleBar bar = titleBar();
        // A tooltip shows the whole subtitle only when it was shortened and the pointer is over
        // it.
        if (bar.subShown != bar.sub && bar.subRect.contains(help->pos())) {
            return Widgets::showWholeText(this, event, bar.sub, bar.subRect.toAlignedRect());
        }
        // Any other tooltip request over the view hides a shown tooltip and is consumed, since
        // tile details are painted rather than shown as a tooltip.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void TreemapView::drawTitleBar(QPainter& painter) const {
    const TitleBar bar = titleBar();
    painter.setFont(bar.titleFont);
    painter.setPen(Theme::label());
    painter.drawText(bar.title, Qt::AlignLeft | Qt::AlignTop, qs(L10n::t("空间分布")));
    if (!bar.limitText.isEmpty()) {
        painter.setFont(bar.limitFont);
        painter.setPen(Theme::tertiary());
        painter.drawText(bar.title, Qt::AlignRight | Qt::AlignTop, bar.limitText);
    }
    painter.setFont(bar.subFont);
    painter.setPen(Theme::secondary());
    drawTextLine(painter, bar.subRect, Qt::AlignLeft | Qt::AlignTop, bar.subShown);
}

void TreemapView::drawHintLine(QPainter& painter) const {
    const QFont font = AppFont::make(9.5);
    const double symbolSize = 10;
    const double lineHeight = hintLineHeight();
    // The line sits 9 pixels above the bottom edge with 14-pixel side insets, inside the band that
    // hintBand reserves.
    const QRectF line(14, height() - 9 - lineHeight, width() - 28, lineHeight);
    const double symbolWidth = AppFont::scaledSize(symbolSize) + 2;
    Symbols::paint(painter, QRectF(line.left(), line.top(), symbolWidth, line.height()), "cursorarrow.click",
                   Theme::tertiary(), symbolSize);
    painter.setFont(font);
    painter.setPen(Theme::tertiary());
    painter.drawText(QRectF(line.left() + symbolWidth + 4, line.top(), line.width() - symbolWidth - 4, line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, qs(L10n::t("单击选中 · 双击进入")));
}

void TreemapView::drawTooltip(QPainter& painter) const {
    if (AppEnvironment::isSnapshot()) {
        return;
    }
    const FileNode* node = hoveredNode();
    if (!node) {
        return;
    }
    QRectF tileRect;
    // The hovered tile's rectangle anchors the box.
    for (const auto& tile : m_tiles) {
        if (tile.node.get() == node) {
            tileRect = toQt(tile.rect);
        }
    }
    const QFont nameFont = AppFont::make(11, AppFont::Weight::semibold);
    const QFont detailFont = AppFont::make(9.5);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF detailMetrics(detailFont);
    const QString detail = qs(node->sizeAndCountText());
    // The name whole, over as many lines as the view's width asks.
    const double maxWidth = std::max(60.0, width() - 40.0);
    const QStringList nameLines = wrappedLines(nameFont, oneLine(node->displayName()), maxWidth);
    double nameWidth = 0;
    for (const QString& line : nameLines) {
        nameWidth = std::max(nameWidth, std::min(maxWidth, nameMetrics.horizontalAdvance(line)));
    }
    const double nameHeight = linesHeight(nameMetrics, nameLines.size());
    const double contentWidth = std::max(nameWidth, detailMetrics.horizontalAdvance(detail));
    const QSizeF box(contentWidth + 18, nameHeight + 1 + detailMetrics.height() + 12);
    // The anchor's x is held between 90 and width − 90. Its y is 26 above the tile's top, but not
    // less than 18: a tile at the top 10 gives 18.
    const double cx = std::min(width() - 90.0, std::max(tileRect.center().x(), 90.0));
    const double cy = std::max(tileRect.top() - 26, 18.0);
    // Over the tile, but whole inside the view: a wide name's box is kept clear of its edges.
    const double left = std::max(4.0, std::min(cx - box.width() / 2, width() - 4.0 - box.width()));
    const QRectF frame(left, std::max(4.0, cy - box.height() / 2), box.width(), box.height());

    Painting::shadow(painter, frame, 7, QColor::fromRgbF(0, 0, 0, 0.14f), 8, 0, 3);
    Painting::fillRounded(painter, frame, 7, Theme::withOpacity(palette().color(QPalette::Window), 0.9));
    Painting::strokeInside(painter, frame, 7, Theme::withOpacity(Theme::separator(), 0.5), 0.6);
    painter.setFont(nameFont);
    painter.setPen(Theme::label());
    double top = frame.top() + 6;
    for (const QString& line : nameLines) {
        drawTextLine(painter, QRectF(frame.left() + 9, top, contentWidth + 1, nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, line);
        // Each wrapped line moves down by the font's line spacing, which linesHeight is expected
        // to match for the box height.
        top += nameMetrics.lineSpacing();
    }
    painter.setFont(detailFont);
    painter.setPen(Theme::secondary());
    // The detail line sits 1 pixel under the name block, inside the same 6-pixel top and 9-pixel
    // left padding.
    painter.drawText(
        QRectF(frame.left() + 9, frame.top() + 6 + nameHeight + 1, contentWidth + 1, detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignTop, detail);
}

} // namespace qnt
