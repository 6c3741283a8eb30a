/*
 * Tests the about page. It checks the version line, read from the bundle's property list with
 * 1.0.0 as the fallback, and the four link rows with the URLs they open from any point on the row.
 * It also checks how links are built from an origin and a contact address, and that an invalid URL
 * opens nothing. The fixture pins Simplified Chinese, and its destructor restores both the
 * language and the resources directory, since cases point the bundle at temporary folders.
 */
#include "views/settings/AboutView.h"
#include "l10n/L10n.h"
#include "platform/Bundle.h"

#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

class AboutViewTest : public ::testing::Test {
protected:
    AboutViewTest() { L10n::setOverrideCode("zh-Hans"); }
    ~AboutViewTest() override {
        Bundle::setResourcesDirectory(QNT_SHARE_DIR);
        L10n::setOverrideCode(std::nullopt);
    }
};

// Every list carries CFBundleVersion 7, so the version shown can only come from the short version
// string and never from the build number.
std::string plistWith(const std::string& entries) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleVersion</key><string>7</string>)" +
           entries + "</dict></plist>\n";
}

TEST_F(AboutViewTest, VersionLineComesFromTheBundleElse100) {
    const struct {
        const char* entries;
        const char* version;
    } cases[] = {
        {"<key>CFBundleShortVersionString</key><string>3.4.5</string>", "3.4.5"},
        {"", "1.0.0"},
        {"<key>CFBundleShortVersionString</key><integer>3</integer>", "1.0.0"},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so no earlier Info.plist is left behind.
        test::TempDir bundle("qnt-about-");
        test::writeFile(bundle / "Info.plist", plistWith(c.entries));
        Bundle::setResourcesDirectory(bundle.path());
        EXPECT_EQ(AboutView::version(), c.version) << c.entries;
        AboutView page;
        auto* line = findPart<QLabel>(page, "version");
        ASSERT_NE(line, nullptr);
        // The page's line wraps the version as "版本 <version> · 官网版".
        EXPECT_EQ(line->text().toStdString(), std::string("版本 ") + c.version + " · 官网版");
    }
    test::TempDir empty("qnt-about-");
    // A folder with no Info.plist at all also yields the fallback.
    Bundle::setResourcesDirectory(empty.path());
    EXPECT_EQ(AboutView::version(), "1.0.0") << "no property list at all";
}

TEST_F(AboutViewTest, EveryLinkRowOpensItsLinkFromAnywhereOnTheRow) {
    std::vector<std::string> opened;
    AboutView page([&](const std::string& url) { opened.push_back(url); });
    page.resize(900, 700);
    page.show();
    maybeSaveRender(page, "about");
    auto* card = findPart(page, "linksCard");
    ASSERT_NE(card, nullptr);
    const auto rows = card->findChildren<QAbstractButton*>();
    const auto expected = AboutView::links();
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QAbstractButton* row = rows[i];
        EXPECT_EQ(row->accessibleName().toStdString(), expected[static_cast<std::size_t>(i)].title);
        // Near the leading symbol, in the empty stretch before the arrow, and on the arrow.
        for (int x : {4, row->width() - 40, row->width() - 3}) {
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(x, row->height() / 2));
        }
    }
    const std::string site = QNT_WEBSITE_ORIGIN;
    const std::vector<std::string> urls = {site + "/", "mailto:" QNT_CONTACT_EMAIL, site + "/privacy/qntarnivale.html",
                                           site + "/thirdparty.html"};
    // 12 is four rows times three clicks each; below, i / 3 maps each click to its row's URL, so
    // opened[5] must equal urls[1].
    ASSERT_EQ(opened.size(), 12u);
    for (std::size_t i = 0; i < opened.size(); ++i) {
        EXPECT_EQ(opened[i], urls[i / 3]);
    }
}

TEST_F(AboutViewTest, LinksAreBuiltOnTheOriginAndTheAddress) {
    // The origin's trailing slash is kept as the first URL. The title drops the scheme and that
    // slash, and later paths are appended without a doubled slash.
    const auto links = AboutView::links("https://tools.example.org/", "hello@example.org");
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].title, "官网：tools.example.org");
    EXPECT_EQ(links[0].url, "https://tools.example.org/");
    EXPECT_EQ(links[1].title, "联系邮箱：hello@example.org");
    EXPECT_EQ(links[1].url, "mailto:hello@example.org");
    EXPECT_EQ(links[2].url, "https://tools.example.org/privacy/qntarnivale.html");
    EXPECT_EQ(links[3].url, "https://tools.example.org/thirdparty.html");
    // A title key no table holds is shown as it stands.
    EXPECT_EQ(L10n::translate(links[0].title, "en"), links[0].title);
}

TEST_F(AboutViewTest, ALinkThatIsNoValidURLDoesNothing) {
    std::vector<std::string> opened;
    QWidget parent;
    // The URL's scheme holds a space, so it does not parse as a valid URL, and clicking the row
    // must open nothing.
    QAbstractButton* row = AboutView::linkRow(
        {"隐私政策", "hand.raised", "ht tp://bad link"}, [&](const std::string& url) { opened.push_back(url); },
        &parent);
    row->click();
    EXPECT_TRUE(opened.empty());
}

} // namespace
} // namespace qnt
