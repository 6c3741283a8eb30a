#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "views/style/ControlStyle.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

// Widget tests need one application object; they run under the offscreen platform and with
// settings in a temporary file, never the user's own.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto settings = std::filesystem::temp_directory_path() / ("qnt-views-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(settings);
    qnt::UserDefaults::standard().setFilePath((settings / "defaults.plist").string());
    qnt::Bundle::setResourcesDirectory(QNT_SHARE_DIR);
    QApplication app(argc, argv);
    // The style the program runs with, so that what the tests grab is what the user sees.
    qnt::ControlStyle::install();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(settings, ec);
    return rc;
}
