/*
 * Builds a page that has no state and no actions. The constructor asks
 * Widgets::centeredScrollingColumn for a host widget and stacks four pieces in it from top to
 * bottom: the header, the section title, the content card and the footer note. Each helper creates
 * its widgets under the parent it is given and returns the outermost one, which the constructor's
 * column then places. The content card holds a note, a divider and a row of two SponsorQRCodeCard
 * widgets that share the row's width equally.
 */
#include "views/settings/SponsorView.h"

#include "views/controls/RoundedBox.h"
#include "views/controls/Widgets.h"
#include "views/settings/SponsorQRCodeCard.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qnt {

SponsorView::SponsorView(QWidget* parent) : QWidget(parent) {
    // The column goes into the host that the helper returns, not into this view directly; the
    // width and the margins are passed to the helper as given.
    QWidget* host = Widgets::centeredScrollingColumn(this, 820, QMargins(24, 24, 24, 24));
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(header(host));
    column->addWidget(sectionTitle(host));
    column->addWidget(contentCard(host));
    column->addWidget(footerNote(host));
    // The stretch takes up any leftover height, so the four pieces stay packed at the top when the
    // host is taller than they need.
    column->addStretch(1);
}

QWidget* SponsorView::header(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(Widgets::label(qs(L10n::t("赞助开发者")),
                                     AppFont::make(24, AppFont::Weight::bold, AppFont::Design::rounded), Theme::label(),
                                     w));
    auto* box = new RoundedBox(10, Theme::withOpacity(Theme::label(), 0.035),
                               Theme::withOpacity(Theme::separator(), 0.45), 0.8, w);
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(14, 12, 14, 12);
    auto* statement =
        Widgets::label(qs(L10n::t("全部功能永久免费。赞助完全自愿：不会解锁任何内容，也不影响后续更新。")),
                       AppFont::make(11.5), Theme::secondary(), box);
    // With word wrap the statement breaks into lines within the box's width instead of widening
    // the column.
    statement->setWordWrap(true);
    inside->addWidget(statement);
    column->addWidget(box);
    return w;
}

QWidget* SponsorView::sectionTitle(QWidget* parent) {
    auto* title =
        Widgets::label(qs(L10n::t("扫码赞助")), AppFont::make(15, AppFont::Weight::semibold), Theme::label(), parent);
    // The two-pixel top margin adds to the column's spacing of 16 between the title and the header
    // box above it.
    title->setContentsMargins(0, 2, 0, 0);
    return title;
}

QWidget* SponsorView::contentCard(QWidget* parent) {
    auto* card = new RoundedBox(12, Theme::panel(), Theme::withOpacity(Theme::separator(), 0.5), 0.8, parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto* note = Widgets::label(qs(L10n::t("全部功能永久免费，金额随意，完全自愿。")), AppFont::make(10.5),
                                Theme::secondary(), card);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addWidget(Widgets::divider(Qt::Horizontal, card));
    // This row layout has no parent yet; column->addLayout below takes it over.
    auto* codes = new QHBoxLayout();
    codes->setContentsMargins(0, 4, 0, 4);
    codes->setSpacing(18);
    auto* alipay = new SponsorQRCodeCard("alipay-qr", "支付宝", card);
    // Distinct object names tell the two cards apart among the card's children.
    alipay->setObjectName(QStringLiteral("alipayCard"));
    auto* wepay = new SponsorQRCodeCard("wepay-qr", "微信支付", card);
    wepay->setObjectName(QStringLiteral("wepayCard"));
    // Both cards get stretch 1, so each takes half of the row's width after the 18-pixel gap;
    // AlignTop keeps the shorter card at the top instead of centring it.
    codes->addWidget(alipay, 1, Qt::AlignTop);
    codes->addWidget(wepay, 1, Qt::AlignTop);
    column->addLayout(codes);
    return card;
}

QWidget* SponsorView::footerNote(QWidget* parent) {
    auto* note = Widgets::label(qs(L10n::t("完全免费，赞助完全自愿；金额随意，不影响任何功能。")), AppFont::make(9.5),
                                Theme::tertiary(), parent);
    note->setWordWrap(true);
    return note;
}

} // namespace qnt
