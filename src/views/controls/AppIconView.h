#pragma once

#include <QIcon>
#include <QWidget>

namespace qnt {

// An application's icon at a square size, or the drawn application mark when it has none;
// optionally over a soft shadow (the widget then leaves room for it around the icon).
class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(QIcon icon, double size, bool shadow, QWidget* parent = nullptr);

    // Paints the icon (or the mark) into rect; the list delegate shares it.
    static void paint(QPainter& painter, const QRectF& rect, const QIcon& icon);
    // The room the shadow takes on each side.
    [[nodiscard]] static QMarginsF shadowMargins();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
    double m_size;
    bool m_shadow;
};

} // namespace qnt
