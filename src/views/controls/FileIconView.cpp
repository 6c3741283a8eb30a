/*
 * Draws the icon of a scanned item, either as a fixed-size widget or, through the static paint,
 * straight into a list delegate's painter. For a package whose name ends in .app, paint first asks
 * AppIconCache for an image. Otherwise it describes the node through DirectoryKnowledge, takes the
 * category's colour from Theme, and draws a tinted rounded tile with the glyph that symbolName
 * picks. The cache is a function-local static map keyed by path, so each path is looked up once
 * and its answer reused for the rest of the process.
 */
#include "views/controls/FileIconView.h"

#include "platform/PathUtils.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Theme.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qnt {

namespace AppIconCache {

std::optional<QImage> icon(const std::string& path) {
    static std::unordered_map<std::string, std::optional<QImage>> cache;
    // A cached entry is returned even when it holds no image, so a path with no icon is never
    // looked up a second time.
    if (auto it = cache.find(path); it != cache.end()) {
        return it->second;
    }
    // This platform's file manager has no per-application bundle icons to offer: the symbol
    // stands in. The answer is cached so a long list asks once per path.
    std::optional<QImage> image;
    cache.emplace(path, image);
    return image;
}

} // namespace AppIconCache

namespace {

// Library, user and other share the plain folder symbol with the switch's fall-out path.
std::string symbolForCategory(NodeCategory category) {
    switch (category) {
    case NodeCategory::system:
        return "gearshape.2.fill";
    case NodeCategory::applications:
        return "app.fill";
    case NodeCategory::developer:
        return "hammer.fill";
    case NodeCategory::media:
        return "photo.fill";
    case NodeCategory::documents:
        return "doc.fill";
    case NodeCategory::downloads:
        return "arrow.down.circle.fill";
    case NodeCategory::cloud:
        return "cloud.fill";
    case NodeCategory::trash:
        return "trash.fill";
    case NodeCategory::caches:
        return "internaldrive.fill";
    case NodeCategory::library:
    case NodeCategory::user:
    case NodeCategory::other:
        break;
    }
    return "folder.fill";
}

struct ExtensionGroup {
    std::vector<std::string> extensions;
    const char* symbol;
};

// Groups are checked in order and the first one listing the extension wins; an extension found in
// none of them gets the plain document symbol.
const std::array<ExtensionGroup, 7>& extensionGroups() {
    static const std::array<ExtensionGroup, 7> groups = {{
        {{"mp4", "mov", "mkv", "avi"}, "film.fill"},
        {{"jpg", "jpeg", "png", "heic", "gif"}, "photo.fill"},
        {{"zip", "rar", "7z", "tar", "gz"}, "archivebox.fill"},
        {{"dmg", "iso", "pkg"}, "shippingbox.fill"},
        {{"pdf"}, "doc.richtext.fill"},
        {{"swift", "js", "ts", "py", "go", "rs", "java"}, "chevron.left.forwardslash.chevron.right"},
        {{"db", "sqlite", "sqlite3"}, "cylinder.fill"},
    }};
    return groups;
}

DirectoryInfo explain(const FileNode& node) {
    return DirectoryKnowledge::describe(node.path(), node.name, node.isDirectory, std::nullopt, node.fileCount,
                                        node.size);
}

// The match ignores case, so "Foo.APP" matches, while a name shorter than four characters never
// does.
bool endsWithApp(const std::string& name) {
    const std::string lower = PathUtils::toLower(name);
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".app") == 0;
}

} // namespace

// A package is drawn as an application whatever its category. For files the extension is
// lowercased before matching, so "IMG.JPG" finds the photo group.
std::string FileIconView::symbolName(const FileNode& node, const DirectoryInfo& info) {
    if (node.isDirectory) {
        return node.isPackage ? "app.fill" : symbolForCategory(info.category);
    }
    const std::string ext = PathUtils::toLower(PathUtils::extension(node.name));
    for (const auto& group : extensionGroups()) {
        for (const auto& e : group.extensions) {
            if (e == ext) {
                return group.symbol;
            }
        }
    }
    return "doc.fill";
}

void FileIconView::paint(QPainter& painter, const QRectF& rect, const FileNode& node) {
    // The icon goes in the largest square centred in rect: a 40 by 30 rect gives a 30-point square
    // set 5 points in from the left.
    const double size = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    if (node.isPackage && endsWithApp(node.name)) {
        if (auto image = AppIconCache::icon(node.path())) {
            // The image fills 86 percent of the square, and the return comes before any tile is
            // drawn, so an application icon gets no tinted background.
            const double s = size * 0.86;
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(square.center().x() - s / 2, square.center().y() - s / 2, s, s), *image);
            painter.restore();
            return;
        }
    }
    const DirectoryInfo info = explain(node);
    const QColor color = Theme::categoryColor(info.category);
    // Corner radius and glyph size both scale with the square: at 30 points the radius is 8.4 and
    // the glyph is 18.6 pixels.
    Painting::fillRounded(painter, square, 0.28 * size, Theme::withOpacity(color, 0.11));
    // The icon font is scaled by the font setting like text; the tile is not, so the glyph is
    // sized from the tile alone.
    painter.save();
    QFont f = Symbols::font(1);
    AppFont::setPixelSize(f, 0.62 * size);
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(square, Qt::AlignCenter, Symbols::ligature(symbolName(node, info)));
    painter.restore();
}

FileIconView::FileIconView(FileNode::Ptr node, double size, QWidget* parent)
    : QWidget(parent), m_node(std::move(node)), m_size(size) {
    // Fixed to the size hint, so layouts never stretch or shrink the icon.
    setFixedSize(sizeHint());
}

QSize FileIconView::sizeHint() const {
    // Rounded up so that a fractional size is never clipped: 31.2 gives a 32 by 32 widget.
    const int s = int(std::ceil(m_size));
    return {s, s};
}

void FileIconView::paintEvent(QPaintEvent*) {
    // With no node the widget paints nothing, leaving its area blank.
    if (!m_node) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(rect()), *m_node);
}

} // namespace qnt
