#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace qnt {

// The frame of an inventory card: a rounded panel without an outline holding one content widget,
// which the card replaces as a whole whenever what it shows changes.
class InventoryCard : public QWidget {
    Q_OBJECT
public:
    // name: the object name that tests and style sheets find the card by.
    explicit InventoryCard(const QString& name, QWidget* parent = nullptr);

    // A column without margins or spacing laid on a new content widget.
    [[nodiscard]] static QVBoxLayout* column(QWidget* content);

    // Adds one row per item to column, each followed by a divider inset 44 points, except the
    // item whose id equals the last item's id.
    template <class Item>
    static void addRows(QVBoxLayout* column, const std::vector<Item>& items,
                        const std::function<QWidget*(const Item&)>& makeRow) {
        for (const Item& item : items) {
            addRow(column, makeRow(item), item.id != items.back().id);
        }
    }

protected:
    // Replaces the content with a new one; the old one goes once control returns to the event
    // loop (a click inside it may still be running).
    void setContent(QWidget* content);
    void paintEvent(QPaintEvent* event) override;

private:
    static void addRow(QVBoxLayout* column, QWidget* row, bool withDivider);
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};

} // namespace qnt
