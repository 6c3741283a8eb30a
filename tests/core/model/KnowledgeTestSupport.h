#pragma once

#include "FreshDefaults.h"
#include "l10n/L10n.h"
#include "model/DirectoryKnowledge.h"
#include "platform/Bundle.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace qnt {

// Pins the interface language for one test, with the program's own translation tables and the
// settings in a temporary file.
class KnowledgeLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Bundle::setResourcesDirectory(QNT_SHARE_DIR);
        L10n::resetCache();
    }
    void TearDown() override { L10n::setOverrideCode(std::nullopt); }
    static void useLanguage(const std::string& code) {
        L10n::setOverrideCode(code);
        ASSERT_EQ(L10n::effectiveCode(), code);
    }

private:
    test::FreshDefaults m_defaults;
};

// Readable names in test failures.
inline void PrintTo(NodeCategory category, std::ostream* out) {
    *out << NodeCategories::rawValue(category);
}
inline void PrintTo(SafetyLevel level, std::ostream* out) {
    *out << SafetyLevels::rawValue(level);
}

} // namespace qnt
