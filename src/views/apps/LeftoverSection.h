#pragma once

#include "app/AppState.h"

#include <QWidget>

#include <vector>

class QMenu;
class QVBoxLayout;

namespace qnt {

class CapsuleLabel;
class LeftoverRow;

// The leftovers of the application on the uninstall page: a title with the count and the
// selection menu, a hint, then (while the search runs) a spinner, (when it found nothing) a
// hint, or the bundle's row followed by the other entries grouped safe, caution, dangerous.
// Entries of the system level belong to no group and get no row. The ticks are the state's.
class LeftoverSection : public QWidget {
    Q_OBJECT
public:
    LeftoverSection(AppState& state, InstalledApp app, QWidget* parent = nullptr);

    // A fresher record of the same application: its name titles the bundle row.
    void setApp(InstalledApp app);

    // A group's caption: "%@（%@）" of the translated label and the plain count.
    [[nodiscard]] static QString groupCaption(SafetyLevel level, std::size_t count);
    // The levels that have groups, in the order shown.
    [[nodiscard]] static const std::vector<SafetyLevel>& groupLevels();

private:
    void rebuildBody();
    void refreshTicks();

    AppState& m_state;
    InstalledApp m_app;
    CapsuleLabel* m_count = nullptr;
    // Replaces the selection: all, all safe, bundle only, the default, none.
    QMenu* m_menu = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_body = nullptr;
    std::vector<LeftoverRow*> m_rows;
};

} // namespace qnt
