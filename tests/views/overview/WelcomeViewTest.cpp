#include "views/overview/WelcomeView.h"

#include "app/AppState.h"
#include "views/shell/RootView.h"
#include "views/style/AppFont.h"
#include "views/style/Theme.h"

#include "FakeServices.h"
#include "LinkLook.h"
#include "Parts.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

namespace qnt {
namespace {

TEST(WelcomeViewTest, OtherFolderIsAPlainLinkThatOpensTheChooser) {
    int choosers = 0;
    AppServices services = test::fakeServices();
    services.pickFolder = [&choosers](const FolderPickerRequest&) -> std::optional<std::string> {
        ++choosers;
        return std::nullopt;
    };
    AppState state{services};
    WelcomeView page(state);
    page.resize(1100, 900);
    page.show();
    auto* link = part<QToolButton>(page, "chooseFolderLink");
    test::expectPlainLink(*link, AppFont::make(11.5), Theme::accent());
    maybeSaveRender(page, "welcome");

    link->click();
    EXPECT_EQ(choosers, 1);
    EXPECT_FALSE(state.isScanning()) << "a cancelled chooser starts nothing";
}

// A development aid: the welcome page in the window, in Simplified Chinese and English, the pointer
// over the link.
TEST(WelcomeRenders, SavesThePage) {
    if (qgetenv("QNT_SAVE_RENDERS").isEmpty()) {
        GTEST_SKIP() << "QNT_SAVE_RENDERS not set";
    }
    for (const char* code : {"zh-Hans", "en"}) {
        L10n::setOverrideCode(code);
        AppState state{test::fakeServices()};
        state.setSection(AppState::Section::analysis);
        RootView root(state);
        root.resize(1340, 840);
        root.show();
        QTest::qWait(50);
        auto* link = part<QToolButton>(root, "chooseFolderLink");
        QTest::mouseMove(link, link->rect().center());
        QTest::qWait(50);
        maybeSaveRender(root, (std::string("welcome-") + code).c_str());
    }
    L10n::setOverrideCode(std::nullopt);
}

} // namespace
} // namespace qnt
