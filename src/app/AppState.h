#pragma once

#include "app/AppSection.h"
#include "app/AppServices.h"
#include "app/AppStateTypes.h"
#include "app/ToastMessage.h"
#include "engine/DiskScanner.h"
#include "engine/DuplicateFinder.h"
#include "engine/ScanCancellation.h"
#include "l10n/L10n.h"
#include "model/DuplicateResults.h"
#include "model/FileNode.h"
#include "model/FileNodeHardLinks.h"
#include "platform/PropertyList.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qnt {

class TreeReleaser;

// The one store behind the windowed interface: the scanned tree and the navigation in it, the
// installed applications and the selected one's leftovers, the System Data results, the busy
// flags, the notice and the alert text. It runs every long operation on the screens' behalf.
//
// Confined to the main thread. Every assignment to a published property emits willChange()
// before the value changes, then the property's own signal and changed(); an equal value is
// announced all the same. Background jobs hold the state only through a QPointer and hand
// progress and results back through one queued path, so they arrive in order and are dropped
// once the state is gone.
class AppState final : public QObject {
    Q_OBJECT

public:
    using Section = AppSection;

    using RecommendedDirectory = state::RecommendedDirectory;

    // Walkers of the published tree on other threads (duplicate search, large-file list) hold this
    // shared while they read children lists (the duplicate finder takes it itself when handed
    // treeGuard().get()); the state holds it exclusively while it detaches a node, so a walk and a
    // detach never touch one children list at the same time.
    using TreeGuard = DuplicateFinder::TreeGuard;

    // The program's state, made on first use (after the application object, on the main thread)
    // and kept until the process ends.
    static AppState& shared();

    // A state with the real engines and services; registers the defaults, migrates the font
    // scale and opens the authorised folders. Tests and the off-screen renderer make their own.
    explicit AppState(QObject* parent = nullptr);
    explicit AppState(AppServices services, QObject* parent = nullptr);
    ~AppState() override;

    // Published properties.
    // The screens set section, the three nodes, scanRootURL (the settings page's clear action),
    // alertMessage, selectedAppID, selectedLeftoverIDs and authorizedDirectoryCount directly; the
    // other properties change only through the operations below.
    [[nodiscard]] Section section() const { return m_section; }
    void setSection(Section value);
    // Root of the current scan tree; null when none.
    [[nodiscard]] const FileNode::Ptr& rootNode() const { return m_rootNode; }
    void setRootNode(FileNode::Ptr value);
    // The directory whose children the analysis page shows.
    [[nodiscard]] const FileNode::Ptr& currentNode() const { return m_currentNode; }
    void setCurrentNode(FileNode::Ptr value);
    // The node the inspector describes.
    [[nodiscard]] const FileNode::Ptr& selectedNode() const { return m_selectedNode; }
    void setSelectedNode(FileNode::Ptr value);
    // The folder of the most recently started tree scan.
    [[nodiscard]] const std::optional<std::string>& scanRootURL() const { return m_scanRootURL; }
    void setScanRootURL(std::optional<std::string> value);
    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    // Whether the running scan still waits for a deletion to end before it walks its folder
    // (isScanning is true meanwhile, and progress stays at its fresh values).
    [[nodiscard]] bool scanWaitsForDeletion() const { return m_waitingScan.has_value(); }
    [[nodiscard]] const ScanProgress& progress() const { return m_progress; }
    // Seconds of the last successful tree scan.
    [[nodiscard]] double lastScanDuration() const { return m_lastScanDuration; }
    // Folders the last successful scan could not read, whole or in part (each once, whatever it
    // holds): what the analysis page's banner counts.
    [[nodiscard]] std::int64_t lastScanErrors() const { return m_lastScanErrors; }
    // The message of the last scan that ended without a tree and without being cancelled.
    [[nodiscard]] const std::optional<std::string>& scanError() const { return m_scanError; }
    // The installed applications with sizes (icons: appIcon()).
    [[nodiscard]] const std::vector<InstalledApp>& apps() const { return m_apps; }
    [[nodiscard]] bool appsLoading() const { return m_appsLoading; }
    [[nodiscard]] bool appsLoaded() const { return m_appsLoaded; }
    // Bundle path of the application selected in the uninstall page.
    [[nodiscard]] const std::optional<std::string>& selectedAppID() const { return m_selectedAppID; }
    void setSelectedAppID(std::optional<std::string> value);
    // The selected application's leftovers.
    [[nodiscard]] const std::vector<LeftoverItem>& leftovers() const { return m_leftovers; }
    [[nodiscard]] bool leftoversLoading() const { return m_leftoversLoading; }
    // Paths of the leftovers ticked for deletion.
    [[nodiscard]] const std::set<std::string>& selectedLeftoverIDs() const { return m_selectedLeftoverIDs; }
    void setSelectedLeftoverIDs(std::set<std::string> value);
    [[nodiscard]] const std::set<std::string>& runningBundleIDs() const { return m_runningBundleIDs; }
    [[nodiscard]] bool isDeleting() const { return m_isDeleting; }
    [[nodiscard]] const std::optional<ToastMessage>& toast() const { return m_toast; }
    // The text of the window's single alert; the screen clears it when the alert closes.
    [[nodiscard]] const std::optional<std::string>& alertMessage() const { return m_alertMessage; }
    void setAlertMessage(std::optional<std::string> value);
    [[nodiscard]] AppLanguage language() const { return m_language; }
    [[nodiscard]] const std::string& languageCode() const { return m_languageCode; }
    [[nodiscard]] std::int64_t authorizedDirectoryCount() const { return m_authorizedDirectoryCount; }
    void setAuthorizedDirectoryCount(std::int64_t value);
    // The System Data locations, measured or not yet.
    [[nodiscard]] const std::vector<SystemDataContributor>& systemDataContributors() const {
        return m_systemDataContributors;
    }
    [[nodiscard]] const std::vector<LocalSnapshot>& systemDataSnapshots() const { return m_systemDataSnapshots; }
    [[nodiscard]] bool systemDataScanning() const { return m_systemDataScanning; }
    [[nodiscard]] const SystemDataProgress& systemDataProgress() const { return m_systemDataProgress; }

    // Plain stored properties (no announcement).
    // Token of the latest tree scan; the stop button cancels through it.
    [[nodiscard]] const ScanCancellation::Ptr& scanCancellation() const { return m_scanCancellation; }
    // Token of the latest System Data measurement.
    [[nodiscard]] const ScanCancellation::Ptr& systemDataCancellation() const { return m_systemDataCancellation; }
    [[nodiscard]] std::int64_t scanGeneration() const { return m_scanGeneration; }
    [[nodiscard]] std::int64_t leftoverGeneration() const { return m_leftoverGeneration; }
    // Set only by the off-screen renderer: the screens then treat "/Applications" and the home
    // folder as authorised without asking the store.
    bool previewAuthorizationOverride = false;
    [[nodiscard]] const std::shared_ptr<TreeGuard>& treeGuard() const { return m_treeGuard; }

    // The seven recommended folders below the real home folder, recomputed on every read.
    [[nodiscard]] static std::vector<RecommendedDirectory> recommendedDirectories();
    [[nodiscard]] static std::vector<RecommendedDirectory> recommendedDirectories(const std::string& home);

    // Tree scans, navigation and notices.
    // Asks for a folder (starting at the real home), remembers it as authorised and scans it.
    void chooseFolderAndScan();
    // Starts a scan of the folder unless one is running (then nothing changes at all). While a
    // deletion runs the scan is published as running but walks only once the deletion has ended
    // and its outcome is applied, so its tree is the disk's; a cancel meanwhile ends it at once.
    void performScan(const std::string& path);
    // Shows a notice for the notice duration; a newer notice replaces it at once.
    void showToast(const std::string& text);
    // Opens a directory that is not a package; selects the node in every case.
    void enter(const FileNode::Ptr& node);
    // Opens and selects a directory (packages included); does nothing for a file.
    void goTo(const FileNode::Ptr& node);
    // Why the node may not be deleted, judged as its deletion would judge it: the scan root, the
    // path's protection, then where the item really lies and every place a mount shows it at. The
    // verdict's place is what the refusal is about where that is not the node's path.
    [[nodiscard]] PlaceVerdict protection(const FileNode::Ptr& node) const;
    // The translated reason of protection(), or nothing when the node may be deleted.
    [[nodiscard]] std::optional<std::string> protectionReason(const FileNode::Ptr& node) const;
    // protection() for a page that shows it and must not wait for it. A path the kernel takes in
    // one call is judged at once. A longer one is judged on a worker, as its judgement walks every
    // folder above the item: meanwhile the verdict last judged for the same node is given, nothing
    // before the first, and changed() tells when one arrives that differs (shownVerdicts() counts
    // them). path is the node's, which the page has made for itself (deep, it takes a while).
    [[nodiscard]] std::optional<PlaceVerdict> shownProtection(const FileNode::Ptr& node, std::string path);
    [[nodiscard]] std::uint64_t shownVerdicts() const { return m_shownVerdict.arrivals; }
    // Hands protection() to done on the main thread while receiver lives: at once for a path the
    // kernel takes in one call, from a worker for a longer one.
    void judgeThen(const FileNode::Ptr& node, QObject* receiver, std::function<void(const PlaceVerdict&)> done);
    // A judge of what the deletion would refuse of each item of one list or promise, as the
    // deletion judges it where the item lies and wherever a mount shows it; nothing when the item
    // may go. It reads the disk and, once, the mount table: make one per list, pass it to the
    // thread that lists, and use it there. Empty when the services give none.
    [[nodiscard]] DeletionService::PlaceRefusal listRefusal() const;
    // The same judge, with the whole verdict of each item (of what kind its refusal is).
    [[nodiscard]] DeletionService::PlaceJudgement listJudgement() const;

    // Applications and leftovers.
    // Builds the application list with sizes in the background, unless it is loading, or loaded
    // and not forced. The old list stays until the new one replaces it.
    void loadApps(bool force);
    // The application icon fetched when the list was published; a null icon when none.
    [[nodiscard]] QIcon appIcon(const std::string& bundlePath) const;
    // Republishes the running applications' bundle identifiers (announced even when unchanged).
    void refreshRunningApps();
    // The first application whose bundle path equals selectedAppID.
    [[nodiscard]] std::optional<InstalledApp> selectedApp() const;
    // Selects an application (or none) and starts its leftover search; only the newest search of
    // the still-selected application is applied.
    void selectApp(const std::optional<InstalledApp>& app);
    // Whether the application runs now; never for an empty bundle identifier.
    [[nodiscard]] bool isAppRunning(const InstalledApp& app) const;
    // Politely asks every running instance to quit, shows a notice and re-reads the running list
    // a moment later. Nothing at all for an empty bundle identifier.
    void quitApp(const InstalledApp& app);
    // The leftovers a deletion of the selection removes (the ticked ones and those inside a
    // ticked folder, each folder followed by what it holds), and their total size.
    [[nodiscard]] std::vector<LeftoverItem> selectedLeftoverItems() const;
    [[nodiscard]] std::int64_t selectedLeftoverBytes() const;
    // Ticks or unticks the leftover; nothing for one inside a ticked folder.
    void toggleLeftover(const LeftoverItem& item);
    // Safe items that need no administrator and belong to no system application.
    void selectDefaultLeftovers();
    void selectAllLeftovers();
    void selectOnlyAppBundle();
    // Every safe item, administrator and system items included.
    void selectAllSafeLeftovers();

    // The off-screen renderer (AppStatePreview.cpp).
    // Fills this state synchronously, on the calling thread, with what the page of section shows:
    // the section, the authorisation override, at least two authorised folders, the installed
    // applications measured and with icons (and marked loaded), the running applications; with
    // scanApplications the "/Applications" tree; for systemData the measured locations and the
    // snapshots; for apps the largest application that is not a system one, its leftovers and the
    // default ticks. Nothing fails: missing data leaves its members as they were.
    void fillForPreview(Section section, bool scanApplications);
    // The application that is not a system one with the largest size, the earliest in the list
    // among equals; null when there is none.
    [[nodiscard]] static const InstalledApp* largestUserApp(const std::vector<InstalledApp>& apps);

    // System Data.
    // Measures the System Data locations unless a measurement runs or, without force, results
    // exist. The list is published unmeasured first and fills in location by location.
    void scanSystemData(bool force);

    // Extensions and background items.
    using BTMReadOutcome = state::BTMReadOutcome;
    // Reads the inventory of extensions and background items on the screens' pool (every call
    // reads anew) and hands it to done on the main thread, unless receiver is gone by then. The
    // state itself does not change.
    void readExtensionInventory(QObject* receiver, std::function<void(ExtensionScanResult)> done);
    // Reads the Background Task Management records with administrator rights on the screens'
    // pool (the password prompt may hold it for long) and hands the outcome to done on the main
    // thread, unless receiver is gone by then. The state itself does not change.
    void readBTMRecords(QObject* receiver, std::function<void(BTMReadOutcome)> done);

    // Authorised folders, language, finding nodes.
    // The node of the current tree at an absolute path (empty components ignored); null when there
    // is no tree or the path is not in it.
    [[nodiscard]] FileNode::Ptr findNode(const std::string& path) const;
    // Where the tree now shows an item that the last deletion moved from path into the Trash: its
    // node under each name the tree reaches it by (a Trash folder inside the scanned folder, or
    // one a mount shows there). Empty when the tree shows it nowhere.
    [[nodiscard]] std::vector<FileNode::Ptr> trashedInTree(const std::string& path) const;
    // Lets the user pick a folder in the store's panel; a chosen folder updates the count, redraws
    // everything and shows "已授权：<name>" (also when it was already authorised).
    void addAuthorizedDirectory();
    // Proposes one folder in a panel opened at it; true when the chosen folder was newly added.
    bool authorizeSpecificDirectory(const std::string& path);
    // Forgets an authorised folder; updates the count and redraws everything.
    void removeAuthorizedDirectory(const BookmarkStore::AuthorizedDirectory& directory);
    // Pins the interface language (or follows the system again), republishes the language code
    // and asks, in the new language, for a restart.
    void setLanguage(AppLanguage language);

    // Access and settings as the pages see them, read afresh on every call (nothing is cached).
    [[nodiscard]] bool hasFullDiskAccess() const;
    // Whether an authorised folder covers the path.
    [[nodiscard]] bool isPathAuthorized(const std::string& path) const;
    // The one-click authorisation: walks the recommended folders in order and offers each one not
    // yet covered in a chooser of its own (a home subfolder counts as covered by the home folder,
    // or by the off-screen renderer's override); cancelled choosers do not end the walk. Then
    // loads the application list unless it is loaded.
    void authorizeRecommendedDirectories();
    // The user default "enablePermanentDelete".
    [[nodiscard]] bool permanentDeleteEnabled() const;
    // The listed application a node belongs to: none until the list is loaded, and never the
    // node's own bundle.
    [[nodiscard]] const InstalledApp* owningApp(const FileNode& node) const;
    // The listed application that owns a path (its bundle holds it, or one of its data folders
    // under a Library folder does), looked up in apps as they are now, loaded or not; null when
    // none does. Points into apps.
    [[nodiscard]] const InstalledApp* appOwningPath(const std::string& path) const;
    // The user's home folder from the user database (not $HOME).
    [[nodiscard]] static std::string realHomeDirectory();

    // The settings page (AppStateSettings.cpp).
    // A user setting: the stored value, else the registered default; false or 0 when neither (or
    // when the stored value is of another type).
    [[nodiscard]] bool boolSetting(const std::string& key) const;
    [[nodiscard]] double numberSetting(const std::string& key) const;
    // Stores a setting at once and announces a change of the whole state, so every screen that
    // reads it redraws and the window follows a new "fontScale".
    void setSetting(const std::string& key, PlistValue value);
    // The values the settings page offers for "fontScale" (percent) and "minFileSizeMB".
    [[nodiscard]] static const std::vector<double>& fontScaleChoices();
    [[nodiscard]] static const std::vector<double>& minFileSizeChoices();
    // Makes the settings read a stored value only when it can be used: a Boolean for a switch; for
    // the text size a number from the lowest to the highest choice (a value between two stays in
    // force, with no segment selected; one beyond them could leave a window without text); for the
    // minimum file size any number that gives a byte count (minFileSizeBytes), whatever the
    // segments offer. Anything else reads as absent, so the registered value is in force; the
    // file keeps what it holds.
    static void registerSettingAcceptance();
    // The authorised folders in the order they were added.
    [[nodiscard]] std::vector<BookmarkStore::AuthorizedDirectory> authorizedDirectories() const;
    // Forgets the scan results (tree, folder shown, selection, scan root) and shows the analysis
    // page. A running scan is left alone: it publishes its tree when it ends.
    void clearScanResults();
    // The updater's automatic-check flag; setting it announces a change of the whole state.
    [[nodiscard]] bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool value);
    // The updater's interactive check, or its notice when updating is not configured.
    void checkForUpdates();
    // "<short version> (<build>)", "—" for a missing part.
    [[nodiscard]] std::string currentVersionDescription() const;

    // Deletions.
    // Each returns at once and finishes on the main thread; while a deletion runs (isDeleting) any
    // further request is ignored and its completion never called. "allowAdminDelete" is read
    // when the background job deletes.
    //
    // Every item goes only while its path still leads to what the user was shown: a tree node's
    // file or folder as the scan found it, a leftover or System Data item as it was listed, a
    // copy of a duplicate with its content as found. Any other is left alone and its failure says
    // that it changed since it was shown.
    //
    // Moves one node to the Trash (or removes it). A protected node is refused, its reason in the alert. On
    // success the node is detached, the view moves to its parent when that parent still belongs
    // to the tree in rootNode, and a notice gives the freed size; a failure goes to the alert.
    void trashNode(const FileNode::Ptr& node, bool permanent);
    // Told the paths (as handed in) that are gone; a path whose deletion failed is not among them.
    using DeletionCompletion = std::function<void(const std::set<std::string>& deleted)>;
    // Deletes the file nodes that are not the scan root and not protected (directories are left
    // out). Detaches the deleted ones; any failure gives the summary alert, else a notice. Calls
    // the completion last, unless nothing was left to delete. refused: items the caller held back
    // (each a failed outcome with its reason); they count as failures in the summary, which they
    // make even when nothing was left to delete. A protected file, or one no longer in the tree,
    // is refused the same way, with the reason.
    void deleteFileNodes(std::vector<FileNode::Ptr> nodes, bool permanent, DeletionCompletion completion = {},
                         std::vector<DeletionOutcome> refused = {});
    // What deleteFileNodes of these nodes would take and free, for its confirmation to promise:
    // the files it would not refuse (by their path's rules, the place they lie at and every place a
    // mount shows them at, the Trash's own folders included), each path once, and the bytes their
    // deletion frees: blocks another name keeps are not freed, and, for a move to the Trash, names
    // already in the Trash go when it is emptied.
    using DeletionPromise = state::DeletionPromise;
    [[nodiscard]] DeletionPromise deletionPromise(const std::vector<FileNode::Ptr>& nodes, bool permanent) const;
    // The same, the places judged by refusal (nodes just judged need not be judged again).
    [[nodiscard]] DeletionPromise deletionPromise(const std::vector<FileNode::Ptr>& nodes, bool permanent,
                                                  const DeletionService::PlaceRefusal& refusal) const;
    // deleteFileNodes for a plan of the duplicates page, its ticked copies (a file held by two groups
    // goes once, as the later one found it), each only while its content is as found too. The
    // plan's check (DuplicatePlanCheck), which reads every copy of its groups, is made on
    // the deleting thread before the first copy goes: a group it refuses keeps all its copies, each
    // failure saying why. Where a group keeps copies, one of them must still be the file found
    // right before each of its copies goes, too.
    void deleteDuplicatePlan(DuplicateResults::DeletionPlan plan, bool permanent, DeletionCompletion completion = {});
    // Uninstalls or cleans up: deletes the selected leftovers of the application. With the bundle
    // selected, a running application is refused (unless "autoQuitApps") and asked to quit by the
    // service first. Removes what was deleted from the lists; a notice, or the summary alert.
    void deleteSelectedLeftovers(const InstalledApp& app, bool permanent);
    // Measures, then deletes the items; summary alert or notice, the completion, then a fresh
    // System Data measurement. Nothing happens for an empty list. Returns whether the request was
    // taken: only then will the completion run (unless the state is gone first).
    bool deleteSystemDataItems(const std::vector<DeletionRequest>& items, bool permanent,
                               DeletionCompletion completion);
    // Lets the running deletion end after the item it is at (the program is asked to end): the
    // items after it are left where they are and count as failed. Nothing while none runs.
    void stopDeletionAfterCurrentItem();

    // The byte threshold below which a scan folds files into their folder, for a stored
    // "minFileSizeMB" value: max(value, 0.1) MB, the fraction of a byte dropped; nothing for a
    // value that is no finite number or whose byte count does not fit 64 bits.
    [[nodiscard]] static std::optional<std::int64_t> minFileSizeBytes(double megabytes);
    // minFileSizeBytes, the default 1 MB where it gives nothing.
    [[nodiscard]] static std::int64_t minFileSizeThreshold(double megabytes);
    // Rewrites a "fontScale" stored as a factor (0 < x < 10) as the nearest whole percent.
    static void migrateFontScale();
    // Has a settings change that cannot be written said in the alert, once until a write succeeds
    // again: the choice is in force for this run only.
    void reportSettingsThatCannotBeSaved();

signals:
    // Emitted before any published property changes, and for a change of the whole state.
    void willChange();
    // Emitted after any published property changed, and for a change of the whole state.
    void changed();
    void sectionChanged();
    void rootNodeChanged();
    void currentNodeChanged();
    void selectedNodeChanged();
    void scanRootURLChanged();
    void isScanningChanged();
    void scanWaitsForDeletionChanged();
    void progressChanged();
    void lastScanDurationChanged();
    void lastScanErrorsChanged();
    void scanErrorChanged();
    void appsLoadingChanged();
    void appsLoadedChanged();
    void selectedAppIDChanged();
    void leftoversLoadingChanged();
    void selectedLeftoverIDsChanged();
    void runningBundleIDsChanged();
    void isDeletingChanged();
    void toastChanged();
    void alertMessageChanged();
    void languageChanged();
    void languageCodeChanged();
    void authorizedDirectoryCountChanged();
    void systemDataScanningChanged();
    void appsChanged();
    void leftoversChanged();
    void systemDataContributorsChanged();
    void systemDataSnapshotsChanged();
    void systemDataProgressChanged();
    // The shown tree changed in place (deleted items left it, a folder deleted in part was measured
    // again): whatever a page took from it, lists and totals, is taken again. Once per deletion,
    // after its outcome is applied, and once more after such a measurement.
    void treeChanged();

private:
    using DeletionRun = state::DeletionRun;
    // Setters of the properties that only the operations change.
    void setIsScanning(bool value);
    void setProgress(ScanProgress value);
    void setLastScanDuration(double value);
    void setLastScanErrors(std::int64_t value);
    void setScanError(std::optional<std::string> value);
    void setAppsLoading(bool value);
    void setAppsLoaded(bool value);
    void setLeftoversLoading(bool value);
    void setRunningBundleIDs(std::set<std::string> value);
    void setIsDeleting(bool value);
    void setToast(std::optional<ToastMessage> value);
    void publishLanguage(AppLanguage value);
    void setLanguageCode(std::string value);
    void setSystemDataScanning(bool value);
    void setApps(std::vector<InstalledApp> value);
    void setLeftovers(std::vector<LeftoverItem> value);
    void setSystemDataContributors(std::vector<SystemDataContributor> value);
    void setSystemDataSnapshots(std::vector<LocalSnapshot> value);
    void setSystemDataProgress(SystemDataProgress value);
    // Replaces the leftover selection with the paths of the leftovers that pass the test.
    void selectLeftoversWhere(const std::function<bool(const LeftoverItem&)>& test);
    // Takes the applications with this bundle path out of the list; clears the selection with it.
    void removeDeletedApp(const std::string& bundlePath);
    // The discovered applications in discovery order, every one measured (one after the other);
    // any thread.
    [[nodiscard]] static std::vector<InstalledApp>
    discoverMeasuredApps(const std::function<std::vector<InstalledApp>()>& discover,
                         const std::function<std::int64_t(const std::string&)>& measure);
    // Fetches the icon of every application, then publishes the list (main thread).
    void publishAppsWithIcons(std::vector<InstalledApp> apps);

    template <class T> void publish(T& field, T value, void (AppState::*signal)());
    // Announces a change of the whole state (observers redraw everything they show).
    void announceWholeStateChange();
    // After a folder was authorised: the new count, a redraw of everything and the notice.
    void announceAuthorized(const std::string& folder);

    // Runs work() on the background pool and hands its result to apply(state, result) on the main
    // thread, unless the state is gone by then. A work() that throws hands over nothing (an empty
    // optional), so apply can clear its busy flag on that path too.
    template <class Work, class Apply> void runInBackground(Work work, Apply apply);
    // The one queued path from a background thread to the state: fn(state) runs on the main
    // thread in posting order, and not at all once the state is gone.
    static void postToState(const QPointer<AppState>& state, std::function<void(AppState&)> fn);

    // Detaches a deleted node under the tree guard; the banner's count of unreadable folders drops
    // by those it held, when it belongs to the tree shown.
    void detachNode(const FileNode::Ptr& node, FileNode::Removal how);
    // The same with the guard already held, for a run of nodes: the unreadable folders it held,
    // for forgetUnreadableFolders once the guard is let go.
    [[nodiscard]] std::int64_t detachHoldingGuard(const FileNode::Ptr& node, FileNode::Removal how);
    // Takes count folders that could not be read off the banner's count (they left the tree).
    void forgetUnreadableFolders(std::int64_t count);
    // The folders of the subtree whose content could not be read, as the scan counted them.
    [[nodiscard]] static std::int64_t unreadableFoldersIn(const FileNode& top);
    // After a deletion run, whatever page it came from, the tree follows what it did on the disk,
    // so that it stays what a scan of its folder would find: what went leaves it under every name
    // the tree holds of it (a bound folder shows a place twice; a mount point that showed it is
    // measured again), a file it holds no node for (folded into its folder) leaves its folder's
    // counts, a folder removed in part is measured again under every name, and what the moves put
    // into a Trash folder the tree reaches (and the Trash folders a move made, also one that
    // failed) is taken in. The run's own gone nodes are detached already (byNode: they are the
    // nodes of the paths asked for).
    void followInTree(const DeletionRun& run, FileNode::Removal how);
    // Measures a folder of the tree again (after a deletion that removed only part of it, or a
    // file it shows no node for) and puts what is left in its place: its gone nodes leave, the
    // totals of the rest and of its ancestors follow the disk. One measure runs at a time, in the
    // order asked for (measureNext starts the next one).
    void remeasureNode(const FileNode::Ptr& folder);
    void measureNext();
    void applyShownSizes(const state::Remeasure& measure, const ShownSizes& sizes);
    // Where mounts show a place twice inside the tree (mountsShowTwice): a file that lost names
    // to a removal for good and kept one link, seen under two names, is counted under each.
    void followSingleLinks();
    // Whether the node lies in the tree held by rootNode.
    [[nodiscard]] bool belongsToCurrentTree(const FileNode::Ptr& node) const;
    using ApplyDeletion = std::function<void(AppState&, const DeletionRun&)>;
    // Sets isDeleting and deletes in the background (measuring the paths first when asked); on the
    // main thread clears isDeleting and hands over one outcome per path (failed ones for whatever
    // the service could not report).
    void runDeletion(std::vector<DeletionRequest> requests, bool permanent,
                     std::optional<std::string> terminateBundleID, bool measureFirst, ApplyDeletion apply);
    // Deletes requests one at a time on the deleting thread, until a stop: one outcome per request
    // (failed ones for those a stop left).
    using DeleteEach = std::function<std::vector<DeletionOutcome>(const std::vector<DeletionRequest>& requests)>;
    // The same, with the whole run made on the deleting thread by work, which deletes through the
    // DeleteEach it is handed. urls: what counts as failed should work end in an exception. The
    // run's gone nodes are detached before isDeleting clears and apply runs.
    void runDeletion(std::function<DeletionRun(const DeleteEach&)> work, std::vector<std::string> urls, bool permanent,
                     std::optional<std::string> terminateBundleID, ApplyDeletion apply);
    // Detaches the run's gone nodes from index from on, in slices of a few milliseconds with the
    // event loop running between them, then calls then.
    void detachGone(std::shared_ptr<DeletionRun> run, std::size_t from, FileNode::Removal how,
                    std::function<void()> then);
    using FilesChecked = state::FilesChecked;
    using FilesCheck = std::function<FilesChecked()>;
    // deleteFileNodes and deleteDuplicatePlan: each node, with the content it must still have
    // (contents: one per node, or none for none). The nodes are sorted out, their paths built and
    // judged, and the files checked (check) and deleted on the deleting thread: only what needs no
    // walk of the tree is done here, so that the window answers whatever their number.
    void deleteFiles(std::vector<FileNode::Ptr> nodes, std::vector<FileStamp> contents, bool permanent,
                     DeletionCompletion completion, std::vector<DeletionOutcome> refused, FilesCheck check = {});

    using WaitingScan = state::WaitingScan;
    // Walks the folder in the background for the scan run of this generation.
    void walkFolder(const std::string& path, std::int64_t generation, const ScanCancellation::Ptr& token);
    // Starts the waiting scan once no deletion runs, or ends it as cancelled when its token was
    // cancelled; nothing while neither holds.
    void resumeWaitingScan();
    void finishScan(std::int64_t generation, const ScanCancellation::Ptr& token, FileNode::Ptr tree, double seconds);

    AppServices m_services;

    Section m_section = Section::analysis;
    FileNode::Ptr m_rootNode;
    FileNode::Ptr m_currentNode;
    FileNode::Ptr m_selectedNode;
    std::optional<std::string> m_scanRootURL;
    bool m_isScanning = false;
    ScanProgress m_progress;
    double m_lastScanDuration = 0;
    std::int64_t m_lastScanErrors = 0;
    std::optional<std::string> m_scanError;
    std::vector<InstalledApp> m_apps;
    bool m_appsLoading = false;
    bool m_appsLoaded = false;
    std::optional<std::string> m_selectedAppID;
    std::vector<LeftoverItem> m_leftovers;
    bool m_leftoversLoading = false;
    std::set<std::string> m_selectedLeftoverIDs;
    std::set<std::string> m_runningBundleIDs;
    bool m_isDeleting = false;
    // Looked at by the running deletion between its items; each deletion gets its own.
    std::shared_ptr<std::atomic<bool>> m_deletionStop = std::make_shared<std::atomic<bool>>(false);
    std::optional<ToastMessage> m_toast;
    std::optional<std::string> m_alertMessage;
    AppLanguage m_language = AppLanguage::en;
    std::string m_languageCode;
    std::int64_t m_authorizedDirectoryCount = 0;
    std::vector<SystemDataContributor> m_systemDataContributors;
    std::vector<LocalSnapshot> m_systemDataSnapshots;
    bool m_systemDataScanning = false;
    SystemDataProgress m_systemDataProgress;
    std::map<std::string, QIcon> m_appIcons;

    ScanCancellation::Ptr m_scanCancellation;
    ScanCancellation::Ptr m_systemDataCancellation;
    std::int64_t m_scanGeneration = 0;
    std::optional<WaitingScan> m_waitingScan;
    // Looks at the waiting scan's token: a cancel must not wait for the deletion.
    QTimer m_waitingScanTimer;
    std::int64_t m_leftoverGeneration = 0;
    QTimer m_toastTimer;
    // Takes the trees the state let go of apart between the window's events.
    TreeReleaser* m_treeReleaser = nullptr;
    QUuid m_toastExpiryID;
    std::shared_ptr<TreeGuard> m_treeGuard = std::make_shared<TreeGuard>();
    // Counts the changes of the tree in place, so that a deletion announces treeChanged() once.
    std::uint64_t m_treeEdits = 0;
    state::TreeFollowing m_following;
    using ShownVerdict = state::ShownVerdict;
    ShownVerdict m_shownVerdict;
    // The judgement of path as protection() makes it (the scan root aside).
    [[nodiscard]] PlaceVerdict protectionAt(const std::string& path) const;
    // judgeThen() for a path past what the kernel takes in one call.
    void judgeLongPath(std::string path, QObject* receiver, std::function<void(const PlaceVerdict&)> done);
};

} // namespace qnt
