/*
 * Builds an off-screen copy of the main window's content. PreviewSidebar stacks the window's
 * header, four labelled groups of section rows and a card about the authorised folders in one
 * column, and PreviewShell sets it beside a divider and a detail area that holds the page for the
 * state's current section. Both read the same AppState. The sidebar re-marks its rows and refits
 * itself on every changed signal. The shell swaps its page on sectionChanged. A row click sets the
 * state's section, and that reaches the shell only through the signal.
 */
#include "preview/PreviewShell.h"

#include "views/controls/Widgets.h"
#include "views/shell/RootView.h"
#include "views/shell/SidebarRow.h"
#include "views/shell/SidebarView.h"
#include "views/shell/StatusCard.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

namespace qnt {

// The sidebar of the rendered window: the window's header and rows, laid out as a plain column.
class PreviewSidebar : public QWidget {
public:
    // Starts at the column's designed width; refresh may widen it later. The first group label
    // gets no extra space above it and each later one gets 12.
    explicit PreviewSidebar(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
        setFixedWidth(SidebarView::kColumnWidth);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(SidebarView::header(this));

        using S = AppState::Section;
        column->addWidget(sectionLabel(qs(L10n::t("洞察")), 0));
        addRows(column, {S::overview, S::analysis});
        column->addWidget(sectionLabel(qs(L10n::t("深入")), 12));
        addRows(column, {S::largeFiles, S::duplicates});
        column->addWidget(sectionLabel(qs(L10n::t("系统")), 12));
        addRows(column, {S::systemData, S::extensions});
        column->addWidget(sectionLabel(qs(L10n::t("工具")), 12));
        addRows(column, {S::apps, S::settings, S::about, S::sponsor});
        // The stretch takes the leftover height, so the permission card sits at the bottom of the
        // column.
        column->addStretch(1);

        // m_card and every row must exist before the refresh call at the end, because refresh uses
        // both m_card and the apps entry of m_rows.
        m_card = permissionCard();
        auto* cardPad = new QVBoxLayout();
        cardPad->setContentsMargins(12, 12, 12, 12);
        cardPad->addWidget(m_card);
        column->addLayout(cardPad);

        connect(&m_state, &AppState::changed, this, &PreviewSidebar::refresh);
        refresh();
    }

protected:
    // Painting the fill here covers the column's whole rectangle, including the gaps between rows
    // and labels.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::sidebar());
    }

private:
    // One group label, already translated, with extra space above it for every group but the first.
    QLabel* sectionLabel(const QString& text, int spaceAbove) {
        auto* label = Widgets::label(text, AppFont::make(9.5, AppFont::Weight::semibold), Theme::tertiary(), this);
        label->setContentsMargins(18, spaceAbove, 18, 4);
        return label;
    }

    // Each row is named by its section's raw value, and its click sets that section on the state.
    // m_rows maps each section to its row for refresh. If a section were listed twice, the map
    // would keep only the later row, while both rows stay in the column.
    void addRows(QVBoxLayout* column, std::initializer_list<AppState::Section> sections) {
        for (const AppState::Section section : sections) {
            auto* row = new SidebarRow(section, SidebarRow::Look{0.12, AppFont::Weight::regular}, this);
            row->setObjectName(QString::fromStdString(AppSections::rawValue(section)));
            connect(row, &QAbstractButton::clicked, this, [this, section] { m_state.setSection(section); });
            m_rows[section] = row;
            column->addWidget(row);
        }
    }

    // The authorised folders: how many there are, or that none is; the card leads nowhere.
    StatusCard* permissionCard() {
        // The card gets a callable rather than fixed content, so what it shows follows the state
        // whenever it asks. NoFocus keeps keyboard focus off it.
        auto* card = new StatusCard([this] { return PreviewShell::permissionContent(m_state); }, false, this);
        card->setObjectName(QStringLiteral("permissionCard"));
        card->setFocusPolicy(Qt::NoFocus);
        return card;
    }

    // Marks exactly one row selected, the one for the state's section. The apps row shows the
    // count that SidebarView::userAppCount gives.
    void refresh() {
        for (auto& [section, row] : m_rows) {
            row->setSelected(section == m_state.section());
        }
        m_rows[AppState::Section::apps]->setCount(SidebarView::userAppCount(m_state.apps()));
        m_card->updateGeometry();
        m_card->update();
        // Wider than designed only where a word needs it, as the window's column.
        setFixedWidth(std::max(SidebarView::kColumnWidth, layout()->minimumSize().width()));
    }

    AppState& m_state;
    std::map<AppState::Section, SidebarRow*> m_rows;
    StatusCard* m_card = nullptr;
};

PreviewShell::PreviewShell(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    // The fixed size is contentSize, 1340 x 840, so the capture always has those dimensions.
    setFixedSize(contentSize);
    Widgets::fillBackground(this, Theme::background());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new PreviewSidebar(m_state, this);
    row->addWidget(m_sidebar);
    row->addWidget(Widgets::divider(Qt::Vertical, this));
    auto* detail = new QWidget(this);
    Widgets::fillBackground(detail, Theme::background());
    m_detailLayout = new QHBoxLayout(detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(detail, 1);

    // Connected before the first showSection, so the initial page and every later change go
    // through the same path.
    connect(&m_state, &AppState::sectionChanged, this, &PreviewShell::showSection);
    showSection();
}

StatusCard::Content PreviewShell::permissionContent(const AppState& state) {
    // Any count below 1, zero or negative, gives the unauthorised content with a false first
    // field. Otherwise the first field is true and the count is formatted as plain digits.
    const std::int64_t count = state.authorizedDirectoryCount();
    if (count < 1) {
        return StatusCard::Content{false, L10n::t("已授权目录"), L10n::t("未授权"),
                                   L10n::t("授权目录后可扫描并清理其中的文件"), Theme::tertiary()};
    }
    return StatusCard::Content{true, L10n::t("已授权目录"), L10n::format("%@ 个", {Count::plain(count)}),
                               L10n::t("本地运行，数据不会离开这台 Mac"), Theme::tertiary()};
}

void PreviewShell::showSection() {
    // Nothing is rebuilt when a page exists for the same section, so a repeated sectionChanged
    // keeps the current page and its state.
    if (m_page && m_pageSection == m_state.section()) {
        return;
    }
    Widgets::discard(m_detailLayout, m_page);
    // The section is recorded before makePage, so the early return above compares against the page
    // that is about to be shown.
    m_pageSection = m_state.section();
    m_page = RootView::makePage(m_pageSection, m_state, m_detailLayout->parentWidget());
    m_page->setObjectName(QStringLiteral("page"));
    Widgets::place(m_detailLayout, m_page);
}

} // namespace qnt
