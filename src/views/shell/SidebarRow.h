#pragma once

#include "app/AppSection.h"
#include "views/style/Typography.h"

#include <QAbstractButton>
#include <QString>

namespace qnt {

// One destination row: symbol, title and (for the applications row) a count.
class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    // What differs between the window's rows and the rendered copy of the sidebar.
    struct Look {
        double selectionOpacity = 0.14;                        // of the accent behind the chosen row
        AppFont::Weight countWeight = AppFont::Weight::medium; // of the trailing number
    };

    SidebarRow(AppSection section, QWidget* parent = nullptr);
    SidebarRow(AppSection section, Look look, QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    // The trailing number; empty for none.
    void setCount(const QString& count);
    [[nodiscard]] QString count() const { return m_count; }
    [[nodiscard]] AppSection section() const { return m_section; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppSection m_section;
    Look m_look;
    bool m_selected = false;
    QString m_count;
};

} // namespace qnt
