#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <string>

namespace qnt {

// A short text, optionally after a symbol, on a capsule of its own: the risk badge, the category
// chip and the inspector's protected badge. The tinted look (the text's colour at opacity 0.12
// behind it, padded 6 by 2.5) is the usual one; the static functions draw it in list delegates.
class CapsuleLabel : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor textColor;
        QColor fill;
        QSizeF padding{6, 2.5};
    };
    [[nodiscard]] static Look tinted(const QColor& color);

    CapsuleLabel(QString text, QFont font, Look look, QWidget* parent = nullptr);
    // The tinted look in the given colour.
    CapsuleLabel(QString text, QFont font, const QColor& color, QWidget* parent = nullptr);

    // A symbol drawn before the text at the given design size, 3 points apart.
    void setSymbol(std::string name, double size);
    void setText(const QString& text);
    [[nodiscard]] QString text() const { return m_text; }

    [[nodiscard]] static QSizeF sizeFor(const QString& text, const QFont& font);
    // Paints the tinted capsule with its top-left corner at origin; returns its size.
    static QSizeF paint(QPainter& painter, QPointF origin, const QString& text, const QFont& font, const QColor& color);
    // The size of a capsule of any look, and the capsule painted into a rectangle (the text
    // centred in it, as given: the caller shortens it to fit).
    [[nodiscard]] static QSizeF sizeFor(const QString& text, const QFont& font, const Look& look);
    static void paint(QPainter& painter, const QRectF& capsule, const QString& text, const QFont& font,
                      const Look& look);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] double symbolWidth() const;
    [[nodiscard]] QSizeF capsuleSize() const;
    QString m_text;
    QFont m_font;
    Look m_look;
    std::string m_symbol;
    double m_symbolSize = 0;
};

} // namespace qnt
