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
class QScrollArea;
class QVBoxLayout;

namespace qnt {

class ElidedLabel;
class PermanentDeleteSheet;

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void applyListing(std::vector<SystemDataChild> children);
    void deleteIds(const std::set<std::string>& ids, bool permanent);
    void finishDeletion(const std::set<std::string>& deleted);
    void setSelected(std::set<std::string> ids);

    QWidget* header();
    void refreshHeader();
    void rebuildBody();
    QWidget* listBody();
    QWidget* row(const SystemDataChild& child, QWidget* parent);
    void refreshChecks();
    void rebuildFooter();
    // Sizes the sheet to its texts at the current text size, within its window and the screen, and
    // places it over its window.
    void fitToText();
    // Centres the sheet over the window it belongs to, at whatever size it has now.
    void placeOverWindow();

    AppState& m_state;
    SystemDataContributor m_contributor;
    ChildLister m_lister;
    std::string m_home;

    std::vector<SystemDataChild> m_children;
    std::set<std::string> m_selected;
    bool m_loading = true;
    // A deletion request was taken by the state and its completion has not come yet.
    bool m_working = false;

    QVBoxLayout* m_column = nullptr;
    ElidedLabel* m_totals = nullptr;
    QWidget* m_body = nullptr;
    // What the list body holds; built with the body and forgotten with it. The loading and empty
    // bodies have none of it.
    struct ListParts {
        QScrollArea* scroll = nullptr;
        QVBoxLayout* footerSlot = nullptr; // holds the footer, rebuilt as a whole
        std::map<std::string, QAbstractButton*> checkboxes;
    };
    ListParts m_list;
    QPointer<PermanentDeleteSheet> m_permanentSheet;
};

} // namespace qnt
