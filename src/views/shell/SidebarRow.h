#pragma once

#include "app/AppSection.h"
#include "views/style/AppFont.h"

#include <QAbstractButton>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace qnt {

// One destination row: symbol, title and (for the applications row) a count. The chosen row is
// checked and the count is its accessible description, as a screen reader announces them; a click
// never checks a row itself, the owner does as the section follows. A title too long for one line
// wraps between its words and the row grows; the row is never narrower than its longest word.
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
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void nextCheckState() override;

private:
    struct Geometry {
        QRectF content; // inside the highlight's padding
        QRectF title;   // the room the title has, beside the symbol and before the count
    };
    [[nodiscard]] Geometry geometry(double width, double height) const;
    [[nodiscard]] QFont titleFont() const;
    // The least width: the title's longest word beside the symbol, and the count's room.
    [[nodiscard]] int leastWidth() const;
    // The title's lines in a row width wide, as the chosen row's heavier type sets them, so that
    // choosing a row never changes its height.
    [[nodiscard]] QStringList titleLines(double width) const;

    AppSection m_section;
    Look m_look;
    QString m_count;
};

} // namespace qnt
