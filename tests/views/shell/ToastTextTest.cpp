#include "app/AppState.h"
#include "l10n/L10n.h"
#include "views/controls/ToastView.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"

#include "../language/TextFitCheck.h"
#include "FakeServices.h"
#include "FreshDefaults.h"
#include "LanguageAtSize.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QParallelAnimationGroup>

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

namespace qnt {
namespace {

// A notice reads whole in the narrowest window at every text size, however long its text: the
// name of a folder of 200 bytes just authorised, or the program's longest sentence in Japanese,
// goes on as many lines as it takes, broken inside a name too long for a line, and no part of it
// is sliced at the notice's edge or left out.
TEST(ToastTextTest, ANoticeReadsWholeOnItsLines) {
    const test::FreshDefaults defaults;
    const std::string folder = "/Volumes/Archive/" + std::string(200, 'q');
    for (const test::LanguageAtSize size :
         {test::LanguageAtSize{"en", 100}, test::LanguageAtSize{"de", 140}, test::LanguageAtSize{"ja", 140}}) {
        const test::InterfaceAt interface(size);
        AppServices services = test::fakeServices();
        services.addUserChosenFolder = [folder]() -> std::optional<std::string> { return folder; };
        AppState state(services);
        RootView root(state);
        root.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        root.show();
        const std::function<void()> notices[] = {
            [&] { state.addAuthorizedDirectory(); },
            [&] { state.showToast(L10n::t("路径含有无法作为纯文本粘贴的字符，已复制为文件链接")); },
        };
        for (std::size_t i = 0; i < std::size(notices); ++i) {
            notices[i]();
            ASSERT_TRUE(state.toast().has_value());
            SCOPED_TRACE(test::caseName(size) + " " + state.toast()->text);
            // Come all the way in.
            part<QParallelAnimationGroup>(root, "toastEntrance")->setCurrentTime(450);
            auto* toast = part<ToastView>(root, "toastView");
            maybeSaveRender(root, ("toast-" + test::caseName(size) + "-" + std::to_string(i)).c_str());
            QString shown;
            for (const textfit::PaintedRun& run : textfit::paintedRuns(*toast)) {
                shown += run.text;
            }
            EXPECT_EQ(shown.remove(QLatin1Char(' ')),
                      QString::fromStdString(state.toast()->text).remove(QLatin1Char(' ')));
            EXPECT_TRUE(root.rect().contains(toast->geometry()));
            const auto faults = textfit::check(*toast, {});
            EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
        }
    }
}

} // namespace
} // namespace qnt
