#pragma once

#include <QAbstractButton>
#include <QFont>

namespace qnt {

// A button drawn as a link: accent-coloured text without a frame, a pointing hand over it,
// dimmed while disabled.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    LinkButton(const QString& text, const QFont& font, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qnt
