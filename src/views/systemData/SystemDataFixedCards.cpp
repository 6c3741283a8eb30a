/*
 * Builds the three fixed cards of the System Data page: an explainer of what the category is, a
 * legend of the macOS storage categories with their risk badges, and three columns of handling
 * suggestions. Each public function creates a card through namedCard, fills its content layout
 * with rows from the file-local helpers, and hands the card back to the caller. The helpers build
 * only layout and labels, and none of them keeps state. Every shown string passes through L10n::t,
 * so a card shows the interface language in force when it is built.
 */
#include "views/systemData/SystemDataFixedCards.h"

#include "views/controls/PanelCard.h"
#include "views/controls/RiskBadge.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"
#include "views/systemData/SystemDataWidgets.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace qnt::SystemDataFixedCards {

namespace {

using AppFont::Weight;
using SystemDataWidgets::Dot;
using SystemDataWidgets::namedCard;
using SystemDataWidgets::text;
using SystemDataWidgets::wrapped;

// A bullet of the explainer card.
QWidget* explainerBullet(const std::string& shown, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QFont font = AppFont::make(10);
    // The dot is given the bullet font's line height with top alignment, so it sits beside the
    // first line of the bullet rather than beside the middle of a wrapped paragraph.
    row->addWidget(new Dot(Theme::withOpacity(Theme::accent(), 0.6), 4, QFontMetricsF(font).height(), w), 0,
                   Qt::AlignTop);
    // Stretch 1 gives the text all the width the dot does not take, so long bullets wrap instead
    // of widening the row.
    row->addWidget(wrapped(qs(shown), font, Theme::secondary(), w), 1, Qt::AlignTop);
    return w;
}

// One row of the storage-categories card.
QWidget* categoryRow(const QColor& color, const std::string& title, SafetyLevel safety, const std::string& body,
                     QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    auto* titleText = text(title, AppFont::make(10.5, Weight::semibold), Theme::label(), w);
    auto* badge = new RiskBadge(safety, true, w);
    // Beside the middle of the title line, which is as tall as the taller of the title and its badge.
    const double titleLineHeight = std::max(titleText->sizeHint().height(), badge->sizeHint().height());
    // Worked case: a title hint 15 pixels tall beside a badge 18 pixels tall gives 18, so the
    // 7-pixel dot lines up with the badge-height line rather than with the shorter title text.
    row->addWidget(new Dot(color, 7, titleLineHeight, w), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(6);
    titleLine->addWidget(titleText);
    titleLine->addWidget(badge);
    // The trailing stretch keeps the title and badge packed to the left instead of spreading them
    // across the row.
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    column->addWidget(wrapped(qs(body), AppFont::make(9.5), Theme::secondary(), w));
    row->addLayout(column, 1);
    return w;
}

// One column of the suggestions card.
QWidget* suggestionColumn(const std::string& title, const QColor& color, const std::vector<std::string>& items,
                          QWidget* parent) {
    auto* w = new QWidget(parent);
    // The expanding horizontal policy, together with the stretch factor of 1 that suggestionsCard
    // gives each column, lets the columns share the row's width.
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout();
    head->setSpacing(5);
    head->addWidget(new Dot(color, 6, 0, w));
    head->addWidget(text(title, AppFont::make(10, Weight::semibold), Theme::label(), w));
    head->addStretch(1);
    column->addLayout(head);
    for (const auto& item : items) {
        auto* line = new QHBoxLayout();
        line->setSpacing(5);
        // Each item gets a top-aligned middle-dot marker, so the marker stays level with the first
        // line when the item wraps.
        line->addWidget(Widgets::label(QStringLiteral("·"), AppFont::make(10), Theme::tertiary(), w), 0, Qt::AlignTop);
        line->addWidget(wrapped(qs(item), AppFont::make(9.5), Theme::secondary(), w), 1, Qt::AlignTop);
        column->addLayout(line);
    }
    // The closing stretch holds the items at the top when a neighbouring column is taller.
    column->addStretch(1);
    return w;
}

} // namespace

QWidget* explainerCard(QWidget* parent) {
    auto* card = namedCard("explainerCard", 16, 10, parent);
    auto* column = card->contentLayout();
    auto* head = new QHBoxLayout();
    head->setSpacing(7);
    head->addWidget(Widgets::symbol("questionmark.circle.fill", 12, Theme::accent(), card));
    head->addWidget(
        text(L10n::t("System Data 不是一个目录"), AppFont::make(13, Weight::semibold), Theme::label(), card));
    head->addStretch(1);
    column->addLayout(head);
    // clang-format off
    const std::string explanation = L10n::t("macOS 设置里的“macOS / System Data / Documents / Developer”来自 Spotlight 元数据与 APFS 统计，并不是磁盘上真实存在的几个文件夹。System Data 是一个兜底分类：凡是没被归入文档、应用、媒体等类别的数据，都会落在这里。");
    // clang-format on
    auto* body = wrapped(qs(explanation), AppFont::make(11), Theme::secondary(), card);
    // The translated text is HTML-escaped before it is wrapped in a div, so characters such as <
    // or & in a translation are not read as markup. The line height is set two pixels above the
    // font's own height, so a 15-pixel font gives line-height:17px.
    body->setText(QStringLiteral("<div style='line-height:%1px'>%2</div>")
                      .arg(QFontMetricsF(body->font()).height() + 2)
                      .arg(body->text().toHtmlEscaped()));
    // Setting rich text explicitly makes the label render the div and its style instead of
    // depending on automatic format detection.
    body->setTextFormat(Qt::RichText);
    column->addWidget(body);
    auto* bullets = new QHBoxLayout();
    bullets->setSpacing(18);
    for (const std::string& bullet :
         {L10n::t("缓存、日志、应用支持文件、沙盒容器"), L10n::t("APFS 本地快照与“可清除”空间"),
          L10n::t("Xcode 缓存、iOS 备份、虚拟机镜像、云盘缓存")}) {
        // Each bullet gets stretch 1 and top alignment, so the three bullets share the row's width
        // and start level even when they wrap to different heights.
        bullets->addWidget(explainerBullet(bullet, card), 1, Qt::AlignTop);
    }
    column->addLayout(bullets);
    auto* note = new QHBoxLayout();
    note->setSpacing(6);
    note->addWidget(Widgets::symbol("info.circle", 9, Theme::tertiary(), card));
    // clang-format off
    const std::string footnote = L10n::t("本页按路径求和，和系统设置的数字不会完全一致：快照、克隆文件、可清除空间和 Spotlight 分类方式都会造成差异。");
    // clang-format on
    note->addWidget(wrapped(qs(footnote), AppFont::make(9.5), Theme::tertiary(), card), 1);
    column->addLayout(note);
    return card;
}

QWidget* categoriesCard(QWidget* parent) {
    auto* card = namedCard("categoriesCard", 0, 0, parent);
    auto* column = card->contentLayout();
    auto* head = new QWidget(card);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(16, 11, 16, 11);
    // The title and its caption wrap where the page is narrow.
    headRow->addWidget(Widgets::wordWrapLabel(qs(L10n::t("macOS 存储分类怎么理解")),
                                              AppFont::make(12.5, Weight::semibold), Theme::label(), head));
    // The stretch pushes the caption to the right edge while both labels stay free to wrap.
    headRow->addStretch(1);
    headRow->addWidget(
        Widgets::wordWrapLabel(qs(L10n::t("对照系统设置里的存储条")), AppFont::make(9.5), Theme::tertiary(), head));
    column->addWidget(head);
    column->addWidget(Widgets::divider(Qt::Horizontal, card));

    // The macOS and System Data rows share this neutral grey, while each other category has its
    // own colour.
    const QColor grey = QColor::fromRgbF(0.55, 0.55, 0.55);
    const struct {
        QColor color;
        std::string title;
        SafetyLevel safety;
        std::string text;
    } rows[] = {
        {grey, L10n::t("macOS"), SafetyLevel::system,
         L10n::t("系统卷、密封系统快照、系统自带应用、dyld 缓存。受 SIP 保护，不能手动删除；通过系统更新回收。")},
        {grey, L10n::t("系统数据"), SafetyLevel::caution,
         L10n::t("兜底分类：缓存、应用数据、容器、快照、备份、虚拟机镜像、云盘缓存、系统日志等。本页把它拆开。")},
        {Theme::warning(), L10n::t("应用程序"), SafetyLevel::caution,
         L10n::t("已安装的 App 本体。可以在“应用清理”中卸载，并选择性清理关联文件。")},
        {Theme::danger(), L10n::t("文档"), SafetyLevel::caution,
         L10n::t("个人文稿，以及被 Spotlight 归为文档的应用数据。删除前请确认。")},
        {Theme::positive(), L10n::t("开发"), SafetyLevel::safe,
         L10n::t("Xcode 缓存、归档、模拟器、真机调试符号。DerivedData / DeviceSupport 可以安全重建。")},
        {QColor::fromRgbF(0.95, 0.78, 0.20), L10n::t("废纸篓"), SafetyLevel::safe,
         L10n::t("废纸篓。清空废纸篓才会真正释放空间。")},
    };
    const std::size_t count = std::size(rows);
    // The loop uses an index so the divider can be left out after the last row; the six rows get
    // five dividers between them.
    for (std::size_t i = 0; i < count; ++i) {
        column->addWidget(categoryRow(rows[i].color, rows[i].title, rows[i].safety, rows[i].text, card));
        if (i + 1 < count) {
            column->addWidget(Widgets::insetDivider(44, card));
        }
    }
    return card;
}

QWidget* suggestionsCard(QWidget* parent) {
    auto* card = namedCard("suggestionsCard", 16, 10, parent);
    auto* column = card->contentLayout();
    column->addWidget(text(L10n::t("怎么处理这些空间？"), AppFont::make(12.5, Weight::semibold), Theme::label(), card));
    auto* row = new QHBoxLayout();
    row->setSpacing(18);
    // The columns run from the positive colour through warning to danger, matching their headings,
    // and each one has stretch 1 and top alignment so uneven item counts do not shift where the
    // columns start.
    row->addWidget(suggestionColumn(L10n::t("可以安全清理"), Theme::positive(),
                                    {L10n::t("用户缓存"), L10n::t("Xcode DerivedData"), L10n::t("真机调试符号"),
                                     L10n::t("Homebrew 缓存"), L10n::t("系统日志"), L10n::t("清空废纸篓")},
                                    card),
                   1, Qt::AlignTop);
    row->addWidget(suggestionColumn(L10n::t("需要确认"), Theme::warning(),
                                    {L10n::t("Application Support"), L10n::t("沙盒容器"), L10n::t("iOS 本地备份"),
                                     L10n::t("Docker / OrbStack"), L10n::t("Ollama / LM Studio 模型")},
                                    card),
                   1, Qt::AlignTop);
    row->addWidget(
        suggestionColumn(L10n::t("不要手动删"), Theme::danger(),
                         {L10n::t("/private/var/vm 交换文件"), L10n::t("邮件 / 信息数据库"),
                          L10n::t("iCloud 云盘与云盘缓存"), L10n::t("Group Containers"), L10n::t("系统缓存与系统扩展")},
                         card),
        1, Qt::AlignTop);
    column->addLayout(row);
    return card;
}

} // namespace qnt::SystemDataFixedCards
