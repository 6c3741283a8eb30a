/*
 * Turns symbol names into ligature words of an icon font and draws each as text, which the font
 * shapes into one glyph. The name table is built on first use. The font family is resolved once,
 * loading a font file into the application's font database when that family is not already known.
 * paint draws with font and ligature, and icon renders paint into a double-density pixmap.
 * knownNames lists the table's keys.
 */
#include "views/style/Symbols.h"

#include "views/style/AppFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace qnt::Symbols {

namespace {

// Symbol name → Material Icons ligature. Where the icon font has no exact twin the closest
// glyph stands in; outline and filled pairs share a glyph where the font has only one.
const std::map<std::string, std::string, std::less<>>& table() {
    // A function-local static is built on the first call, once, even with threads. The transparent
    // comparator std::less<> lets find take a std::string_view without building a std::string.
    static const std::map<std::string, std::string, std::less<>> map = {
        {"app", "apps"},
        {"app.badge.checkmark", "library_add_check"},
        {"app.dashed", "select_all"},
        {"app.fill", "apps"},
        {"applescript.fill", "code"},
        {"archivebox.fill", "archive"},
        {"arrow.clockwise", "refresh"},
        {"arrow.clockwise.circle.fill", "change_circle"},
        {"arrow.down.circle.fill", "download_for_offline"},
        {"arrow.right", "arrow_forward"},
        {"arrow.triangle.2.circlepath", "sync"},
        {"arrow.up.arrow.down", "swap_vert"},
        {"arrow.up.right", "north_east"},
        {"arrow.up.right.square", "open_in_new"},
        {"books.vertical.fill", "library_books"},
        {"camera.aperture", "camera"},
        {"chart.pie", "pie_chart_outline"},
        {"chart.pie.fill", "pie_chart"},
        {"checklist", "checklist"},
        {"checkmark", "check"},
        {"checkmark.circle", "check_circle_outline"},
        {"checkmark.circle.fill", "check_circle"},
        {"checkmark.seal", "verified"},
        {"checkmark.seal.fill", "verified"},
        {"checkmark.shield", "gpp_good"},
        {"checkmark.shield.fill", "verified_user"},
        {"checkmark.square.fill", "check_box"},
        {"chevron.left", "chevron_left"},
        {"chevron.left.forwardslash.chevron.right", "code"},
        {"chevron.right", "chevron_right"},
        {"clock.arrow.circlepath", "history"},
        {"cloud.fill", "cloud"},
        {"cpu", "memory"},
        {"cursorarrow.click", "ads_click"},
        {"cylinder.fill", "table_chart"},
        {"doc.fill", "insert_drive_file"},
        {"doc.on.doc", "file_copy"},
        {"doc.plaintext.fill", "receipt_long"},
        {"doc.richtext.fill", "picture_as_pdf"},
        {"doc.text", "description"},
        {"doc.text.fill", "description"},
        {"ellipsis", "more_horiz"},
        {"ellipsis.circle", "more_horiz"},
        {"envelope", "mail_outline"},
        {"envelope.fill", "mail"},
        {"exclamationmark.octagon.fill", "report"},
        {"exclamationmark.triangle.fill", "warning"},
        {"externaldrive.fill", "backup"},
        {"film.fill", "movie"},
        {"folder", "folder_open"},
        {"folder.badge.plus", "create_new_folder"},
        {"folder.badge.questionmark", "rule_folder"},
        {"folder.fill", "folder"},
        {"gauge.with.dots.needle.67percent", "speed"},
        {"gearshape.2.fill", "miscellaneous_services"},
        {"gearshape.fill", "settings"},
        {"globe", "language"},
        {"hammer.fill", "build"},
        {"hand.raised", "pan_tool"},
        {"heart", "favorite_border"},
        {"house", "home"},
        {"house.fill", "home"},
        {"info.circle", "info_outline"},
        {"info.circle.fill", "info"},
        {"internaldrive", "storage"},
        {"internaldrive.fill", "storage"},
        {"lightbulb.fill", "lightbulb"},
        {"lock.fill", "lock"},
        {"lock.shield", "shield"},
        {"lock.shield.fill", "security"},
        {"macwindow", "desktop_windows"},
        {"macwindow.and.cursorarrow", "open_in_browser"},
        {"magnifyingglass", "search"},
        {"menubar.dock.rectangle", "desktop_mac"},
        {"network", "lan"},
        {"person.badge.key.fill", "manage_accounts"},
        {"person.crop.circle.badge.checkmark", "how_to_reg"},
        {"photo.fill", "photo"},
        {"play.circle.fill", "play_circle"},
        {"plus", "add"},
        {"power", "power_settings_new"},
        {"puzzlepiece.extension.fill", "extension"},
        {"questionmark.circle.fill", "help"},
        {"questionmark.folder.fill", "topic"},
        {"scalemass", "scale"},
        {"shippingbox.fill", "inventory_2"},
        {"sidebar.squares.right", "view_sidebar"},
        {"slider.horizontal.3", "tune"},
        {"sparkle.magnifyingglass", "saved_search"},
        {"square", "check_box_outline_blank"},
        {"square.dashed", "border_clear"},
        {"square.grid.2x2", "grid_view"},
        {"square.grid.2x2.fill", "grid_view"},
        {"square.on.square", "filter_none"},
        {"square.stack.3d.up.fill", "layers"},
        {"text.book.closed.fill", "menu_book"},
        {"textformat.size", "format_size"},
        {"trash", "delete_outline"},
        {"trash.fill", "delete"},
        {"trash.slash.fill", "restore_from_trash"},
        {"xmark", "close"},
        {"xmark.circle", "highlight_off"},
        {"xmark.circle.fill", "cancel"},
    };
    return map;
}

QString family() {
    // call_once makes the check and the load run once, even when threads call first together; name
    // is written only inside it. When the file gives no family, addApplicationFont fails and the
    // empty family list leaves the default name in place.
    static std::once_flag once;
    static QString name = QStringLiteral("Material Icons");
    std::call_once(once, [] {
        if (!QFontDatabase::families().contains(name)) {
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
            const QStringList names = QFontDatabase::applicationFontFamilies(id);
            if (!names.isEmpty()) {
                name = names.front();
            }
        }
    });
    return name;
}

} // namespace

QString ligature(std::string_view symbolName) {
    const auto& map = table();
    auto it = map.find(symbolName);
    // Unknown names fall back to a placeholder ligature, so a missing table entry still shows a
    // glyph rather than a blank.
    return QString::fromStdString(it == map.end() ? std::string("help_outline") : it->second);
}

QStringList knownNames() {
    QStringList names;
    // std::map iterates in key order, so the names come out sorted by their bytes.
    for (const auto& [name, lig] : table()) {
        names << QString::fromStdString(name);
    }
    return names;
}

QFont font(double size) {
    QFont f(family());
    AppFont::setPixelSize(f, AppFont::scaledSize(size));
    return f;
}

void paint(QPainter& painter, const QRectF& rect, std::string_view symbolName, const QColor& color, double size) {
    painter.save();
    painter.setFont(font(size));
    painter.setPen(color);
    // The ligature word is drawn as plain text; the icon font's shaping replaces it with the
    // single symbol glyph, centred in rect.
    painter.drawText(rect, Qt::AlignCenter, ligature(symbolName));
    painter.restore();
}

QIcon icon(std::string_view symbolName, double size, const QColor& color) {
    // The font's line height is used as the square's side, so the glyph fits with its ascent and
    // descent.
    const double side = QFontMetricsF(font(size)).height();
    // Drawn at twice the size, so that it stays sharp on a high-density screen.
    constexpr double ratio = 2;
    // Example: side 17.3 gives a 35×35-pixel pixmap. With device pixel ratio 2 it measures 17.5
    // logical units, so the painter below works in logical coordinates.
    QPixmap pixmap(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))));
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before the glyph is
    // drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(0, 0, side, side), symbolName, color, size);
    return QIcon(pixmap);
}

} // namespace qnt::Symbols
