/*
 * Implements the state's constructors, its property setters and a few static helpers for settings
 * and recommended folders. The constructor reads the effective language and wires the notice and
 * waiting-scan timers. It then registers the user defaults before the acceptance rules and the
 * font-scale migration, which both depend on them, and opens the authorised folders. Every setter
 * goes through publish, which emits the announcements; setRootNode also hands the tree it replaced
 * to the tree releaser.
 */
#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "app/MainThreadHandover.h"
#include "app/TreeReleaser.h"
#include "platform/UserDefaults.h"
#include "services/BookmarkStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <variant>

namespace qnt {

namespace {

// How often a scan waiting for a deletion looks whether it was cancelled.
constexpr int kWaitingScanCheckMilliseconds = 100;

} // namespace

// A single pool for the state's background jobs, made on first use and never deleted. It has at
// least eight threads: an ideal count of 4 gives 8, while 12 gives 12.
QThreadPool& appStatePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(QThread::idealThreadCount(), 8));
        return p;
    }();
    return *pool;
}

AppState& AppState::shared() {
    // Deliberately never destroyed: it lives as long as the process, and tearing it down after
    // the application object would leave its timers without an event loop.
    static AppState* state = new AppState;
    return *state;
}

// Delegates to the other constructor with the live services, so both share one body.
AppState::AppState(QObject* parent) : AppState(AppServices::live(), parent) {}

AppState::AppState(AppServices services, QObject* parent) : QObject(parent), m_services(std::move(services)) {
    // Initial values that depend on the moment of creation.
    m_progress.startedAt = std::chrono::system_clock::now();
    // A code that names no language, or one that names the system choice, is treated as English.
    m_languageCode = L10n::effectiveCode();
    m_language = AppLanguages::fromRawValue(m_languageCode).value_or(AppLanguage::en);
    if (m_language == AppLanguage::system) {
        m_language = AppLanguage::en;
    }

    // Parented to the state, so Qt deletes it along with the state.
    m_treeReleaser = new TreeReleaser(this);
    m_toastTimer.setSingleShot(true);
    // The notice is cleared only if it still carries the id stored for expiry. A newer notice with
    // a different id is left alone when an older timeout fires.
    connect(&m_toastTimer, &QTimer::timeout, this, [this] {
        if (m_toast && m_toast->id == m_toastExpiryID) {
            setToast(std::nullopt);
        }
    });

    // The timer repeats, so while a scan waits for a deletion, resumeWaitingScan runs every 100 ms
    // and notices a cancel without waiting for the deletion to end.
    m_waitingScanTimer.setInterval(kWaitingScanCheckMilliseconds);
    connect(&m_waitingScanTimer, &QTimer::timeout, this, &AppState::resumeWaitingScan);

    // Registered before the font scale is read, so an absent key is never taken for a factor.
    auto& defaults = UserDefaults::standard();
    defaults.registerDefaults({{"minFileSizeMB", 1.0}, {"enablePermanentDelete", false}, {"fontScale", 115}});
    defaults.registerDefaults({{"autoQuitApps", true}, {"allowAdminDelete", true}});
    // Runs after the defaults are registered and before migrateFontScale, which reads the stored
    // object past these rules.
    registerSettingAcceptance();
    reportSettingsThatCannotBeSaved();
    migrateFontScale();
    // The folders are opened first, then their count is written straight to the field; no signal
    // is emitted while the state is still being built.
    m_services.startAccessingAuthorizedFolders();
    m_authorizedDirectoryCount = m_services.authorizedFolderCount();
}

AppState::~AppState() = default;

void AppState::migrateFontScale() {
    auto& defaults = UserDefaults::standard();
    // The old form is no value the page could set now: read past the acceptance, numbers only.
    const auto stored = defaults.storedObject("fontScale");
    // A stored Boolean or a value that is not a number reads as 0 and is left alone. A factor of
    // 1.15 becomes 115, while 115 (10 or more) is already a percent and stays as it is.
    const double scale =
        stored && !std::holds_alternative<bool>(stored->storage()) ? stored->asDouble().value_or(0) : 0;
    if (scale > 0 && scale < 10) {
        defaults.set("fontScale", PlistValue(static_cast<std::int64_t>(std::llround(scale * 100))));
    }
}

// Examples: 1.0 gives 1 000 000; 0.05 or -3 is raised to 0.1 and gives 100 000; NaN or infinity
// gives nothing.
std::optional<std::int64_t> AppState::minFileSizeBytes(double megabytes) {
    if (!std::isfinite(megabytes)) {
        return std::nullopt;
    }
    const double bytes = std::max(megabytes, 0.1) * 1'000'000.0;
    // 2^63 is exactly representable; anything from there on does not fit a signed 64-bit integer.
    if (bytes >= 9223372036854775808.0) {
        return std::nullopt;
    }
    // The cast truncates toward zero, so a fraction of a byte is dropped, for example 0.1234567 MB
    // gives 123 456.
    return static_cast<std::int64_t>(bytes);
}

std::int64_t AppState::minFileSizeThreshold(double megabytes) {
    // A non-finite or oversized value falls back to 1 000 000 bytes.
    return minFileSizeBytes(megabytes).value_or(1'000'000);
}

std::vector<AppState::RecommendedDirectory> AppState::recommendedDirectories() {
    return recommendedDirectories(BookmarkStore::realHomeDirectory());
}

// Returns seven entries in a fixed order. The last five paths are built by appending to home, so a
// home path ending in a slash would produce a doubled slash.
std::vector<AppState::RecommendedDirectory> AppState::recommendedDirectories(const std::string& home) {
    return {
        {"整个用户目录", home, "覆盖 ~/Library、下载、文档等所有用户数据，最省心", "house.fill"},
        {"应用程序", "/Applications", "扫描和卸载已安装的 App", "square.grid.2x2.fill"},
        {"资源库 ~/Library", home + "/Library", "应用缓存、日志、偏好设置、容器", "books.vertical.fill"},
        {"下载", home + "/Downloads", "下载的文件，常含大体积安装包", "arrow.down.circle.fill"},
        {"桌面", home + "/Desktop", "桌面上的文件", "menubar.dock.rectangle"},
        {"影片", home + "/Movies", "视频和影片", "film.fill"},
        {"图片", home + "/Pictures", "照片和图片", "photo.fill"},
    };
}

void AppState::postToState(const QPointer<AppState>& state, std::function<void(AppState&)> fn) {
    deliverTo(state, std::move(fn));
}

// Both signals are emitted with no property change between them, so observers redraw everything
// they show.
void AppState::announceWholeStateChange() {
    emit willChange();
    emit changed();
}

// Setters.

void AppState::setSection(Section value) {
    // Each setter hands its field, the new value and its own signal to publish.
    publish(m_section, value, &AppState::sectionChanged);
}
// The replaced tree is held in previous so it outlives the assignment, then goes to the releaser
// to be taken apart between events. The first tree, or the same pointer set again, releases
// nothing.
void AppState::setRootNode(FileNode::Ptr value) {
    FileNode::Ptr previous;
    if (m_rootNode && m_rootNode != value) {
        previous = m_rootNode;
    }
    publish(m_rootNode, std::move(value), &AppState::rootNodeChanged);
    if (previous) {
        m_treeReleaser->release(std::move(previous));
    }
}
void AppState::setCurrentNode(FileNode::Ptr value) {
    publish(m_currentNode, std::move(value), &AppState::currentNodeChanged);
}
void AppState::setSelectedNode(FileNode::Ptr value) {
    publish(m_selectedNode, std::move(value), &AppState::selectedNodeChanged);
}
void AppState::setScanRootURL(std::optional<std::string> value) {
    publish(m_scanRootURL, std::move(value), &AppState::scanRootURLChanged);
}
void AppState::setIsScanning(bool value) {
    publish(m_isScanning, value, &AppState::isScanningChanged);
}
void AppState::setProgress(ScanProgress value) {
    publish(m_progress, std::move(value), &AppState::progressChanged);
}
void AppState::setLastScanDuration(double value) {
    publish(m_lastScanDuration, value, &AppState::lastScanDurationChanged);
}
void AppState::setLastScanErrors(std::int64_t value) {
    publish(m_lastScanErrors, value, &AppState::lastScanErrorsChanged);
}
void AppState::setScanError(std::optional<std::string> value) {
    publish(m_scanError, std::move(value), &AppState::scanErrorChanged);
}
void AppState::setAppsLoading(bool value) {
    publish(m_appsLoading, value, &AppState::appsLoadingChanged);
}
void AppState::setAppsLoaded(bool value) {
    publish(m_appsLoaded, value, &AppState::appsLoadedChanged);
}
void AppState::setSelectedAppID(std::optional<std::string> value) {
    publish(m_selectedAppID, std::move(value), &AppState::selectedAppIDChanged);
}
void AppState::setLeftoversLoading(bool value) {
    publish(m_leftoversLoading, value, &AppState::leftoversLoadingChanged);
}
void AppState::setSelectedLeftoverIDs(std::set<std::string> value) {
    publish(m_selectedLeftoverIDs, std::move(value), &AppState::selectedLeftoverIDsChanged);
}
void AppState::setRunningBundleIDs(std::set<std::string> value) {
    publish(m_runningBundleIDs, std::move(value), &AppState::runningBundleIDsChanged);
}
void AppState::setIsDeleting(bool value) {
    publish(m_isDeleting, value, &AppState::isDeletingChanged);
}
void AppState::setToast(std::optional<ToastMessage> value) {
    publish(m_toast, std::move(value), &AppState::toastChanged);
}
void AppState::setAlertMessage(std::optional<std::string> value) {
    publish(m_alertMessage, std::move(value), &AppState::alertMessageChanged);
}
// Private and announcement-only, unlike the public setLanguage, which also pins the choice and
// asks for a restart.
void AppState::publishLanguage(AppLanguage value) {
    publish(m_language, value, &AppState::languageChanged);
}
void AppState::setLanguageCode(std::string value) {
    publish(m_languageCode, std::move(value), &AppState::languageCodeChanged);
}
void AppState::setAuthorizedDirectoryCount(std::int64_t value) {
    publish(m_authorizedDirectoryCount, value, &AppState::authorizedDirectoryCountChanged);
}
void AppState::setSystemDataScanning(bool value) {
    publish(m_systemDataScanning, value, &AppState::systemDataScanningChanged);
}

// The lists are moved into publish, so the caller's vectors are not copied.
void AppState::setApps(std::vector<InstalledApp> value) {
    publish(m_apps, std::move(value), &AppState::appsChanged);
}
void AppState::setLeftovers(std::vector<LeftoverItem> value) {
    publish(m_leftovers, std::move(value), &AppState::leftoversChanged);
}
void AppState::setSystemDataContributors(std::vector<SystemDataContributor> value) {
    publish(m_systemDataContributors, std::move(value), &AppState::systemDataContributorsChanged);
}
void AppState::setSystemDataSnapshots(std::vector<LocalSnapshot> value) {
    publish(m_systemDataSnapshots, std::move(value), &AppState::systemDataSnapshotsChanged);
}
void AppState::setSystemDataProgress(SystemDataProgress value) {
    publish(m_systemDataProgress, std::move(value), &AppState::systemDataProgressChanged);
}

} // namespace qnt
