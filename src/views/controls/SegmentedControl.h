#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

namespace qnt {

// A row of mutually exclusive segments, like a segmented picker bound to a stored setting. Unlike
// a button group it can show no segment selected: a stored value that none of the segments
// stands for stays as it is until the user picks one.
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

    // The index of the first value equal to stored (to a millionth); -1 when none is.
    [[nodiscard]] static int indexOf(const std::vector<double>& values, double stored);

    [[nodiscard]] QSize sizeHint() const override;

signals:
    // The user picked a segment (also the one already selected).
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The arrow keys pick the segment beside the selected one.
    void keyPressEvent(QKeyEvent* event) override;

private:
    [[nodiscard]] int segmentAt(const QPointF& point) const;

    QStringList m_labels;
    int m_selected = -1;
    int m_pressed = -1;
};

} // namespace qnt
