#pragma once

#include "app/AppSection.h"
#include "views/style/Typography.h"

#include <QAbstractButton>
#include <QString>

namespace qnt {

// One destination row: symbol, title and (for the applications row) a count. The chosen row is
// checked and the count is its accessible description, as a screen reader announces them; a click
// never checks a row itself, the owner does as the section follows.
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
    // The trailing number; empty for none.
    void setCount(const QString& count);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    AppSection m_section;
    Look m_look;
    QString m_count;
};

} // namespace qnt
