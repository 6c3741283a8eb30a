#pragma once

#include "app/AppState.h"

#include <QWidget>

#include <map>

class QAbstractButton;
class QScrollArea;

namespace qnt {

class SidebarRow;

// The navigation column: logo and name, the ten destinations in four groups, and the full disk
// access card at the bottom. A click sets the state's section; the highlight follows the state.
// Each destination's row is named after its section's raw value ("apps", "largeFiles").
class SidebarView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarView(AppState& state, QWidget* parent = nullptr);

    // The logo with the product name and its subtitle, as the top of the column.
    [[nodiscard]] static QWidget* header(QWidget* parent);
    // The column's designed width. It is wider only where a word of the header, of a destination
    // (with the destinations' scroll bar beside it) or of the card needs more, so that no word of
    // them is cut.
    static constexpr int kColumnWidth = 218;
    // The applications row's number: the listed applications that are not system ones, as plain
    // digits; empty while no list exists.
    [[nodiscard]] static QString userAppCount(const std::vector<InstalledApp>& apps);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // Scrolls the destinations, where they do not all show, to bring the chosen one into view.
    void showChosenRow();
    // Gives the column the width its words need (kColumnWidth at the least).
    void fitWidth();
    static constexpr int kCardMargin = 12;
    AppState& m_state;
    QWidget* m_header = nullptr;
    QWidget* m_destinations = nullptr;
    QWidget* m_cardFrame = nullptr;
    QScrollArea* m_list = nullptr;
    std::map<AppState::Section, SidebarRow*> m_rows;
    QAbstractButton* m_fdaCard = nullptr;
};

} // namespace qnt
