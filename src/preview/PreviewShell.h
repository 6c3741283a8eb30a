#pragma once

#include "app/AppState.h"
#include "views/shell/StatusCard.h"

#include <QSize>
#include <QWidget>

class QHBoxLayout;

namespace qnt {

class PreviewSidebar;

// The main window's content as the off-screen renderer draws it, at the window's default size: a
// static copy of the sidebar (its rows named by their sections' raw values, and a card about the
// authorised folders in place of the full disk access card), a divider and the real page of the
// state's section ("page"), built anew when the section changes. Unlike the window it shows no
// alert and no notice, and asks for nothing on its first display.
class PreviewShell : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{1340, 840};

    explicit PreviewShell(AppState& state, QWidget* parent = nullptr);

    // What the card about the authorised folders ("permissionCard") shows for state: how many
    // there are, or that none is; the card leads nowhere.
    [[nodiscard]] static StatusCard::Content permissionContent(const AppState& state);

private:
    void showSection();

    AppState& m_state;
    PreviewSidebar* m_sidebar = nullptr;
    QHBoxLayout* m_detailLayout = nullptr;
    QWidget* m_page = nullptr;
    AppState::Section m_pageSection{};
};

} // namespace qnt
