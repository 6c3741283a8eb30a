#pragma once

#include <QWidget>

class QVBoxLayout;

namespace qnt {

// A card container: the caller's content padded on every side over a rounded panel (radius 12)
// with a hairline outline.
class PanelCard : public QWidget {
    Q_OBJECT
public:
    explicit PanelCard(double padding = 14, QWidget* parent = nullptr);
    // The layout the caller fills with the card's content.
    [[nodiscard]] QVBoxLayout* contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
};

} // namespace qnt
