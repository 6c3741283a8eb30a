#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <string>

namespace qnt {

// A small status card: a dot beside a title, the state at the right (with a chevron when the
// card leads somewhere), and a wrapping note below, on a rounded panel with a hairline edge. Its
// content is asked for afresh at every drawing. The title wraps between its words beside the state;
// where a word of it is wider than that room, the title takes the card's whole width and the state
// stands on a line of its own below it. The card is never narrower than its longest word.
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
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the content goes inside a card of these bounds.
    [[nodiscard]] static QRectF contentRect(const QRectF& bounds);
    [[nodiscard]] double contentHeight(double width) const;
    // Where the title's lines and the state go in a card width wide.
    struct TitleLayout {
        QStringList lines;
        double room = 0;         // the lines' width
        bool stateBelow = false; // the state on a line of its own under the title
        double height = 0;       // of the title's lines, and the state's line below them
    };
    [[nodiscard]] TitleLayout titleLayout(const Content& content, double width) const;
    // The width of the state text and the chevron after it.
    [[nodiscard]] double stateWidth(const Content& content) const;

    std::function<Content()> m_content;
    bool m_chevron;
    mutable std::string m_measuredNote; // the texts the last height was measured for
    mutable std::string m_measuredTitle;
};

} // namespace qnt
