/*
 * Builds the production set of service functions. Each member of AppServices is bound to a static
 * engine or service call, mostly through lambdas that forward their arguments, so the state calls
 * them all the same way and tests can replace any one of them. The bookmark-store members look up
 * the shared store at each call instead of capturing it. A single place-verdict memo is created
 * here and shared by every copy of the returned struct.
 */
#include "app/AppServices.h"

#include "app/PlaceVerdictMemo.h"
#include "engine/FileSizeCalculator.h"
#include "engine/PermissionChecker.h"
#include "services/DeletionService.h"
#include "services/LeftoverFinder.h"

#include <memory>
#include <utility>

namespace qnt {

AppServices AppServices::live() {
    AppServices services;
    services.scanTree = &DiskScanner::scan;
    services.protectionReason = [](const std::string& path) { return DeletionService::protectionReason(path); };
    // One memo is made per live() call and held by shared_ptr. Every copy of judgePlace therefore
    // reaches the same memo through the captured pointer, and each call goes through the memo
    // rather than straight to DeletionService::judgePlace.
    auto memo =
        std::make_shared<PlaceVerdictMemo>([](const std::string& path) { return DeletionService::judgePlace(path); },
                                           &PlaceVerdictMemo::liveCircumstances);
    services.judgePlace = [memo](const std::string& path) { return (*memo)(path); };
    services.listJudgement = [] { return DeletionService::listJudgement(); };
    services.deleteItems = [](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                              const std::optional<std::string>& terminateBundleID, bool allowAdmin) {
        return DeletionService::deleteItems(requests, mode, terminateBundleID, allowAdmin);
    };
    // Keeps only the byte count of the full measurement; measureItem, below, returns the whole
    // result.
    services.measureSize = [](const std::string& path) { return FileSizeCalculator::measure(path).bytes; };
    services.measureItem = FileSizeCalculator::measure;
    services.measureShown = FileSizeCalculator::measureShown;
    // Discovery is called with an empty brace-initialised argument.
    services.discoverApps = [] { return AppInventory::discover({}); };
    services.findLeftovers = [](const InstalledApp& app) { return LeftoverFinder::find(app); };
    services.systemDataContributors = [] { return SystemDataScanner::contributors(); };
    services.localSnapshots = &SystemDataScanner::localSnapshots;
    // items is taken by value and moved on, so the scanner receives the vector without another
    // copy at this step.
    services.measureSystemData = [](std::vector<SystemDataContributor> items, const ScanCancellation& cancellation,
                                    const SystemDataScanner::ProgressCallback& progress,
                                    const SystemDataScanner::ItemCallback& onItem) {
        return SystemDataScanner::measure(std::move(items), cancellation, progress, onItem);
    };
    services.scanExtensions = [] { return ExtensionsScanner::scanAll(); };
    services.readBTMRecords = [] { return BTMScanner::scanWithAdministrator(); };
    // The result of startAccessingAll is discarded.
    services.startAccessingAuthorizedFolders = [] { (void)BookmarkStore::shared().startAccessingAll(); };
    services.authorizedFolderCount = [] {
        // The count is the size of the directory list fetched at that call, cast to the signed
        // type the state stores.
        return static_cast<std::int64_t>(BookmarkStore::shared().directories().size());
    };
    services.authorizedFolders = [] { return BookmarkStore::shared().directories(); };
    services.addAuthorizedFolder = [](const std::string& path) { return BookmarkStore::shared().addDirectory(path); };
    services.addUserChosenFolder = [] {
        // The store's panel request is turned into a picker request of prompt, message and
        // starting folder. As with pickFolder, the default picker is looked up at each call.
        return BookmarkStore::shared().addUserChosenDirectory([](const BookmarkStore::FolderPanelRequest& request) {
            return FolderPickers::defaultPicker()({request.prompt, request.message, request.startingFolder});
        });
    };
    services.removeAuthorizedFolder = [](const BookmarkStore::AuthorizedDirectory& directory) {
        BookmarkStore::shared().removeDirectory(directory);
    };
    services.isPathAuthorized = [](const std::string& path) { return BookmarkStore::shared().isPathAuthorized(path); };
    services.hasFullDiskAccess = &PermissionChecker::hasFullDiskAccess;
    // Looked up at each use, so a picker installed after the state was made still applies.
    services.pickFolder = [](const FolderPickerRequest& request) { return FolderPickers::defaultPicker()(request); };
    // Unlike pickFolder, the running-applications hook is taken once, when the services are built.
    services.runningApplications = RunningApplications::system();
    services.iconForFile = &AppIcons::iconForFile;
    // Returns the shared updater by reference on every call, so all callers reach one instance.
    services.updater = []() -> UpdaterService& { return UpdaterService::shared(); };
    return services;
}

} // namespace qnt
