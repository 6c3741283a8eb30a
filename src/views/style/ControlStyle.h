#pragma once

#include <QProxyStyle>

namespace qnt {

// The application's style: the platform's, except for the marks of tick boxes and radio buttons,
// which it draws from the palette of every screen. The platform style outlines an empty box with
// a shade of the window colour, which all but vanishes on a dark window; here the outline is the
// label colour at a strength that stands out on a light and on a dark window alike, and a ticked
// box or chosen radio mark is filled with the accent colour.
class ControlStyle : public QProxyStyle {
    Q_OBJECT
public:
    ControlStyle();

    // Makes a ControlStyle the style of the running application (which owns it), and the colour
    // emoji font the first fallback of the application's font.
    static void install();

    // Paints a tick box as this style paints a check box's mark (the accent-filled tick, or the
    // outlined empty box; dimmed when disabled), centred in area at the style's indicator size or
    // smaller where area is: for rows that paint their own tick box.
    static void paintTickBox(QPainter& painter, const QRectF& area, bool ticked, bool enabled = true);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    // A combo box's text, shortened by the box itself to a width that leaves out the room its icon
    // and the label's margins take (the folder panel's folder), is shortened again to the room it
    // has, instead of losing its last letter to the edge.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    // A label's or a button's text that holds emoji draws each as one colour picture (the
    // platform style sets one in pieces where its parts come from different fonts).
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

} // namespace qnt
