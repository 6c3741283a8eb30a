/*
 * Lays out and paints a few lines of text pieces, capsules and symbols in one widget, and reports
 * a height for any width. place() is the single layout routine: sizing, painting and tooltip
 * hit-testing each call it per line with the current width, so what is measured, drawn and hovered
 * agrees. Natural widths and heights come from the font metrics of each piece kind. fitted()
 * shortens a text into whatever width place() grants it. The constructor also joins the pieces'
 * texts into the accessible name.
 */
#include "views/extensions/RowText.h"

#include "views/controls/Widgets.h"
#include "views/style/EmojiText.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

namespace {

double naturalWidth(const RowText::Piece& piece) {
    switch (piece.kind) {
    case RowText::Piece::Kind::symbol:
        // A symbol is measured as a square whose side is the line height of its symbol font.
        return QFontMetricsF(Symbols::font(piece.symbolSize)).height();
    case RowText::Piece::Kind::capsule:
        return CapsuleLabel::sizeFor(piece.text, piece.font, piece.look).width();
    case RowText::Piece::Kind::text:
        break;
    }
    return QFontMetricsF(piece.font).horizontalAdvance(piece.text);
}

double pieceHeight(const RowText::Piece& piece) {
    switch (piece.kind) {
    case RowText::Piece::Kind::symbol:
        return QFontMetricsF(Symbols::font(piece.symbolSize)).height();
    case RowText::Piece::Kind::capsule:
        return CapsuleLabel::sizeFor(piece.text, piece.font, piece.look).height();
    case RowText::Piece::Kind::text:
        break;
    }
    // A row's texts are mostly names and paths: a line is as tall as one needs, underscores beside
    // CJK text in a monospaced path included.
    return nameLineHeight(piece.font);
}

// The text drawn for a piece of the given width: shortened when it does not fit.
QString fitted(const RowText::Piece& piece, double width, Qt::TextElideMode mode) {
    // Symbols are never shortened; their text is a symbol name, not shown text.
    if (piece.kind == RowText::Piece::Kind::symbol) {
        return piece.text;
    }
    // A capsule loses its horizontal padding on both sides before its text is elided, and a
    // negative room is clamped to zero.
    const double room = piece.kind == RowText::Piece::Kind::capsule ? width - 2 * piece.look.padding.width() : width;
    return elided(QFontMetricsF(piece.font), piece.text, mode, std::max(0.0, room));
}

} // namespace

RowText::Piece RowText::Piece::plain(QString text, QFont font, QColor color) {
    Piece piece;
    piece.text = std::move(text);
    piece.font = std::move(font);
    piece.color = std::move(color);
    return piece;
}

RowText::Piece RowText::Piece::capsule(QString text, QFont font, CapsuleLabel::Look look) {
    Piece piece = plain(std::move(text), std::move(font), look.textColor);
    piece.kind = Kind::capsule;
    piece.look = std::move(look);
    return piece;
}

RowText::Piece RowText::Piece::symbolOf(QString name, double size, QColor color) {
    Piece piece;
    piece.kind = Kind::symbol;
    piece.text = std::move(name);
    piece.symbolSize = size;
    piece.color = std::move(color);
    return piece;
}

RowText::RowText(std::vector<Line> lines, double lineSpacing, double pieceSpacing, QWidget* parent)
    : QWidget(parent), m_lines(std::move(lines)), m_lineSpacing(lineSpacing), m_pieceSpacing(pieceSpacing) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Painted, not made of labels: a screen reader gets the texts whole, one line a line, pieces
    // apart by a blank, symbols left out.
    QStringList texts;
    for (const Line& line : m_lines) {
        QStringList parts;
        for (const Piece& piece : line.pieces) {
            if (piece.kind != Piece::Kind::symbol) {
                parts << piece.text;
            }
        }
        texts << parts.join(QLatin1Char(' '));
    }
    setAccessibleName(texts.join(QLatin1Char('\n')));
}

double RowText::lineHeight(const Line& line) const {
    double height = 0;
    for (const Piece& piece : line.pieces) {
        height = std::max(height, pieceHeight(piece));
    }
    return height;
}

QSize RowText::sizeHint() const {
    double width = 0;
    double height = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        double lineWidth = 0;
        for (const Piece& piece : m_lines[i].pieces) {
            // Spacing is added before every piece after the first, so three pieces of 30, 40 and
            // 20 with spacing 5 give 100.
            lineWidth += naturalWidth(piece) + (lineWidth > 0 ? m_pieceSpacing : 0);
        }
        width = std::max(width, lineWidth);
        // Line spacing goes only between lines, and the width gets one extra pixel after rounding
        // up.
        height += lineHeight(m_lines[i]) + (i > 0 ? m_lineSpacing : 0);
    }
    return {int(std::ceil(width)) + 1, int(std::ceil(height))};
}

QSize RowText::minimumSizeHint() const {
    // Every piece but a giving one whole on a line of its own.
    double widest = 40;
    for (const Line& line : m_lines) {
        for (std::size_t i = 0; i < line.pieces.size(); ++i) {
            if (int(i) != line.giving) {
                widest = std::max(widest, naturalWidth(line.pieces[i]));
            }
        }
    }
    const int width = int(std::ceil(widest)) + 1;
    return {width, heightForWidth(width)};
}

int RowText::heightForWidth(int width) const {
    // The height is rounded up so that fractional line heights never clip the last line.
    return int(std::ceil(heightAt(width)));
}

double RowText::heightAt(double width) const {
    double height = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        // place() measures the line on its own here, so its top does not matter, only the width.
        height += place(m_lines[i], 0, width).height + (i > 0 ? m_lineSpacing : 0);
    }
    return height;
}

RowText::Laid RowText::place(const Line& line, double top, double width) const {
    const std::size_t count = line.pieces.size();
    // A giving index of -1, or one past the end, means the line has nothing to shorten.
    const bool hasGiving = line.giving >= 0 && std::size_t(line.giving) < count;
    std::vector<double> widths(count);
    double total = count > 1 ? m_pieceSpacing * double(count - 1) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        widths[i] = naturalWidth(line.pieces[i]);
        total += widths[i];
    }
    // The giving piece shortens first, down to a few letters.
    if (total > width && hasGiving) {
        const Piece& piece = line.pieces[std::size_t(line.giving)];
        double& giving = widths[std::size_t(line.giving)];
        // For example, with width 200 and spacing 5, a giving piece of 150 and another of 80 total
        // 235; with an average character width of 6 the floor is 48, so 35 is taken and the giving
        // piece ends at 115, exactly filling the line.
        const double floor = std::min(giving, QFontMetricsF(piece.font).averageCharWidth() * 8);
        const double taken = std::min(giving - floor, total - width);
        giving -= taken;
        total -= taken;
    }
    const double rowHeight = lineHeight(line);
    Laid laid;
    laid.height = rowHeight;
    double x = 0;
    double rowTop = top;
    // A line still too wide after shortening switches to carrying on: at width 100, a giving piece
    // of natural width 300 and a piece of 80 leave 133, so the giving piece takes the full 100 and
    // the other wraps to a second row, making the height two rows plus one line spacing.
    const bool carryOn = total > width;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& piece = line.pieces[i];
        double w = widths[i];
        if (carryOn) {
            // The pieces that do not fit carry on below: a giving piece as long as the line allows,
            // and the next piece at the start of a row of its own where it does not fit after it.
            if (int(i) == line.giving) {
                // This ignores the shortened width from above: the giving piece takes the smaller
                // of its natural width and the room left, so with 100 free a 300-wide name gets
                // 100.
                w = std::min(naturalWidth(piece), std::max(0.0, width - x));
            }
            if (x > 0 && x + w > width) {
                x = 0;
                rowTop += rowHeight + m_lineSpacing;
                laid.height += rowHeight + m_lineSpacing;
            }
            // A piece still wider than a whole row is clipped to the width, and fitted() shortens
            // its text to match.
            w = std::min(w, std::max(0.0, width - x));
        }
        const double h = pieceHeight(piece);
        // Each piece is centred vertically within the row's height, which is that of the line's
        // tallest piece.
        laid.placed.push_back({QRectF(x, rowTop + (rowHeight - h) / 2, w, h), fitted(piece, w, Qt::ElideMiddle)});
        x += w + m_pieceSpacing;
    }
    return laid;
}

void RowText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    double top = 0;
    for (const Line& line : m_lines) {
        // Each line starts below the previous one's laid height, which includes any carried-on
        // rows.
        const Laid laid = place(line, top, width());
        const std::vector<Placed>& placed = laid.placed;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const Piece& piece = line.pieces[i];
            const QRectF& r = placed[i].rect;
            switch (piece.kind) {
            case Piece::Kind::symbol:
                Symbols::paint(painter, r, piece.text.toStdString(), piece.color, piece.symbolSize);
                break;
            case Piece::Kind::capsule:
                CapsuleLabel::paint(painter, r, placed[i].shown, piece.font, piece.look);
                break;
            case Piece::Kind::text:
                painter.setFont(piece.font);
                painter.setPen(piece.color);
                drawTextLine(painter, r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, placed[i].shown);
                break;
            }
        }
        top += laid.height + m_lineSpacing;
    }
}

bool RowText::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QWidget::event(event);
    }
    auto* help = static_cast<QHelpEvent*>(event);
    double top = 0;
    for (const Line& line : m_lines) {
        // The layout is recomputed exactly as in paintEvent, so the rectangle under the pointer is
        // the one drawn.
        const Laid laid = place(line, top, width());
        const std::vector<Placed>& placed = laid.placed;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const Piece& piece = line.pieces[i];
            if (!placed[i].rect.contains(help->pos())) {
                continue;
            }
            // A shortened piece shows whole, above its own tooltip when it has one.
            QStringList tip;
            // A shortened piece is detected by comparing the shown text with the full one; symbols
            // never count.
            if (piece.kind != Piece::Kind::symbol && placed[i].shown != piece.text) {
                tip << piece.text;
            }
            if (!piece.toolTip.isEmpty()) {
                tip << piece.toolTip;
            }
            if (!tip.isEmpty()) {
                return Widgets::showWholeText(this, event, tip.join(QLatin1Char('\n')), placed[i].rect.toAlignedRect());
            }
        }
        top += laid.height + m_lineSpacing;
    }
    // Off any piece, or on one with nothing to add, an open tooltip is hidden and the event is
    // marked ignored while still reported as handled.
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace qnt
