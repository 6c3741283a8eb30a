#pragma once

#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace qnt {

// The transient notice: a check mark and the (already translated) text on a translucent
// capsule with a soft shadow, 22 points above the bottom of its area.
class ToastView : public QWidget {
    Q_OBJECT
public:
    explicit ToastView(QString text, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;
    // The height the notice takes at the bottom of its area, its capsule and the space below;
    // the shadow spreads beyond it.
    [[nodiscard]] double frameHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text's lines and the capsule's size, made again only when the text or its font changes:
    // the notice is sized and drawn for every frame it slides and fades in and out in.
    struct Layout {
        QString text;
        QFont font;
        QStringList lines;
        QSizeF capsule;
    };
    [[nodiscard]] const Layout& layout() const;
    [[nodiscard]] QSizeF capsuleSize() const;
    [[nodiscard]] QRectF capsuleRect() const;
    // The shadow under the capsule, most of what the notice draws: drawn into a picture once for
    // the capsule's size and its place within a pixel, then only copied.
    void paintShadow(QPainter& painter, const QRectF& capsule, double radius);

    QString m_text;
    mutable std::optional<Layout> m_layout;
    struct Shadow {
        QSizeF capsule;
        QPointF within; // the capsule's place in the picture, its fraction of a pixel kept
        double radius = 0;
        double pixelRatio = 0;
        QPixmap picture;
    };
    Shadow m_shadow;
};

} // namespace qnt
