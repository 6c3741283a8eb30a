/*
 * Builds the welcome page once, in the constructor, inside a centred scrolling column. The column
 * holds an app mark with a glow and titles, three quick-action cards each wired to a scan of a
 * fixed location, a link that asks for a folder, a reflowing row of feature notes, and a full disk
 * access note with a button to the system privacy settings. Stretches above and below the content
 * centre it vertically. Only the access note changes afterwards: refresh shows it while the state
 * reports no full disk access, and it runs on every state change.
 */
#include "views/overview/WelcomeView.h"

#include "views/controls/AppMark.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/RoundedBox.h"
#include "views/controls/StyledButton.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/overview/QuickActionCard.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>
#include <vector>

namespace qnt {

namespace {

// One feature note: a small accent symbol beside a bold title over a dimmer detail line. The texts
// are translated here, so callers pass untranslated literals.
QWidget* feature(std::string_view icon, const char* title, const char* detail, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(Widgets::symbol(icon, 12, Theme::accent(), w));
    // Created without a parent; row->addLayout below takes ownership of it.
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(
        Widgets::label(translated(title), AppFont::make(10.5, AppFont::Weight::semibold), Theme::label(), w));
    texts->addWidget(Widgets::label(translated(detail), AppFont::make(9.5), Theme::tertiary(), w));
    row->addLayout(texts);
    return w;
}

} // namespace

WelcomeView::WelcomeView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    // The content is at most 860 wide and centred, and it scrolls when the window is shorter than
    // the column.
    QWidget* columnHost = Widgets::centeredScrollingColumn(this, 860, QMargins(44, 24, 44, 24));
    // The 28 taken off matches the column's bottom margin set just below.
    columnHost->setMinimumHeight(780 - 28);

    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 28);
    column->setSpacing(30);
    // Paired with the stretch after the note, so spare height is split evenly above and below the
    // content.
    column->addStretch(1);

    // Header
    auto* header = new QVBoxLayout();
    header->setSpacing(16);
    auto* mark = new AppMark(78, columnHost);
    // The effect is parented to the mark and installed on it; it gives an accent-tinted glow
    // offset 8 pixels downward.
    auto* glow = new QGraphicsDropShadowEffect(mark);
    glow->setColor(Theme::withOpacity(Theme::accent(), 0.28));
    glow->setBlurRadius(36);
    glow->setOffset(0, 8);
    mark->setGraphicsEffect(glow);
    header->addWidget(mark, 0, Qt::AlignHCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(8);
    auto* title = Widgets::label(qs(L10n::t("看清磁盘里的每一 GB")), AppFont::make(30, AppFont::Weight::bold),
                                 Theme::label(), columnHost);
    title->setAlignment(Qt::AlignCenter);
    titles->addWidget(title);
    auto* subtitle =
        Widgets::label(qs(L10n::t("分析目录占用、解释每个目录的用途与删除影响，并把 App 的关联文件一起找出来。")),
                       AppFont::make(13), Theme::secondary(), columnHost);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    subtitle->setFixedWidth(540);
    // The layout asks a wrapping label for its height before the width is known; give it the
    // height its text needs at its fixed width.
    subtitle->setMinimumHeight(subtitle->heightForWidth(540));
    titles->addWidget(subtitle, 0, Qt::AlignHCenter);
    header->addLayout(titles);
    column->addLayout(header);

    // Quick actions
    auto* quick = new QVBoxLayout();
    quick->setSpacing(12);
    auto* cards = new QHBoxLayout();
    cards->setSpacing(12);
    // The card texts stay untranslated here because QuickActionCard translates them itself.
    struct QuickActionContent {
        const char* icon;
        const char* title;
        const char* subtitle;
        const char* detail;
        QColor color;
    };
    const QuickActionContent contents[] = {
        {"house.fill", "个人文件夹", "扫描整个家目录，找出最占空间的内容", "~", Theme::accent()},
        {"square.grid.2x2.fill", "应用程序", "看看哪些 App 最占空间，并清理卸载残留", "/Applications",
         Theme::warning()},
        {"internaldrive.fill", "整块磁盘", "从根目录开始分析，建议先开启完全磁盘访问", "/", Theme::teal()},
    };
    // Kept in creation order, so the connects below match each card to its scan target by index.
    std::vector<QuickActionCard*> quickActions;
    for (const auto& content : contents) {
        auto* card = new QuickActionCard(content.icon, content.title, content.subtitle, content.detail, content.color,
                                         columnHost);
        cards->addWidget(card);
        quickActions.push_back(card);
    }
    // Card 0 scans the real home directory from AppState; the "~" in its detail line is display
    // text only.
    connect(quickActions[0], &QAbstractButton::clicked, this,
            [this] { m_state.performScan(AppState::realHomeDirectory()); });
    connect(quickActions[1], &QAbstractButton::clicked, this, [this] { m_state.performScan("/Applications"); });
    connect(quickActions[2], &QAbstractButton::clicked, this, [this] { m_state.performScan("/"); });
    quick->addLayout(cards);
    // A plain link, not a button: the three cards are the page's actions, this is the way around them.
    QToolButton* choose =
        Widgets::textButton(qs(L10n::t("或者选择其它文件夹…")), AppFont::make(11.5), Theme::accent(), columnHost);
    choose->setObjectName(QStringLiteral("chooseFolderLink"));
    choose->setIcon(Symbols::icon("folder.badge.plus", 11.5, Theme::accent()));
    choose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Both choosing the folder and starting the scan happen inside AppState.
    connect(choose, &QAbstractButton::clicked, this, [this] { m_state.chooseFolderAndScan(); });
    quick->addWidget(choose, 0, Qt::AlignHCenter);
    column->addLayout(quick);

    // Feature notes: side by side where they fit, else one above the other, each whole.
    auto* features = new ReflowRow(columnHost);
    features->setObjectName(QStringLiteral("featureRow"));
    features->setSpacing(18, 8);
    // Each note is created with the row as parent and then handed to addPart for layout.
    for (QWidget* note : {feature("text.book.closed.fill", "目录用途说明", "每个目录是干什么的", features),
                          feature("app.badge.checkmark", "应用残留扫描", "Bundle ID / 名称 / 容器", features),
                          feature("trash.slash.fill", "安全移到废纸篓", "可随时恢复，不直接删除", features)}) {
        features->addPart(note);
    }
    auto* featureRow = new QVBoxLayout();
    featureRow->setContentsMargins(0, 4, 0, 4);
    // Centred, so a row narrower than the column sits in the middle.
    featureRow->addWidget(features, 0, Qt::AlignHCenter);
    column->addLayout(featureRow);

    // Full disk access note
    auto* note = new RoundedBox(11, Theme::withOpacity(Theme::warning(), 0.08),
                                Theme::withOpacity(Theme::warning(), 0.25), 0.8, columnHost);
    // Caps the note at 700 wide; the stretches around it in noteLine let it grow up to that cap.
    note->setMaximumWidth(700);
    auto* noteColumn = new QVBoxLayout(note);
    noteColumn->setContentsMargins(16, 16, 16, 16);
    noteColumn->setSpacing(12);
    auto* noteRow = new QHBoxLayout();
    noteRow->setSpacing(12);
    noteRow->addWidget(Widgets::symbol("lock.shield.fill", 18, Theme::warning(), note));
    auto* noteTexts = new QVBoxLayout();
    noteTexts->setSpacing(2);
    noteTexts->addWidget(Widgets::label(qs(L10n::t("开启完全磁盘访问")), AppFont::make(11.5, AppFont::Weight::semibold),
                                        Theme::label(), note));
    auto* noteText = Widgets::label(
        qs(L10n::t("官网版需要完全磁盘访问权限才能扫描和清理整个磁盘。开启后即可获得完整的扫描和清理能力。")),
        AppFont::make(10.5), Theme::secondary(), note);
    noteText->setWordWrap(true);
    noteTexts->addWidget(noteText);
    // Stretch factor 1, so the text column takes the width left after the symbol and wraps within
    // it.
    noteRow->addLayout(noteTexts, 1);
    noteColumn->addLayout(noteRow);
    auto* open = new StyledButton(qs(L10n::t("打开系统设置开启")), PrimaryButtonStyle{Theme::accent(), true}, note);
    open->setSymbol("arrow.up.right.square");
    // Only opens the settings pane and touches no state; the note hides when a later refresh finds
    // full disk access.
    connect(open, &QAbstractButton::clicked, this, [] {
        DesktopServices::openUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
    });
    noteColumn->addWidget(open, 0, Qt::AlignLeft);
    // Centred between stretches rather than by alignment: the note then has one width, up to its
    // limit, both when its wrapped text is measured and when it is drawn.
    auto* noteLine = new QHBoxLayout();
    noteLine->addStretch(1);
    // Weight 100 against 1 on each side: with 800 available the note reaches its 700 maximum and
    // each side stretch gets 50.
    noteLine->addWidget(note, 100);
    noteLine->addStretch(1);
    column->addLayout(noteLine);
    note->setObjectName(QStringLiteral("fdaNote"));
    // Kept so that refresh can toggle it directly.
    m_fdaNote = note;
    column->addStretch(1);

    // Connected before the first refresh so the note follows every later change; the direct call
    // sets its initial visibility.
    connect(&m_state, &AppState::changed, this, &WelcomeView::refresh);
    refresh();
}

void WelcomeView::refresh() {
    m_fdaNote->setVisible(!m_state.hasFullDiskAccess());
}

} // namespace qnt
