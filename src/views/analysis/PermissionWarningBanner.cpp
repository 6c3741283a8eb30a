/*
 * Builds the banner row once in the constructor: a warning symbol, a reflowing pair of texts, and
 * a button whose click asks the AppState to add an authorized directory. Only the message label is
 * kept as a member, so setCount is the one call that changes text after construction, and until it
 * is first called the message stays empty. paintEvent lays a faint warning-tinted fill under the
 * row, with a thin stronger line along its bottom edge.
 */
#include "views/analysis/PermissionWarningBanner.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace qnt {

PermissionWarningBanner::PermissionWarningBanner(AppState& state, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(8);
    row->addWidget(Widgets::symbol("lock.shield.fill", 10, Theme::warning(), this));
    // The two lines stand side by side where the page has the room, else one above the other, each
    // wrapping between its words: in some languages they are wider than a narrow window together.
    auto* texts = new ReflowRow(this);
    texts->setSpacing(8, 1);
    m_message =
        Widgets::wordWrapLabel(QString(), AppFont::make(10.5, AppFont::Weight::medium), Theme::secondary(), texts);
    m_message->setObjectName(QStringLiteral("bannerMessage"));
    texts->addPart(m_message);
    QLabel* hint = Widgets::wordWrapLabel(qs(L10n::t("在设置中添加授权目录后可获得更完整的结果")), AppFont::make(10),
                                          Theme::tertiary(), texts);
    hint->setObjectName(QStringLiteral("bannerHint"));
    texts->addPart(hint);
    texts->addStretch();
    row->addWidget(texts, 1);
    QToolButton* add = Widgets::textButton(qs(L10n::t("添加授权目录")), AppFont::make(10), Theme::accent(), this);
    AppState* s = &state;
    // The connection has this banner as its context, so it is dropped with the banner; the
    // captured state pointer must stay valid for as long as the button can be clicked.
    connect(add, &QToolButton::clicked, this, [s] { s->addAuthorizedDirectory(); });
    row->addWidget(add);
}

void PermissionWarningBanner::setCount(std::int64_t count) {
    // The count is grouped before it fills the format's slot, and each call replaces the whole
    // message, so only the latest count is shown.
    m_message->setText(qs(L10n::format("有 %@ 个目录因权限不足被跳过", {Count::grouped(count)})));
}

void PermissionWarningBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::withOpacity(Theme::warning(), 0.07));
    // The bottom rule is 0.6 pixel tall, flush with the bottom edge, at 0.15 opacity over the 0.07
    // fill.
    painter.fillRect(QRectF(0, height() - 0.6, width(), 0.6), Theme::withOpacity(Theme::warning(), 0.15));
}

} // namespace qnt
