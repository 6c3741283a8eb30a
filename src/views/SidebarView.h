#pragma once

#include "app/AppState.h"

#include <QAbstractButton>
#include <QWidget>

#include <map>

namespace qnt {

class SidebarRow;

// The navigation column: logo and name, the ten destinations in four groups, and the full disk
// access card at the bottom. A click sets the state's section; the highlight follows the state.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarView(AppState& state, QWidget* parent = nullptr);

    [[nodiscard]] SidebarRow* sidebarRow(AppState::Section section) const;
    [[nodiscard]] QAbstractButton* fdaCard() const { return m_fdaCard; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    AppState& m_state;
    std::map<AppState::Section, SidebarRow*> m_rows;
    QAbstractButton* m_fdaCard = nullptr;
};

// One destination row: symbol, title and (for the applications row) a count.
class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    SidebarRow(AppState::Section section, QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    // The trailing number; empty for none.
    void setCount(const QString& count);
    [[nodiscard]] QString count() const { return m_count; }
    [[nodiscard]] AppState::Section section() const { return m_section; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState::Section m_section;
    bool m_selected = false;
    QString m_count;
};

} // namespace qnt
