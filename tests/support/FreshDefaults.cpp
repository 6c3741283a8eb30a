/*
 * Swaps the standard defaults' file for a fresh one, restoring the saved path on destruction.
 */
#include "FreshDefaults.h"

#include "platform/UserDefaults.h"

namespace qnt::test {

FreshDefaults::FreshDefaults() : m_previous(UserDefaults::standard().filePath()) {
    UserDefaults::standard().setFilePath(filePath());
}

FreshDefaults::~FreshDefaults() {
    UserDefaults::standard().setFilePath(m_previous);
}

} // namespace qnt::test
