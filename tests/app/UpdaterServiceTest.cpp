/*
 * Tests UpdaterService through the three callbacks it is built with: an Info.plist key lookup, a
 * notice shower whose boolean return is the user's choice of the open button, and an opener for
 * addresses, with a controller factory set separately. The service counts as configured only when
 * the feed URL and the public key are both non-empty texts; then checks go to one controller made
 * once and reused. Otherwise a check shows a localized notice, and choosing to open it opens a
 * download page, but only an http or https address.
 */
#include "app/UpdaterService.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

class FakeController : public UpdaterService::Controller {
public:
    // The check counter belongs to the Harness, so the harness must outlive any controller the
    // factory hands out.
    explicit FakeController(int& checks) : m_checks(checks) {}
    void checkForUpdates() override { ++m_checks; }

private:
    int& m_checks;
};

// An updater over a fake Info.plist that records what it shows and opens.
struct Harness {
    std::map<std::string, PlistValue> info;
    std::vector<UpdaterService::Notice> notices;
    bool chooseOpen = false;
    std::vector<std::string> opened;
    int controllersMade = 0;
    int checks = 0;

    // The callbacks capture this Harness by pointer, so the harness must outlive the returned
    // service, and its fields then record everything the service did.
    UpdaterService make(bool withFactory = true) {
        UpdaterService service(
            [this](const std::string& key) -> std::optional<PlistValue> {
                const auto it = info.find(key);
                // A key absent from the map reads as missing, the same as a key the bundle lacks.
                return it == info.end() ? std::nullopt : std::optional(it->second);
            },
            [this](const UpdaterService::Notice& notice) {
                notices.push_back(notice);
                // Returning chooseOpen stands for the button the user pressed: true means the open
                // button, false means the one that only closes.
                return chooseOpen;
            },
            [this](const std::string& url) { opened.push_back(url); });
        if (withFactory) {
            service.setControllerFactory([this] {
                ++controllersMade;
                return std::make_unique<FakeController>(checks);
            });
        }
        return service;
    }
};

TEST(UpdaterServiceTest, ConfiguredOnlyWithTwoNonEmptyTexts) {
    struct Case {
        std::optional<PlistValue> feed;
        std::optional<PlistValue> key;
        bool configured;
    };
    const Case cases[] = {
        {PlistValue("https://example.org/feed.xml"), PlistValue("base64key"), true},
        {PlistValue("https://example.org/feed.xml"), PlistValue(""), false},
        {PlistValue(""), PlistValue("base64key"), false},
        {PlistValue(std::int64_t{1}), PlistValue("base64key"), false},
        {PlistValue("https://example.org/feed.xml"), PlistValue(true), false},
        {std::nullopt, PlistValue("base64key"), false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        Harness harness;
        if (c.feed) {
            harness.info[UpdaterService::feedURLKey] = *c.feed;
        }
        if (c.key) {
            harness.info[UpdaterService::publicKeyKey] = *c.key;
        }
        auto service = harness.make();
        EXPECT_EQ(service.isConfigured(), c.configured);
        service.checkForUpdates();
        // Unconfigured, each check shows exactly one notice and makes no controller; configured,
        // it makes the controller and shows nothing, as the case table shows for wrong types and
        // empty texts alike.
        EXPECT_EQ(harness.notices.size(), c.configured ? 0U : 1U) << "an unconfigured check shows the notice";
        EXPECT_EQ(harness.controllersMade, c.configured ? 1 : 0);
    }
}

TEST(UpdaterServiceTest, ConfiguredChecksShareOneController) {
    Harness harness;
    harness.info[UpdaterService::feedURLKey] = "https://example.org/feed.xml";
    harness.info[UpdaterService::publicKeyKey] = "key";
    auto service = harness.make();
    // Start plus two checks still make one controller, and each check reaches it, so the count of
    // checks is 2.
    service.startIfConfigured();
    service.checkForUpdates();
    service.checkForUpdates();
    EXPECT_EQ(harness.controllersMade, 1);
    EXPECT_EQ(harness.checks, 2);
}

TEST(UpdaterServiceTest, ConfiguredBuildWithoutAnUpdaterStillPointsToTheDownloadPage) {
    Harness harness;
    harness.info[UpdaterService::feedURLKey] = "https://example.org/feed.xml";
    harness.info[UpdaterService::publicKeyKey] = "key";
    // Without a factory a configured service has no controller to make, so a check falls back to
    // the same notice an unconfigured one shows.
    auto service = harness.make(false);
    service.checkForUpdates();
    EXPECT_FALSE(service.hasController());
    EXPECT_EQ(harness.notices.size(), 1U);
}

TEST(UpdaterServiceTest, NoticeOpensTheDownloadPageOnlyOnTheFirstButton) {
    Harness harness;
    auto service = harness.make();
    service.checkForUpdates();
    ASSERT_EQ(harness.notices.size(), 1U);
    // The expected texts go through L10n::t with the same keys, so the test holds in any interface
    // language.
    EXPECT_EQ(harness.notices[0].message, L10n::t("自动更新尚未配置"));
    EXPECT_EQ(harness.notices[0].informativeText, L10n::t("这个构建没有内置自动更新，请到官网下载最新版本。"));
    EXPECT_EQ(harness.notices[0].openButton, L10n::t("打开官网"));
    EXPECT_TRUE(harness.opened.empty()) << "\"好\" only closes";

    harness.chooseOpen = true;
    service.checkForUpdates();
    // No download-page key is set, so the default address is the one opened.
    EXPECT_EQ(harness.opened, std::vector<std::string>{UpdaterService::defaultDownloadPageURL});
}

TEST(UpdaterServiceTest, OnlyAWebAddressIsOpened) {
    const std::pair<const char*, bool> cases[] = {
        {"https://downloads.example.org/qnt", true},
        {"http://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"not a web address", false},
        {"https://", false},
    };
    for (const auto& [address, opens] : cases) {
        Harness harness;
        harness.info[UpdaterService::downloadPageKey] = address;
        harness.chooseOpen = true;
        auto service = harness.make();
        service.checkForUpdates();
        EXPECT_EQ(harness.opened.size(), opens ? 1U : 0U) << address;
    }
}

TEST(UpdaterServiceTest, AutomaticCheckFlagIsStoredWithoutMakingAController) {
    Harness harness;
    auto service = harness.make();
    // Setting the flag only stores it; no controller is made for it, in either direction.
    service.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(service.automaticallyChecksForUpdates());
    EXPECT_FALSE(service.hasController());
    service.setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(service.automaticallyChecksForUpdates());
}

// The text is "short (build)" from CFBundleShortVersionString and CFBundleVersion, with "—" for a
// missing part; the third case shows that an integer build next to a missing short version gives
// "— (—)".
TEST(UpdaterServiceTest, VersionTextMarksMissingParts) {
    const struct {
        std::optional<PlistValue> shortVersion;
        std::optional<PlistValue> build;
        const char* expected;
    } cases[] = {
        {PlistValue("1.2"), PlistValue("34"), "1.2 (34)"},
        {PlistValue("1.2"), std::nullopt, "1.2 (—)"},
        {std::nullopt, PlistValue(std::int64_t{34}), "— (—)"},
    };
    for (const auto& c : cases) {
        Harness harness;
        if (c.shortVersion) {
            harness.info["CFBundleShortVersionString"] = *c.shortVersion;
        }
        if (c.build) {
            harness.info["CFBundleVersion"] = *c.build;
        }
        EXPECT_EQ(harness.make().currentVersionDescription(), c.expected);
    }
}

} // namespace
} // namespace qnt
