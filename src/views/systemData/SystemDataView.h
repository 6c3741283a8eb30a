#pragma once

#include "app/AppState.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <string>

class QScrollArea;
class QVBoxLayout;

namespace qnt {

class SystemDataCleanupSheet;

// The System Data page: what the storage category "System Data" is, how the system's storage
// categories map to folders, the local snapshots, every measured location by category with its
// size, risk and actions, and advice. It starts the state's System Data measurement by itself
// when the home folder (or its Library) is authorised, and opens the cleanup sheet of a location.
// Everything shown comes from the state it is given.
class SystemDataView : public QWidget {
    Q_OBJECT
public:
    explicit SystemDataView(AppState& state, QWidget* parent = nullptr);
    ~SystemDataView() override;

    // Whether locations that are missing, unmeasured or empty are listed too (the page's toggle).
    void setShowMissing(bool on);
    // Opens the cleanup sheet of a location (nothing while one is open).
    void openCleanup(const SystemDataContributor& contributor);
    // Jumps to the location in the space analysis (its folder, or a file's folder with the file
    // selected); nothing when the current scan does not hold its path.
    void locate(const SystemDataContributor& contributor);
    // How long the scroll staging waits before it scrolls (tests shorten it).
    void setScrollStagingDelay(std::chrono::milliseconds delay) { m_scrollDelay = delay; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum Part : unsigned { headerPart = 1, scanningPart = 2, snapshotsPart = 4, contributorsPart = 8 };
    void schedule(unsigned parts);
    void refresh();
    void runGate();
    void scanningChanged();
    void scrollToContributors();

    QWidget* headerTrailing(QWidget* parent);
    QWidget* makeScanningCard(QWidget* parent);
    QWidget* makeSnapshotsCard(QWidget* parent);
    QWidget* contributorsContent(QWidget* parent);
    QWidget* contributorRow(const SystemDataContributor& contributor, std::int64_t largest, QWidget* parent);

    AppState& m_state;
    bool m_showMissing = false;
    bool m_didAutoOpenCleanup = false;
    bool m_lastScanning = false;
    std::int64_t m_lastAuthorizedCount = 0;
    std::chrono::milliseconds m_scrollDelay{18'000};
    std::string m_home;

    // Each slot holds the one widget of its part, replaced as a whole when the part is rebuilt.
    QVBoxLayout* m_headerSlot = nullptr;
    QVBoxLayout* m_scanningSlot = nullptr;
    QVBoxLayout* m_snapshotsSlot = nullptr;
    QVBoxLayout* m_contributorsSlot = nullptr;
    QScrollArea* m_scroll = nullptr;
    unsigned m_dirty = 0;
    QPointer<SystemDataCleanupSheet> m_sheet;
};

} // namespace qnt
