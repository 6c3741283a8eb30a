#pragma once

#include <QWidget>

#include <string>

namespace qnt {

// One statistic on a framed panel: a small title, the value (shrinking to three quarters of its
// size before it is cut) and a detail line. Title and detail are translated when shown.
class StatCard : public QWidget {
    Q_OBJECT
public:
    StatCard(std::string title, QWidget* parent = nullptr);

    void setValue(const QString& value, const std::string& detail);
    // The detail line as shown: translated now.
    [[nodiscard]] QString detail() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_title;
    QString m_value;
    std::string m_detail;
};

} // namespace qnt
