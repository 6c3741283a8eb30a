#pragma once

#include <QAbstractButton>
#include <QColor>

#include <string>

class QVariantAnimation;

namespace qnt {

// The large clickable card of the welcome page: icon tile, title, subtitle and a monospaced
// detail line. Lifts on hover, except in screenshot mode; the hover look comes and goes over
// 0.15 s (ease-out), run by the child animation "hoverAnimation".
class QuickActionCard : public QAbstractButton {
    Q_OBJECT
public:
    QuickActionCard(std::string icon, std::string title, std::string subtitle, std::string detail, QColor color,
                    QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    std::string m_icon;
    std::string m_title;
    std::string m_subtitle;
    std::string m_detail;
    QColor m_color;
    QVariantAnimation* m_hoverAnimation = nullptr;
    // How far the card is into its hover look: 0 at rest, 1 hovering.
    double m_hoverAmount = 0;
};

} // namespace qnt
