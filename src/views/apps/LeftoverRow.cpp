/*
 * Builds one row of the leftover list and keeps its tick in step with the selection held by
 * AppState. The row stores no tick of its own: isTicked and isHeldByTickedFolder ask the state
 * each time they run. After each selection change the owner must call refreshTick, which
 * re-enables or disables the box and repaints. A click on the box and a left-button release on the
 * row both go through toggle, which hands the item to the state; the context menu only reveals or
 * copies the path.
 */
#include "views/apps/LeftoverRow.h"

#include "app/AppEnvironment.h"
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "views/controls/CapsuleLabel.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/RiskBadge.h"
#include "views/controls/SymbolTile.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/desktop/PathActions.h"
#include "views/style/AppFont.h"
#include "views/style/ControlStyle.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <string>
#include <utility>

namespace qnt {

namespace {

// The check box, drawn as the style draws a check box's mark: dimmed while disabled.
class CheckGlyph : public QAbstractButton {
public:
    // Keeps a reference to its row and holds no tick state; with NoFocus the glyph never takes
    // keyboard focus and is worked only with the pointer.
    CheckGlyph(const LeftoverRow& row, QWidget* parent) : QAbstractButton(parent), m_row(row) {
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // The tick is read from the row at every paint, so a change shows only after a repaint;
    // refreshTick asks for one.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // A row held by a ticked folder shows ticked and cannot be unticked on its own: dimmed.
        ControlStyle::paintTickBox(painter, QRectF(rect()), m_row.isTicked(),
                                   !m_row.item().isSystemApp && !m_row.isHeldByTickedFolder());
    }

private:
    // A reference, so the glyph is only valid while the row lives; the row is its Qt parent and
    // deletes it along with itself.
    const LeftoverRow& m_row;
};

} // namespace

// The caller chooses displayName and the item is moved in for the row's life. The layout is built
// once here; afterwards only the tick, the box's enabled state and the hover tint change.
LeftoverRow::LeftoverRow(AppState& state, LeftoverItem item, QString displayName, QWidget* parent)
    : QWidget(parent), m_state(state), m_item(std::move(item)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 6, 9, 6);
    row->setSpacing(9);

    m_checkBox = new CheckGlyph(*this, this);
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    // A disabled button emits no clicked, and toggle checks the same conditions again, so a held
    // or system item is never flipped from here.
    connect(m_checkBox, &QAbstractButton::clicked, this, &LeftoverRow::toggle);
    row->addWidget(m_checkBox, 0, Qt::AlignVCenter);
    const QColor riskColor = Theme::safetyColor(m_item.risk);
    // The kind symbol on a small tile of the risk colour.
    row->addWidget(new SymbolTile(std::string(LeftoverKinds::icon(m_item.kind)), 11, riskColor, 22, 6, 0.1, this), 0,
                   Qt::AlignVCenter);

    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(5);
    auto* name = new ElidedLabel(std::move(displayName), Qt::ElideMiddle, AppFont::make(11, AppFont::Weight::medium),
                                 Theme::label(), this);
    name->setObjectName(QStringLiteral("displayName"));
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleRow->addWidget(name);
    titleRow->addWidget(new RiskBadge(m_item.risk, true, this), 0, Qt::AlignVCenter);
    // The administrator capsule with its lock symbol appears only for items flagged requiresAdmin.
    if (m_item.requiresAdmin) {
        auto* badge =
            new CapsuleLabel(qs(L10n::t("管理员")), AppFont::make(8.5, AppFont::Weight::medium),
                             {Theme::tertiary(), Theme::withOpacity(Theme::label(), 0.06), QSizeF(4, 1.5)}, this);
        badge->setSymbol("lock.fill", 7);
        titleRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    text->addWidget(new ElidedLabel(oneLine(m_item.displayPath()), Qt::ElideMiddle,
                                    AppFont::make(9.5, AppFont::Weight::regular, AppFont::Design::monospaced),
                                    Theme::tertiary(), this));
    // Name and path are cut in the middle so both ends stay readable; the reason line is cut at
    // the right, and the full note is shown as its tooltip.
    auto* reason = new ElidedLabel(reasonLine(), Qt::ElideRight, AppFont::make(9), Theme::tertiary(), this);
    Widgets::setPlainToolTip(reason, qs(m_item.note));
    text->addWidget(reason);
    row->addLayout(text, 1);
    row->addSpacing(6);

    auto* trailing = new QVBoxLayout();
    trailing->setSpacing(2);
    trailing->addWidget(Widgets::label(qs(formattedBytesShort(m_item.size)),
                                       AppFont::make(10.5, AppFont::Weight::semibold, AppFont::Design::rounded),
                                       Theme::label(), this),
                        0, Qt::AlignRight);
    // An item with zero files shows only its size, with no count line.
    if (m_item.fileCount >= 1) {
        // A count here, where the same key elsewhere names a kind ("PDF File").
        auto* files = Widgets::label(qs(L10n::format("%@ 文件", {Count::grouped(m_item.fileCount)})),
                                     AppFont::make(8.5), Theme::tertiary(), this);
        files->setObjectName(QStringLiteral("fileCount"));
        trailing->addWidget(files, 0, Qt::AlignRight);
    }
    row->addLayout(trailing);
    // Sets the box's enabled state and tooltip from the current selection before the row is first
    // shown.
    refreshTick();
}

QString LeftoverRow::reasonLine() const {
    return qs(L10n::format("%@ · %@", {LeftoverKinds::title(m_item.kind), L10n::t(m_item.matchReason)}));
}

// The selection is keyed by the item's url. Example: an item whose url is not selected, but which
// lies under a folder that is selected, still reports ticked through isHeldByTickedFolder.
bool LeftoverRow::isTicked() const {
    return m_state.selectedLeftoverIDs().count(m_item.url) > 0 || isHeldByTickedFolder();
}

// Asks LeftoverSelection for a ticked folder among the state's leftovers that holds this item; any
// non-null answer counts, and the folder itself is not used here.
bool LeftoverRow::isHeldByTickedFolder() const {
    return LeftoverSelection::tickedFolderHolding(m_state.leftovers(), m_state.selectedLeftoverIDs(), m_item) !=
           nullptr;
}

// Nothing else updates the box's enabled state or tooltip, so this must run after every selection
// change. Both the glyph and the row are repainted, because both draw the tick.
void LeftoverRow::refreshTick() {
    const bool held = isHeldByTickedFolder();
    m_checkBox->setEnabled(!m_item.isSystemApp && !held);
    // The empty tooltip clears a hint left over from an earlier held state.
    Widgets::setPlainToolTip(m_checkBox, held ? qs(L10n::t("随所在文件夹一起删除")) : QString());
    m_checkBox->update();
    update();
}

void LeftoverRow::toggle() {
    // A system application's bundle is never ticked by a click; only the menu's choices tick it.
    // An item inside a ticked folder goes with the folder and is not unticked on its own.
    if (!m_item.isSystemApp && !isHeldByTickedFolder()) {
        // The state flips the item in its selection; this row's look catches up only when its
        // owner calls refreshTick.
        m_state.toggleLeftover(m_item);
    }
}

// A ticked row gets the accent tint, which takes precedence over the hover tint; an unticked row
// that is not hovered draws no background.
void LeftoverRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isTicked()) {
        Painting::fillRounded(painter, rect(), 8, Theme::withOpacity(Theme::accent(), 0.08));
    } else if (m_hovering) {
        Painting::fillRounded(painter, rect(), 8, Theme::withOpacity(Theme::label(), 0.035));
    }
}

void LeftoverRow::mouseReleaseEvent(QMouseEvent* event) {
    // The row toggles on release and only if the pointer is still inside, so dragging off before
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LeftoverRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* reveal = menu.addAction(qs(L10n::t("在 Finder 中显示")));
    QAction* copy = menu.addAction(qs(L10n::t("复制路径")));
    // exec blocks until the menu closes; dismissing it leaves chosen null, which matches neither
    // action, so nothing happens.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == reveal) {
        DesktopServices::revealInFileManager(m_item.url);
    } else if (chosen == copy) {
        // Unlike the page header's path, a row's copy shows no notice, unless the path went as a
        // file link.
        copyPathQuietly(m_state, m_item.url);
    }
}

void LeftoverRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // In snapshot mode the row never marks itself as hovered, so the pointer's position never
    // tints it.
    if (!AppEnvironment::isSnapshot()) {
        m_hovering = true;
        update();
    }
}

void LeftoverRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // The flag is cleared only if it was set, so a row that was never hovered, as in snapshot
    // mode, is not repainted on leave.
    if (m_hovering) {
        m_hovering = false;
        update();
    }
}

} // namespace qnt
