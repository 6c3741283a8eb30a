#pragma once

#include <QAbstractButton>
#include <QColor>

#include <string>

namespace qnt {

// The large clickable card of the welcome page: icon tile, title, subtitle and a monospaced
// detail line. Lifts on hover, except in screenshot mode.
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
    bool m_hovering = false;
};

} // namespace qnt
