/*
 * Builds the uninstall page's leftover list from AppState and rebuilds it whenever the state's
 * leftovers or its loading flag change. Each rebuild discards the body and fills it again. While
 * loading it shows a spinner, and when nothing was found it shows an empty hint. Otherwise it
 * shows the bundle's row under its own caption, then the related items grouped by groupLevels. A
 * selection change does not rebuild; it only asks each kept row to refresh its tick, so m_rows
 * must hold exactly the rows currently placed. The selection menu only calls the state, and rows
 * learn the result through the selection signal.
 */
#include "views/apps/LeftoverSection.h"

#include "views/apps/AppDetailView.h"
#include "views/apps/DeleteConfirmationSheet.h"
#include "views/apps/LeftoverRow.h"
#include "views/controls/CapsuleLabel.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/RiskBadge.h"
#include "views/controls/Spinner.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <string>
#include <utility>

namespace qnt {

namespace {

// The menu's face: the checklist symbol and "选择" in the accent colour, no frame.
class SelectionButton : public QAbstractButton {
public:
    // The fixed size policy makes the layout give the button exactly its sizeHint.
    explicit SelectionButton(QWidget* parent) : QAbstractButton(parent) {
        setText(qs(L10n::t("选择")));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Width is the scaled symbol, a 3-pixel gap, the text, plus 2 spare; height is one text line
    // plus 4. Example: a symbol of 10 and text 24 wide give ceil(37) + 2 = 39.
    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        return QSize(int(std::ceil(AppFont::scaledSize(10) + 3 + m.horizontalAdvance(text()))) + 2,
                     int(std::ceil(m.height())) + 4);
    }

protected:
    // Draws what sizeHint measured: the symbol in a strip as wide as the glyph, then the text
    // after the same 3-pixel gap. While the button is pressed, both are dimmed to 70 percent.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = isDown() ? Theme::withOpacity(Theme::accent(), 0.7) : Theme::accent();
        const double glyph = AppFont::scaledSize(10);
        Symbols::paint(painter, QRectF(0, 0, glyph, height()), "checklist", color, 10);
        painter.setFont(font());
        painter.setPen(color);
        painter.drawText(QRectF(glyph + 3, 0, width() - glyph - 3, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// The system level has no label and yields an empty string; groupLevels never includes it, so no
// caption shows that string.
QString groupLabel(SafetyLevel level) {
    switch (level) {
    case SafetyLevel::safe:
        return qs(L10n::t("可安全删除"));
    case SafetyLevel::caution:
        return qs(L10n::t("删除前确认"));
    case SafetyLevel::dangerous:
        return qs(L10n::t("谨慎操作"));
    case SafetyLevel::system:
        break;
    }
    return {};
}

// The 4-pixel top margin sets a caption a little apart from the row above it.
QWidget* caption(const QString& text, QWidget* parent) {
    auto* label = Widgets::label(text, AppFont::make(9.5, AppFont::Weight::semibold), Theme::tertiary(), parent);
    label->setObjectName(QStringLiteral("caption"));
    label->setContentsMargins(0, 4, 0, 0);
    return label;
}

} // namespace

// A function-local static gives one shared list, built on first use; its order is the order in
// which the groups are shown.
const std::vector<SafetyLevel>& LeftoverSection::groupLevels() {
    static const std::vector<SafetyLevel> levels{SafetyLevel::safe, SafetyLevel::caution, SafetyLevel::dangerous};
    return levels;
}

// Example: three caution items give the caution label followed by （3）, with the count as a plain
// number from std::to_string.
QString LeftoverSection::groupCaption(SafetyLevel level, std::size_t count) {
    return qs(L10n::format("%@（%@）", {groupLabel(level).toStdString(), std::to_string(count)}));
}

// The three signals are connected before the first rebuildBody, so the section follows every later
// change as well as the state as it is now.
LeftoverSection::LeftoverSection(AppState& state, InstalledApp app, QWidget* parent)
    : QWidget(parent), m_state(state), m_app(std::move(app)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    titleRow->addWidget(Widgets::label(qs(L10n::t("应用与关联文件")), AppFont::make(12.5, AppFont::Weight::semibold),
                                       Theme::label(), this));
    m_count = new CapsuleLabel(QString(), AppFont::make(9.5, AppFont::Weight::medium),
                               {Theme::tertiary(), Theme::withOpacity(Theme::label(), 0.06), QSizeF(5, 1)}, this);
    titleRow->addWidget(m_count, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);

    auto* button = new SelectionButton(this);
    button->setFont(AppFont::make(10, AppFont::Weight::medium));
    // The menu is parented to the button, so it goes with it. Each action only changes the state's
    // selection, and the rows follow through selectedLeftoverIDsChanged.
    m_menu = new QMenu(button);
    m_menu->setObjectName(QStringLiteral("selectionMenu"));
    m_menu->addAction(qs(L10n::t("全选")), this, [this] { m_state.selectAllLeftovers(); });
    m_menu->addAction(qs(L10n::t("全选安全项")), this, [this] { m_state.selectAllSafeLeftovers(); });
    m_menu->addAction(qs(L10n::t("仅选应用本体")), this, [this] { m_state.selectOnlyAppBundle(); });
    m_menu->addAction(qs(L10n::t("恢复默认选择")), this, [this] { m_state.selectDefaultLeftovers(); });
    m_menu->addSeparator();
    // An empty ID set unticks everything; no folder stays ticked, so no item remains held.
    m_menu->addAction(qs(L10n::t("全不选")), this, [this] { m_state.setSelectedLeftoverIDs({}); });
    // Pops the menu up at the button's bottom-left corner, mapped to screen coordinates.
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { m_menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    titleRow->addWidget(button, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    auto* hint = Widgets::label(qs(L10n::t("默认只勾选缓存、日志、窗口状态等安全项。带锁图标的项目需要管理员权限。")),
                                AppFont::make(9.5), Theme::tertiary(), this);
    hint->setWordWrap(true);
    column->addWidget(hint);

    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(6);
    column->addWidget(m_body);

    connect(&m_state, &AppState::leftoversChanged, this, &LeftoverSection::rebuildBody);
    connect(&m_state, &AppState::leftoversLoadingChanged, this, &LeftoverSection::rebuildBody);
    connect(&m_state, &AppState::selectedLeftoverIDsChanged, this, &LeftoverSection::refreshTicks);
    rebuildBody();
}

void LeftoverSection::setApp(InstalledApp app) {
    // Only a new name rebuilds, since the name is all the rows show of the application; other
    // fields are stored quietly and used at the next rebuild.
    const bool renamed = app.name != m_app.name;
    m_app = std::move(app);
    if (renamed) {
        rebuildBody();
    }
}

// The count badge counts every leftover, including related items at the system level, which get no
// row.
void LeftoverSection::rebuildBody() {
    const auto& leftovers = m_state.leftovers();
    m_count->setText(QString::number(leftovers.size()));
    // m_rows is emptied together with discarding the old widgets, so refreshTicks never reaches a
    // row that is gone.
    m_rows.clear();
    Widgets::discardAll(m_bodyLayout);

    // Loading takes precedence over any leftovers already in the state: while loading, only the
    // spinner shows.
    if (m_state.leftoversLoading()) {
        auto* loading = new QWidget(m_body);
        auto* row = new QHBoxLayout(loading);
        row->setContentsMargins(0, 26, 0, 26);
        row->setSpacing(8);
        row->addStretch(1);
        row->addWidget(new Spinner(12, loading));
        row->addWidget(
            Widgets::label(qs(L10n::t("正在分析关联文件…")), AppFont::make(10.5), Theme::secondary(), loading));
        row->addStretch(1);
        Widgets::place(m_bodyLayout, loading);
        return;
    }
    if (leftovers.empty()) {
        auto* empty =
            new EmptyHint("sparkle.magnifyingglass", "没有发现关联文件", std::string("应用本体仍可单独卸载"), m_body);
        empty->setFixedHeight(120);
        Widgets::place(m_bodyLayout, empty);
        return;
    }
    // Named as the confirmation lists them.
    auto addRow = [this](const LeftoverItem& item) {
        // Each row gets its own copy of the item and a one-line name; m_rows keeps it for
        // refreshTicks.
        auto* row = new LeftoverRow(m_state, item, oneLine(DeleteConfirmationSheet::itemName(m_app, item)), m_body);
        m_rows.push_back(row);
        Widgets::place(m_bodyLayout, row);
    };
    // The bundle, when AppDetailView finds one, goes first under its own caption whatever its risk
    // level.
    if (const auto bundle = AppDetailView::bundleItem(leftovers)) {
        Widgets::place(m_bodyLayout, caption(qs(L10n::t("应用本体")), m_body));
        addRow(*bundle);
    }
    const auto related = AppDetailView::relatedItems(leftovers);
    // Each level scans all related items. Items are grouped by level but keep their relative order
    // within a group, and a level with no items gets no caption.
    for (SafetyLevel level : groupLevels()) {
        std::vector<const LeftoverItem*> group;
        for (const auto& item : related) {
            if (item.risk == level) {
                // These are pointers into related, which lives until the function returns; addRow
                // copies the item into its row.
                group.push_back(&item);
            }
        }
        if (group.empty()) {
            continue;
        }
        Widgets::place(m_bodyLayout, caption(groupCaption(level, group.size()), m_body));
        for (const LeftoverItem* item : group) {
            addRow(*item);
        }
    }
}

void LeftoverSection::refreshTicks() {
    // Rows are kept, not rebuilt, on a selection change; each row rereads the selection from the
    // state.
    for (LeftoverRow* row : m_rows) {
        row->refreshTick();
    }
}

} // namespace qnt
