// The app tests run under a GUI application object on the offscreen platform, with the home
// folder, the settings file and the Trash all inside one temporary folder: nothing a test does
// reaches the real user's files.

#include "TestSupport.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    static const qnt::test::RunFolder sandbox("qnt-app-tests-");
    const std::string home = sandbox / "home";
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/.local/share");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qnt::UserDefaults::standard().setFilePath(home + "/.config/QNTarnivale/defaults.plist");
    // Texts are checked against their Simplified-Chinese keys.
    qnt::L10n::setOverrideCode("zh-Hans");

    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
