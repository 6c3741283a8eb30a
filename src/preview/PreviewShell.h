#pragma once

#include "app/AppState.h"

#include <QSize>
#include <QWidget>

class QHBoxLayout;

namespace qnt {

class SidebarRow;
class StatusCard;
class PreviewSidebar;

// The main window's content as the off-screen renderer draws it, at the window's default size: a
// static copy of the sidebar (with a card about the authorised folders in place of the full disk
// access card), a divider and the real page of the state's section, built anew when the section
// changes. Unlike the window it shows no alert and no notice, and asks for nothing on its first
// display.
class PreviewShell : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{1340, 840};

    explicit PreviewShell(AppState& state, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* page() const { return m_page; }
    [[nodiscard]] SidebarRow* sidebarRow(AppState::Section section) const;
    [[nodiscard]] StatusCard* permissionCard() const;

private:
    void showSection();

    AppState& m_state;
    PreviewSidebar* m_sidebar = nullptr;
    QHBoxLayout* m_detailLayout = nullptr;
    QWidget* m_page = nullptr;
    AppState::Section m_pageSection{};
};

} // namespace qnt
