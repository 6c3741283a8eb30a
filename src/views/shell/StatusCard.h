#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>

#include <functional>
#include <string>

namespace qnt {

// A small status card: a dot beside a title, the state at the right (with a chevron when the
// card leads somewhere), and a wrapping note below, on a rounded panel with a hairline edge. Its
// content is asked for afresh at every drawing. A title that does not fit beside the state is
// shortened with an ellipsis and shows whole as the card's tooltip.
class StatusCard : public QAbstractButton {
    Q_OBJECT
public:
    struct Content {
        bool positive = false; // the dot: positive, else warning
        std::string title;     // translated texts
        std::string status;
        std::string note;
        QColor noteColor;
    };

    StatusCard(std::function<Content()> content, bool chevron, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the content goes inside a card of these bounds.
    [[nodiscard]] static QRectF contentRect(const QRectF& bounds);
    [[nodiscard]] double contentHeight(double width) const;
    // The room the title has beside the dot and the state text.
    [[nodiscard]] double titleRoom(const Content& content) const;

    std::function<Content()> m_content;
    bool m_chevron;
    mutable std::string m_measuredNote; // the note the last height was measured for
};

} // namespace qnt
