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

} // namespace
} // namespace qnt
