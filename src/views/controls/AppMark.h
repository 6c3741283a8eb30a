#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace qnt {

// The application's logo image: the "AppIcon" resource, else the application's window icon;
// nothing when neither exists. Computed once.
namespace AppIconProvider {
[[nodiscard]] const std::optional<QImage>& image();
} // namespace AppIconProvider

// The application logo at a given edge length: the logo image, or a drawn mark (gradient tile
// with the pie symbol) when there is none.
class AppMark : public QWidget {
    Q_OBJECT
public:
    explicit AppMark(double size, QWidget* parent = nullptr);
    static void paint(QPainter& painter, const QRectF& rect);
    // The drawn mark, used when no image exists.
    static void paintDrawnMark(QPainter& painter, const QRectF& rect);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
};

} // namespace qnt
