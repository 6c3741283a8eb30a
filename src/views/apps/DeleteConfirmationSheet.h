#pragma once

#include "app/AppState.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace qnt {

class StyledButton;

// The last step before an application and its ticked leftovers go to the Trash: names the
// application, counts and lists exactly the items, and warns about what they carry (a running
// application, a shared group container, user data, items needing the administrator). It
// deletes nothing itself: confirming (the button or Return) runs the caller's action once and
// closes; "取消" and Escape only close.
class DeleteConfirmationSheet : public QDialog {
    Q_OBJECT
public:
    // What the items carry, in the order the warnings are shown.
    enum class Warning { running, sharedContainer, userData, administrator };

    DeleteConfirmationSheet(AppState& state, InstalledApp app, std::vector<LeftoverItem> items,
                            std::function<void()> onConfirm, QWidget* parent = nullptr);

    // The items to list: the page hands over its live selection whenever it changes.
    void setItems(std::vector<LeftoverItem> items);

    [[nodiscard]] static bool includesBundle(const std::vector<LeftoverItem>& items);
    [[nodiscard]] static bool hasUserData(const std::vector<LeftoverItem>& items);
    [[nodiscard]] static bool hasShared(const std::vector<LeftoverItem>& items);
    [[nodiscard]] static std::vector<Warning> warnings(const std::vector<LeftoverItem>& items, bool appRunning);
    [[nodiscard]] static QString title(const InstalledApp& app, const std::vector<LeftoverItem>& items);
    [[nodiscard]] static QString countsLine(const std::vector<LeftoverItem>& items);
    [[nodiscard]] static QString confirmLabel(const std::vector<LeftoverItem>& items);
    // The name an item is listed under: the application's for its bundle, else the last path
    // component.
    [[nodiscard]] static std::string itemName(const InstalledApp& app, const LeftoverItem& item);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void confirm();
    [[nodiscard]] bool appRunning() const;

    AppState& m_state;
    InstalledApp m_app;
    std::vector<LeftoverItem> m_items;
    std::function<void()> m_onConfirm;
    QLabel* m_title = nullptr;
    QLabel* m_counts = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    StyledButton* m_confirm = nullptr;
};

} // namespace qnt
