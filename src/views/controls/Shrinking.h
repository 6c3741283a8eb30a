#pragma once

#include <QLabel>
#include <QToolButton>

namespace qnt {

// A one-line label that may be narrower than its text: where its row cannot give it its whole
// width, it draws the text shortened with an ellipsis, and hovering it shows the text whole (unless
// it has a tooltip of its own). It stays a QLabel, so its text is read as a label's by everything
// else. For the names, paths and versions of header and button rows, which would otherwise push the
// window wider than it is; the program's own words wrap instead (WordWrapLabel).
class ShrinkingLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] bool shortened() const;
};

// The same for a borderless tool button showing a text (a link, a menu's face): its text gives way
// with an ellipsis (at its end, or where the elide mode says), and the whole text shows on hover,
// as the button shows it (an "&&" of its text as one "&").
class ShrinkingToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit ShrinkingToolButton(QWidget* parent = nullptr);

    [[nodiscard]] QSize minimumSizeHint() const override;
    void setElideMode(Qt::TextElideMode mode);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The width the text has, the icon and the style's margins taken off.
    [[nodiscard]] double textRoom() const;
    [[nodiscard]] bool shortened() const;
    // The text as the button shows it, its mnemonic marks taken out.
    [[nodiscard]] QString shownText() const;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};

} // namespace qnt
