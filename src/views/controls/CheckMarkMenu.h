#pragma once

#include <QColor>
#include <QIcon>
#include <QMenu>

namespace qnt {

// A menu of choices whose checked item shows the "checkmark" symbol before its title and whose
// other checkable items show nothing there. The items stay checkable (an exclusive group keeps
// one checked), so assistive tools still read which choice is current; only the style's own
// indicator, a radio bullet for an exclusive group in most styles, is replaced by the mark.
class CheckMarkMenu : public QMenu {
    Q_OBJECT
public:
    explicit CheckMarkMenu(QWidget* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    [[nodiscard]] QIcon checkMark(const QPalette& palette) const;
    // The mark drawn for the last pair of text colours: the palette can change with the appearance.
    mutable QIcon m_mark;
    mutable QColor m_markText;
    mutable QColor m_markHighlighted;
};

} // namespace qnt
