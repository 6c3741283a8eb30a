// Every core test starts from the same ground, whatever the machine: settings in a temporary
// file instead of the user's ~/.config, resources from the build tree, and no language from the
// environment (so the interface language is "en" until a test pins another).
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace qnt::test {
namespace {

class CoreTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_config = std::make_unique<TempDir>("qnt-config-");
        setenv("XDG_CONFIG_HOME", m_config->path().c_str(), 1);
        for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            unsetenv(variable);
        }
        UserDefaults::standard().setFilePath(UserDefaults::standardFilePath());
        Bundle::setResourcesDirectory(QNT_SHARE_DIR);
    }
    void TearDown() override { m_config.reset(); }

private:
    std::unique_ptr<TempDir> m_config;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

} // namespace
} // namespace qnt::test
