#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace qnt {

// A short coloured text on a capsule of the same colour at opacity 0.12, padded 6 by 2.5: the
// look of the risk badge and the category chip. The static functions serve list delegates.
class CapsuleLabel : public QWidget {
    Q_OBJECT
public:
    CapsuleLabel(QString text, QFont font, QColor colour, QWidget* parent = nullptr);

    [[nodiscard]] static QSizeF sizeFor(const QString& text, const QFont& font);
    // Paints the capsule with its top-left corner at origin; returns its size.
    static QSizeF paint(QPainter& painter, QPointF origin, const QString& text, const QFont& font,
                        const QColor& colour);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_colour;
};

} // namespace qnt
