#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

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
    [[nodiscard]] QSizeF capsuleSize() const;
    [[nodiscard]] QRectF capsuleRect() const;
    // The text's lines, set again only when the text or its font changes: the notice is sized and
    // drawn for every frame it fades in and out in.
    [[nodiscard]] const QStringList& lines() const;
    QString m_text;
    mutable QString m_linesOf;
    mutable QFont m_linesFont;
    mutable QStringList m_lines;
};

} // namespace qnt
