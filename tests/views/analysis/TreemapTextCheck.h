#pragma once

#include "l10n/Formatters.h"
#include "views/analysis/TreemapView.h"
#include "views/style/Text.h"

#include "language/TextFitCheck.h"

#include <QRectF>
#include <QString>

#include <vector>

namespace qnt::test {

// What the treemap draws against its tiles, as a user sees it: a text across a tile's edge is cut by
// the tile or runs onto its neighbour, and a text on a tile that is not the tile's own name or size
// (a line of the title bar the tiles reach up to) is drawn over the tile's colour.
inline std::vector<textfit::Fault> treemapTextFaults(TreemapView& view) {
    std::vector<textfit::Fault> faults;
    const QChar ellipsis(0x2026);
    for (const textfit::PaintedRun& run : textfit::paintedRuns(view)) {
        // Half a pixel of antialiasing at each side is not ink on the tile.
        const QRectF ink = run.ink.adjusted(0.5, 0.5, -0.5, -0.5);
        for (const TreemapTile& tile : view.tiles()) {
            const QRectF r(tile.rect.x, tile.rect.y, tile.rect.width, tile.rect.height);
            if (!r.intersects(ink)) {
                continue;
            }
            const QString tileName = oneLine(tile.node->displayName());
            if (!r.contains(ink)) {
                faults.push_back({QStringLiteral("TreemapView"), run.text,
                                  QStringLiteral("across the edge of the tile of \"%1\"").arg(tileName)});
                continue;
            }
            QString shown = run.text;
            if (shown.endsWith(ellipsis)) {
                shown.chop(1);
            }
            // Its size in words, or in the short form a lower bound takes on a small tile.
            const bool ownLabel =
                oneLine(tile.node->displayName()).startsWith(shown) || run.text == qs(tile.node->sizeText()) ||
                (tile.node->holdsUnreadContent && run.text.contains(qs(formattedBytesShort(tile.node->size))));
            if (!ownLabel) {
                faults.push_back({QStringLiteral("TreemapView"), run.text,
                                  QStringLiteral("drawn on the tile of \"%1\"").arg(tileName)});
            }
        }
    }
    return faults;
}

} // namespace qnt::test
