// A settings write that is refused says why in the program's language: the store's own causes and
// the system's error texts alike, whatever language the system itself is set to.
#include "platform/UserDefaults.h"

#include "FreshDefaults.h"
#include "TestSupport.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

TEST(UserDefaultsCausesTest, ACauseIsSaidInTheProgramsLanguage) {
    const test::FreshDefaults fresh;
    test::TempDir dir;
    const std::string folder = dir / "settings";
    const std::string path = folder + "/defaults.plist";
    const std::string nowhere = dir / "nowhere.plist";
    // Each row sets up one obstacle and gives the value whose write it refuses, the path the
    // failure must name, and the reason expected for each language code.
    struct Row {
        std::string what;
        std::function<void()> prepare;
        PlistValue value;
        std::string refused; // the path the failure names
        std::map<std::string, std::string> reasons;
    };
    const std::vector<Row> rows{
        {"a file where the settings folder goes",
         [&] { test::writeFile(folder, "x"); },
         PlistValue(1),
         folder,
         {{"de", "Ist kein Verzeichnis"}, {"ja", "ディレクトリではありません"}}},
        {"a folder at the settings path",
         [&] { test::makeDirs(path); },
         PlistValue(1),
         path,
         {{"de", "ist ein Ordner"}, {"ja", "フォルダです"}}},
        {"a link that leads nowhere",
         [&] {
             // The link is made inside an existing folder and points at nowhere.plist, which is
             // never created, so the settings path is a link without a target.
             test::makeDirs(folder);
             ASSERT_EQ(::symlink(nowhere.c_str(), path.c_str()), 0);
         },
         PlistValue(1),
         path,
         {{"de", "ist ein symbolischer Link auf „" + nowhere + "“, das es nicht gibt"},
          {"ja", "「" + nowhere + "」へのシンボリックリンクですが、その先は存在しません"}}},
        {"settings larger than can be read back",
         [] {},
         PlistValue(std::string(2 * 1024 * 1024, 'x')),
         path,
         {{"de", "die Einstellungen wären größer, als sich wieder einlesen lässt"},
          {"ja", "設定が読み戻せる大きさを超えてしまいます"}}},
    };
    // Each row runs once per language, so the same failures must come back first in German, then
    // in Japanese.
    for (const std::string code : {"de", "ja"}) {
        L10n::setOverrideCode(code);
        for (const Row& row : rows) {
            SCOPED_TRACE(code + ": " + row.what);
            std::error_code ignored;
            // Removing the folder undoes the previous row's obstacle so that each row starts from
            // the bare temporary directory; the error is ignored when there is nothing to remove.
            std::filesystem::remove_all(folder, ignored);
            row.prepare();
            UserDefaults defaults(path);
            std::vector<std::string> reports;
            defaults.setWriteFailureHandler(
                [&](const UserDefaults::WriteFailure& f) { reports.push_back(f.path + ": " + f.reason); });
            defaults.set("value", row.value);
            // Exactly one report is expected per row, naming the refused path with its reason in
            // the current language.
            EXPECT_EQ(reports, std::vector<std::string>{row.refused + ": " + row.reasons.at(code)});
        }
    }
    // Clearing the override gives the tests that follow the system's language again.
    L10n::setOverrideCode(std::nullopt);
}

} // namespace
} // namespace qnt
