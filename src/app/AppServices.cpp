#include "app/AppServices.h"

#include "services/DeletionService.h"

namespace qnt {

AppServices AppServices::live() {
    AppServices services;
    services.scanTree = &DiskScanner::scan;
    services.protectionReason = [](const std::string& path) { return DeletionService::protectionReason(path); };
    services.startAccessingAuthorizedFolders = [] {};
    services.authorizedFolderCount = [] { return std::int64_t{0}; };
    services.addAuthorizedFolder = [](const std::string&) { return false; };
    // Looked up at each use, so a picker installed after the state was made still applies.
    services.pickFolder = [](const FolderPickerRequest& request) { return FolderPickers::defaultPicker()(request); };
    services.runningApplications = RunningApplications::system();
    services.iconForFile = &AppIcons::iconForFile;
    return services;
}

} // namespace qnt
