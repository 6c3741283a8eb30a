/*
 * Tests the uninstall confirmation sheet at two levels. Its static helpers (warnings, title,
 * confirmLabel, countsLine and itemName) are checked as pure functions of an item list. A shown
 * sheet is driven through its buttons and the Escape key: this checks the warnings it lists, that
 * confirming runs the action once and accepts, and that dismissing rejects without running it. The
 * language is forced to zh-Hans and reset afterwards, so the expected strings are Chinese. A last
 * test lays out long application names at several language and text-size settings and compares the
 * painted title with the label's text.
 */
#include "views/apps/DeleteConfirmationSheet.h"
#include "app/AppState.h"
#include "views/controls/StyledButton.h"

#include "../language/TextFitCheck.h"
#include "AppFixture.h"
#include "AppsParts.h"
#include "FreshDefaults.h"
#include "LanguageAtSize.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

using Warning = DeleteConfirmationSheet::Warning;

// Without a url, the path is a Library folder named after the kind's raw value, which is why
// itemName gives "caches" for a caches item.
LeftoverItem item(LeftoverKind kind, bool admin = false, const std::string& url = "") {
    LeftoverItem i;
    i.url = url.empty() ? "/home/u/Library/" + std::string(LeftoverKinds::rawValue(kind)) : url;
    i.kind = kind;
    i.risk = SafetyLevel::caution;
    i.requiresAdmin = admin;
    // Every item weighs 1,500,000 bytes, so the two cleanup items below total 3,000,000 and
    // countsLine shows "3.0 MB".
    i.size = 1'500'000;
    return i;
}

// The sample application; a bundle item counts as the bundle when its path is this url.
InstalledApp writer() {
    InstalledApp app;
    app.url = "/Applications/Writer.app";
    app.name = "Writer";
    app.bundleID = "com.example.writer";
    return app;
}

TEST(DeleteConfirmationSheetLogic, WarningsFollowWhatTheItemsCarryInAFixedOrder) {
    // Passing the application's own url makes this item the bundle, the only case where running
    // turns into a warning.
    const LeftoverItem bundle = item(LeftoverKind::appBundle, false, "/Applications/Writer.app");
    struct Case {
        std::vector<LeftoverItem> items;
        bool running;
        std::vector<Warning> expected;
    } const cases[] = {
        {{}, true, {}},
        // Running matters only when the bundle goes.
        {{item(LeftoverKind::caches)}, true, {}},
        {{item(LeftoverKind::caches), bundle}, true, {Warning::running}},
        {{bundle}, false, {}},
        // A group container is shared, not user data; a container or the data folder is user data.
        {{item(LeftoverKind::groupContainer)}, false, {Warning::sharedContainer}},
        {{item(LeftoverKind::container)}, false, {Warning::userData}},
        {{item(LeftoverKind::appSupport)}, false, {Warning::userData}},
        {{item(LeftoverKind::launchDaemon, true)}, false, {Warning::administrator}},
        // All of them, given in the reverse order, still come running, shared, data, administrator.
        {{item(LeftoverKind::privilegedHelper, true), item(LeftoverKind::container), item(LeftoverKind::groupContainer),
          bundle},
         true,
         {Warning::running, Warning::sharedContainer, Warning::userData, Warning::administrator}},
    };
    for (const auto& c : cases) {
        // The item count is streamed so that a failure shows which case it came from.
        EXPECT_EQ(DeleteConfirmationSheet::warnings(c.items, c.running), c.expected) << c.items.size();
    }
}

TEST(DeleteConfirmationSheetLogic, TitleCountsAndButtonFollowTheBundle) {
    // EXPECT_EQ failures do not end the test, so the reset on the last line still runs and later
    // tests keep their default language.
    L10n::setOverrideCode("zh-Hans");
    const InstalledApp app = writer();
    const std::vector<LeftoverItem> cleanup{item(LeftoverKind::caches), item(LeftoverKind::logs)};
    auto uninstall = cleanup;
    // The bundle path here has a trailing slash and still counts as the bundle: title and button
    // switch from cleanup to uninstall wording.
    uninstall.push_back(item(LeftoverKind::appBundle, false, app.url + "/"));
    EXPECT_EQ(DeleteConfirmationSheet::title(app, uninstall), QString::fromUtf8("确认卸载 Writer？"));
    EXPECT_EQ(DeleteConfirmationSheet::confirmLabel(uninstall), QString::fromUtf8("卸载并清理"));
    EXPECT_EQ(DeleteConfirmationSheet::title(app, cleanup), QString::fromUtf8("确认清理 Writer 的关联文件？"));
    EXPECT_EQ(DeleteConfirmationSheet::confirmLabel(cleanup), QString::fromUtf8("移到废纸篓"));
    EXPECT_EQ(DeleteConfirmationSheet::countsLine(cleanup), QString::fromUtf8("已选择 2 项 · 3.0 MB"));
    // An empty list still yields a full line, with a count of 0 and a size of 0 B.
    EXPECT_EQ(DeleteConfirmationSheet::countsLine({}), QString::fromUtf8("已选择 0 项 · 0 B"));
    // The bundle is listed under the application's name, the rest under their last component.
    EXPECT_EQ(DeleteConfirmationSheet::itemName(app, uninstall.back()), "Writer");
    EXPECT_EQ(DeleteConfirmationSheet::itemName(app, cleanup.front()), "caches");
    L10n::setOverrideCode(std::nullopt);
}

// Declaration order matters: fixture is constructed before state, which is built from its
// services.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::setOverrideCode("zh-Hans"); }
    void TearDown() override { L10n::setOverrideCode(std::nullopt); }
    test::AppFixture fixture;
    AppState state{fixture.services()};
};

TEST_F(SheetTest, ShowsTheWarningsOfAdministratorItemsAndConfirmsOnceEvenWhenEmpty) {
    int confirmed = 0;
    DeleteConfirmationSheet sheet(
        state, writer(),
        {item(LeftoverKind::launchDaemon, true), item(LeftoverKind::groupContainer), item(LeftoverKind::appSupport)},
        [&] { ++confirmed; });
    sheet.show();
    // The items were given as daemon, group container, support folder, yet the warnings come in
    // the fixed order; the names below keep the given order.
    EXPECT_EQ(test::shownWarnings(sheet),
              (std::vector<Warning>{Warning::sharedContainer, Warning::userData, Warning::administrator}));
    EXPECT_EQ(test::listedNames(sheet), (QStringList{QStringLiteral("launchDaemon"), QStringLiteral("groupContainer"),
                                                     QStringLiteral("appSupport")}));
    QCoreApplication::processEvents();
    maybeSaveRender(sheet, "uninstall-sheet-warnings");

    // Emptying the list clears every warning but leaves the confirm button enabled; one click runs
    // the action exactly once and closes the sheet as accepted.
    sheet.setItems({});
    EXPECT_TRUE(test::shownWarnings(sheet).empty());
    EXPECT_EQ(part<QLabel>(sheet, "countsLabel")->text(), QString::fromUtf8("已选择 0 项 · 0 B"));
    EXPECT_TRUE(part<StyledButton>(sheet, "confirmButton")->isEnabled());
    part<StyledButton>(sheet, "confirmButton")->click();
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(SheetTest, EscapeAndCancelNeverRunTheAction) {
    int confirmed = 0;
    // Each dismissal uses a fresh sheet, and the shared counter is checked only once both have
    // run.
    for (bool escape : {true, false}) {
        DeleteConfirmationSheet sheet(state, writer(), {item(LeftoverKind::caches)}, [&] { ++confirmed; });
        sheet.show();
        if (escape) {
            QTest::keyClick(&sheet, Qt::Key_Escape);
        } else {
            part<StyledButton>(sheet, "cancelButton")->click();
        }
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
    }
    EXPECT_EQ(confirmed, 0);
}

// The title names the application whole, however long its name and at every text size: a name
// with no room to break in is broken inside it, on as many lines as it takes, rather than cut at
// the sheet's edge, so that the user never confirms the uninstall of a name that reads otherwise.
TEST(DeleteConfirmationSheetTitle, NamesTheApplicationWhole) {
    const test::FreshDefaults defaults;
    const std::string names[] = {
        "ProfessionalPhotoLibraryManagerAndArchiveStudioDeluxeEdition",
        "Professional Photo Library Manager and Archive Studio Deluxe",
        "写真とビデオのバックアップと復元を行うアプリケーション",
    };
    // The three names cover a long run with no spaces, words with spaces, and Japanese with no
    // spaces, at each of these settings.
    for (const test::LanguageAtSize size :
         {test::LanguageAtSize{"en", 100}, test::LanguageAtSize{"de", 140}, test::LanguageAtSize{"ja", 140}}) {
        // The interface setting lasts for this iteration only, so the fixture and state are
        // rebuilt for each size.
        const test::InterfaceAt interface(size);
        test::AppFixture fixture;
        AppState state{fixture.services()};
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const std::string& name = names[i];
            InstalledApp app = writer();
            app.name = name;
            DeleteConfirmationSheet sheet(state, app, {item(LeftoverKind::appBundle, false, app.url)}, [] {});
            sheet.show();
            QCoreApplication::processEvents();
            SCOPED_TRACE(test::caseName(size) + " " + name);
            maybeSaveRender(sheet, ("uninstall-sheet-title-" + test::caseName(size) + "-" + std::to_string(i)).c_str());
            auto* title = part<QLabel>(sheet, "titleLabel");
            QString shown;
            for (const textfit::PaintedRun& run : textfit::paintedRuns(*title)) {
                shown += run.text;
            }
            // Spaces are dropped on both sides because a space where a line breaks is not painted;
            // any other difference means a character was cut or elided.
            EXPECT_EQ(shown.remove(QLatin1Char(' ')), title->text().remove(QLatin1Char(' ')));
            const auto faults = textfit::check(sheet, textfit::optionsInForce());
            EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
        }
    }
}

} // namespace
} // namespace qnt
