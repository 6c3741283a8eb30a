#include "model/Leftover.h"

#include "FreshDefaults.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qnt {
namespace {

TEST(LeftoverKindTest, SeventeenKindsInOrderWithRawValues) {
    const auto& all = LeftoverKinds::allCases();
    ASSERT_EQ(all.size(), 17U);
    EXPECT_EQ(all.front(), LeftoverKind::appBundle);
    EXPECT_EQ(all[6], LeftoverKind::groupContainer);
    EXPECT_EQ(all.back(), LeftoverKind::other);
    std::unordered_set<std::string_view> icons;
    for (LeftoverKind kind : all) {
        EXPECT_EQ(LeftoverKinds::fromRawValue(LeftoverKinds::rawValue(kind)), kind);
        EXPECT_FALSE(LeftoverKinds::title(kind).empty());
        EXPECT_FALSE(LeftoverKinds::note(kind).empty());
        icons.insert(LeftoverKinds::icon(kind));
    }
    EXPECT_EQ(icons.size(), 17U);
    EXPECT_EQ(LeftoverKinds::rawValue(LeftoverKind::groupContainer), "groupContainer");
    EXPECT_EQ(LeftoverKinds::icon(LeftoverKind::appBundle), "app.fill");
    for (const char* unknown : {"AppBundle", "", "appbundle", "appBundle "}) {
        EXPECT_EQ(LeftoverKinds::fromRawValue(unknown), std::nullopt) << unknown;
    }
}

TEST(LeftoverKindTest, TextsFollowTheInterfaceLanguageButACopiedNoteDoesNot) {
    test::FreshDefaults defaults;
    L10n::setLanguage(AppLanguage::en);
    EXPECT_EQ(LeftoverKinds::title(LeftoverKind::appBundle), "Application");
    LeftoverItem item;
    item.note = LeftoverKinds::note(LeftoverKind::appBundle);
    EXPECT_EQ(item.note, "The application itself. Removing it uninstalls the app.");

    L10n::setLanguage(AppLanguage::de);
    EXPECT_EQ(LeftoverKinds::title(LeftoverKind::appBundle), "Programm");
    EXPECT_EQ(LeftoverKinds::note(LeftoverKind::appBundle),
              "Das Programm selbst. Wird es entfernt, ist die App deinstalliert.");
    EXPECT_EQ(item.note, "The application itself. Removing it uninstalls the app.");
    L10n::setLanguage(AppLanguage::system);
}

TEST(LeftoverItemTest, DisplayPathShortensTheHomeFolderByPlainPrefix) {
    const std::vector<std::pair<std::string, std::string>> table{
        {"/Users/user/Library/Caches/x", "~/Library/Caches/x"},
        {"/Users/user", "~"},
        {"/Applications/X.app", "/Applications/X.app"},
        {"/Users/user2/x", "~2/x"},
        {"/Users/use", "/Users/use"},
    };
    for (const auto& [path, expected] : table) {
        LeftoverItem item;
        item.url = path;
        EXPECT_EQ(item.displayPath("/Users/user"), expected) << path;
    }
}

TEST(LeftoverItemTest, IdentityIsThePathEqualityCoversEveryField) {
    LeftoverItem a{"/Users/u/Library/Caches/x",
                   LeftoverKind::caches,
                   SafetyLevel::safe,
                   "note",
                   "标准路径匹配",
                   true,
                   false,
                   false,
                   4096,
                   3};
    LeftoverItem b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<LeftoverItem>{}(a), std::hash<LeftoverItem>{}(b));
    b.fileCount = 4;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
    b = a;
    b.isSystemApp = true;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<LeftoverItem>{}(a), std::hash<LeftoverItem>{}(b));
}

} // namespace
} // namespace qnt
