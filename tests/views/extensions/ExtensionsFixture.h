/*
 * Builds a throwaway machine in a temporary folder and the page helpers the extensions tests use.
 * ExtensionsMachine writes application bundles, launch job plists and kernel-extension bundles
 * under its root. It also answers tool commands with captured outputs. services() wires discovery
 * and scanning to that machine. The free functions find a page's cards, rows, dialogs and chips by
 * object name and read what a user would see. ExtensionsViewTest pins the language to Simplified
 * Chinese for each test, and showAndScan must run before a test reads the page's rows.
 */
#pragma once

#include "app/AppServices.h"
#include "app/AppState.h"
#include "l10n/L10n.h"
#include "services/AppInventory.h"
#include "services/ExtensionsScanner.h"
#include "views/controls/CapsuleLabel.h"
#include "views/extensions/BTMCard.h"
#include "views/extensions/BackgroundItemsCard.h"
#include "views/extensions/ExtensionsView.h"
#include "views/extensions/InventoryRow.h"
#include "views/extensions/KernelExtensionsCard.h"
#include "views/extensions/LoginItemsCard.h"
#include "views/extensions/RowText.h"
#include "views/extensions/SystemExtensionGuideSheet.h"
#include "views/extensions/SystemExtensionsCard.h"

#include "../../core/services/ExtensionsFixtures.h"
#include "FakeServices.h"
#include "Parts.h"
#include "TestSupport.h"
#include "ToolTips.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qnt::test {

// The map's keys come out sorted, so entries are written in key order, not the order given; extra
// is appended raw after them, before plist() wraps the whole body.
inline std::string plistOf(const std::map<std::string, std::string>& strings, const std::string& extra = "") {
    std::string body;
    for (const auto& [key, value] : strings) {
        body += entry(key, value);
    }
    return plist(body + extra);
}

// A machine that has what the captured tool outputs speak of: applications that own the
// extensions and jobs, the user's and the machine's job and kernel-extension folders, and a tool
// runner answering with the captured outputs of systemextensionsctl, kmutil and launchctl.
class ExtensionsMachine {
public:
    // m_root is a member initializer, so the temporary folder exists before this body writes into
    // it. Applications feeds app discovery, while home and machine become the scanner's user and
    // system roots.
    ExtensionsMachine() {
        const std::string apps = m_root / "Applications";
        writeFile(apps + "/Example VPN.app/Contents/Info.plist",
                  plistOf({{"CFBundleIdentifier", "com.example.vpn"}, {"CFBundleShortVersionString", "2.4"}}));
        writeFile(apps + "/Secure.app/Contents/Info.plist", plistOf({{"CFBundleIdentifier", "com.secure.agent"}}));
        writeFile(apps + "/Example Sync.app/Contents/Info.plist",
                  plistOf({{"CFBundleIdentifier", "com.example.sync"}}));
        // A helper bundle nested inside Example Sync.app's LoginItems folder, with its own
        // identifier and name.
        writeFile(apps + "/Example Sync.app/Contents/Library/LoginItems/Sync Helper.app/Contents/Info.plist",
                  plistOf({{"CFBundleIdentifier", "com.example.sync.helper"}, {"CFBundleName", "Sync Helper"}}));
        writeFile(apps + "/Vendor Tools.app/Contents/Info.plist", plistOf({{"CFBundleIdentifier", "com.vendor"}}));

        const std::string userAgents = m_root / "home/Library/LaunchAgents";
        // This job names no Program; its only tie to an application is the first ProgramArguments
        // string, a path inside Example Sync.app.
        writeFile(userAgents + "/com.example.sync.agent.plist",
                  plistOf({{"Label", "com.example.sync.agent"}},
                          "<key>ProgramArguments</key><array><string>" + apps +
                              "/Example Sync.app/Contents/MacOS/agent</string></array>\n"));
        writeFile(userAgents + "/com.shared.label.plist",
                  plistOf({{"Label", "com.shared.label"}, {"Program", "/opt/shared/bin/labeld"}}));
        // A job with a Label and nothing else; the cleanup dialog test reads this file's bytes
        // before and after to show the dialog leaves it unchanged.
        writeFile(userAgents + "/com.example.idle.plist", plistOf({{"Label", "com.example.idle"}}));
        const std::string machine = m_root / "machine/Library";
        writeFile(machine + "/LaunchAgents/com.apple.something.plist", plistOf({{"Label", "com.apple.something"}}));
        writeFile(machine + "/LaunchAgents/com.apple.other.plist", plistOf({{"Label", "com.apple.other"}}));
        writeFile(machine + "/LaunchDaemons/net.widgets.daemon.plist",
                  plistOf({{"Label", "net.widgets.daemon"}, {"Program", "/usr/local/libexec/widgetd"}}));

        writeFile(m_root / "home/Library/Extensions/VendorNet.kext/Contents/Info.plist",
                  plistOf({{"CFBundleIdentifier", "com.vendor.netdriver"},
                           {"CFBundleShortVersionString", "1.2.3"},
                           {"CFBundleName", "Vendor Net"}}));
        writeFile(machine + "/Extensions/HighPointRR.kext/Contents/Info.plist",
                  plistOf({{"CFBundleIdentifier", "com.HighPoint-Tech.kext.HighPointRR"},
                           {"CFBundleShortVersionString", "5.2"},
                           {"CFBundleName", "HighPoint RocketRAID"}}));
        // Unlike the other two kernel extensions, this one has no CFBundleShortVersionString.
        writeFile(machine + "/Extensions/SoftRAID.kext/Contents/Info.plist",
                  plistOf({{"CFBundleIdentifier", "com.softraid.driver.SoftRAID"}, {"CFBundleName", "SoftRAID"}}));
    }

    [[nodiscard]] std::string path(const std::string& relative) const { return m_root / relative; }
    [[nodiscard]] std::string appPath(const std::string& name) const { return m_root / ("Applications/" + name); }

    // Discovery reruns on every call, so each scan sees the folder as it is at that moment.
    [[nodiscard]] std::vector<InstalledApp> apps() const {
        return AppInventory::discover({}, AppInventory::Roots{{}, m_root / "Applications", m_root / "home"});
    }

    // Keys are whole command lines, matched as written. The fixture files are read again on every
    // call.
    [[nodiscard]] ExtensionsScanner::Environment environment() const {
        std::map<std::string, std::string> outputs{
            {"/usr/bin/systemextensionsctl list", readFixture("systemextensionsctl/list.txt")},
            {"/usr/bin/kmutil showloaded --list-only", readFixture("kmutil/showloaded-list-only.txt")},
            {"/bin/launchctl list", readFixture("launchctl/list.txt")},
        };
        return {m_root / "home", m_root / "machine", cannedTools(std::move(outputs))};
    }

    // Services that read this machine's inventory and applications and touch nothing outside the
    // test: no bookmarks, no leftover search of the real home, no administrator step.
    [[nodiscard]] AppServices services() const {
        // The lambdas capture this, so the services must not be used after the machine is
        // destroyed.
        AppServices services = fakeServices();
        services.discoverApps = [this] { return apps(); };
        services.scanExtensions = [this] { return ExtensionsScanner::scanAll(apps(), environment()); };
        services.readBTMRecords = [] { return BTMScanner::scanWithAdministrator("/bin/sh", {}); };
        return services;
    }

private:
    TempDir m_root{"qnt-extensions-"};
};

inline QList<InventoryRow*> rowsOf(QWidget* card) {
    return shownParts<InventoryRow>(*card);
}

// The lines of a row's text as a reader sees them, and its status text (empty without one).
inline RowText* rowText(InventoryRow* row) {
    return part<RowText>(*row, "text");
}
inline QStringList texts(InventoryRow* row) {
    // An empty accessible name still yields one entry, an empty string, because split keeps empty
    // parts.
    return rowText(row)->accessibleName().split(QLatin1Char('\n'));
}
// Every tooltip the pointer finds resting anywhere on widget, as plain text, in the order first met.
inline QStringList toolTipsAcross(QWidget* widget) {
    QStringList tips;
    // Samples every 3rd pixel down and every 4th across, starting at 1. A 10×7 widget is probed at
    // x = 1, 5, 9 and y = 1, 4, six points in all, so a child narrower or shorter than the step
    // can be missed.
    for (int y = 1; y < widget->height(); y += 3) {
        for (int x = 1; x < widget->width(); x += 4) {
            if (const QString tip = toolTipAt(widget, QPoint(x, y)); !tip.isEmpty() && !tips.contains(tip)) {
                tips << tip;
            }
        }
    }
    return tips;
}
inline QString status(InventoryRow* row) {
    // A row without a status label yields an empty string rather than a failure.
    auto* label = findPart<QLabel>(*row, "status");
    return label ? label->text() : QString();
}

inline QString countOf(QWidget* card) {
    // A count chip that is hidden or absent yields an empty string.
    auto* count = shownPart<CapsuleLabel>(*card, "count");
    return count ? count->text() : QString();
}

inline bool showsLabel(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // Visibility is judged relative to root, so labels hidden inside a hidden parent do not
        // count.
        if (label->isVisibleTo(root) && label->text() == text) {
            return true;
        }
    }
    return false;
}

// The page's parts, by the names they are found by.
inline QWidget* header(ExtensionsView& page) {
    return part(page, "header");
}
inline SystemExtensionsCard* systemExtensionsCard(ExtensionsView& page) {
    return part<SystemExtensionsCard>(page, "systemExtensionsCard");
}
inline KernelExtensionsCard* kernelExtensionsCard(ExtensionsView& page) {
    return part<KernelExtensionsCard>(page, "kernelExtensionsCard");
}
inline BackgroundItemsCard* backgroundItemsCard(ExtensionsView& page) {
    return part<BackgroundItemsCard>(page, "backgroundItemsCard");
}
inline BTMCard* btmCard(ExtensionsView& page) {
    return part<BTMCard>(page, "btmCard");
}
inline LoginItemsCard* loginItemsCard(ExtensionsView& page) {
    return part<LoginItemsCard>(page, "loginItemsCard");
}
// The open cleanup dialog and uninstall guide, or null.
inline QMessageBox* cleanupDialog(ExtensionsView& page) {
    return findPart<QMessageBox>(page, "cleanupDialog");
}
inline SystemExtensionGuideSheet* guideSheet(ExtensionsView& page) {
    return findPart<SystemExtensionGuideSheet>(page, "guideSheet");
}

// The header's count chips, left to right.
inline QStringList chips(ExtensionsView& page) {
    QStringList values;
    for (QLabel* label : shownParts<QLabel>(*header(page))) {
        // Only labels whose whole text parses as an integer are kept. "12" is kept, while "12 项"
        // and empty labels are dropped.
        bool number = false;
        label->text().toInt(&number);
        if (number) {
            values << label->text();
        }
    }
    return values;
}

// Waits until the page's latest inventory read has landed.
inline bool scanned(ExtensionsView& page) {
    // Gives up after 10 seconds and returns false, which callers assert on.
    return QTest::qWaitFor([&] { return !page.isScanning(); }, 10000);
}

class ExtensionsViewTest : public ::testing::Test {
protected:
    // Runs after machine and services are built but before any test constructs a page, which words
    // its texts in this language.
    ExtensionsViewTest() { L10n::setLanguage(AppLanguage::zhHans); }
    ~ExtensionsViewTest() override { L10n::setLanguage(AppLanguage::system); }

    // Shows the page, which starts its inventory read, and waits for the read to land.
    void showAndScan(ExtensionsView& page) {
        page.resize(1100, 1800);
        page.show();
        // Checking that a read is running first keeps scanned() from passing at once on a page
        // that never started one.
        ASSERT_TRUE(page.isScanning()) << "showing the page starts its read";
        ASSERT_TRUE(scanned(page));
    }

    // Declared before services, so machine.services() runs on a fully built machine, and the
    // captured pointer stays valid for the fixture's life.
    ExtensionsMachine machine;
    AppServices services = machine.services();
};

} // namespace qnt::test
