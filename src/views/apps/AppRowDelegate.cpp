/*
 * Paints each row of the applications list by hand: the icon, the name with a running dot, a
 * system badge and version on a second line, and the size on the right. geometry() works out every
 * rectangle and text from the row's rect, the application and whether it runs. Both paint and
 * helpEvent call it, so tooltip hit-testing follows the drawn layout. Running and selected state
 * come from AppState each time a row is painted. Every row has the fixed height from rowHeight,
 * which depends only on the fonts.
 */
#include "views/apps/AppRowDelegate.h"

#include "app/AppEnvironment.h"
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "views/apps/AppListModel.h"
#include "views/controls/AppIconView.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/EmojiText.h"
#include "views/style/Painting.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qnt {

namespace {

constexpr double kPadX = 10;
constexpr double kPadY = 6;
constexpr double kIcon = 30;
constexpr double kSpacing = 9;
constexpr double kDot = 5;

QFont nameFont() {
    return AppFont::make(11.5, AppFont::Weight::medium);
}
QFont badgeFont() {
    return AppFont::make(8.5, AppFont::Weight::medium);
}
QFont versionFont() {
    return AppFont::make(9.5);
}
QFont sizeFont() {
    return AppFont::make(10, AppFont::Weight::medium, AppFont::Design::rounded);
}

// The badge adds 2 to its font height for padding. The line is as tall as the taller of the badge
// and the version text.
double secondLineHeight() {
    return std::max(QFontMetricsF(versionFont()).height(), QFontMetricsF(badgeFont()).height() + 2);
}

} // namespace

AppRowDelegate::AppRowDelegate(AppState& state, QObject* parent) : QStyledItemDelegate(parent), m_state(state) {}

double AppRowDelegate::rowHeight() {
    const double text = QFontMetricsF(nameFont()).height() + 2 + secondLineHeight();
    // The list's one point between rows belongs to each row.
    return std::ceil(2 * kPadY + std::max(kIcon, text)) + 1;
}

AppRowDelegate::Geometry AppRowDelegate::geometry(const QRectF& rowRect, const InstalledApp& app, bool running) {
    Geometry g;
    // Leaves out the last pixel, the gap between rows that rowHeight counts in.
    const QRectF row = rowRect.adjusted(0, 0, 0, -1);
    g.background = row.adjusted(4, 0, -4, 0);
    const QRectF inner = row.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    g.icon = QRectF(inner.left(), inner.center().y() - kIcon / 2, kIcon, kIcon);

    // Shows an ellipsis until the size is known.
    g.sizeText = app.sizeKnown ? qs(formattedBytesShort(app.size)) : QStringLiteral("…");
    const QFontMetricsF sizeMetrics(sizeFont());
    const double sizeWidth = sizeMetrics.horizontalAdvance(g.sizeText) + 1;
    g.size = QRectF(inner.right() - sizeWidth, inner.top(), sizeWidth, inner.height());

    const QFontMetricsF nameMetrics(nameFont());
    const double left = g.icon.right() + kSpacing;
    // Keeps a 4-pixel gap between the text column and the size. Clamped at zero below, so a narrow
    // row yields empty rectangles rather than negative ones.
    const double right = g.size.left() - 4;
    const double width = std::max(0.0, right - left);
    const double lineTwo = secondLineHeight();
    // Centres the two text lines together as one block against the icon.
    const double top = inner.center().y() - (nameMetrics.height() + 2 + lineTwo) / 2;

    // A running row keeps room for the dot plus a 4-pixel gap, so the name is elided earlier.
    const double dotRoom = running ? kDot + 4 : 0;
    g.nameText = elided(nameMetrics, oneLine(app.name), Qt::ElideMiddle, std::max(0.0, width - dotRoom));
    // The name rect takes the elided text's width, so the dot sits right after the text rather
    // than at the column's end.
    const double nameWidth = std::min(nameMetrics.horizontalAdvance(g.nameText), std::max(0.0, width - dotRoom));
    g.name = QRectF(left, top, nameWidth + 1, nameMetrics.height());
    if (running) {
        g.runningDot = QRectF(g.name.right() + 3, g.name.center().y() - kDot / 2, kDot, kDot);
    }

    double x = left;
    const double lineTop = top + nameMetrics.height() + 2;
    if (app.isSystem) {
        const QFontMetricsF badgeMetrics(badgeFont());
        const QSizeF badge(badgeMetrics.horizontalAdvance(qs(L10n::t("系统"))) + 8, badgeMetrics.height() + 2);
        g.systemBadge = QRectF(x, lineTop + (lineTwo - badge.height()) / 2, badge.width(), badge.height());
        x = g.systemBadge.right() + 4;
    }
    g.versionText = app.version.empty() ? QStringLiteral("—") : QStringLiteral("v") + oneLine(app.version);
    // The version spans the rest of the line and is elided when painted.
    g.version = QRectF(x, lineTop, std::max(0.0, right - x), lineTwo);
    return g;
}

QSize AppRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), int(rowHeight()));
}

void AppRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const AppListModel*>(index.model());
    const InstalledApp* app = model ? model->appAt(index.row()) : nullptr;
    if (!app) {
        return;
    }
    const bool running = m_state.runningBundleIDs().count(app->bundleID) > 0;
    // Selection is matched by the application's path.
    const bool selected = m_state.selectedAppID() == app->url;
    // Hover highlighting is turned off in snapshot mode.
    const bool hovering = !AppEnvironment::isSnapshot() && (option.state & QStyle::State_MouseOver);
    const Geometry g = geometry(option.rect, *app, running);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The selected tint takes precedence over the hover tint.
    if (selected) {
        Painting::fillRounded(*painter, g.background, 7, Theme::withOpacity(Theme::accent(), 0.12));
    } else if (hovering) {
        Painting::fillRounded(*painter, g.background, 7, Theme::withOpacity(Theme::label(), 0.04));
    }

    AppIconView::paint(*painter, g.icon, m_state.appIcon(app->url));

    painter->setFont(nameFont());
    painter->setPen(Theme::label());
    drawTextLine(*painter, g.name, Qt::AlignLeft | Qt::AlignVCenter, g.nameText);
    // The dot rect stays empty when the application is not running, because geometry only fills it
    // for running rows.
    if (!g.runningDot.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::positive());
        painter->drawEllipse(g.runningDot);
    }
    if (!g.systemBadge.isEmpty()) {
        Painting::fillCapsule(*painter, g.systemBadge, Theme::withOpacity(Theme::label(), 0.06));
        painter->setFont(badgeFont());
        painter->setPen(Theme::tertiary());
        painter->drawText(g.systemBadge, Qt::AlignCenter, qs(L10n::t("系统")));
    }
    painter->setFont(versionFont());
    painter->setPen(Theme::tertiary());
    painter->drawText(g.version, Qt::AlignLeft | Qt::AlignVCenter,
                      elided(QFontMetricsF(versionFont()), g.versionText, Qt::ElideRight, g.version.width()));
    painter->setFont(sizeFont());
    painter->setPen(Theme::secondary());
    painter->drawText(g.size, Qt::AlignRight | Qt::AlignVCenter, g.sizeText);
    painter->restore();
}

bool AppRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    const auto* model = qobject_cast<const AppListModel*>(index.model());
    const InstalledApp* app = model ? model->appAt(index.row()) : nullptr;
    // Anything other than a tooltip for a known row goes to the default handling.
    if (!event || !app || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const bool running = m_state.runningBundleIDs().count(app->bundleID) > 0;
    const Geometry g = geometry(option.rect, *app, running);
    // The mark is tiny: a little slack around it makes its tooltip reachable.
    const bool overDot = !g.runningDot.isEmpty() && g.runningDot.adjusted(-3, -3, 3, 3).contains(event->pos());
    // Over the dot, the tooltip says the application is running. Elsewhere it shows the
    // application's path for the whole row.
    return Widgets::showWholeText(view->viewport(), event, overDot ? qs(L10n::t("正在运行")) : qs(app->url),
                                  overDot ? g.runningDot.adjusted(-3, -3, 3, 3).toAlignedRect() : option.rect);
}

} // namespace qnt
