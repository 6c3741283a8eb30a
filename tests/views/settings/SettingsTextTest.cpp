#include "views/settings/SettingsView.h"

#include "app/AppState.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/shell/MainWindow.h"

#include "FakeServices.h"
#include "FreshDefaults.h"
#include "RenderAid.h"
#include "VerticalCut.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdint>
#include <string>

namespace qnt {
namespace {

// The page at every text size it offers, in the languages with the shortest and the longest texts,
// as narrow as the window gets beside the sidebar (and tall enough to show all of it): no line of text loses its
// descenders, the wrapped explanations and the colour legend's second lines included.
TEST(SettingsTextTest, NoTextLosesPartOfItsHeightAtAnyTextSize) {
    test::FreshDefaults defaults;
    AppState state{test::fakeServices()};
    for (const char* code : {"zh-Hans", "en", "de", "fr"}) {
        for (const double percent : SettingsView::fontScaleValues()) {
            const std::string name = std::string(code) + "-" + std::to_string(int(percent));
            SCOPED_TRACE(name);
            L10n::setOverrideCode(code);
            UserDefaults::standard().set("fontScale", PlistValue(std::int64_t(percent)));
            SettingsView page(state);
            // Tall enough to show every card without scrolling.
            page.resize(MainWindow::minimumWidth - 218, 2400);
            page.show();
            QApplication::processEvents();
            EXPECT_EQ(verticallyCut(page), QStringList());
            maybeSaveRender(page, ("settings-" + name).c_str());
        }
    }
    L10n::setOverrideCode(std::nullopt);
}

} // namespace
} // namespace qnt
