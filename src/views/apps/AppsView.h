#pragma once

#include "app/AppState.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace qnt {

class AppListModel;
class SegmentedControl;

// The application manager: the installed applications (searched, filtered, sorted) on the left
// and the selected one's uninstall page on the right. It keeps only its search, filter and
// sort; loading, selecting and finding leftovers are the state's.
class AppsView : public QWidget {
    Q_OBJECT
public:
    // Which applications the list keeps, in the order the segmented control shows them.
    enum class AppFilter { user, system, all };
    // The list order, in the order the sort menu lists them.
    enum class AppSort { size, name };

    explicit AppsView(AppState& state, QWidget* parent = nullptr);

    // The list as shown: the filter's applications whose name, bundle identifier or path holds
    // the trimmed search (case-insensitively), sorted stably (larger first, or by name with digit
    // runs compared as numbers).
    [[nodiscard]] static std::vector<InstalledApp> filteredApps(const std::vector<InstalledApp>& apps, AppFilter filter,
                                                                const QString& search, AppSort sort);
    [[nodiscard]] std::vector<InstalledApp> filteredApps() const;
    // Whether showing the page may read the inventory: the renderer's override, "/Applications"
    // or the real home authorised, or any authorised folder at all.
    [[nodiscard]] bool locationAuthorized() const;
    // Selects the first shown application when the list is loaded and nothing is selected.
    void autoSelectIfNeeded();

    [[nodiscard]] static std::string_view rawValue(AppFilter filter);
    [[nodiscard]] static std::string_view rawValue(AppSort sort);
    [[nodiscard]] static std::optional<AppFilter> filterFromRawValue(std::string_view raw);
    [[nodiscard]] static std::optional<AppSort> sortFromRawValue(std::string_view raw);

    // The page's own state, shown by the segmented control, the sort menu and the search field.
    void setFilter(AppFilter filter);
    void setSortMode(AppSort sort);
    [[nodiscard]] QString search() const;
    void setSearch(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSearchBox(QWidget* parent);
    QWidget* buildListPane();
    void refreshList();
    void refreshRows();
    void refreshDetail();
    void updateSortMenu();

    AppState& m_state;
    AppFilter m_filter = AppFilter::user;
    AppSort m_sortMode = AppSort::size;

    QLineEdit* m_searchField = nullptr;
    SegmentedControl* m_filterControl = nullptr;
    QToolButton* m_sortButton = nullptr;
    QSplitter* m_splitter = nullptr;
    QListView* m_list = nullptr;
    AppListModel* m_model = nullptr;
    QWidget* m_listLoading = nullptr;
    QWidget* m_listEmpty = nullptr;
    QWidget* m_listContent = nullptr;
    QLabel* m_footerCount = nullptr;
    QLabel* m_footerTotal = nullptr;
    QWidget* m_detailPane = nullptr;
    QVBoxLayout* m_detailLayout = nullptr;
    // What the detail pane shows: the selected application's page, the loading view or the hint.
    QWidget* m_detailContent = nullptr;
    // What the change handlers compare with: they act on later changes only.
    bool m_appeared = false;
    bool m_seenAppsLoaded = false;
    std::int64_t m_seenAuthorizedCount = 0;
};

} // namespace qnt
