#pragma once

#include <QFrame>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_arrowOnTop = true;
    // The arrow tip's distance from the popover's left edge.
    double m_arrowX = 0;
};

} // namespace qnt
