/*
 * Builds the application page: a header with search, filter segments, a sort menu and a reload
 * button, then a splitter with the list pane on the left and a detail pane on the right. Loading,
 * selection and running applications live in the shared state; the view keeps only its filter, its
 * sort and the search field's text, and it derives the shown list from these each time through
 * filteredApps. State signals drive three refreshes: refreshList rebuilds the model and footer and
 * picks which of the loading, empty and content views is visible, refreshRows only repaints, and
 * refreshDetail keeps or replaces the detail page. The first show starts loading when a location
 * is authorised, and autoSelectIfNeeded picks the first shown application whenever nothing is
 * selected.
 */
#include "views/apps/AppsView.h"

#include "l10n/Formatters.h"
#include "platform/Collation.h"
#include "views/apps/AppDetailView.h"
#include "views/apps/AppListModel.h"
#include "views/apps/AppRowDelegate.h"
#include "views/controls/CheckMarkMenu.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/IconButton.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/Spinner.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace qnt {

namespace {

using AppFont::Weight;

// The order here is the segmented control's segment order: buildHeader builds its labels from this
// table, an activated index maps back through kFilters[index], and setFilter finds the index the
// same way. The strings are what rawValue and filterFromRawValue convert to and from.
constexpr std::pair<AppsView::AppFilter, const char*> kFilters[] = {
    {AppsView::AppFilter::user, "user"},
    {AppsView::AppFilter::system, "system"},
    {AppsView::AppFilter::all, "all"},
};
// The order here is the sort menu's action order, because updateSortMenu pairs action i with
// kSorts[i].
constexpr std::pair<AppsView::AppSort, const char*> kSorts[] = {
    {AppsView::AppSort::size, "size"},
    {AppsView::AppSort::name, "name"},
};

// The all case breaks out of the switch to the final return, so every path returns a label.
QString filterLabel(AppsView::AppFilter filter) {
    switch (filter) {
    case AppsView::AppFilter::user:
        return qs(L10n::t("用户"));
    case AppsView::AppFilter::system:
        return qs(L10n::t("系统"));
    case AppsView::AppFilter::all:
        break;
    }
    return qs(L10n::t("全部"));
}

QString sortLabel(AppsView::AppSort sort) {
    return sort == AppsView::AppSort::size ? qs(L10n::t("按体积")) : qs(L10n::t("按名称"));
}

// The all filter keeps every application by falling through to the final true.
bool keeps(AppsView::AppFilter filter, const InstalledApp& app) {
    switch (filter) {
    case AppsView::AppFilter::user:
        return !app.isSystem;
    case AppsView::AppFilter::system:
        return app.isSystem;
    case AppsView::AppFilter::all:
        break;
    }
    return true;
}

// The list with a little room above the first row and below the last.
class PaddedListView : public QListView {
public:
    // Adds 5 pixels of viewport margin above and below, so the first and last rows do not touch
    // the pane's edges.
    explicit PaddedListView(QWidget* parent) : QListView(parent) { setViewportMargins(0, 5, 0, 5); }
};

// A pane with a solid background colour.
QWidget* pane(const QColor& color, QWidget* parent) {
    auto* w = new QWidget(parent);
    Widgets::fillBackground(w, color);
    return w;
}

// A spinner over a caption, centred in its parent.
QWidget* loadingView(const char* caption, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setSpacing(10);
    column->addStretch(1);
    auto* spinner = new Spinner(18, w);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addWidget(Widgets::label(qs(L10n::t(caption)), AppFont::make(11), Theme::secondary(), w), 0,
                      Qt::AlignHCenter);
    column->addStretch(1);
    return w;
}

} // namespace

// Linear search of the table; a value not in the table gives an empty view.
std::string_view AppsView::rawValue(AppFilter filter) {
    for (const auto& [value, raw] : kFilters) {
        if (value == filter) {
            return raw;
        }
    }
    return {};
}

std::string_view AppsView::rawValue(AppSort sort) {
    for (const auto& [value, raw] : kSorts) {
        if (value == sort) {
            return raw;
        }
    }
    return {};
}

// Exact, case-sensitive comparison with the table's strings, so "User" gives nullopt, as does any
// unknown or empty text.
std::optional<AppsView::AppFilter> AppsView::filterFromRawValue(std::string_view raw) {
    for (const auto& [value, text] : kFilters) {
        if (raw == text) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<AppsView::AppSort> AppsView::sortFromRawValue(std::string_view raw) {
    for (const auto& [value, text] : kSorts) {
        if (raw == text) {
            return value;
        }
    }
    return std::nullopt;
}

std::vector<InstalledApp> AppsView::filteredApps(const std::vector<InstalledApp>& apps, AppFilter filter,
                                                 const QString& search, AppSort sort) {
    // Trimmed, so a search of only spaces counts as no search and keeps every application the
    // filter keeps.
    const QString needle = search.trimmed();
    std::vector<InstalledApp> shown;
    for (const auto& app : apps) {
        if (!keeps(filter, app)) {
            continue;
        }
        // An application stays if any one of its name, bundle identifier or path holds the needle.
        if (!needle.isEmpty() && !qs(app.name).contains(needle, Qt::CaseInsensitive) &&
            !qs(app.bundleID).contains(needle, Qt::CaseInsensitive) &&
            !qs(app.url).contains(needle, Qt::CaseInsensitive)) {
            continue;
        }
        shown.push_back(app);
    }
    // Larger first; being stable, applications of equal size keep their inventory order, so sizes
    // 5, 9, 5 come out as 9, then the first 5, then the second.
    if (sort == AppSort::size) {
        std::stable_sort(shown.begin(), shown.end(),
                         [](const InstalledApp& a, const InstalledApp& b) { return a.size > b.size; });
    } else {
        // Stable here too, so applications whose names compare equal keep their inventory order.
        std::stable_sort(shown.begin(), shown.end(), [](const InstalledApp& a, const InstalledApp& b) {
            return Collation::localizedStandardCompare(a.name, b.name) < 0;
        });
    }
    return shown;
}

std::vector<InstalledApp> AppsView::filteredApps() const {
    return filteredApps(m_state.apps(), m_filter, search(), m_sortMode);
}

bool AppsView::locationAuthorized() const {
    return m_state.previewAuthorizationOverride || m_state.isPathAuthorized("/Applications") ||
           m_state.isPathAuthorized(AppState::realHomeDirectory()) || m_state.authorizedDirectoryCount() > 0;
}

// Returns early while the inventory is still loading or once something is selected, so a selection
// the user made is never replaced; an empty shown list leaves nothing selected.
void AppsView::autoSelectIfNeeded() {
    if (!m_state.appsLoaded() || m_state.selectedAppID()) {
        return;
    }
    const auto shown = filteredApps();
    if (!shown.empty()) {
        m_state.selectApp(shown.front());
    }
}

AppsView::AppsView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    Widgets::fillBackground(this, Theme::background());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(Widgets::divider(Qt::Horizontal, this));

    m_splitter = new QSplitter(Qt::Horizontal, this);
    // Neither pane can be dragged down to nothing, which together with the panes' minimum widths
    // keeps both visible.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_splitter->setStyleSheet(
        QStringLiteral("QSplitter::handle { background: %1; }").arg(Theme::separator().name(QColor::HexArgb)));
    m_splitter->addWidget(buildListPane());
    m_detailPane = pane(Theme::background(), m_splitter);
    m_detailPane->setMinimumWidth(520);
    m_detailLayout = new QVBoxLayout(m_detailPane);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailLayout->setSpacing(0);
    m_splitter->addWidget(m_detailPane);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The first pane's 315 lies inside its 280 to 380 limits and the detail pane takes the rest;
    // with stretch factors 0 and 1 a window resize changes only the detail pane.
    m_splitter->setSizes({315, 10'000});
    column->addWidget(m_splitter, 1);

    // Seeded before connecting, so the handlers below compare against the state as it was when the
    // page was built and react only to later changes.
    m_seenAppsLoaded = m_state.appsLoaded();
    m_seenAuthorizedCount = m_state.authorizedDirectoryCount();
    connect(&m_state, &AppState::appsChanged, this, [this] {
        refreshList();
        refreshDetail();
    });
    connect(&m_state, &AppState::appsLoadingChanged, this, [this] {
        refreshList();
        refreshDetail();
    });
    connect(&m_state, &AppState::appsLoadedChanged, this, [this] {
        // The signal can arrive without the value changing; only a real change of the loaded flag
        // leads to an automatic selection.
        if (m_state.appsLoaded() == m_seenAppsLoaded) {
            return;
        }
        m_seenAppsLoaded = m_state.appsLoaded();
        // After the state has finished publishing the load: it may still clear a selection that
        // the new list no longer holds, and the first shown application should then be chosen.
        QTimer::singleShot(0, this, [this] { autoSelectIfNeeded(); });
    });
    connect(&m_state, &AppState::selectedAppIDChanged, this, [this] {
        refreshRows();
        refreshDetail();
    });
    // The running mark is drawn by the row delegate from the state, so a change of running
    // applications needs a repaint and no model reset.
    connect(&m_state, &AppState::runningBundleIDsChanged, this, &AppsView::refreshRows);
    connect(&m_state, &AppState::authorizedDirectoryCountChanged, this, [this] {
        // Reloads only when the number of authorised folders really changed and the page may now
        // read the inventory.
        if (m_state.authorizedDirectoryCount() == m_seenAuthorizedCount) {
            return;
        }
        m_seenAuthorizedCount = m_state.authorizedDirectoryCount();
        if (locationAuthorized()) {
            m_state.loadApps(true);
        }
    });
    // Fills both panes from the state as it is now, before any signal has arrived.
    refreshList();
    refreshDetail();
}

QWidget* AppsView::buildHeader() {
    auto* header = pane(Theme::background(), this);
    auto* frame = new QVBoxLayout(header);
    frame->setContentsMargins(20, 14, 20, 14);
    ReflowRow* titled =
        Widgets::pageHeader(qs(L10n::t("应用清理")), qs(L10n::t("卸载 App 本体，并选择是否一并清理关联文件")), header);
    frame->addWidget(titled);
    // The controls row sits inside its own widget, which becomes the parent of the search box,
    // filter, sort button and reload button.
    QHBoxLayout* row = Widgets::headerControls(titled);
    QWidget* controls = row->parentWidget();
    row->addWidget(buildSearchBox(controls), 0, Qt::AlignVCenter);

    QStringList labels;
    for (const auto& [filter, raw] : kFilters) {
        labels << filterLabel(filter);
    }
    m_filterControl = new SegmentedControl(labels, controls);
    m_filterControl->setObjectName(QStringLiteral("filterControl"));
    m_filterControl->setDesignedWidth(150);
    m_filterControl->setFixedHeight(m_filterControl->sizeHint().height());
    // Segment 0 is kFilters[0], the user filter, which is also m_filter's initial value.
    m_filterControl->setSelectedIndex(0);
    connect(m_filterControl, &SegmentedControl::activated, this,
            [this](int index) { setFilter(kFilters[index].first); });
    row->addWidget(m_filterControl, 0, Qt::AlignVCenter);

    m_sortButton = Widgets::sortMenuButton(controls);
    m_sortButton->setObjectName(QStringLiteral("sortButton"));
    Widgets::setPlainToolTip(m_sortButton, qs(L10n::t("排序")));
    auto* menu = new CheckMarkMenu(m_sortButton);
    auto* group = new QActionGroup(menu);
    for (const auto& [sort, raw] : kSorts) {
        QAction* action = menu->addAction(sortLabel(sort));
        action->setCheckable(true);
        group->addAction(action);
        // Each action captures its own copy of the sort value from the loop.
        connect(action, &QAction::triggered, this, [this, sort = sort] { setSortMode(sort); });
    }
    m_sortButton->setMenu(menu);
    // Runs after setMenu because updateSortMenu reads the actions through the button's menu; it
    // checks the action of the initial size sort.
    updateSortMenu();
    row->addWidget(m_sortButton, 0, Qt::AlignVCenter);

    auto* reload = new IconButton("arrow.clockwise", "重新读取应用清单", Theme::secondary(), controls);
    reload->setObjectName(QStringLiteral("reloadButton"));
    // Reloads with the same argument the authorisation handler uses, whereas the first show passes
    // false.
    connect(reload, &QAbstractButton::clicked, this, [this] { m_state.loadApps(true); });
    row->addWidget(reload, 0, Qt::AlignVCenter);
    return header;
}

QWidget* AppsView::buildSearchBox(QWidget* parent) {
    const Widgets::SearchBox box = Widgets::searchBox(qs(L10n::t("搜索应用名称或 Bundle ID")), 210, true, parent);
    m_searchField = box.field;
    m_searchField->setObjectName(QStringLiteral("searchField"));
    box.clear->setObjectName(QStringLiteral("clearSearchButton"));
    // The clear button goes through setSearch, whose setText raises textChanged and so refreshes
    // the list.
    connect(box.clear, &QToolButton::clicked, this, [this] { setSearch(QString()); });
    // Every edit refreshes the list; unlike a filter change, a search does not select anything
    // automatically.
    connect(m_searchField, &QLineEdit::textChanged, this, [this] { refreshList(); });
    return box.frame;
}

QWidget* AppsView::buildListPane() {
    auto* listPane = pane(Theme::panel(), m_splitter);
    listPane->setMinimumWidth(280);
    listPane->setMaximumWidth(380);
    auto* column = new QVBoxLayout(listPane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The loading view, the empty hint and the list content share one column; refreshList shows
    // exactly one of the three.
    m_listLoading = loadingView("正在读取应用清单…", listPane);
    column->addWidget(m_listLoading, 1);
    m_listEmpty = new EmptyHint("app.dashed", "没有匹配的应用", std::string("试试切换筛选或清空搜索"), listPane);
    m_listEmpty->setObjectName(QStringLiteral("listEmptyHint"));
    column->addWidget(m_listEmpty, 1);

    m_listContent = new QWidget(listPane);
    auto* content = new QVBoxLayout(m_listContent);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_model = new AppListModel(this);
    m_model->setObjectName(QStringLiteral("listModel"));
    m_list = new PaddedListView(m_listContent);
    m_list->setObjectName(QStringLiteral("listView"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new AppRowDelegate(m_state, m_list));
    Widgets::paintedRowList(m_list, Theme::panel());
    content->addWidget(m_list, 1);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // Also for the selected row: choosing it again searches its leftovers anew.
        if (const InstalledApp* app = m_model->appAt(index.row())) {
            m_state.selectApp(*app);
        }
    });

    auto* footer = new QWidget(m_listContent);
    footer->setObjectName(QStringLiteral("listFooter"));
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(Widgets::divider(Qt::Horizontal, footer));
    auto* footerRow = new QHBoxLayout();
    footerRow->setContentsMargins(14, 7, 14, 7);
    m_footerCount = Widgets::label(QString(), AppFont::make(10), Theme::secondary(), footer);
    m_footerCount->setObjectName(QStringLiteral("footerCount"));
    m_footerTotal = Widgets::label(QString(), AppFont::make(10, Weight::semibold, AppFont::Design::rounded),
                                   Theme::secondary(), footer);
    m_footerTotal->setObjectName(QStringLiteral("footerTotal"));
    footerRow->addWidget(m_footerCount);
    footerRow->addStretch(1);
    footerRow->addWidget(m_footerTotal);
    footerColumn->addLayout(footerRow);
    content->addWidget(footer);
    column->addWidget(m_listContent, 1);
    return listPane;
}

void AppsView::setFilter(AppFilter filter) {
    // Setting the current filter again does nothing; otherwise the segmented control is synced
    // too, so a call from outside the control shows the new filter.
    if (filter == m_filter) {
        return;
    }
    m_filter = filter;
    for (std::size_t i = 0; i < std::size(kFilters); ++i) {
        if (kFilters[i].first == filter) {
            m_filterControl->setSelectedIndex(int(i));
        }
    }
    refreshList();
    // A filter change can leave the list without the selected application shown; this only acts
    // when nothing at all is selected.
    autoSelectIfNeeded();
}

void AppsView::setSortMode(AppSort sort) {
    // A sort change only reorders the same applications, so unlike setFilter it does not try to
    // select one.
    if (sort == m_sortMode) {
        return;
    }
    m_sortMode = sort;
    updateSortMenu();
    refreshList();
}

QString AppsView::search() const {
    return m_searchField->text();
}

void AppsView::setSearch(const QString& text) {
    m_searchField->setText(text);
}

void AppsView::updateSortMenu() {
    const QList<QAction*> actions = m_sortButton->menu()->actions();
    // Stops at whichever is shorter, the menu's actions or the sort table.
    for (qsizetype i = 0; i < actions.size() && i < qsizetype(std::size(kSorts)); ++i) {
        actions[i]->setChecked(kSorts[i].first == m_sortMode);
    }
}

void AppsView::refreshList() {
    const auto shown = filteredApps();
    // The loading view appears only while loading with no applications yet; during a reload over
    // an existing inventory the old list stays visible.
    const bool loadingEmpty = m_state.appsLoading() && m_state.apps().empty();
    const bool empty = !loadingEmpty && shown.empty();
    m_listLoading->setVisible(loadingEmpty);
    m_listEmpty->setVisible(empty);
    m_listContent->setVisible(!loadingEmpty && !empty);

    // Sums the shown applications only, so the footer follows the filter and search: two shown
    // applications of 100 MB and 50 MB give a count of 2 and a total of 150 MB.
    std::int64_t total = 0;
    for (const auto& app : shown) {
        total += app.size;
    }
    m_footerCount->setText(qs(L10n::format("%@ 个应用", {Count::plain(shown.size())})));
    m_footerTotal->setText(qs(formattedBytesShort(total)));
    // The model is reset with the same shown list the footer was computed from.
    m_model->reset(shown);
}

void AppsView::refreshRows() {
    m_list->viewport()->update();
}

void AppsView::refreshDetail() {
    const auto app = m_state.selectedApp();
    auto* shown = qobject_cast<AppDetailView*>(m_detailContent);
    // The same application, compared by path, is updated in place, so a change of its data does
    // not rebuild the page.
    if (app && shown && shown->app().url == app->url) {
        // The same application (its identity is the bundle path): the page and its own state stay.
        shown->setApp(*app);
        return;
    }
    // Any other case removes the current content before building the new one.
    Widgets::discard(m_detailLayout, m_detailContent);
    if (app) {
        m_detailContent = new AppDetailView(m_state, *app, m_detailPane);
        m_detailContent->setObjectName(QStringLiteral("detailView"));
    } else {
        // With nothing selected the pane shows the loading view while the inventory loads,
        // otherwise the hint to choose an application.
        m_detailContent =
            m_state.appsLoading()
                ? loadingView("正在分析应用…", m_detailPane)
                : new EmptyHint("square.grid.2x2", "选择一个应用",
                                std::string("查看它的安装位置、缓存、容器、启动项和删除影响"), m_detailPane);
        m_detailContent->setObjectName(QStringLiteral("detailPlaceholder"));
    }
    Widgets::place(m_detailLayout, m_detailContent);
}

void AppsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show loads and selects; later shows only pass the event on.
    if (m_appeared) {
        return;
    }
    m_appeared = true;
    if (locationAuthorized()) {
        m_state.loadApps(false);
    }
    // Running applications are refreshed even when the inventory is not read, and the selection
    // then picks up an inventory that was already loaded.
    m_state.refreshRunningApps();
    autoSelectIfNeeded();
}

} // namespace qnt
