/*
 * Checks the pure rule functions behind the extensions page's cards: system-extension state badges
 * and category names, kext purposes, background-item status and icons, cleanup prompt names, and
 * where a BTM record's URL leads. Each test walks a table of inputs and expected results and
 * streams the input on failure so the failing row is named. The fixture switches the language to
 * Simplified Chinese so the expected labels can be literal strings, and puts the system language
 * back afterwards. The BTM routing test needs no fixture because its results are kinds and paths,
 * not text.
 */
#include "services/AppInventory.h"
#include "views/extensions/BTMCard.h"
#include "views/extensions/BackgroundItemsCard.h"
#include "views/extensions/ExtensionsView.h"
#include "views/extensions/KernelExtensionsCard.h"
#include "views/extensions/SystemExtensionsCard.h"
#include "views/style/Theme.h"

#include "QtPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qnt {

// Lets gtest print a Way when an EXPECT_EQ on two Ways fails; the kind is shown as its integer
// value.
void PrintTo(const BTMCard::Way& way, std::ostream* out) {
    *out << "{kind " << int(way.kind) << ", path " << way.path << "}";
}

namespace {

using Way = BTMCard::Way;

class ExtensionsRulesTest : public ::testing::Test {
protected:
    // Set in the constructor so every label in the tables below is compared in one fixed language.
    ExtensionsRulesTest() { L10n::setLanguage(AppLanguage::zhHans); }
    // Restores the system language so tests in other suites do not inherit the Chinese labels.
    ~ExtensionsRulesTest() override { L10n::setLanguage(AppLanguage::system); }
};

// The table expects an uninstall-pending state to win over the enabled flag, even in upper case or
// with the flag false. A "DISABLED" state beats a true flag. An empty state with the flag false
// gives the not-enabled badge.
TEST_F(ExtensionsRulesTest, StateBadgeTakesTheFirstMatchingRule) {
    struct Case {
        const char* state;
        bool enabled;
        const char* label;
        QColor color;
    };
    const Case cases[] = {
        {"[terminated waiting to uninstall on reboot]", true, "待卸载", Theme::warning()},
        {"[Activated TERMINATED]", false, "待卸载", Theme::warning()},
        {"[WAITING TO UNINSTALL]", true, "待卸载", Theme::warning()},
        {"[activated DISABLED]", true, "已停用", Theme::tertiary()},
        {"[activated enabled]", true, "已启用", Theme::positive()},
        {"", false, "未启用", Theme::tertiary()},
    };
    for (const Case& c : cases) {
        SystemExtensionInfo item;
        item.state = c.state;
        item.isEnabled = c.enabled;
        const SystemExtensionsCard::StateBadge badge = SystemExtensionsCard::stateBadge(item);
        EXPECT_EQ(badge.label, c.label) << c.state;
        EXPECT_EQ(badge.color, c.color) << c.state;
    }
}

// A file provider is recognised in both the "FileProvider" and "file_provider" spellings. An
// unknown system_extension kind gets the generic name. Any other text, including the empty string,
// comes back unchanged.
TEST_F(ExtensionsRulesTest, CategoryNameByFirstFragment) {
    const std::pair<const char*, const char*> cases[] = {
        {"com.apple.system_extension.network_extension", "网络扩展"},
        {"com.apple.system_extension.endpoint_security", "终端安全扩展"},
        {"com.apple.system_extension.driver_extension", "驱动扩展"},
        {"com.apple.FileProvider-nonUI", "文件提供程序扩展"},
        {"x.file_provider", "文件提供程序扩展"},
        {"com.apple.system_extension.other", "系统扩展"},
        {"Vendor.Custom_Kind", "Vendor.Custom_Kind"},
        {"", ""},
    };
    for (const auto& [category, name] : cases) {
        EXPECT_EQ(SystemExtensionsCard::categoryName(category), name) << category;
    }
}

// Every row gets the same HighPoint-sounding name, so a match can only come from the bundle
// identifier. "com.vmware.kext.onkey" expects OnKey rather than VMware, and "org.monkey.driver"
// matches too, so "onkey" is matched as a substring before "vmware" is tried.
TEST_F(ExtensionsRulesTest, KextPurposeByIdentifierOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"com.HighPoint-Tech.kext.HighPointRR", "HighPoint RAID / 存储控制器驱动"},
        {"com.vmware.kext.onkey", "OnKey 键盘/安全设备驱动"}, // "onkey" is tested first
        {"org.monkey.driver", "OnKey 键盘/安全设备驱动"},
        {"com.softraid.driver.SoftRAID", "SoftRAID RAID 阵列驱动"},
        {"org.virtualbox.kext.VBoxDrv", "VirtualBox 虚拟机驱动"},
        {"com.vmware.kext.vmx86", "VMware 虚拟机驱动"},
        {"com.vendor.netdriver", "第三方内核驱动；仅在使用对应硬件/软件时需要"},
    };
    for (const auto& [bundleID, purpose] : cases) {
        KernelExtensionInfo item;
        item.bundleID = bundleID;
        item.name = "HighPoint by name only";
        EXPECT_EQ(KernelExtensionsCard::kextPurpose(item), purpose) << bundleID;
    }
}

// With no loaded state, the scope alone picks the unemphasised text: system gives 系统级,
// app-embedded repeats the scope, and user gives a dash. Once a loaded state is known, the text is
// emphasised and a pid adds the running form.
TEST_F(ExtensionsRulesTest, BackgroundStatusAndSymbol) {
    struct Case {
        const char* scope;
        std::optional<bool> loaded;
        std::optional<std::string> pid;
        QString text;
        bool emphasised;
    };
    const Case cases[] = {
        {"系统", std::nullopt, std::nullopt, "系统级", false},
        {"App 内置", std::nullopt, std::nullopt, "App 内置", false},
        {"用户", std::nullopt, std::nullopt, QString::fromUtf8("—"), false},
        {"用户", true, "123", "运行中 · 123", true},
        {"系统", true, std::nullopt, "已加载", true},
        {"用户", false, std::nullopt, "未加载", true},
    };
    for (const Case& c : cases) {
        BackgroundItem item;
        item.scope = c.scope;
        item.isLoaded = c.loaded;
        item.pid = c.pid;
        const BackgroundItemsCard::Status status = BackgroundItemsCard::status(item);
        EXPECT_EQ(status.text, c.text);
        EXPECT_EQ(status.emphasised, c.emphasised) << c.text.toStdString();
    }
    // One item is reused across the icon cases, and only its kind changes. "launchdaemon" in lower
    // case gets the play icon while the app-embedded LaunchDaemon gets the gear, so the kind is
    // matched case-sensitively but need not stand alone.
    BackgroundItem item;
    for (const auto& [kind, icon] : {std::pair{"LaunchDaemon", "gearshape.2.fill"},
                                     {"App 内置 LaunchDaemon", "gearshape.2.fill"},
                                     {"launchdaemon", "play.circle.fill"},
                                     {"LaunchAgent", "play.circle.fill"},
                                     {"App 内置登录项", "play.circle.fill"}}) {
        item.kind = kind;
        EXPECT_STREQ(BackgroundItemsCard::icon(item), icon) << kind;
    }
}

// Ids are prefixed by source ("bg:" plus the job id, "btm:" plus the record's first field), so a
// job and a record with the same text cannot share an id. The title uses the job's label or the
// record's name.
TEST_F(ExtensionsRulesTest, PendingCleanupNamesItsItem) {
    BackgroundItem job;
    job.id = "com.x|/p.plist";
    job.label = "com.x";
    const ExtensionsView::PendingCleanup background{job};
    EXPECT_EQ(background.id(), "bg:com.x|/p.plist");
    EXPECT_EQ(background.title(), "清理启动项 com.x？");
    const ExtensionsView::PendingCleanup record{BTMItem{"U-1", "Widget", "", "", "", "", "", std::nullopt}};
    EXPECT_EQ(record.id(), "btm:U-1");
    EXPECT_EQ(record.title(), "清理 Widget 的关联文件？");
}

// Fills only the three fields the owner lookup in BTMCard::way reads.
InstalledApp app(std::string url, std::string bundleID, std::string name) {
    InstalledApp a;
    a.url = std::move(url);
    a.bundleID = std::move(bundleID);
    a.name = std::move(name);
    return a;
}

// The cases are ordered by which rule wins. An existing property list comes first, whatever the
// case of its extension. Next is an installed app matched by identifier, then by name, both
// ignoring case. After that comes an .app bundle path with any trailing slash dropped, then any
// other file URL. Web links, relative text, an unencoded blank and the empty string give the
// default Way.
TEST(BTMRowWayTest, FirstCaseThatAppliesDecides) {
    test::TempDir dir("qnt-btm-way-");
    // The extension is upper case on purpose, so the property-list rule has to ignore case.
    test::writeFile(dir / "Agents/com.x.agent.PLIST", "<plist/>");
    // As a dump writes it: percent-encoded, whatever the temporary folder's name holds (a blank).
    const std::string present =
        QUrl::fromLocalFile(QString::fromStdString(dir / "Agents/com.x.agent.PLIST")).toEncoded().toStdString();
    // Mixed-case bundle identifier and name, so both owner lookups are tested against case
    // differences.
    const std::vector<InstalledApp> apps{app("/Applications/Tool.app", "Com.Example.Tool", "Tool"),
                                         app("/Applications/Other.app", "org.other", "Other Thing")};
    // Builds a record with only the name, identifier and URL set; the BTMItem field order is fixed
    // by the aggregate.
    auto record = [](std::string name, std::string identifier, std::string url) {
        return BTMItem{"1", std::move(name), "", "", std::move(identifier), std::move(url), "", std::nullopt};
    };
    struct Case {
        const char* what;
        BTMItem item;
        Way way;
    };
    // "%FF" must decode to a raw byte, not to a UTF-8 replacement. "My%20App" decodes to a blank,
    // while a literal blank in the URL is rejected outright.
    const Case cases[] = {
        {"existing property list, any case of extension",
         record("x", "com.example.tool", present),
         {Way::Kind::propertyList, dir / "Agents/com.x.agent.PLIST"}},
        {"missing property list, owner by identifier ignoring case",
         record("x", "com.example.TOOL", "file:///nowhere/a.plist"),
         {Way::Kind::installedApp, "/Applications/Tool.app"}},
        {"no identifier, owner by name ignoring case",
         record("other THING", "", ""),
         {Way::Kind::installedApp, "/Applications/Other.app"}},
        {"bundle not installed, trailing slash",
         record("x", "", "file:///Volumes/Ext/My%20App.app/"),
         {Way::Kind::appBundle, "/Volumes/Ext/My App.app"}},
        {"bundle without slash",
         record("x", "", "file:///Applications/Y.APP"),
         {Way::Kind::appBundle, "/Applications/Y.APP"}},
        {"other file", record("x", "", "file:///usr/local/bin/tool"), {Way::Kind::file, "/usr/local/bin/tool"}},
        {"missing property list without owner",
         record("x", "", "file:///Library/LaunchAgents/gone.plist"),
         {Way::Kind::file, "/Library/LaunchAgents/gone.plist"}},
        {"bytes of a name that is not UTF-8",
         record("x", "", "file:///tmp/na%FFme"),
         {Way::Kind::file, "/tmp/na\xFFme"}},
        {"web link", record("x", "", "https://example.com/a.plist"), {}},
        {"relative text", record("x", "", "Contents/Library/LoginItems/H.app"), {}},
        {"raw blank", record("x", "", "file:///Applications/My App.app"), {}},
        {"empty", record("x", "", ""), {}},
    };
    for (const Case& c : cases) {
        // Compares with Way's equality, and prints both sides through PrintTo on failure.
        EXPECT_EQ(BTMCard::way(c.item, apps), c.way) << c.what;
    }
}

} // namespace
} // namespace qnt
