/*
 * Finds which installed app owns a path, using the held app list.
 */
#include "app/AppState.h"

#include "services/AppInventory.h"

namespace qnt {

const InstalledApp* AppState::appOwningPath(const std::string& path) const {
    return AppInventory::owner(path, m_apps);
}

} // namespace qnt
