#pragma once

#include <QWidget>

#include <vector>

class QBoxLayout;

namespace qnt {

// A row of parts that stacks them into a column where it is given less width than they need side
// by side. It never asks for more width than its widest part, so a narrow window or pane reflows it
// instead of growing wider or shortening what it holds; in the column it is as tall as the parts
// one above the other. Its margins are the layout's (layout()).
class ReflowRow : public QWidget {
    Q_OBJECT
public:
    explicit ReflowRow(QWidget* parent = nullptr);

    // What a part needs beside the others: its whole width (its size hint), or only its least, for
    // a part that shortens what it shows (a label that ends in "…" and shows whole on hover).
    enum class Need { whole, least };

    // Adds a part: in the row vertically centred, in the column placed as columnAlignment says (a
    // part of wrapping text spans the column).
    void addPart(QWidget* part, Qt::Alignment columnAlignment = Qt::AlignLeft, Need need = Need::whole);
    // Adds room that takes what the row has to spare between the parts beside it.
    void addStretch();
    // The room between two parts side by side, and between two stacked.
    void setSpacing(int sideBySide, int stacked);
    // Whether the parts are one above the other.
    [[nodiscard]] bool stacked() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The width the shown parts need side by side, with the spacing and margins: each part whole,
    // or as its need says.
    [[nodiscard]] int sideBySideWidth(bool whole) const;
    // Lays the parts out in a row or a column, as width allows.
    void arrange(int width);

    QBoxLayout* m_layout;
    int m_sideBySideSpacing = 0;
    int m_stackedSpacing = 0;
    struct Part {
        QWidget* widget;
        Qt::Alignment columnAlignment;
        Need need;
    };
    std::vector<Part> m_parts;
};

} // namespace qnt
