/*
 * Builds the navigation column: a header with the mark and name, titled groups of section rows,
 * and a card at the bottom that reports full disk access. A row click sets the shared state's
 * section. Each change signal from the state runs refresh, which moves the highlight, recounts the
 * applications and repaints the card. The card paints itself from the state and measures its
 * height from its wrapped hint, so the layout can give it the height its width needs.
 */
#include "views/SidebarView.h"

#include "services/AppInventory.h"
#include "views/AppMark.h"
#include "views/Painting.h"
#include "views/Platform.h"
#include "views/RoundedBox.h"
#include "views/SidebarRow.h"
#include "views/Symbols.h"
#include "views/Text.h"
#include "views/Theme.h"
#include "views/Typography.h"
#include "views/Widgets.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qnt {

namespace {

// The full disk access card: status dot, title, state and a hint; opens the privacy settings.
class FdaCard : public QAbstractButton {
public:
    FdaCard(const AppState& state, QWidget* parent) : QAbstractButton(parent), m_state(state) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The size hint assumes a width of 180. The height for the real width comes from
    // heightForWidth.
    QSize sizeHint() const override { return {180, int(std::ceil(contentHeight(180)))}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return int(std::ceil(contentHeight(w))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 0.7 px outline inside the widget's bounds.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        Painting::fillRounded(painter, r, 9, Theme::withOpacity(Theme::panel(), 0.7));
        Painting::strokeInside(painter, r, 9, Theme::withOpacity(Theme::separator(), 0.45), 0.7);
        const bool granted = m_state.hasFullDiskAccess();
        // Content sits 10 px inside the card, the same margin that contentHeight adds above and
        // below.
        const QRectF c = r.adjusted(10, 10, -10, -10);
        const QFont titleFont = AppFont::make(10.5, AppFont::Weight::medium);
        const QFont smallFont = AppFont::make(9.5);
        const QFontMetricsF tm(titleFont);
        painter.setPen(Qt::NoPen);
        painter.setBrush(granted ? Theme::positive() : Theme::warning());
        // The 6 px dot is centred on the title line, with its top half a line down minus its
        // radius of 3.
        painter.drawEllipse(QRectF(c.left(), c.top() + tm.height() / 2 - 3, 6, 6));
        const QString status = granted ? qs(L10n::t("已开启")) : qs(L10n::t("未开启"));
        const QFontMetricsF sm(smallFont);
        const double chevronW = 10;
        // Long translations of the title give way to the status text instead of running into it.
        const double titleW = c.width() - 12 - chevronW - 6 - sm.horizontalAdvance(status) - 6;
        painter.setFont(titleFont);
        painter.setPen(Theme::label());
        // The title starts 12 px in, after the dot. Its width is what is left after the chevron,
        // the status text and their 6 px gaps. For example, a content width of 150 and a 40 px
        // status give 150 - 12 - 10 - 6 - 40 - 6 = 76.
        painter.drawText(QRectF(c.left() + 12, c.top(), titleW, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         tm.elidedText(qs(L10n::t("完全磁盘访问")), Qt::ElideRight, titleW));
        Symbols::paint(painter, QRectF(c.right() - chevronW, c.top(), chevronW, tm.height()), "chevron.right",
                       Theme::tertiary(), 8);
        painter.setFont(smallFont);
        painter.setPen(Theme::secondary());
        // The status is right-aligned in a box that ends 6 px before the chevron, so it sits just
        // left of it.
        painter.drawText(QRectF(c.left(), c.top(), c.width() - chevronW - 6, tm.height()),
                         Qt::AlignRight | Qt::AlignVCenter, status);
        const QString hint =
            granted ? qs(L10n::t("已获得完整磁盘访问权限")) : qs(L10n::t("点击开启，以获得完整扫描和清理能力"));
        painter.setPen(granted ? Theme::tertiary() : Theme::warning());
        // The hint wraps below the title line after a 6 px gap, and it is shown in the warning
        // colour until access is granted.
        painter.drawText(QRectF(c.left(), c.top() + tm.height() + 6, c.width(), c.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, hint);
    }

private:
    double contentHeight(double width) const {
        const bool granted = m_state.hasFullDiskAccess();
        const QString hint =
            granted ? qs(L10n::t("已获得完整磁盘访问权限")) : qs(L10n::t("点击开启，以获得完整扫描和清理能力"));
        const QFontMetricsF tm(AppFont::make(10.5, AppFont::Weight::medium));
        const QFontMetricsF sm(AppFont::make(9.5));
        // The wrap width is the card's width less the 10 px margins on both sides, and 1000 is
        // only a tall enough box to lay the text out in. This measure must match paintEvent's
        // layout, so a change to the margins or fonts belongs in both.
        const QRectF bounds = sm.boundingRect(QRectF(0, 0, width - 20, 1000), Qt::TextWordWrap, hint);
        // For example, a 17 px title line and a 30 px two-line hint give 10 + 17 + 6 + 30 + 10 =
        // 73.
        return 10 + tm.height() + 6 + bounds.height() + 10;
    }
    const AppState& m_state;
};

} // namespace

SidebarView::SidebarView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    // The column keeps a fixed width of 218 px. Its labels elide and the card's hint wraps within
    // that width.
    setFixedWidth(218);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 10);
    headerRow->setSpacing(10);
    headerRow->addWidget(new AppMark(34, header));
    auto* names = new QVBoxLayout();
    names->setSpacing(1);
    names->addWidget(Widgets::label(qs(L10n::t("QNTarnivale")), AppFont::make(15, AppFont::Weight::semibold),
                                    Theme::label(), header));
    names->addWidget(Widgets::label(qs(L10n::t("磁盘空间分析")), AppFont::make(10.5), Theme::secondary(), header));
    headerRow->addLayout(names);
    headerRow->addStretch(1);
    column->addWidget(header);

    struct Group {
        const char* title;
        std::vector<AppState::Section> rows;
    };
    using S = AppState::Section;
    // Group titles stay untranslated keys here and go through translated() when their labels are
    // made.
    const std::vector<Group> groups = {
        {"洞察", {S::overview, S::analysis}},
        {"深入", {S::largeFiles, S::duplicates}},
        {"系统", {S::systemData, S::extensions}},
        {"工具", {S::apps, S::settings, S::about, S::sponsor}},
    };
    for (const auto& group : groups) {
        auto* title = Widgets::label(translated(group.title), AppFont::make(10.5, AppFont::Weight::semibold),
                                     Theme::tertiary(), this);
        title->setContentsMargins(18, 10, 18, 4);
        column->addWidget(title);
        for (S section : group.rows) {
            auto* row = new SidebarRow(section, this);
            // A click only sets the state's section. The highlight moves later, when the state's
            // change signal reaches refresh.
            connect(row, &QAbstractButton::clicked, this, [this, section] { m_state.setSection(section); });
            // refresh reads this map, and sidebarRow returns null for any section that no group
            // lists.
            m_rows[section] = row;
            column->addWidget(row);
        }
    }
    column->addStretch(1);

    // The card sits in a frame of the same look.
    auto* frame = new RoundedBox(9, Theme::withOpacity(Theme::panel(), 0.7),
                                 Theme::withOpacity(Theme::separator(), 0.45), 0.7, this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(10, 10, 10, 10);
    // The card sits inside the frame's 10 px margins, and its heightForWidth sizes it within them.
    auto* card = new FdaCard(m_state, frame);
    // A click hands this settings link to Platform::openUrl, which opens it with the default
    // handler and drops an invalid URL.
    connect(card, &QAbstractButton::clicked, this,
            [] { Platform::openUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"); });
    // The card is kept so that refresh can repaint it and fdaCard can return it.
    m_fdaCard = card;
    frameLayout->addWidget(card);
    auto* framePad = new QVBoxLayout();
    framePad->setContentsMargins(12, 0, 12, 12);
    framePad->addWidget(frame);
    column->addLayout(framePad);

    connect(&m_state, &AppState::changed, this, &SidebarView::refresh);
    // This first call sets the highlight and the count before any change signal arrives.
    refresh();
}

SidebarRow* SidebarView::sidebarRow(AppState::Section section) const {
    auto it = m_rows.find(section);
    return it == m_rows.end() ? nullptr : it->second;
}

void SidebarView::refresh() {
    for (auto& [section, row] : m_rows) {
        // Only the row for the state's section is highlighted.
        row->setSelected(section == m_state.section());
    }
    // The applications row counts the listed applications that are not system ones, recounted on
    // every change; nothing is shown until a list exists.
    const auto& apps = m_state.apps();
    const auto userApps = std::count_if(apps.begin(), apps.end(), [](const InstalledApp& a) { return !a.isSystem; });
    // The tools group always builds the applications row, so this lookup finds it. An empty list
    // gives an empty count, so no number shows, and a list of only system applications shows 0.
    m_rows[AppState::Section::apps]->setCount(apps.empty() ? QString() : QString::number(userApps));
    // The card reads the access state when it paints, so a repaint is enough to show a change.
    m_fdaCard->update();
}

void SidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Only the background is painted here, because the rows and the card paint themselves.
    painter.fillRect(rect(), Theme::sidebar());
}

} // namespace qnt
