/*
 * Builds the About page: a header with the app mark, name and version, a card of outbound link
 * rows, and a privacy card. links trims trailing slashes from a website origin and derives the
 * link titles and URLs from it and a contact address. linkRow turns each link into a LinkRow whose
 * click checks the URL and passes it to an opener, which is the desktop service unless the caller
 * supplies one. The version comes from the bundle's info values, with a fallback.
 */
#include "views/settings/AboutView.h"

#include "platform/Bundle.h"
#include "views/controls/AppMark.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/settings/SettingsCard.h"
#include "views/style/AppFont.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

namespace {

using AppFont::Weight;

// A link row without button chrome: symbol, title, space, arrow; every point of it is clickable.
class LinkRow : public QAbstractButton {
public:
    // The translated title becomes both the button text and the accessible name; the link is kept
    // for its symbol.
    LinkRow(AboutView::Link link, QWidget* parent) : QAbstractButton(parent), m_link(std::move(link)) {
        setText(translated(m_link.title));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        // Fills the card's width at the fixed height from sizeHint.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetricsF metrics(AppFont::make(11));
        // The width adds the 16-pixel symbol strip, an 8 gap, the title, an 8 gap and 12 for the
        // arrow. The height is the taller of the font's line height and its scaled size, rounded
        // up, plus 4.
        return {int(std::ceil(16 + 8 + metrics.horizontalAdvance(text()) + 8 + 12)),
                int(std::ceil(std::max(metrics.height(), AppFont::scaledSize(11)))) + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Dimmed to 70% opacity while pressed; the symbol and the title share this colour.
        const QColor color = isDown() ? Theme::withOpacity(Theme::accent(), 0.7) : Theme::accent();
        const QRectF r = rect();
        Symbols::paint(painter, QRectF(0, 0, 16, r.height()), m_link.symbol, color, 11);
        // The arrow strip is the scaled 8-point size plus 2, placed against the right edge.
        const double arrowWidth = std::ceil(AppFont::scaledSize(8)) + 2;
        const QRectF arrow(r.width() - arrowWidth, 0, arrowWidth, r.height());
        Symbols::paint(painter, arrow, "arrow.up.right", Theme::tertiary(), 8);
        const QFont font = AppFont::make(11);
        painter.setFont(font);
        painter.setPen(color);
        // The title runs from x = 24 to 8 short of the arrow, clamped at zero, and is elided to
        // fit, so a narrow row shortens the title instead of overlapping the arrow.
        const QRectF title(24, 0, std::max(0.0, arrow.left() - 8 - 24), r.height());
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                         elided(QFontMetricsF(font), text(), Qt::ElideRight, title.width()));
    }

private:
    AboutView::Link m_link;
};

} // namespace

AboutView::AboutView(URLOpener opener, QWidget* parent) : QWidget(parent) {
    // A null opener falls back to the desktop service, so the rows always have somewhere to send
    // URLs.
    if (!opener) {
        opener = DesktopServices::openUrl;
    }
    QWidget* host = Widgets::centeredScrollingColumn(this, 760, QMargins(24, 24, 24, 24));
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(header(host));

    auto* linksCard = new SettingsCard("关于", "info.circle", host);
    linksCard->setObjectName("linksCard");
    for (const Link& link : links()) {
        linksCard->contentLayout()->addWidget(linkRow(link, opener, linksCard));
    }
    column->addWidget(linksCard);

    auto* privacyCard = new SettingsCard("隐私", "lock.shield", host);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(Widgets::symbol("checkmark.seal.fill", 12, Theme::positive(), privacyCard), 0, Qt::AlignTop);
    auto* statement = Widgets::label(qs(L10n::t("所有扫描与清理都在本机完成，不会上传任何数据。")), AppFont::make(10.5),
                                     Theme::secondary(), privacyCard);
    statement->setWordWrap(true);
    row->addWidget(statement, 1, Qt::AlignTop);
    privacyCard->contentLayout()->addLayout(row);
    column->addWidget(privacyCard);
    column->addStretch(1);
}

std::string AboutView::version() {
    // Falls back to 1.0.0 when the bundle has no short version string.
    return Bundle::infoValue("CFBundleShortVersionString").value_or("1.0.0");
}

std::vector<AboutView::Link> AboutView::links(const std::string& websiteOrigin, const std::string& contactAddress) {
    std::string origin = websiteOrigin;
    // Strips every trailing slash so the paths appended below join with exactly one; an origin
    // ending in two slashes loses both.
    while (!origin.empty() && origin.back() == '/') {
        origin.pop_back();
    }
    // The website row shows only the host parsed from the trimmed origin.
    const std::string host = QUrl(qs(origin)).host().toStdString();
    // This order is the order in which the rows appear in the card.
    return {
        {"官网：" + host, "globe", origin + "/"},
        {"联系邮箱：" + contactAddress, "envelope", "mailto:" + contactAddress},
        {"隐私政策", "hand.raised", origin + "/privacy/qntarnivale.html"},
        {"第三方组件与开源许可", "doc.text", origin + "/thirdparty.html"},
    };
}

std::vector<AboutView::Link> AboutView::links() {
    // Uses the origin and address fixed at build time by the QNT_WEBSITE_ORIGIN and
    // QNT_CONTACT_EMAIL macros.
    return links(QNT_WEBSITE_ORIGIN, QNT_CONTACT_EMAIL);
}

QAbstractButton* AboutView::linkRow(const Link& link, URLOpener opener, QWidget* parent) {
    auto* row = new LinkRow(link, parent);
    // Copied out so the lambda holds its own string, separate from the Link passed in.
    const std::string text = link.url;
    QObject::connect(row, &QAbstractButton::clicked, row, [text, opener = std::move(opener)] {
        // Parsed strictly; an invalid URL, one without a scheme, or a missing opener makes the
        // click do nothing.
        const QUrl url(qs(text), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && opener) {
            // Passed fully percent-encoded, so non-ASCII characters reach the opener escaped.
            opener(url.toString(QUrl::FullyEncoded).toStdString());
        }
    });
    return row;
}

QWidget* AboutView::header(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(16);
    row->addWidget(new AppMark(72, w));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addWidget(Widgets::label(qs(L10n::t("QNTarnivale")),
                                     AppFont::make(24, Weight::bold, AppFont::Design::rounded), Theme::label(), w));
    auto* versionLine =
        Widgets::label(qs(L10n::format("版本 %@ · 官网版", {version()})), AppFont::make(11), Theme::secondary(), w);
    versionLine->setObjectName("version");
    titles->addWidget(versionLine);
    titles->addWidget(
        Widgets::label(qs(L10n::t("本地磁盘空间分析与清理工具")), AppFont::make(11), Theme::secondary(), w));
    row->addLayout(titles);
    row->addStretch(1);
    return w;
}

} // namespace qnt
