/*
 * Shows a modal dialog that confirms deleting a chosen set of leftover items of one application.
 * Static helpers derive the title, the counts line, the confirm label and the warnings from the
 * items alone (plus whether the application runs), so they need no dialog. The constructor builds
 * the header, a scrolling content area and the footer once; refresh rewrites the texts and
 * rebuilds the warnings and the item list, and runs at construction, on setItems and whenever the
 * running applications change. Confirming by the button or Return calls the supplied callback and
 * then accepts; Cancel and Escape reject without calling it.
 */
#include "views/apps/DeleteConfirmationSheet.h"

#include "l10n/Formatters.h"
#include "model/SharedBlocks.h"
#include "platform/PathUtils.h"
#include "views/controls/AppIconView.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/RoundedBox.h"
#include "views/controls/StyledButton.h"
#include "views/controls/Widgets.h"
#include "views/controls/WrappingLabel.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace qnt {

namespace {

// True when any item's kind is one of the given kinds; false for an empty item list.
bool anyOfKind(const std::vector<LeftoverItem>& items, std::initializer_list<LeftoverKind> kinds) {
    return std::any_of(items.begin(), items.end(), [&](const LeftoverItem& item) {
        return std::find(kinds.begin(), kinds.end(), item.kind) != kinds.end();
    });
}

struct WarningLook {
    const char* name; // the row's object name
    const char* symbol;
    QColor color;
    const char* text;
};

// The administrator case breaks out of the switch to the final return, so every warning gets a
// look.
WarningLook look(DeleteConfirmationSheet::Warning warning) {
    using W = DeleteConfirmationSheet::Warning;
    switch (warning) {
    case W::running:
        return {"runningWarning", "power", Theme::warning(),
                "应用正在运行，删除时将自动退出该应用；如未退出请手动退出。"};
    case W::sharedContainer:
        return {"sharedContainerWarning", "square.stack.3d.up.fill", Theme::danger(),
                "选中的「应用组容器」可能被同一开发者的其它应用共用，删除后可能影响其它应用。"};
    case W::userData:
        return {"userDataWarning", "folder.badge.questionmark", Theme::warning(),
                "选中的「应用数据 / 沙盒容器」可能包含文稿、数据库或登录状态，删除后无法恢复。"};
    case W::administrator:
        break;
    }
    return {"administratorWarning", "lock.shield.fill", Theme::secondary(),
            "部分项目位于 /Library 等系统目录，删除时会请求管理员密码。"};
}

QWidget* warningRow(const WarningLook& look, QWidget* parent) {
    // The row's fill is the warning colour at 7% opacity, under a symbol and text of the same
    // warning.
    auto* box = new RoundedBox(8, Theme::withOpacity(look.color, 0.07), parent);
    box->setObjectName(QString::fromLatin1(look.name));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(9, 9, 9, 9);
    row->setSpacing(8);
    auto* symbol = Widgets::symbol(look.symbol, 11, look.color, box);
    // The symbol is top-aligned with one pixel of top margin to sit beside the first line of
    // wrapped text.
    symbol->setContentsMargins(0, 1, 0, 0);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* text = Widgets::label(translated(look.text), AppFont::make(10), Theme::secondary(), box);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return box;
}

} // namespace

bool DeleteConfirmationSheet::includesBundle(const std::vector<LeftoverItem>& items) {
    return anyOfKind(items, {LeftoverKind::appBundle});
}

bool DeleteConfirmationSheet::hasUserData(const std::vector<LeftoverItem>& items) {
    return anyOfKind(items, {LeftoverKind::appSupport, LeftoverKind::container});
}

bool DeleteConfirmationSheet::hasShared(const std::vector<LeftoverItem>& items) {
    return anyOfKind(items, {LeftoverKind::groupContainer});
}

std::vector<DeleteConfirmationSheet::Warning> DeleteConfirmationSheet::warnings(const std::vector<LeftoverItem>& items,
                                                                                bool appRunning) {
    // Warnings come in a fixed order: running, shared container, user data, administrator. Nothing
    // selected gives no warnings.
    std::vector<Warning> shown;
    // Running only matters when the bundle itself is deleted: a running application with only its
    // caches selected gets no running warning.
    if (appRunning && includesBundle(items)) {
        shown.push_back(Warning::running);
    }
    if (hasShared(items)) {
        shown.push_back(Warning::sharedContainer);
    }
    if (hasUserData(items)) {
        shown.push_back(Warning::userData);
    }
    // One item needing administrator rights is enough for the administrator warning.
    if (std::any_of(items.begin(), items.end(), [](const LeftoverItem& item) { return item.requiresAdmin; })) {
        shown.push_back(Warning::administrator);
    }
    return shown;
}

QString DeleteConfirmationSheet::title(const InstalledApp& app, const std::vector<LeftoverItem>& items) {
    // Whether the bundle is among the items chooses between the uninstall title and the clean-up
    // title.
    return includesBundle(items) ? qs(L10n::format("确认卸载 %@？", {oneLineText(app.name)}))
                                 : qs(L10n::format("确认清理 %@ 的关联文件？", {oneLineText(app.name)}));
}

QString DeleteConfirmationSheet::countsLine(const std::vector<LeftoverItem>& items) {
    // What the deletion frees: a file two items share counts once, one a name elsewhere keeps not at all.
    const std::int64_t total = SharedBlocks::freed(SharedBlocks::partsOf(items));
    // The item count is the plain number of items, even when shared files make the freed size
    // smaller than the sizes added up.
    return qs(L10n::format("已选择 %@ 项 · %@", {Count::plain(items.size()), formattedBytesShort(total)}));
}

QString DeleteConfirmationSheet::confirmLabel(const std::vector<LeftoverItem>& items) {
    return includesBundle(items) ? qs(L10n::t("卸载并清理")) : qs(L10n::t("移到废纸篓"));
}

std::string DeleteConfirmationSheet::itemName(const InstalledApp& app, const LeftoverItem& item) {
    // The bundle is listed under the application's name; every other item under the last component
    // of its path.
    return item.kind == LeftoverKind::appBundle ? app.name : PathUtils::lastComponent(item.url);
}

DeleteConfirmationSheet::DeleteConfirmationSheet(AppState& state, InstalledApp app, std::vector<LeftoverItem> items,
                                                 std::function<void()> onConfirm, QWidget* parent)
    : QDialog(parent), m_state(state), m_app(std::move(app)), m_items(std::move(items)),
      m_onConfirm(std::move(onConfirm)) {
    QVBoxLayout* column = Widgets::sheetColumn(this, QSize(560, 520), qs(L10n::t("移到废纸篓")));
    // Sets the dialog's locale from the effective language code.
    setLocale(QLocale(QString::fromStdString(L10n::effectiveCode())));
    // A long application name takes more lines rather than going unread, and one with no room to
    // break in (no spaces) is broken inside rather than running past the sheet's edge.
    m_title = new WrappingLabel(QString(), this);
    m_title->setFont(AppFont::make(15, AppFont::Weight::semibold));
    Widgets::setColor(m_title, Theme::label());
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_counts = Widgets::label(QString(), AppFont::make(10.5), Theme::secondary(), this);
    m_counts->setObjectName(QStringLiteral("countsLabel"));
    column->addWidget(
        Widgets::sheetHeader(new AppIconView(m_state.appIcon(m_app.url), 42, false, this), m_title, m_counts, this));
    column->addWidget(Widgets::divider(Qt::Horizontal, this));

    QScrollArea* scroll = Widgets::clearVerticalScrollArea(this);
    m_content = new QWidget(scroll);
    m_content->setAutoFillBackground(false);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(16, 16, 16, 16);
    m_contentLayout->setSpacing(10);
    scroll->setWidget(m_content);
    column->addWidget(scroll, 1);
    column->addWidget(Widgets::divider(Qt::Horizontal, this));

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 16, 16, 16);
    footerRow->setSpacing(8);
    auto* note = new QHBoxLayout();
    note->setSpacing(5);
    note->addWidget(Widgets::symbol("trash", 9.5, Theme::tertiary(), footer));
    // The note gives way to the buttons, onto more lines where a language's words are long.
    auto* noteText =
        Widgets::label(qs(L10n::t("移到废纸篓，可从废纸篓恢复")), AppFont::make(9.5), Theme::tertiary(), footer);
    noteText->setWordWrap(true);
    note->addWidget(noteText, 1);
    footerRow->addLayout(note, 1);
    auto* cancel = new StyledButton(qs(L10n::t("取消")), SecondaryButtonStyle{true}, footer);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // The confirm button starts without text; refresh gives it the label that fits the items.
    m_confirm = new StyledButton(QString(), PrimaryButtonStyle{Theme::danger(), true}, footer);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    footerRow->addWidget(cancel);
    footerRow->addWidget(m_confirm);
    column->addWidget(footer);

    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QAbstractButton::clicked, this, &DeleteConfirmationSheet::confirm);
    // A change of running applications refreshes the sheet, so the running warning appears or
    // disappears while it is open.
    connect(&m_state, &AppState::runningBundleIDsChanged, this, &DeleteConfirmationSheet::refresh);
    refresh();
}

// Replaces the items and redraws the whole sheet from them.
void DeleteConfirmationSheet::setItems(std::vector<LeftoverItem> items) {
    m_items = std::move(items);
    refresh();
}

bool DeleteConfirmationSheet::appRunning() const {
    // Running is decided by the application's bundle identifier being in the state's running set.
    return m_state.runningBundleIDs().count(m_app.bundleID) > 0;
}

void DeleteConfirmationSheet::refresh() {
    m_title->setText(title(m_app, m_items));
    m_counts->setText(countsLine(m_items));
    m_confirm->setText(confirmLabel(m_items));

    // Removes the previous warnings and list first, so refresh can run any number of times without
    // rows piling up.
    Widgets::discardAll(m_contentLayout);
    for (Warning warning : warnings(m_items, appRunning())) {
        Widgets::place(m_contentLayout, warningRow(look(warning), m_content));
    }

    auto* list = new RoundedBox(8, Theme::withOpacity(Theme::label(), 0.03), m_content);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    for (const auto& item : m_items) {
        auto* row = new QWidget(list);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 5, 8, 5);
        line->setSpacing(8);
        // The symbol shows the item's kind, coloured by its risk.
        auto* symbol = Widgets::symbol(LeftoverKinds::icon(item.kind), 9.5, Theme::safetyColor(item.risk), row);
        symbol->setFixedWidth(16);
        line->addWidget(symbol);
        auto* text = new QVBoxLayout();
        text->setSpacing(1);
        auto* nameLabel = new ElidedLabel(oneLine(itemName(m_app, item)), Qt::ElideRight,
                                          AppFont::make(10.5, AppFont::Weight::medium), Theme::label(), row);
        nameLabel->setObjectName(QStringLiteral("itemName"));
        text->addWidget(nameLabel);
        text->addWidget(new ElidedLabel(oneLine(item.displayPath()), Qt::ElideMiddle,
                                        AppFont::make(8.5, AppFont::Weight::regular, AppFont::Design::monospaced),
                                        Theme::tertiary(), row));
        line->addLayout(text, 1);
        line->addWidget(Widgets::label(qs(formattedBytesShort(item.size)),
                                       AppFont::make(9.5, AppFont::Weight::regular, AppFont::Design::rounded),
                                       Theme::secondary(), row));
        rows->addWidget(row);
    }
    // The list box is still placed but hidden when there are no items.
    list->setVisible(!m_items.empty());
    Widgets::place(m_contentLayout, list);
    // The stretch after the content keeps warnings and list at the top of the scroll area.
    m_contentLayout->addStretch(1);
}

void DeleteConfirmationSheet::confirm() {
    // The callback is optional; the dialog is accepted either way.
    if (m_onConfirm) {
        m_onConfirm();
    }
    accept();
}

void DeleteConfirmationSheet::keyPressEvent(QKeyEvent* event) {
    // Return confirms (the items go to the Trash, from where they can be restored); Escape
    // is the dialog's own rejection.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the key keeps the dialog's own handling from acting on it as well.
        event->accept();
        confirm();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace qnt
