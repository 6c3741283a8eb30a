#pragma once

#include <QStringList>
#include <QWidget>

namespace qnt {

// A row of mutually exclusive text segments of equal width, the selected one raised. Clicking a
// segment selects it; the arrow keys move the selection while it has focus.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QStringList labels, QWidget* parent = nullptr);

    [[nodiscard]] int currentIndex() const { return m_current; }
    // Selects a segment without a click; emits currentIndexChanged when it differs.
    void setCurrentIndex(int index);
    [[nodiscard]] const QStringList& labels() const { return m_labels; }
    // The rectangle of a segment, for tests and painting.
    [[nodiscard]] QRectF segmentRect(int index) const;

    [[nodiscard]] QSize sizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList m_labels;
    int m_current = 0;
};

} // namespace qnt
