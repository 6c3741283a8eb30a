#include "views/shell/SidebarView.h"

#include "services/AppInventory.h"
#include "views/controls/AppMark.h"
#include "views/controls/RoundedBox.h"
#include "views/controls/Widgets.h"
#include "views/controls/WordWrapLabel.h"
#include "views/desktop/DesktopServices.h"
#include "views/shell/SidebarRow.h"
#include "views/shell/StatusCard.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qnt {

SidebarView::SidebarView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    setFixedWidth(kColumnWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = header(this);
    column->addWidget(m_header);

    // The destinations scroll where the column is too short for them all above the card (a large
    // text size in a window of its least height), rather than make the window taller.
    m_list = Widgets::clearVerticalScrollArea(this);
    m_list->setObjectName(QStringLiteral("destinations"));
    auto* destinations = new QWidget(m_list);
    destinations->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(destinations);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    struct Group {
        const char* title;
        std::vector<AppState::Section> rows;
    };
    using S = AppState::Section;
    const std::vector<Group> groups = {
        {"洞察", {S::overview, S::analysis}},
        {"深入", {S::largeFiles, S::duplicates}},
        {"系统", {S::systemData, S::extensions}},
        {"工具", {S::apps, S::settings, S::about, S::sponsor}},
    };
    for (const auto& group : groups) {
        auto* title = new WordWrapLabel(translated(group.title), destinations);
        title->setFont(AppFont::make(10.5, AppFont::Weight::semibold));
        Widgets::setColor(title, Theme::tertiary());
        title->setContentsMargins(18, 10, 18, 4);
        rows->addWidget(title);
        for (S section : group.rows) {
            auto* row = new SidebarRow(section, destinations);
            row->setObjectName(QString::fromStdString(AppSections::rawValue(section)));
            connect(row, &QAbstractButton::clicked, this, [this, section] { m_state.setSection(section); });
            m_rows[section] = row;
            rows->addWidget(row);
        }
    }
    rows->addStretch(1);
    m_list->setWidget(destinations);
    m_destinations = destinations;
    m_list->viewport()->installEventFilter(this);
    column->addWidget(m_list, 1);

    // The card sits in a frame of the same look.
    auto* frame = new RoundedBox(9, Theme::withOpacity(Theme::panel(), 0.7),
                                 Theme::withOpacity(Theme::separator(), 0.45), 0.7, this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(10, 10, 10, 10);
    auto* card = new StatusCard(
        [this] {
            // Probed afresh at every drawing: access granted in the system settings shows at once.
            const bool granted = m_state.hasFullDiskAccess();
            return StatusCard::Content{
                granted, L10n::t("完全磁盘访问"), granted ? L10n::t("已开启") : L10n::t("未开启"),
                granted ? L10n::t("已获得完整磁盘访问权限") : L10n::t("点击开启，以获得完整扫描和清理能力"),
                granted ? Theme::tertiary() : Theme::warning()};
        },
        true, frame);
    connect(card, &QAbstractButton::clicked, this, [] {
        DesktopServices::openUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
    });
    m_fdaCard = card;
    m_cardFrame = frame;
    frameLayout->addWidget(card);
    auto* framePad = new QVBoxLayout();
    framePad->setContentsMargins(kCardMargin, 0, kCardMargin, kCardMargin);
    framePad->addWidget(frame);
    column->addLayout(framePad);

    connect(&m_state, &AppState::changed, this, &SidebarView::refresh);
    refresh();
}

QWidget* SidebarView::header(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 10);
    headerRow->setSpacing(10);
    headerRow->addWidget(new AppMark(34, header));
    auto* names = new QVBoxLayout();
    names->setSpacing(1);
    // A longer translation wraps between its words; the column is as wide as the longest word asks.
    const auto line = [header](const QString& text, const QFont& font, const QColor& color) {
        auto* label = new WordWrapLabel(text, header);
        label->setFont(font);
        Widgets::setColor(label, color);
        return label;
    };
    names->addWidget(line(qs(L10n::t("QNTarnivale")), AppFont::make(15, AppFont::Weight::semibold), Theme::label()));
    names->addWidget(line(qs(L10n::t("磁盘空间分析")), AppFont::make(10.5), Theme::secondary()));
    headerRow->addLayout(names, 1);
    return header;
}

QString SidebarView::userAppCount(const std::vector<InstalledApp>& apps) {
    if (apps.empty()) {
        return {};
    }
    return QString::number(std::count_if(apps.begin(), apps.end(), [](const InstalledApp& a) { return !a.isSystem; }));
}

void SidebarView::refresh() {
    for (auto& [section, row] : m_rows) {
        row->setSelected(section == m_state.section());
    }
    showChosenRow();
    // The applications row counts the listed applications that are not system ones, recounted on
    // every change; nothing is shown until a list exists.
    m_rows[AppState::Section::apps]->setCount(userAppCount(m_state.apps()));
    m_fdaCard->update();
    fitWidth();
}

void SidebarView::fitWidth() {
    // The destinations' scroll bar, where they scroll, takes its width from the rows.
    const int bar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    setFixedWidth(
        std::max({kColumnWidth, m_header->minimumSizeHint().width(), m_destinations->minimumSizeHint().width() + bar,
                  m_cardFrame->minimumSizeHint().width() + 2 * kCardMargin}));
}

void SidebarView::showChosenRow() {
    // Not before the list has its size: scrolled in a list still too short, the rows above would
    // stay out of sight once it grows.
    if (!m_list->isVisible()) {
        return;
    }
    if (const auto chosen = m_rows.find(m_state.section()); chosen != m_rows.end()) {
        m_list->ensureWidgetVisible(chosen->second, 0, 0);
    }
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        showChosenRow();
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::sidebar());
}

} // namespace qnt
