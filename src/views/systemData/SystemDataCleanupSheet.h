#pragma once

#include "app/AppState.h"
#include "engine/SystemDataScanner.h"

#include <QDialog>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace qnt {

class ElidedLabel;
class PermanentDeleteSheet;
class StyledButton;

// Cleans one System Data location piece by piece: lists its largest visible children (in the
// background), ticks them all for a safe location and none otherwise, and hands the ticked ones
// to the state's System Data deletion, to the Trash at once or permanently after the typed
// confirmation. It deletes nothing itself.
class SystemDataCleanupSheet : public QDialog {
    Q_OBJECT
public:
    // Lists the children of a location, largest first, at most limit of them (background thread).
    using ChildLister = std::function<std::vector<SystemDataChild>(const SystemDataContributor&, std::size_t limit)>;
    static constexpr std::size_t childLimit = 80;

    SystemDataCleanupSheet(AppState& state, SystemDataContributor contributor, QWidget* parent = nullptr,
                           ChildLister lister = {});

    [[nodiscard]] const SystemDataContributor& contributor() const { return m_contributor; }
    [[nodiscard]] const std::vector<SystemDataChild>& children() const { return m_children; }
    [[nodiscard]] const std::set<std::string>& selected() const { return m_selected; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    // A deletion request was taken by the state and its completion has not come yet.
    [[nodiscard]] bool isWorking() const { return m_working; }
    // The ticked children in list order, their size, and the highest risk among them.
    [[nodiscard]] std::vector<SystemDataChild> selectedChildren() const;
    [[nodiscard]] SafetyLevel risk() const;
    // The location's title in the interface language.
    [[nodiscard]] std::string localizedTitle() const;

    // Ticks or unticks one child; every child; none.
    void toggle(const std::string& id);
    void selectAll();
    void selectNone();
    // Sends the ticked children to the state's deletion; nothing when none is ticked or the state
    // refuses the request.
    void deleteSelected(bool permanent);
    // Opens the typed confirmation for the ticked children.
    void confirmPermanentDeletion();

    // Widgets a test drives (null when the current body has none).
    [[nodiscard]] QAbstractButton* checkbox(const std::string& id) const;
    [[nodiscard]] QAbstractButton* revealButton(const std::string& id) const;
    [[nodiscard]] StyledButton* trashButton() const { return m_trashButton; }
    [[nodiscard]] StyledButton* permanentButton() const { return m_permanentButton; }
    [[nodiscard]] PermanentDeleteSheet* permanentSheet() const;
    [[nodiscard]] QWidget* body() const { return m_body; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void applyListing(std::vector<SystemDataChild> children);
    void deleteIds(const std::set<std::string>& ids, bool permanent);
    void finishDeletion(const std::set<std::string>& sent);
    void setSelected(std::set<std::string> ids);

    QWidget* header();
    void refreshHeader();
    void rebuildBody();
    QWidget* listBody();
    QWidget* row(const SystemDataChild& child, QWidget* parent);
    void refreshChecks();
    void rebuildFooter();

    AppState& m_state;
    SystemDataContributor m_contributor;
    ChildLister m_lister;
    std::string m_home;

    std::vector<SystemDataChild> m_children;
    std::set<std::string> m_selected;
    bool m_loading = true;
    bool m_working = false;

    QVBoxLayout* m_column = nullptr;
    ElidedLabel* m_totals = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_footerSlot = nullptr;
    QWidget* m_footer = nullptr;
    std::map<std::string, QAbstractButton*> m_checkboxes;
    std::map<std::string, QAbstractButton*> m_revealButtons;
    StyledButton* m_trashButton = nullptr;
    StyledButton* m_permanentButton = nullptr;
    QPointer<PermanentDeleteSheet> m_permanentSheet;
};

} // namespace qnt
