#pragma once

#include "app/AppSection.h"
#include "views/style/AppFont.h"

#include <QAbstractButton>
#include <QFont>
#include <QRectF>
#include <QString>

namespace qnt {

// One destination row: symbol, title and (for the applications row) a count. The chosen row is
// checked and the count is its accessible description, as a screen reader announces them; a click
// never checks a row itself, the owner does as the section follows. A title too long for the
// column is shortened with an ellipsis and shows whole as the row's tooltip.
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
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    struct Geometry {
        QRectF content; // inside the highlight's padding
        QRectF title;   // the room the title has, beside the symbol and before the count
    };
    [[nodiscard]] Geometry geometry() const;
    [[nodiscard]] QFont titleFont() const;

    AppSection m_section;
    Look m_look;
    QString m_count;
};

} // namespace qnt
