#pragma once

#include "app/AppState.h"
#include "views/apps/DeleteConfirmationSheet.h"
#include "views/controls/PermanentDeleteSheet.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace qnt {

class LeftoverSection;
class StatCard;
class StyledButton;

// The uninstall page of one application: who it is (icon, name, identifier, version, path,
// whether it runs), three statistics, its leftovers grouped by risk, and a footer with the
// selection summary and the uninstall buttons. It deletes nothing itself: both confirmations
// hand the ticked leftovers to the state.
class AppDetailView : public QWidget {
    Q_OBJECT
public:
    AppDetailView(AppState& state, InstalledApp app, QWidget* parent = nullptr);

    [[nodiscard]] const InstalledApp& app() const { return m_app; }
    // A fresher record of the same application (same bundle path): redraws what shows it.
    void setApp(InstalledApp app);

    // Derived from the leftovers, computed on every call.
    [[nodiscard]] static std::optional<LeftoverItem> bundleItem(const std::vector<LeftoverItem>& leftovers);
    [[nodiscard]] static std::vector<LeftoverItem> relatedItems(const std::vector<LeftoverItem>& leftovers);
    [[nodiscard]] static std::int64_t relatedBytes(const std::vector<LeftoverItem>& leftovers);
    // Safe entries other than the bundle that belong to no system application.
    [[nodiscard]] static std::int64_t safeBytes(const std::vector<LeftoverItem>& leftovers);
    // The highest risk among the selected entries; safe for none.
    [[nodiscard]] static SafetyLevel selectedRisk(const std::vector<LeftoverItem>& selected);
    // The permanent-delete sheet's title: the application and the count in plain digits.
    [[nodiscard]] static QString permanentTitle(const InstalledApp& app, std::size_t count);

    // Asks for the uninstall confirmation: the default ticks when nothing is ticked, then the
    // sheet when something is.
    void openConfirmation();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBanner();
    QWidget* buildStats();
    QWidget* buildFooter();
    void refreshHeader();
    void keepShortVersionWhole();
    void refreshStats();
    void refreshFooter();
    void loadingChanged();
    void uninstallOnly();
    void openPermanent();
    // Opens the confirmation for what is ticked now; nothing when nothing is ticked or it is open.
    void showConfirmSheet();
    [[nodiscard]] bool isRunning() const;

    AppState& m_state;
    InstalledApp m_app;
    bool m_didSnapshotConfirm = false;
    bool m_appeared = false;
    bool m_seenLoading = false;

    QLabel* m_name = nullptr;
    QWidget* m_runningBadge = nullptr;
    QLabel* m_bundleID = nullptr;
    QLabel* m_version = nullptr;
    QAbstractButton* m_quit = nullptr;
    std::vector<StatCard*> m_statCards;
    LeftoverSection* m_section = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_summaryHint = nullptr;
    QLabel* m_systemNote = nullptr;
    QWidget* m_spinner = nullptr;
    StyledButton* m_uninstallOnly = nullptr;
    StyledButton* m_trash = nullptr;
    QAbstractButton* m_permanent = nullptr;
    QPointer<DeleteConfirmationSheet> m_confirmSheet;
    QPointer<PermanentDeleteSheet> m_permanentSheet;
};

} // namespace qnt
