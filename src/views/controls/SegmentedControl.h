#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

namespace qnt {

// A row of mutually exclusive segments, like a segmented picker bound to a stored setting. Unlike
// a button group it can show no segment selected: a stored value that none of the segments
// stands for stays as it is until the user picks one.
//
// The segments share the control's width equally while every label fits that share; otherwise
// each is as wide as its label (segmentWidths). A label that cannot fit even so is shortened with
// an ellipsis, and hovering its segment shows it whole.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QStringList labels, QWidget* parent = nullptr);

    // -1 while no segment is selected.
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    // Shows the segment (any index outside the segments shows none); emits nothing.
    void setSelectedIndex(int index);
    [[nodiscard]] int count() const { return static_cast<int>(m_labels.size()); }
    [[nodiscard]] const QStringList& labels() const { return m_labels; }
    // Where segment index lies in the control (for clicks in tests, too).
    [[nodiscard]] QRectF segmentRect(int index) const;

    // The width of each segment for labels of the given advances in room pixels: equal shares
    // while the widest label fits one with its padding; else each label's advance with the padding
    // there is room for, the rest shared out; else the narrowest labels stay whole while every
    // other segment keeps room for its shortest form (`shortest`: a first letter and the
    // ellipsis), and the others share what is left. The widths add up to room.
    [[nodiscard]] static std::vector<double> segmentWidths(const std::vector<double>& labels,
                                                           const std::vector<double>& shortest, double room);
    // The index of the first value equal to stored (to a millionth); -1 when none is.
    [[nodiscard]] static int indexOf(const std::vector<double>& values, double stored);

    [[nodiscard]] QSize sizeHint() const override;
    // As wide as every label whole, each with the least padding a segment keeps.
    [[nodiscard]] QSize minimumSizeHint() const override;
    // Fixes the control's width at designed, or wider where its labels need more (a longer
    // translation, a larger text size), so that no label is shortened.
    void setDesignedWidth(int designed);

signals:
    // The user picked a segment (also the one already selected).
    void activated(int index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The arrow keys pick the segment beside the selected one.
    void keyPressEvent(QKeyEvent* event) override;

private:
    [[nodiscard]] int segmentAt(const QPointF& point) const;
    // The width of each segment and the room its label has, for the control's current width.
    struct Segment {
        double left = 0;
        double width = 0;
        double textRoom = 0;
    };
    [[nodiscard]] std::vector<Segment> segments() const;
    // Where a segment lies in the control.
    [[nodiscard]] QRectF boxOf(const Segment& segment) const;
    [[nodiscard]] QString shownLabel(int index, double textRoom) const;

    QStringList m_labels;
    int m_selected = -1;
    int m_pressed = -1;
};

} // namespace qnt
