#pragma once

#include <QWidget>

#include <string>

namespace qnt {

// One statistic on a framed panel: a small title, the value (shrinking to three quarters of its
// size before it is shortened) and a detail line. Title and detail are translated when shown, and
// wrap between their words where the card is narrow: the card grows taller and is never narrower
// than their longest word. A value shortened shows whole as the card's tooltip.
class StatCard : public QWidget {
    Q_OBJECT
public:
    StatCard(std::string title, QWidget* parent = nullptr);

    void setValue(const QString& value, const std::string& detail);
    // The detail line as shown: translated now.
    [[nodiscard]] QString detail() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The value whole, where it is drawn shortened at the card's width; empty when it is not.
    [[nodiscard]] QString shortenedValue() const;

    std::string m_title;
    QString m_value;
    std::string m_detail;
};

} // namespace qnt
