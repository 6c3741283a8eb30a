#include "app/AppServices.h"

#include "engine/FileSizeCalculator.h"
#include "services/DeletionService.h"

namespace qnt {

AppServices AppServices::live() {
    AppServices services;
    services.scanTree = &DiskScanner::scan;
    services.protectionReason = [](const std::string& path) { return DeletionService::protectionReason(path); };
    services.deleteItems = [](const std::vector<std::string>& urls, DeletionMode mode,
                              const std::optional<std::string>& terminateBundleID, bool allowAdmin) {
        return DeletionService::deleteItems(urls, mode, terminateBundleID, allowAdmin);
    };
    services.measureSize = [](const std::string& path) { return FileSizeCalculator::measure(path).bytes; };
    services.startAccessingAuthorizedFolders = [] {};
    services.authorizedFolderCount = [] { return std::int64_t{0}; };
    services.addAuthorizedFolder = [](const std::string&) { return false; };
    services.addUserChosenFolder = []() -> std::optional<std::string> { return std::nullopt; };
    // Looked up at each use, so a picker installed after the state was made still applies.
    services.pickFolder = [](const FolderPickerRequest& request) { return FolderPickers::defaultPicker()(request); };
    services.runningApplications = RunningApplications::system();
    services.iconForFile = &AppIcons::iconForFile;
    return services;
}

} // namespace qnt
