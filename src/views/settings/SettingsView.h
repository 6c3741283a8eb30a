#pragma once

#include "app/AppState.h"

#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace qnt {

class SegmentedControl;
class ToggleSwitch;

// The settings page: seven cards (launch at login, updates, language, appearance and font size,
// authorised folders, deletion, scan) whose controls show the stored settings and write a change
// at once. Built once per visit and brought up to date in place whenever the state announces a
// change, so scrolling and open menus survive.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(AppState& state, QWidget* parent = nullptr);

    // The stored value of each font-size segment ("紧凑", "标准", "大", "特大"), in order.
    [[nodiscard]] static const std::vector<double>& fontScaleValues();
    // The stored value (megabytes) of each minimum-file-size segment, in order.
    [[nodiscard]] static const std::vector<double>& minFileSizeValues();

    // Reads whether the program starts at login: on while registered or awaiting approval.
    void refreshLaunchAtLogin();
    // Registers or unregisters the login item: a notice on success, the alert with the system's
    // reason on failure; the switch then shows the status the service reports.
    void setLaunchAtLogin(bool on);

private:
    QWidget* header(QWidget* parent);
    void residentCard(QVBoxLayout* content);
    void updateCard(QVBoxLayout* content);
    void languageCard(QVBoxLayout* content);
    void appearanceCard(QVBoxLayout* content);
    void authorizationCard(QVBoxLayout* content);
    void deletionCard(QVBoxLayout* content);
    void scanCard(QVBoxLayout* content);
    // A switch bound to a Boolean setting.
    ToggleSwitch* settingSwitch(const char* key, QWidget* parent);
    // A 300-wide segmented control bound to a numeric setting.
    SegmentedControl* settingSegments(const char* key, QStringList labels, const std::vector<double>& values,
                                      QWidget* parent);
    // Shows every control's value afresh from the state and the stored settings.
    void sync();
    void showFolders(const std::vector<BookmarkStore::AuthorizedDirectory>& folders);

    AppState& m_state;
    ToggleSwitch* m_loginSwitch = nullptr;
    QWidget* m_approvalRow = nullptr;
    ToggleSwitch* m_updateSwitch = nullptr;
    QComboBox* m_language = nullptr;
    QLabel* m_folderCount = nullptr;
    QWidget* m_folderHint = nullptr;
    QWidget* m_folderList = nullptr;
    QVBoxLayout* m_folderRows = nullptr;
    std::vector<BookmarkStore::AuthorizedDirectory> m_shownFolders;
    QWidget* m_permanentWarning = nullptr;
    // Every control bound to a stored setting, refreshed by sync().
    struct BoundSwitch {
        std::string key;
        ToggleSwitch* control;
    };
    struct BoundSegments {
        std::string key;
        SegmentedControl* control;
        std::vector<double> values;
    };
    std::vector<BoundSwitch> m_switches;
    std::vector<BoundSegments> m_segments;
};

} // namespace qnt
