#pragma once

#include "app/AppIcons.h"
#include "app/FolderPicker.h"
#include "app/RunningApplications.h"
#include "app/UpdaterService.h"
#include "engine/DiskScanner.h"
#include "engine/FileSizeCalculator.h"
#include "engine/ScanCancellation.h"
#include "engine/SystemDataScanner.h"
#include "model/FileNode.h"
#include "model/Leftover.h"
#include "services/AppInventory.h"
#include "services/BTMScanner.h"
#include "services/BookmarkStore.h"
#include "services/DeletionService.h"
#include "services/ExtensionsScanner.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qnt {

// Every engine, service and platform facility the application state calls, as replaceable
// functions. live() wires the real ones; tests swap single members for fakes. Background
// members are called on a pool thread, the others on the main thread.
struct AppServices {
    // Tree scan (background).
    std::function<FileNode::Ptr(const std::string& root, std::int64_t minFileSize, const ScanCancellation&,
                                const DiskScanner::ProgressCallback&)>
        scanTree;

    // Deletion protection of a path: the translated reason, or nothing when it may be deleted.
    std::function<std::optional<std::string>(const std::string& path)> protectionReason;
    // The judgement a deletion of the path would make where the item really lies (its real
    // place and every place a mount shows it at), without deleting; reads the mount table. Unset:
    // the path's protection alone counts.
    std::function<PlaceVerdict(const std::string& path)> judgePlace;
    // A judge, for one list or promise, of what the deletion would refuse of each item: its verdict
    // (the translated reason, or nothing, and its kind). Made on any thread and then used on one;
    // it reads the disk and the mount table (once per judge). Unset: nothing is refused beyond the
    // path's rules.
    std::function<DeletionService::PlaceJudgement()> listJudgement;

    // Deletes each item in order while it is what was shown, one outcome per item (background).
    std::function<std::vector<DeletionOutcome>(const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                               const std::optional<std::string>& terminateBundleID, bool allowAdmin)>
        deleteItems;
    // Allocated bytes of a file or folder (background).
    std::function<std::int64_t(const std::string& path)> measureSize;
    // A file or folder measured whole, with the files it shares blocks with by hard links
    // (background).
    std::function<FileSizeResult(const std::string& path)> measureItem;
    // A folder of the tree measured again in the tree's shape (background).
    std::function<ShownSizes(const std::string& path, const ShownShape& shape,
                             const std::vector<FileIdentity>& chargedElsewhere)>
        measureShown;

    // Installed applications, sorted, unmeasured (background).
    std::function<std::vector<InstalledApp>()> discoverApps;
    // One application's leftovers, sorted (background).
    std::function<std::vector<LeftoverItem>(const InstalledApp&)> findLeftovers;

    // System Data: the unmeasured locations and the snapshots (main thread), the measurement
    // (background).
    std::function<std::vector<SystemDataContributor>()> systemDataContributors;
    std::function<std::vector<LocalSnapshot>()> localSnapshots;
    std::function<std::vector<SystemDataContributor>(std::vector<SystemDataContributor>, const ScanCancellation&,
                                                     const SystemDataScanner::ProgressCallback&,
                                                     const SystemDataScanner::ItemCallback&)>
        measureSystemData;

    // The read-only inventory of extensions and background items, with its own application list
    // (background).
    std::function<ExtensionScanResult()> scanExtensions;
    // The Background Task Management records read with administrator rights; throws
    // BTMScannerError (background, may block on the password prompt).
    std::function<std::vector<BTMItem>()> readBTMRecords;

    // The authorised-folder store.
    std::function<void()> startAccessingAuthorizedFolders;
    std::function<std::int64_t()> authorizedFolderCount;
    // The stored folders in the order they were added.
    std::function<std::vector<BookmarkStore::AuthorizedDirectory>()> authorizedFolders;
    // Remembers a folder; false when it was already stored or could not be remembered.
    std::function<bool(const std::string& path)> addAuthorizedFolder;
    // Lets the user pick a folder in the store's own panel and adds it; the chosen folder, or
    // nothing when cancelled.
    std::function<std::optional<std::string>()> addUserChosenFolder;
    std::function<void(const BookmarkStore::AuthorizedDirectory&)> removeAuthorizedFolder;
    std::function<bool(const std::string& path)> isPathAuthorized;

    // The full-disk-access probe (main thread).
    std::function<bool()> hasFullDiskAccess;

    // Platform hooks (main thread).
    FolderPicker pickFolder;
    RunningApplications runningApplications;
    AppIconLookup iconForFile;
    // The software-update wrapper (main thread).
    std::function<UpdaterService&()> updater;

    // How long a notice stays and when the running list is checked again after a quit request.
    std::chrono::milliseconds toastDuration{2800};
    std::chrono::milliseconds quitRecheckDelay{1200};

    [[nodiscard]] static AppServices live();
};

} // namespace qnt
