#include "views/extensions/BackgroundItemsCard.h"
#include "views/extensions/ExtensionsView.h"
#include "views/extensions/KernelExtensionsCard.h"
#include "views/extensions/SystemExtensionsCard.h"
#include "views/style/Theme.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace qnt {
namespace {

class ExtensionsRulesTest : public ::testing::Test {
protected:
    ExtensionsRulesTest() { L10n::setLanguage(AppLanguage::zhHans); }
    ~ExtensionsRulesTest() override { L10n::setLanguage(AppLanguage::system); }
};

TEST_F(ExtensionsRulesTest, StateBadgeTakesTheFirstMatchingRule) {
    struct Case {
        const char* state;
        bool enabled;
        const char* label;
        QColor colour;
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
        EXPECT_EQ(badge.colour, c.colour) << c.state;
    }
}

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

} // namespace
} // namespace qnt
