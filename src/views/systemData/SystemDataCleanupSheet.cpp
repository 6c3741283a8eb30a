/*
 * Shows a dialog that lists the children of one system-data location, lets the user tick them and
 * sends the ticked ones to the trash or, after a confirmation, deletes them permanently. The
 * constructor builds a fixed header and a body. Each non-spontaneous show lists the folder again
 * through the injected lister, and the result reaches applyListing, which merges the ticks and
 * rebuilds the body. The selection lives in m_selected as a set of child ids: row boxes, the
 * footer summary and the buttons are refreshed from it. A deletion goes through AppState with a
 * completion that drops the deleted rows. Every rebuild of the body or footer refits the sheet
 * with fitToText.
 */
#include "views/systemData/SystemDataCleanupSheet.h"

#include "app/MainThreadHandover.h"
#include "l10n/FontScale.h"
#include "l10n/Formatters.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/IconButton.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/RiskBadge.h"
#include "views/controls/SelectionSummary.h"
#include "views/controls/Spinner.h"
#include "views/controls/StyledButton.h"
#include "views/controls/SymbolTile.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/style/AppFont.h"
#include "views/style/ControlStyle.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"
#include "views/systemData/SystemDataSupport.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

namespace {

using AppFont::Weight;
namespace SD = SystemDataSupport;

// The sheet's size at the default text size.
constexpr QSize kBaseSize(700, 580);

// The tick box of a row, drawn as the style draws a check box's mark.
class CheckBoxButton : public QAbstractButton {
public:
    // Takes no focus, so a click leaves the keyboard focus where it was. Being checkable, a click
    // flips its own state before toggle() sets it again from m_selected.
    explicit CheckBoxButton(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ControlStyle::paintTickBox(painter, QRectF(rect()), isChecked());
    }
};

} // namespace

SystemDataCleanupSheet::SystemDataCleanupSheet(AppState& state, SystemDataContributor contributor, QWidget* parent,
                                               ChildLister lister)
    : QDialog(parent), m_state(state), m_contributor(std::move(contributor)), m_lister(std::move(lister)),
      m_home(AppState::realHomeDirectory()) {
    // With no lister passed in, the sheet lists through SystemDataScanner.
    if (!m_lister) {
        m_lister = [](const SystemDataContributor& c, std::size_t limit) {
            return SystemDataScanner::children(c, limit);
        };
    }
    // Numbers and sizes in the sheet follow the program's chosen language rather than the
    // system's.
    setLocale(QLocale(qs(L10n::effectiveCode())));
    // The column holds the header, a divider and then the body. rebuildBody always adds the body
    // last, so it stays below the header.
    m_column = Widgets::sheetColumn(this, kBaseSize, qs(L10n::format("清理 %@", {localizedTitle()})));
    m_column->addWidget(header());
    m_column->addWidget(Widgets::divider(Qt::Horizontal, this));
    rebuildBody();
    // The trash and permanent buttons depend on AppState::isDeleting, so the footer is rebuilt
    // whenever another deletion starts or ends.
    connect(&m_state, &AppState::isDeletingChanged, this, &SystemDataCleanupSheet::rebuildFooter);
}

void SystemDataCleanupSheet::fitToText() {
    // Text larger than the default gets a sheet as much larger, and never narrower than the least
    // its parts take (the rows beside the scroll bar included), nor larger than its window or the
    // screen: the hints wrap and the names shorten within that. A sheet taller than its window
    // would stand above it, at the screen's top edge.
    const double grow = std::max(1.0, FontScale::factor() / FontScale::factorFor(0));
    // For example, a current factor 1.3 times the default one gives 910 × 754. grow is never below
    // 1, so smaller text keeps the base size before the bounds below.
    QSize size(int(std::lround(kBaseSize.width() * grow)), int(std::lround(kBaseSize.height() * grow)));
    if (m_list.scroll != nullptr) {
        // The scroll area's minimum includes the scroll bar's width, so the widest row is not
        // drawn under the bar.
        m_list.scroll->setMinimumWidth(m_list.scroll->widget()->minimumSizeHint().width() +
                                       m_list.scroll->verticalScrollBar()->sizeHint().width());
    }
    // Activated first, so that totalMinimumSize counts the widgets just added or discarded.
    m_column->activate();
    // The content's minimum is applied before the screen and window bounds, so those bounds win
    // when both cannot be met.
    size = size.expandedTo(m_column->totalMinimumSize());
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    if (const QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
        size = size.boundedTo(window->size());
    }
    // A fixed size: the sheet is not resized by hand, only by fitToText.
    setFixedSize(size);
    placeOverWindow();
}

void SystemDataCleanupSheet::placeOverWindow() {
    // Every time, not only as it opens: the listing that arrives after it opened changes its size,
    // which would otherwise grow it from its top-left corner, off its window's centre.
    const QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (window == nullptr) {
        return;
    }
    // Centred on the window: a window centred at (600, 400) and a 700 × 580 sheet give (250, 110).
    QPoint at = window->geometry().center() - QPoint(width() / 2, height() / 2);
    // Its title bar stays on the screen, where it can be reached.
    if (const QScreen* screen = window->screen()) {
        const QRect free = screen->availableGeometry();
        // Only the left and top edges are kept on the screen, which is where the title bar lies.
        at = QPoint(std::max(at.x(), free.left()), std::max(at.y(), free.top()));
    }
    move(at);
}

std::string SystemDataCleanupSheet::localizedTitle() const {
    return SD::localizedTitle(m_contributor);
}

std::vector<SystemDataChild> SystemDataCleanupSheet::selectedChildren() const {
    return SD::childrenWithIds(m_children, m_selected);
}

SafetyLevel SystemDataCleanupSheet::risk() const {
    // The colour of the trash button comes from this level.
    return SD::highestRisk(selectedChildren(), m_contributor.safety);
}

// Listing.

void SystemDataCleanupSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system (such as being restored), so it does not
    // list the folder again.
    if (!event->spontaneous()) {
        load();
    }
}

void SystemDataCleanupSheet::load() {
    // Set before rebuildBody so that the spinner shows while the listing runs.
    m_loading = true;
    rebuildBody();
    // The sheet may close while the folder is measured, and is then never touched.
    runForReceiver(
        this,
        [lister = m_lister, contributor = m_contributor]() -> std::vector<SystemDataChild> {
            return lister(contributor, childLimit);
        },
        // A listing that fails shows as an empty folder.
        [](const std::exception*) { return std::vector<SystemDataChild>{}; },
        [](SystemDataCleanupSheet& sheet, std::vector<SystemDataChild> listed) {
            sheet.applyListing(std::move(listed));
        });
}

// For example, with rows A (ticked) and B (unticked) and a new listing of A, B and C: A stays
// ticked, B stays unticked and C takes the preselection. A row missing from the new listing drops
// out of the selection too.
void SystemDataCleanupSheet::applyListing(std::vector<SystemDataChild> children) {
    // A listing again (the sheet shown once more) keeps the user's ticks and unticks of the rows
    // still listed; only rows new to the sheet take the location's default.
    std::set<std::string> known;
    for (const auto& child : m_children) {
        known.insert(child.id);
    }
    std::vector<SystemDataChild> fresh;
    std::set<std::string> selected;
    for (const auto& child : children) {
        if (!known.contains(child.id)) {
            fresh.push_back(child);
        } else if (m_selected.contains(child.id)) {
            selected.insert(child.id);
        }
    }
    // No id can be in both sets, because selected holds only known ids and fresh only new ones.
    selected.merge(SD::preselection(fresh, m_contributor.safety));
    m_children = std::move(children);
    m_selected = std::move(selected);
    m_loading = false;
    // m_totals already exists here, because the constructor built the header before any listing
    // could arrive.
    refreshHeader();
    rebuildBody();
}

// Selection and deletion.

void SystemDataCleanupSheet::setSelected(std::set<std::string> ids) {
    // Only the boxes' states change here; the rows themselves are not rebuilt. The footer is
    // rebuilt because its summary and buttons depend on the ticks.
    m_selected = std::move(ids);
    refreshChecks();
    rebuildFooter();
}

void SystemDataCleanupSheet::toggle(const std::string& id) {
    auto ids = m_selected;
    // erase returns 0 when the id was not ticked, and in that case it is ticked instead.
    if (!ids.erase(id)) {
        ids.insert(id);
    }
    setSelected(std::move(ids));
}

void SystemDataCleanupSheet::selectAll() {
    std::set<std::string> ids;
    for (const auto& child : m_children) {
        ids.insert(child.id);
    }
    setSelected(std::move(ids));
}

void SystemDataCleanupSheet::selectNone() {
    setSelected({});
}

void SystemDataCleanupSheet::deleteSelected(bool permanent) {
    deleteIds(m_selected, permanent);
}

void SystemDataCleanupSheet::confirmPermanentDeletion() {
    const auto chosen = selectedChildren();
    // Nothing happens with no ticked rows, or while m_permanentSheet still refers to a
    // confirmation.
    if (chosen.empty() || m_permanentSheet) {
        return;
    }
    std::vector<PermanentDeleteItem> items;
    std::set<std::string> ids;
    for (const auto& child : chosen) {
        PermanentDeleteItem item;
        item.name = child.name;
        item.path = child.url;
        item.size = child.size;
        items.push_back(std::move(item));
        ids.insert(child.id);
    }
    // What is deleted is what the confirmation listed, whatever happens to the ticks meanwhile.
    QPointer<SystemDataCleanupSheet> self(this);
    // Each row its own size, the total what the deletion frees.
    auto* sheet = new PermanentDeleteSheet(
        qs(L10n::format("永久删除 %@ 的选中子项", {localizedTitle()})), std::move(items), SD::freedSize(chosen),
        [self, ids] {
            if (self) {
                self->deleteIds(ids, true);
            }
        },
        this);
    sheet->setObjectName(QStringLiteral("permanentSheet"));
    // The confirmation deletes itself when it closes.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_permanentSheet = sheet;
    // open() shows the confirmation window-modally and returns at once; the deletion runs from its
    // callback.
    sheet->open();
}

void SystemDataCleanupSheet::deleteIds(const std::set<std::string>& ids, bool permanent) {
    std::vector<DeletionRequest> items;
    // Ids that match no current row (already deleted) give no request, and an empty request list
    // ends here.
    for (const auto& child : SD::childrenWithIds(m_children, ids)) {
        items.push_back({child.url, child.identity, std::nullopt});
    }
    if (items.empty()) {
        return;
    }
    QPointer<SystemDataCleanupSheet> self(this);
    // The completion reaches the sheet only while it still exists.
    const bool accepted = m_state.deleteSystemDataItems(items, permanent, [self](const std::set<std::string>& deleted) {
        if (self) {
            self->finishDeletion(deleted);
        }
    });
    // A refused request (another deletion still runs) leaves the sheet as it was, ready to try
    // again, instead of waiting for a completion that will never come.
    if (accepted) {
        // While working, the footer shows a spinner instead of the delete buttons until
        // finishDeletion.
        m_working = true;
        rebuildFooter();
    }
}

void SystemDataCleanupSheet::finishDeletion(const std::set<std::string>& deleted) {
    m_working = false;
    // Only the rows whose item is gone leave; one that failed stays, ticked as it was, and every
    // other row keeps the tick the user gave it, so a second press deletes nothing the user meant
    // to keep.
    std::vector<SystemDataChild> remaining;
    for (const auto& child : m_children) {
        // The completion reports deleted items by URL, so rows are matched by URL and their ticks
        // removed by id.
        if (deleted.contains(child.url)) {
            m_selected.erase(child.id);
        } else {
            remaining.push_back(child);
        }
    }
    // With every row deleted, the sheet closes as accepted.
    if (remaining.empty()) {
        accept();
        return;
    }
    m_children = std::move(remaining);
    refreshHeader();
    rebuildBody();
}

// Header.

QWidget* SystemDataCleanupSheet::header() {
    auto* w = new QWidget(this);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);
    // The tile takes the colour of the location's safety level.
    row->addWidget(new SymbolTile("internaldrive.fill", 18, Theme::safetyColor(m_contributor.safety), 40, 10, 0.12, w));

    auto* titles = new QVBoxLayout();
    titles->setSpacing(3);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(6);
    auto* title = new ElidedLabel(qs(L10n::format("清理 %@", {localizedTitle()})), Qt::ElideRight,
                                  AppFont::make(15, Weight::semibold, AppFont::Design::rounded), Theme::label(), w);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleLine->addWidget(title, 0);
    titleLine->addWidget(new RiskBadge(m_contributor.safety, true, w));
    if (m_contributor.requiresAdmin) {
        titleLine->addWidget(Widgets::label(qs(L10n::t("管理员")), AppFont::make(8.5), Theme::tertiary(), w));
    }
    titleLine->addStretch(1);
    titles->addLayout(titleLine);
    titles->addWidget(new ElidedLabel(oneLine(SD::displayPath(m_contributor.path, m_home)), Qt::ElideMiddle,
                                      AppFont::make(9, Weight::regular, AppFont::Design::monospaced), Theme::tertiary(),
                                      w));
    // Created empty and filled by refreshHeader, which must never run before this line; the
    // constructor's order ensures that.
    m_totals = new ElidedLabel({}, Qt::ElideRight, AppFont::make(9.5), Theme::secondary(), w);
    titles->addWidget(m_totals);
    row->addLayout(titles, 1);

    auto* close = Widgets::textButton(Symbols::ligature("xmark"), Symbols::font(13), Theme::tertiary(), w);
    close->setObjectName(QStringLiteral("closeButton"));
    // Closing dismisses the sheet as rejected, the same as the cancel button.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignTop);
    refreshHeader();
    return w;
}

void SystemDataCleanupSheet::refreshHeader() {
    // The total covers every listed child, ticked or not.
    const std::string total = formattedBytesShort(SD::totalSize(m_children));
    m_totals->setText(qs(L10n::format("共 %@ · %@ 个子项", {total, Count::plain(m_children.size())})));
}

// Body.

void SystemDataCleanupSheet::rebuildBody() {
    // Clearing m_list drops the boxes and footer slot of the discarded body, so refreshChecks and
    // rebuildFooter never reach deleted widgets. Without a footer slot (loading or empty),
    // rebuildFooter does nothing.
    m_list = {};
    Widgets::discard(m_column, m_body);
    // The body shows one of three states: a spinner while listing, the list, or an empty hint when
    // the listing gave no children (a failed listing included).
    if (m_loading) {
        auto* w = new QWidget(this);
        auto* column = new QVBoxLayout(w);
        column->addStretch(1);
        auto* spinner = new Spinner(20, w);
        spinner->setObjectName(QStringLiteral("loadingSpinner"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addSpacing(8);
        column->addWidget(Widgets::label(qs(L10n::t("正在统计子目录…")), AppFont::make(10.5), Theme::secondary(), w), 0,
                          Qt::AlignHCenter);
        column->addStretch(1);
        m_body = w;
    } else if (!m_children.empty()) {
        m_body = listBody();
    } else {
        m_body = new EmptyHint("folder", "没有可列出的子项", "可以直接在 Finder 中查看该目录。", this);
    }
    m_body->setObjectName(QStringLiteral("body"));
    m_column->addWidget(m_body, 1);
    m_body->show();
    // A new body changes the content's minimum size, so the sheet is refitted and centred again.
    fitToText();
}

QWidget* SystemDataCleanupSheet::listBody() {
    auto* w = new QWidget(this);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QScrollArea* scroll = Widgets::verticalScrollArea(w);
    scroll->setObjectName(QStringLiteral("listScroll"));
    m_list.scroll = scroll;
    auto* list = new QWidget(scroll);
    Widgets::fillBackground(list, Theme::background());
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 10, 0, 10);
    rows->setSpacing(0);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(18, 0, 18, 6);
    QLabel* hint = Widgets::label(qs(L10n::t("子项按体积排序；勾选后清理，未勾选的保留。")), AppFont::make(9.5),
                                  Theme::tertiary(), list);
    hint->setWordWrap(true);
    bar->addWidget(hint, 1);
    auto* all = Widgets::textButton(qs(L10n::t("全选")), AppFont::make(9.5), Theme::accent(), list);
    all->setObjectName(QStringLiteral("selectAll"));
    connect(all, &QAbstractButton::clicked, this, &SystemDataCleanupSheet::selectAll);
    auto* none = Widgets::textButton(qs(L10n::t("全不选")), AppFont::make(9.5), Theme::accent(), list);
    none->setObjectName(QStringLiteral("selectNone"));
    connect(none, &QAbstractButton::clicked, this, &SystemDataCleanupSheet::selectNone);
    bar->addWidget(all);
    bar->addSpacing(8);
    bar->addWidget(none);
    rows->addLayout(bar);

    for (std::size_t i = 0; i < m_children.size(); ++i) {
        rows->addWidget(row(m_children[i], list));
        // Dividers go only between rows, none after the last.
        if (i + 1 < m_children.size()) {
            rows->addWidget(Widgets::insetDivider(48, list));
        }
    }
    rows->addStretch(1);
    // The list is put into the scroll area only after all its rows are laid out.
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    column->addWidget(Widgets::divider(Qt::Horizontal, w));

    auto* footerHost = new QWidget(w);
    Widgets::fillBackground(footerHost, Theme::panel());
    m_list.footerSlot = new QVBoxLayout(footerHost);
    m_list.footerSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(footerHost);
    // Run after every row has registered its box, so each box reflects m_selected; the footer
    // follows for the summary and buttons.
    refreshChecks();
    rebuildFooter();
    return w;
}

QWidget* SystemDataCleanupSheet::row(const SystemDataChild& child, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(qs(child.id));
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(18, 7, 18, 7);
    line->setSpacing(10);

    auto* box = new CheckBoxButton(w);
    box->setObjectName(QStringLiteral("checkbox"));
    box->setAccessibleName(qs(child.name));
    connect(box, &QAbstractButton::clicked, this, [this, id = child.id] { toggle(id); });
    // Boxes are keyed by child id, which refreshChecks uses to set each one.
    m_list.checkboxes[child.id] = box;
    line->addWidget(box);

    line->addWidget(new SymbolTile(child.isDirectory ? "folder.fill" : "doc.fill", 11, Theme::safetyColor(child.risk),
                                   22, 6, 0.1, w));

    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* nameLine = new QHBoxLayout();
    nameLine->setSpacing(6);
    auto* name =
        new ElidedLabel(oneLine(child.name), Qt::ElideMiddle, AppFont::make(10.5, Weight::medium), Theme::label(), w);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    nameLine->addWidget(name);
    nameLine->addWidget(new RiskBadge(child.risk, true, w));
    if (m_contributor.requiresAdmin) {
        nameLine->addWidget(Widgets::symbol("lock.fill", 7, Theme::tertiary(), w));
    }
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    texts->addWidget(new ElidedLabel(oneLine(SD::displayPath(child.url, m_home)), Qt::ElideMiddle,
                                     AppFont::make(8.5, Weight::regular, AppFont::Design::monospaced),
                                     Theme::tertiary(), w));
    line->addLayout(texts, 1);

    line->addWidget(Widgets::label(qs(formattedBytesShort(child.size)),
                                   AppFont::make(9.5, Weight::medium, AppFont::Design::rounded), Theme::secondary(),
                                   w));
    auto* reveal = new IconButton("folder", "在 Finder 中显示", Theme::secondary(), w);
    // The URL is captured by value, so the button does not depend on m_children, which a rebuild
    // replaces.
    connect(reveal, &QAbstractButton::clicked, this, [url = child.url] { DesktopServices::revealInFileManager(url); });
    line->addWidget(reveal);
    return w;
}

void SystemDataCleanupSheet::refreshChecks() {
    for (const auto& [id, box] : m_list.checkboxes) {
        // Only the boxes of the current list are touched.
        box->setChecked(m_selected.contains(id));
    }
}

// Footer.

void SystemDataCleanupSheet::rebuildFooter() {
    // No footer exists while loading or showing the empty hint, yet the isDeletingChanged signal
    // can arrive then.
    if (!m_list.footerSlot) {
        return;
    }
    // The previous footer is removed before the new one is placed in the same slot.
    Widgets::discardAll(m_list.footerSlot);
    auto* w = new QWidget(m_list.footerSlot->parentWidget());
    w->setObjectName(QStringLiteral("footer"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(8);

    const auto chosen = selectedChildren();
    auto* summary = new QVBoxLayout();
    summary->setSpacing(2);
    summary->addWidget(Widgets::wordWrapLabel(SelectionSummary::items(chosen.size(), SD::freedSize(chosen)),
                                              AppFont::make(11, Weight::semibold), Theme::label(), w));
    QLabel* note = Widgets::label(m_contributor.requiresAdmin ? qs(L10n::t("这些项目需要管理员权限，整批只授权一次"))
                                                              : qs(L10n::t("项目会移到废纸篓，可从废纸篓恢复")),
                                  AppFont::make(9), Theme::tertiary(), w);
    note->setObjectName(QStringLiteral("footerNote"));
    note->setWordWrap(true);
    summary->addWidget(note);
    row->addLayout(summary, 1);

    auto* cancel = new StyledButton(qs(L10n::t("取消")), SecondaryButtonStyle{true}, w);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);

    // During a deletion a spinner stands in for both delete buttons; cancel stays available.
    if (m_working) {
        auto* spinner = new Spinner(14, w);
        spinner->setObjectName(QStringLiteral("workingSpinner"));
        row->addWidget(spinner);
    } else {
        auto* trash =
            new StyledButton(qs(L10n::t("移到废纸篓")), PrimaryButtonStyle{Theme::safetyColor(risk()), true}, w);
        trash->setObjectName(QStringLiteral("trashButton"));
        trash->setSymbol("trash");
        // Another page's deletion may be running: one at a time.
        const bool usable = !chosen.empty() && !m_state.isDeleting();
        trash->setEnabled(usable);
        connect(trash, &QAbstractButton::clicked, this, [this] { deleteSelected(false); });
        row->addWidget(trash);
        // The permanent button exists only when AppState allows permanent deletion.
        if (m_state.permanentDeleteEnabled()) {
            auto* permanent = new StyledButton(qs(L10n::t("永久删除…")), SecondaryButtonStyle{true}, w);
            permanent->setObjectName(QStringLiteral("permanentButton"));
            permanent->setEnabled(usable);
            connect(permanent, &QAbstractButton::clicked, this, &SystemDataCleanupSheet::confirmPermanentDeletion);
            row->addWidget(permanent);
        }
    }
    Widgets::place(m_list.footerSlot, w);
    // The new footer can be taller (a wrapped summary or note), so the sheet is refitted.
    fitToText();
}

} // namespace qnt
