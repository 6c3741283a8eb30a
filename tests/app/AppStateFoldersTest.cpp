/*
 * Tests AppState's folder handling: finding a node in the current scanned tree by absolute path,
 * adding authorized folders through a picker, and switching the interface language. Each test
 * builds AppState over fake services whose folder hooks are lambdas over local variables. The test
 * can therefore change, between calls, what the picker returns or whether the store accepts a
 * folder. Counters on changed and languageCodeChanged, together with the toast and alert, show
 * what the user would be told.
 */
#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/AppState.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

class AppStateFolders : public test::StateTest {};

// root/app/build plus a sibling file, under the given root path.
FileNode::Ptr projectTree(const std::string& rootPath) {
    // The root node carries the full path while children carry bare names, so findNode must join
    // names onto the root path, as in /Users/demo/Projects + app + build.
    auto root = FileNode::makeDirectory(rootPath);
    auto app = FileNode::makeDirectory("app");
    app->append(FileNode::makeDirectory("build"));
    root->append(app);
    root->append(FileNode::makeFile("README", 10, 10, std::nullopt));
    return root;
}

TEST_F(AppStateFolders, FindNodeWalksTheCurrentTreeByName) {
    AppState state(test::fakeServices());
    EXPECT_EQ(state.findNode("/Users/demo/Projects"), nullptr); // no tree yet

    const auto root = projectTree("/Users/demo/Projects");
    state.setRootNode(root);
    const auto app = root->children[0];
    const auto build = app->children[0];
    // Doubled and trailing slashes are tolerated. Names match whole components, case-sensitively,
    // so ProjectsOld and App fail. Paths above the root and relative paths find nothing.
    const struct {
        const char* path;
        FileNode::Ptr expected;
    } cases[] = {
        {"/Users/demo/Projects", root},
        {"/Users/demo/Projects/app/build", build},
        {"/Users/demo/Projects//app/", app},
        {"/Users/demo/Projects/README", root->children[1]},
        {"/Users/demo/ProjectsOld", nullptr},
        {"/Users/demo", nullptr},
        {"/Users/demo/Projects/app/missing", nullptr},
        {"/Users/demo/Projects/App", nullptr},
        {"Users/demo/Projects/app", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(state.findNode(c.path), c.expected) << c.path;
    }

    // With the root at "/", joining must not double the slash: /app/build resolves, and the
    // relative app still finds nothing.
    const auto disk = projectTree("/");
    state.setRootNode(disk);
    EXPECT_EQ(state.findNode("/"), disk);
    EXPECT_EQ(state.findNode("/app/build"), disk->children[0]->children[0]);
    EXPECT_EQ(state.findNode("app"), nullptr);
}

TEST_F(AppStateFolders, UserChosenFolderIsAnnouncedEvenWhenAlreadyStored) {
    auto services = test::fakeServices();
    std::optional<std::string> chosen;
    // chosen starts empty, so the first call models a cancelled picker; the count is fixed at 2
    // whatever is chosen, so the state must read the count from the store.
    services.addUserChosenFolder = [&] { return chosen; };
    services.authorizedFolderCount = [] { return std::int64_t{2}; };
    AppState state(std::move(services));
    int redraws = 0;
    QObject::connect(&state, &AppState::changed, [&] { ++redraws; });

    state.addAuthorizedDirectory(); // cancelled
    EXPECT_EQ(redraws, 0);
    EXPECT_FALSE(state.toast().has_value());

    // The chosen path ends in a slash, yet the toast still names its last component, Projects.
    chosen = "/home/u/Projects/";
    state.addAuthorizedDirectory();
    EXPECT_EQ(state.authorizedDirectoryCount(), 2);
    EXPECT_GE(redraws, 2); // the count and the whole state
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "已授权：Projects");
}

TEST_F(AppStateFolders, SpecificFolderIsAddedOnlyWhenTheStoreTakesIt) {
    auto services = test::fakeServices();
    std::vector<FolderPickerRequest> requests;
    std::optional<std::string> answer;
    bool storeTakes = false;
    std::int64_t stored = 1;
    // The picker hook records each request and returns answer, which the test changes between
    // calls.
    services.pickFolder = [&](const FolderPickerRequest& r) {
        requests.push_back(r);
        return answer;
    };
    // The store hook adds to stored only when storeTakes is true and reports whether it did, so
    // the count seen through authorizedFolderCount moves only on acceptance.
    services.addAuthorizedFolder = [&](const std::string&) {
        stored += storeTakes ? 1 : 0;
        return storeTakes;
    };
    services.authorizedFolderCount = [&] { return stored; };
    AppState state(std::move(services));
    ASSERT_EQ(state.authorizedDirectoryCount(), 1);

    // A cancelled picker still sends one request; its prompt, message and start directory come
    // from the proposed path.
    EXPECT_FALSE(state.authorizeSpecificDirectory("/Applications")); // cancelled
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].prompt, "授权");
    EXPECT_EQ(requests[0].message, "请选择要授权的目录（已定位到目标位置，直接点击「授权」即可）");
    EXPECT_EQ(requests[0].startDirectory, "/Applications");

    answer = "/Applications";
    // The picker answers but the store declines, as for a folder already stored: the call returns
    // false, shows no toast and leaves the count at 1.
    EXPECT_FALSE(state.authorizeSpecificDirectory("/Applications")); // already stored
    EXPECT_FALSE(state.toast().has_value());
    EXPECT_EQ(state.authorizedDirectoryCount(), 1);

    storeTakes = true;
    answer = "/home/u/Downloads"; // the user may choose another folder than proposed
    // The toast names the folder actually chosen, Downloads, and not the proposed Desktop.
    EXPECT_TRUE(state.authorizeSpecificDirectory("/home/u/Desktop"));
    EXPECT_EQ(state.authorizedDirectoryCount(), 2);
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "已授权：Downloads");
}

TEST_F(AppStateFolders, LanguageSwitchPinsRepublishesAndSaysSo) {
    AppState state(test::fakeServices());
    int codeChanges = 0;
    QObject::connect(&state, &AppState::languageCodeChanged, [&] { ++codeChanges; });

    // Pinning ja sets the L10n override and raises an alert that the change applies at next
    // launch; the alert is passed through L10n::t, so it differs from the source string.
    state.setLanguage(AppLanguage::ja);
    EXPECT_EQ(state.language(), AppLanguage::ja);
    EXPECT_EQ(state.languageCode(), "ja");
    EXPECT_EQ(L10n::overrideCode(), std::optional<std::string>("ja"));
    ASSERT_TRUE(state.alertMessage().has_value());
    EXPECT_EQ(*state.alertMessage(), L10n::t("语言设置将在下次启动时生效，请完全退出应用后重新打开。"));
    EXPECT_NE(*state.alertMessage(), "语言设置将在下次启动时生效，请完全退出应用后重新打开。");

    state.setAlertMessage(std::nullopt);
    state.setLanguage(AppLanguage::ja); // the language in force: the alert all the same
    EXPECT_TRUE(state.alertMessage().has_value());
    EXPECT_EQ(state.languageCode(), "ja");

    // Choosing system clears the override, so languageCode falls back to L10n::effectiveCode.
    state.setLanguage(AppLanguage::system);
    EXPECT_EQ(state.language(), AppLanguage::system);
    EXPECT_FALSE(L10n::overrideCode().has_value());
    EXPECT_EQ(state.languageCode(), L10n::effectiveCode());
    // Three switches give three languageCodeChanged emissions, the repeated ja included, so the
    // signal fires even when the code is unchanged.
    EXPECT_EQ(codeChanges, 3);
}

} // namespace
} // namespace qnt
