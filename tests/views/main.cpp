#include "TestSupport.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "views/style/ControlStyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>

// Widget tests need one application object; they run under the offscreen platform and with
// settings in a temporary file, never the user's own.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const qnt::test::RunFolder settings("qnt-views-test-");
    qnt::UserDefaults::standard().setFilePath(settings / "defaults.plist");
    // The toolkit's own settings too (what its folder panel remembers): each run starts from none,
    // and none reaches the user's.
    const QString toolkit = QFile::decodeName(QByteArray::fromStdString(settings / "qt"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, toolkit);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, toolkit);
    qnt::Bundle::setResourcesDirectory(QNT_SHARE_DIR);
    QApplication app(argc, argv);
    // The style the program runs with, so that what the tests grab is what the user sees.
    qnt::ControlStyle::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
