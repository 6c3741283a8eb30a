#pragma once

#include "TestSupport.h"

#include <string>

namespace qnt::test {

// Points UserDefaults::standard() at a new, empty file for the life of the object and back at
// the previous file afterwards, so that a test never sees another test's settings.
class FreshDefaults {
public:
    FreshDefaults();
    ~FreshDefaults();
    FreshDefaults(const FreshDefaults&) = delete;
    FreshDefaults& operator=(const FreshDefaults&) = delete;

    [[nodiscard]] std::string filePath() const { return m_dir / "defaults.plist"; }

private:
    TempDir m_dir{"qnt-defaults-"};
    std::string m_previous;
};

} // namespace qnt::test
