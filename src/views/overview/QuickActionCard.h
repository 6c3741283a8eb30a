#pragma once

#include <QAbstractButton>
#include <QColor>

#include <string>

class QVariantAnimation;

namespace qnt {

// The large clickable card of the welcome page: icon tile, title, subtitle and a monospaced
// detail line. The subtitle wraps onto as many lines as it needs and the card is as tall as that
// takes at its width; a title or detail too long for one line is shortened and shows whole on
// hover. Lifts on hover, except in screenshot mode; the hover look comes and goes over 0.15 s
// (ease-out), run by the child animation "hoverAnimation".
class QuickActionCard : public QAbstractButton {
    Q_OBJECT
public:
    QuickActionCard(std::string icon, std::string title, std::string subtitle, std::string detail, QColor color,
                    QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    // The subtitle's height wrapped at width.
    [[nodiscard]] double subtitleHeight(double width) const;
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
