#pragma once

#include <QFrame>
#include <QPainterPath>
#include <QRegion>

#include <optional>
#include <string>

namespace qnt {

// The explanation of one large file, opened at its row's information button with an arrow that
// points at the button: its name, the owning application when there is one, what the file is for
// and what deleting it does. Closes on a click anywhere outside it.
class LargeFileInfoPopover : public QFrame {
    Q_OBJECT
public:
    LargeFileInfoPopover(const std::string& name, const std::optional<std::string>& ownerName,
                         const std::string& purpose, const std::string& impact, QWidget* parent = nullptr);

    // Opens below anchor (global coordinates), centred on it, the arrow's tip on its bottom edge.
    // When the screen has no room below and more above, it opens above instead, the arrow then on
    // its lower edge pointing down at the anchor's top. Moved sideways to stay on the screen, the
    // arrow still points at the anchor's centre.
    void popUp(const QRect& anchor);

    // The pixels the popover covers, body and arrow, its outline included: all of them opaque. On
    // X11 it is the window's mask, as a display without a compositing manager has no transparency.
    [[nodiscard]] QRegion windowShape() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The body and the arrow as one path, its edge through the middle of the outermost pixels.
    [[nodiscard]] QPainterPath outline() const;

    bool m_arrowOnTop = true;
    // The arrow tip's distance from the popover's left edge.
    double m_arrowX = 0;
};

} // namespace qnt
