#pragma once

#include "views/controls/CapsuleLabel.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace qnt {

// Lines of short texts, capsules and symbols drawn side by side in one widget: the text column
// of a list row, where a widget per piece would cost more than the row itself. A line that is too
// long first shortens its giving piece (a name) in the middle, down to a few letters; where the
// others still do not fit, they carry on below it, so that the program's own words are never
// shortened. A shortened piece shows whole on hover. Its accessible name holds every line whole.
class RowText : public QWidget {
    Q_OBJECT
public:
    struct Piece {
        enum class Kind { text, capsule, symbol };
        Kind kind = Kind::text;
        QString text; // shown as is (never rich text); the symbol name for a symbol
        QFont font;
        QColor color;
        CapsuleLabel::Look look; // capsule only
        QString toolTip;         // plain text shown while the pointer rests on the piece
        double symbolSize = 0;

        [[nodiscard]] static Piece plain(QString text, QFont font, QColor color);
        [[nodiscard]] static Piece capsule(QString text, QFont font, CapsuleLabel::Look look);
        [[nodiscard]] static Piece symbolOf(QString name, double size, QColor color);
    };
    struct Line {
        std::vector<Piece> pieces;
        int giving = -1; // index of the piece shortened first when the line is too long; -1 none
    };

    RowText(std::vector<Line> lines, double lineSpacing, double pieceSpacing, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Placed {
        QRectF rect;
        QString shown; // the text after shortening
    };
    // Where each piece of a line goes for the given width, and how tall the line is there (taller
    // where its pieces carry on below).
    struct Laid {
        std::vector<Placed> placed;
        double height = 0;
    };
    [[nodiscard]] Laid place(const Line& line, double top, double width) const;
    [[nodiscard]] double lineHeight(const Line& line) const;
    // How tall all the lines are at the given width.
    [[nodiscard]] double heightAt(double width) const;

    std::vector<Line> m_lines;
    double m_lineSpacing;
    double m_pieceSpacing;
};

} // namespace qnt
