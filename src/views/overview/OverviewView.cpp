/*
 * Builds the overview page as one column of cards: a header with a scan button, a full-disk-access
 * card, a scan card, up to six rows for the root's first children, an apps card and a tips card.
 * Each card reads the state when it is built and is never updated in place. Every change the state
 * reports queues a single rebuild, which throws the whole column away and builds it again. The
 * buttons only call the state: choose a folder and scan, cancel through the scan's token, switch
 * section, go to a node, authorize directories, load apps. TopRow rows share one size column, so
 * their bars line up, and barFillWidth turns a child's share of the root into a bar length.
 */
#include "views/overview/OverviewView.h"

#include "l10n/Formatters.h"
#include "model/DirectoryKnowledge.h"
#include "views/controls/DonutChart.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/FileIconView.h"
#include "views/controls/PanelCard.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/Spinner.h"
#include "views/controls/StyledButton.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {

namespace {

using AppFont::Weight;

// Figures use the rounded design of the app font; labels and captions use the default design.
QFont rounded(double size, Weight weight) {
    return AppFont::make(size, weight, AppFont::Design::rounded);
}

// The key is passed through translated here, so the caller gives an untranslated key. The button
// is filled with the accent colour and gets the given symbol.
StyledButton* primary(const char* key, const char* symbol, QWidget* parent) {
    auto* b = new StyledButton(translated(key), PrimaryButtonStyle{Theme::accent(), true}, parent);
    b->setSymbol(symbol);
    return b;
}

// Unlike primary, this takes text that is already translated. A null symbol leaves the button
// without one.
StyledButton* secondary(const QString& text, const char* symbol, QWidget* parent) {
    auto* b = new StyledButton(text, SecondaryButtonStyle{true}, parent);
    if (symbol) {
        b->setSymbol(symbol);
    }
    return b;
}

// A label styled as a circle: its corner radius is half its size, so a 6 px dot gets 3px and the 3
// px bullet gets 1.5px. The fixed size truncates to whole pixels.
QWidget* dot(const QColor& color, double size, QWidget* parent) {
    auto* w = new QLabel(parent);
    w->setFixedSize(int(size), int(size));
    w->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(color.name(QColor::HexArgb)).arg(size / 2));
    return w;
}

// count: the figure when it is a number of things, so that the caption agrees with it.
QWidget* miniStat(const char* title, const QString& value, QWidget* parent, std::optional<Count> count = {}) {
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // With a count, the title is used as an L10n::format pattern filled with that count; without
    // one, it is only translated. Below it, the value is set in a semibold rounded font.
    const QString caption = count ? qs(L10n::format(title, {*count})) : translated(title);
    column->addWidget(Widgets::label(caption, AppFont::make(9), Theme::tertiary(), w));
    column->addWidget(Widgets::label(value, rounded(11.5, Weight::semibold), Theme::label(), w));
    return w;
}

// Coloured dot, then a wrapping title that takes all the spare width (stretch 1), then the value
// at its natural width on the right.
QWidget* volumeRow(const QColor& color, const char* title, const QString& value, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(dot(color, 6, w));
    row->addWidget(Widgets::wordWrapLabel(translated(title), AppFont::make(10.5), Theme::secondary(), w), 1);
    row->addWidget(Widgets::label(value, rounded(11, Weight::semibold), Theme::label(), w));
    return w;
}

// The ring with its centre mark.
class AccessRing : public QWidget {
public:
    // Fixed at 112 px square. When access is granted, the ring is drawn full in the positive
    // colour; otherwise its fraction is 0 and it uses the secondary colour.
    AccessRing(bool granted, QWidget* parent) : QWidget(parent), m_granted(granted) { setFixedSize(112, 112); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        DonutChart::paint(painter, QRectF(rect()), m_granted ? 1 : 0, 13,
                          m_granted ? Theme::positive() : Theme::secondary());
        const QFont markFont = rounded(21, Weight::bold);
        const QFont captionFont = AppFont::make(9);
        const QFontMetricsF mm(markFont);
        const QFontMetricsF cm(captionFont);
        // The mark and the caption are stacked and centred together as one block. With a 112 px
        // widget, a 28 px mark and a 12 px caption, top = (112 - 28 - 12) / 2 = 36.
        const double top = (height() - mm.height() - cm.height()) / 2;
        painter.setFont(markFont);
        painter.setPen(Theme::label());
        painter.drawText(QRectF(0, top, width(), mm.height()), Qt::AlignCenter,
                         m_granted ? QString::fromUtf8("✓") : QStringLiteral("!"));
        painter.setFont(captionFont);
        painter.setPen(Theme::tertiary());
        painter.drawText(QRectF(0, top + mm.height(), width(), cm.height()), Qt::AlignCenter, qs(L10n::t("FDA")));
    }

private:
    bool m_granted;
};

// A top-directory row: icon, name, proportional bar and size; the whole row is clickable.
class TopRow : public QAbstractButton {
public:
    // sizeColumn: the width the rows' sizes share (sizeColumnFor), so that their bars line up.
    TopRow(FileNode::Ptr child, std::int64_t rootSize, double sizeColumn, QWidget* parent)
        : QAbstractButton(parent), m_child(std::move(child)), m_rootSize(rootSize), m_sizeColumn(sizeColumn) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The category colour is worked out once here from DirectoryKnowledge, not on each paint.
        // The bar fill uses it at 70% opacity.
        const DirectoryInfo info = DirectoryKnowledge::describe(m_child->path(), m_child->name, m_child->isDirectory,
                                                                std::nullopt, m_child->fileCount, m_child->size);
        m_color = Theme::categoryColor(info.category);
        setAccessibleName(qs(m_child->displayName()));
    }
    // The height is the taller of the 24 px icon and the name font's line height, plus 16 for the
    // 8 px inset that content() takes off the top and the bottom.
    QSize sizeHint() const override {
        return {400, int(std::max(24.0, QFontMetricsF(AppFont::make(11.5, Weight::medium)).height())) + 16};
    }
    // 32 is the two 16 px side insets and 34 is the 24 px icon plus its 10 px gap. 40 is room for
    // a few letters of the name, then two 10 px gaps around the bar. With the 72 px default
    // column, this gives 32+34+40+10+160+10+72 = 358.
    QSize minimumSizeHint() const override {
        // The icon, a few letters of the name, the bar and the size whole.
        return {int(std::ceil(32 + 34 + 40 + 10 + kBarWidth + 10 + sizeWidth())), sizeHint().height()};
    }

protected:
    // The whole name is offered as a tooltip only when no tooltip was set explicitly and the name,
    // measured in its own font, is wider than the space nameRect leaves.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
            const QString name = oneLine(m_child->displayName());
            if (QFontMetricsF(nameFont()).horizontalAdvance(name) > nameRect().width()) {
                return Widgets::showWholeText(this, event, name);
            }
        }
        return QAbstractButton::event(event);
    }

    // Laid out from the right: the size column sits against the right edge, the bar ends 10 px to
    // its left, and the name fills what is left between the icon and the bar.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF c = content();
        FileIconView::paint(painter, QRectF(c.left(), c.center().y() - 12, 24, 24), *m_child);
        const double sizeW = sizeWidth();
        const double barW = kBarWidth;
        const QRectF sizeRect(c.right() - sizeW, c.top(), sizeW, c.height());
        // The bar is 5 px tall and centred on the row's middle, so its top is 2.5 px above the
        // centre.
        const QRectF bar(sizeRect.left() - 10 - barW, c.center().y() - 2.5, barW, 5);
        Painting::fillCapsule(painter, bar, Theme::withOpacity(Theme::label(), 0.05));
        // The fill is drawn over a faint track of full bar width, starting at the bar's left edge
        // and as long as barFillWidth gives.
        Painting::fillCapsule(
            painter, QRectF(bar.topLeft(), QSizeF(OverviewView::barFillWidth(m_child->size, m_rootSize, barW), 5)),
            Theme::withOpacity(m_color, 0.7));
        painter.setFont(sizeFont());
        painter.setPen(Theme::label());
        painter.drawText(sizeRect, Qt::AlignRight | Qt::AlignVCenter, qs(m_child->sizeText()));
        painter.setFont(nameFont());
        const QRectF name = nameRect();
        // The name is elided at the right to the width nameRect leaves, after line breaks are
        // folded by oneLine.
        painter.drawText(
            name, Qt::AlignLeft | Qt::AlignVCenter,
            elided(QFontMetricsF(nameFont()), oneLine(m_child->displayName()), Qt::ElideRight, name.width()));
    }

public:
    // The size column of rows showing children: 72 wide, or as wide as the widest of their figures
    // at a large text size (or in words, "at least", for a folder not read whole).
    static double sizeColumnFor(const std::vector<FileNode::Ptr>& children) {
        double width = 72;
        for (const auto& child : children) {
            // Each child's figure is measured in the size font, plus one pixel. The column only
            // grows past 72 px when some figure needs more.
            width = std::max(width, QFontMetricsF(sizeFont()).horizontalAdvance(qs(child->sizeText())) + 1);
        }
        return width;
    }

private:
    static constexpr double kBarWidth = 160;
    static QFont nameFont() { return AppFont::make(11.5, Weight::medium); }
    static QFont sizeFont() { return rounded(10.5, Weight::semibold); }
    // Every position in the row is computed from this rectangle: 16 px in from the sides, 8 px
    // from the top and bottom.
    [[nodiscard]] QRectF content() const { return QRectF(rect()).adjusted(16, 8, -16, -8); }
    [[nodiscard]] double sizeWidth() const { return m_sizeColumn; }
    // Where the name goes, between the icon and the bar.
    [[nodiscard]] QRectF nameRect() const {
        const QRectF c = content();
        const double left = c.left() + 24 + 10;
        // The width is clamped to 0, so on a row narrower than the fixed parts the name gets an
        // empty rectangle rather than a negative one.
        return {left, c.top(), std::max(0.0, c.right() - sizeWidth() - 10 - kBarWidth - 10 - left), c.height()};
    }

    FileNode::Ptr m_child;
    std::int64_t m_rootSize;
    double m_sizeColumn;
    QColor m_color;
};

// The trailing widget is reparented into the row and placed after the title. The title takes all
// spare width, so the trailing widget sits at the right. The symbol is added only when one is
// given.
QWidget* titleRow(const QString& title, QWidget* trailing, QWidget* parent, const char* symbol = nullptr,
                  const QColor& symbolColor = {}, double symbolSize = 12) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (symbol) {
        row->addWidget(Widgets::symbol(symbol, symbolSize, symbolColor, w));
    }
    row->addWidget(Widgets::wordWrapLabel(title, AppFont::make(12, Weight::semibold), Theme::label(), w), 1);
    if (trailing) {
        trailing->setParent(w);
        row->addWidget(trailing);
    }
    return w;
}

} // namespace

// The fraction is capped at 1, and a root size of zero or less gives 0. The result never falls
// below 3 px, so even a tiny child shows a sliver. For example, 2 GB of an 8 GB root on a 160 px
// bar gives 40 px, while 1 MB of 8 GB gives 0.02 px, which is raised to 3.
double OverviewView::barFillWidth(std::int64_t childSize, std::int64_t rootSize, double barWidth) {
    const double fraction =
        rootSize <= 0 ? 0.0 : std::min(static_cast<double>(childSize) / static_cast<double>(rootSize), 1.0);
    return std::max(barWidth * fraction, 3.0);
}

OverviewView::OverviewView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    // m_column holds whichever content widget is current; rebuild takes the old one out and places
    // a new one.
    m_column = new QVBoxLayout(Widgets::centeredScrollingColumn(this, 1040, QMargins(24, 24, 24, 24)));
    m_column->setContentsMargins(0, 0, 0, 0);

    // Progress arrives up to five times a second: rebuilding is coalesced into one per turn of the
    // event loop.
    connect(&m_state, &AppState::changed, this, [this] {
        if (!m_rebuildQueued) {
            m_rebuildQueued = true;
            QTimer::singleShot(0, this, [this] {
                // The flag is cleared before rebuilding, so a change reported during the rebuild
                // queues one more instead of being lost.
                m_rebuildQueued = false;
                rebuild();
            });
        }
    });
    // The first build runs at once, so the page has content before the state reports any change.
    rebuild();
}

void OverviewView::rebuild() {
    // The previous content leaves the column, and every card below is made again from the state as
    // it is now.
    Widgets::discard(m_column, m_content);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(header(m_content));
    auto* firstRow = new QHBoxLayout();
    firstRow->setSpacing(14);
    firstRow->addWidget(volumeCard(m_content), 1, Qt::AlignTop);
    firstRow->addWidget(scanCard(m_content), 1, Qt::AlignTop);
    column->addLayout(firstRow);
    // The top-directories card appears only while there is a scanned tree.
    if (const auto& root = m_state.rootNode()) {
        column->addWidget(topDirectories(root, m_content));
    }
    auto* secondRow = new QHBoxLayout();
    secondRow->setSpacing(14);
    secondRow->addWidget(appsCard(m_content), 1, Qt::AlignTop);
    secondRow->addWidget(tipsCard(m_content), 1, Qt::AlignTop);
    column->addLayout(secondRow);
    column->addStretch(1);
    Widgets::place(m_column, m_content);
}

QWidget* OverviewView::header(QWidget* parent) {
    ReflowRow* row =
        Widgets::pageHeader(qs(L10n::t("概览")), qs(L10n::t("快速了解磁盘占用和最值得清理的位置")), parent, 3);
    auto* scan = primary("选择文件夹扫描", "folder.badge.plus", row);
    // Both scan buttons on the page, here and in the volume card, start the same folder choice and
    // scan.
    connect(scan, &QAbstractButton::clicked, this, [this] { m_state.chooseFolderAndScan(); });
    row->addPart(scan);
    return row;
}

QWidget* OverviewView::volumeCard(QWidget* parent) {
    auto* card = new PanelCard(18, parent);
    card->setObjectName(QStringLiteral("volumeCard"));
    auto* row = new QHBoxLayout();
    row->setSpacing(18);
    card->contentLayout()->addLayout(row);
    // Read once, so the ring, the badge and the status row all show the same answer within one
    // build.
    const bool granted = m_state.hasFullDiskAccess();
    row->addWidget(new AccessRing(granted, card));

    auto* column = new QVBoxLayout();
    column->setSpacing(10);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    titleRow->addWidget(
        Widgets::wordWrapLabel(qs(L10n::t("完全磁盘访问")), AppFont::make(13, Weight::semibold), Theme::label(), card));
    const QColor badgeColor = granted ? Theme::positive() : Theme::warning();
    auto* badge = Widgets::label(granted ? qs(L10n::t("已开启")) : qs(L10n::t("未开启")),
                                 AppFont::make(9.5, Weight::semibold), badgeColor, card);
    badge->setContentsMargins(7, 2, 7, 2);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                             .arg(Theme::withOpacity(badgeColor, 0.12).name(QColor::HexArgb)));
    titleRow->addWidget(badge);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    if (const auto& root = m_state.rootNode()) {
        // A scan that could not read everything gives lower bounds, and says so.
        column->addWidget(volumeRow(Theme::accent(), "上次扫描大小", qs(root->sizeText()), card));
        column->addWidget(volumeRow(Theme::secondary(), "文件数量", qs(root->countText(root->fileCount)), card));
        column->addWidget(Widgets::divider(Qt::Horizontal, card));
        auto* statusRow = new QHBoxLayout();
        statusRow->addWidget(
            Widgets::wordWrapLabel(qs(L10n::t("完全磁盘访问")), AppFont::make(10), Theme::secondary(), card), 1);
        statusRow->addWidget(Widgets::label(granted ? qs(L10n::t("已开启")) : qs(L10n::t("未开启")),
                                            rounded(10.5, Weight::semibold), Theme::label(), card));
        column->addLayout(statusRow);
    } else {
        // Without a tree, the card explains what to do and offers its own scan button in place of
        // the figures.
        column->addWidget(
            Widgets::wordWrapLabel(qs(L10n::t("选择需要分析的文件夹后开始扫描，或扫描整个磁盘了解空间占用。")),
                                   AppFont::make(10.5), Theme::secondary(), card));
        auto* scan = primary("选择文件夹扫描", "folder.badge.plus", card);
        connect(scan, &QAbstractButton::clicked, this, [this] { m_state.chooseFolderAndScan(); });
        column->addWidget(scan, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
    return card;
}

QWidget* OverviewView::scanCard(QWidget* parent) {
    auto* card = new PanelCard(18, parent);
    card->setObjectName(QStringLiteral("scanCard"));
    card->setMinimumHeight(132 + 36);
    auto* column = card->contentLayout();
    column->setSpacing(10);
    // A spinner is shown only while a scan runs; titleRow reparents it into the title row.
    QWidget* spinner = m_state.isScanning() ? new Spinner(14) : nullptr;
    column->addWidget(titleRow(qs(L10n::t("最近扫描")), spinner, card));

    if (m_state.isScanning()) {
        const ScanProgress& p = m_state.progress();
        // While the scan waits for a deletion to finish, that notice replaces the path currently
        // being read.
        const QString reading = m_state.scanWaitsForDeletion() ? qs(L10n::t("等待删除完成")) : oneLine(p.currentPath);
        column->addWidget(new ElidedLabel(reading, Qt::ElideMiddle,
                                          AppFont::make(9.5, Weight::regular, AppFont::Design::monospaced),
                                          Theme::secondary(), card));
        auto* stats = new QHBoxLayout();
        stats->setSpacing(16);
        stats->addWidget(miniStat("文件", qs(formattedCount(p.files)), card, Count::grouped(p.files)));
        stats->addWidget(miniStat("目录", qs(formattedCount(p.dirs)), card, Count::grouped(p.dirs)));
        stats->addWidget(miniStat("已统计", qs(formattedBytesShort(p.bytes)), card));
        stats->addStretch(1);
        column->addLayout(stats);
        QToolButton* cancel = Widgets::textButton(qs(L10n::t("取消")), AppFont::make(10), Theme::accent(), card);
        cancel->setObjectName(QStringLiteral("cancelScan"));
        // Cancelling goes through the state's scan token; if there is none, the click does
        // nothing. The card itself changes only when the state reports a change and the page
        // rebuilds.
        connect(cancel, &QAbstractButton::clicked, this, [this] {
            if (const auto& token = m_state.scanCancellation()) {
                token->cancel();
            }
        });
        column->addWidget(cancel, 0, Qt::AlignLeft);
    } else if (const auto& root = m_state.rootNode()) {
        column->addWidget(new ElidedLabel(oneLine(root->displayName()), Qt::ElideMiddle,
                                          AppFont::make(15, Weight::semibold), Theme::label(), card));
        column->addWidget(new ElidedLabel(oneLine(root->path()), Qt::ElideMiddle,
                                          AppFont::make(9.5, Weight::regular, AppFont::Design::monospaced),
                                          Theme::tertiary(), card));
        // Figures in words ("at least") at a large text size go one above the other rather than
        // widen the card past the page.
        auto* stats = new ReflowRow(card);
        stats->layout()->setContentsMargins(0, 0, 0, 0);
        stats->setSpacing(18, 6);
        stats->addPart(miniStat("占用", qs(root->sizeText()), card));
        stats->addPart(miniStat("文件", qs(root->countText(root->fileCount)), card, Count::grouped(root->fileCount)));
        stats->addPart(miniStat("用时", qs(formattedDuration(m_state.lastScanDuration())), card));
        stats->addStretch();
        column->addWidget(stats);
        column->addStretch(1);
        auto* open = secondary(qs(L10n::t("查看空间分析")), "arrow.right", card);
        // This button only switches to the analysis section; it does not change the node shown
        // there.
        connect(open, &QAbstractButton::clicked, this, [this] { m_state.setSection(AppState::Section::analysis); });
        column->addWidget(open, 0, Qt::AlignLeft);
    } else {
        column->addWidget(Widgets::wordWrapLabel(qs(L10n::t("还没有扫描结果")), AppFont::make(12, Weight::medium),
                                                 Theme::secondary(), card));
        column->addWidget(Widgets::wordWrapLabel(qs(L10n::t("选择一个位置开始，本地扫描不会上传任何数据。")),
                                                 AppFont::make(10.5), Theme::tertiary(), card));
        column->addStretch(1);
        auto* choose = secondary(qs(L10n::t("选择文件夹")), "folder", card);
        connect(choose, &QAbstractButton::clicked, this, [this] { m_state.chooseFolderAndScan(); });
        column->addWidget(choose, 0, Qt::AlignLeft);
    }
    return card;
}

QWidget* OverviewView::topDirectories(const FileNode::Ptr& root, QWidget* parent) {
    auto* card = new PanelCard(0, parent);
    card->setObjectName(QStringLiteral("topDirectories"));
    auto* column = card->contentLayout();
    column->setSpacing(0);
    auto* headerRow = new QWidget(card);
    auto* h = new QHBoxLayout(headerRow);
    h->setContentsMargins(16, 12, 16, 12);
    h->addWidget(Widgets::wordWrapLabel(qs(L10n::t("占用最大的目录")), AppFont::make(12, Weight::semibold),
                                        Theme::label(), headerRow));
    auto* path =
        new ElidedLabel(oneLine(root->path()), Qt::ElideRight,
                        AppFont::make(9.5, Weight::regular, AppFont::Design::monospaced), Theme::tertiary(), headerRow);
    path->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(path, 1);
    column->addWidget(headerRow);
    column->addWidget(Widgets::divider(Qt::Horizontal, card));

    // At most six rows, taken from the front of the root's children. The size column is measured
    // over those rows only, so a hidden child's figure cannot widen it.
    const std::size_t count = std::min<std::size_t>(6, root->children.size());
    const double sizeColumn =
        TopRow::sizeColumnFor({root->children.begin(), root->children.begin() + std::ptrdiff_t(count)});
    for (std::size_t i = 0; i < count; ++i) {
        const FileNode::Ptr child = root->children[i];
        auto* row = new TopRow(child, root->size, sizeColumn, card);
        // A click switches to analysis, goes to the root and then selects the clicked child there.
        connect(row, &QAbstractButton::clicked, this, [this, root, child] {
            m_state.setSection(AppState::Section::analysis);
            m_state.goTo(root);
            m_state.setSelectedNode(child);
        });
        column->addWidget(row);
        // A divider goes between rows but not after the last one. It is inset 50 px, which is past
        // the 16 px inset plus the 24 px icon and its 10 px gap.
        if (i + 1 < count) {
            column->addWidget(Widgets::insetDivider(50, card));
        }
    }
    return card;
}

QWidget* OverviewView::appsCard(QWidget* parent) {
    auto* card = new PanelCard(16, parent);
    card->setObjectName(QStringLiteral("appsCard"));
    card->setMinimumHeight(112 + 32);
    auto* column = card->contentLayout();
    column->setSpacing(8);
    QWidget* spinner = m_state.appsLoading() ? new Spinner(14) : nullptr;
    column->addWidget(titleRow(qs(L10n::t("应用清理")), spinner, card, "square.grid.2x2.fill", Theme::warning()));

    const auto& apps = m_state.apps();
    // Figures are shown only when the list has loaded with at least one app. A loaded but empty
    // list falls through to the other branches: the reading notice if /Applications is authorized
    // or the preview override is set, and otherwise the authorize buttons.
    if (m_state.appsLoaded() && !apps.empty()) {
        // The app sizes are summed in 64 bits for the total.
        std::int64_t total = 0;
        for (const auto& app : apps) {
            total += app.size;
        }
        auto* stats = new QHBoxLayout();
        stats->setSpacing(18);
        stats->addWidget(miniStat("已安装", qs(L10n::format("%@ 个", {Count::plain(apps.size())})), card));
        stats->addWidget(miniStat("总体积", qs(formattedBytesShort(total)), card));
        stats->addStretch(1);
        column->addLayout(stats);
        column->addWidget(Widgets::wordWrapLabel(qs(L10n::t("查看 App 本体、缓存、容器和启动项，选择性一起清理。")),
                                                 AppFont::make(10.5), Theme::secondary(), card));
        auto* open = secondary(qs(L10n::t("打开应用清理")), "arrow.right", card);
        connect(open, &QAbstractButton::clicked, this, [this] {
            m_state.setSection(AppState::Section::apps);
            // The section switches first, then loadApps(false) is asked for.
            m_state.loadApps(false);
        });
        column->addWidget(open, 0, Qt::AlignLeft);
    } else if (m_state.previewAuthorizationOverride || m_state.isPathAuthorized("/Applications")) {
        column->addWidget(
            Widgets::wordWrapLabel(qs(L10n::t("正在读取应用清单…")), AppFont::make(10.5), Theme::secondary(), card));
    } else {
        column->addWidget(Widgets::wordWrapLabel(qs(L10n::t("授权目录后可扫描已安装应用（/Applications + ~/Library）")),
                                                 AppFont::make(10.5), Theme::secondary(), card));
        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(8);
        auto* oneClick = primary("一键授权", "folder.badge.plus", card);
        oneClick->setObjectName(QStringLiteral("oneClickAuthorize"));
        connect(oneClick, &QAbstractButton::clicked, this, [this] { m_state.authorizeRecommendedDirectories(); });
        auto* onlyApps = secondary(qs(L10n::t("仅 /Applications")), nullptr, card);
        onlyApps->setObjectName(QStringLiteral("authorizeApplications"));
        connect(onlyApps, &QAbstractButton::clicked, this, [this] {
            (void)m_state.authorizeSpecificDirectory("/Applications");
            m_state.loadApps(false);
        });
        buttons->addWidget(oneClick);
        buttons->addWidget(onlyApps);
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    column->addStretch(1);
    return card;
}

QWidget* OverviewView::tipsCard(QWidget* parent) {
    auto* card = new PanelCard(16, parent);
    card->setObjectName(QStringLiteral("tipsCard"));
    card->setMinimumHeight(112 + 32);
    auto* column = card->contentLayout();
    column->setSpacing(7);
    column->addWidget(titleRow(qs(L10n::t("清理建议")), nullptr, card, "lightbulb.fill", Theme::teal(), 11));
    // A fixed list of three tips, each translated whenever the card is built.
    const std::string tips[] = {
        L10n::t("优先清理 ~/Library/Caches 和 Xcode DerivedData，通常可以安全重建。"),
        L10n::t("卸载 App 时勾选缓存、日志和窗口状态；Application Support / Containers 可能含用户数据，请逐个确认。"),
        L10n::t("删除只会移到废纸篓，确认无误后再清空废纸篓释放空间。"),
    };
    for (const auto& tip : tips) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        // The bullet sits in its own column: a 5 px top margin and a stretch keep the dot beside
        // the first line of a tip that wraps, and the column is aligned to the top of the row.
        auto* bullet = new QWidget(card);
        auto* bulletLayout = new QVBoxLayout(bullet);
        bulletLayout->setContentsMargins(0, 5, 0, 0);
        bulletLayout->addWidget(dot(Theme::withOpacity(Theme::tertiary(), 0.5), 3, bullet));
        bulletLayout->addStretch(1);
        row->addWidget(bullet, 0, Qt::AlignTop);
        row->addWidget(Widgets::wordWrapLabel(qs(tip), AppFont::make(10), Theme::secondary(), card), 1);
        column->addLayout(row);
    }
    column->addStretch(1);
    return card;
}

} // namespace qnt
