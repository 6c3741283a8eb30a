/*
 * Checks the preview shell, which shows one page of the application beside its sidebar in a fixed
 * 1340 by 840 window, and the renderer that saves it as a PNG. Each shell test builds an AppState
 * from fake services and calls fillForPreview. It may then adjust the state before it constructs
 * the shell, whose badge, permission card and page must follow that state. The last tests cover
 * capture's messages and how absolutePath resolves names.
 */
#include "preview/PreviewShell.h"
#include "preview/PreviewRenderer.h"

#include "FakeServices.h"
#include "PaintedText.h"
#include "Parts.h"
#include "RenderAid.h"
#include "TestSupport.h"
#include "app/AppState.h"
#include "views/apps/AppsView.h"
#include "views/settings/SettingsView.h"
#include "views/shell/RootView.h"
#include "views/shell/SidebarRow.h"
#include "views/shell/StatusCard.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

using S = AppSection;

// Finds the sidebar row whose object name is the section's raw value.
SidebarRow* row(const PreviewShell& shell, S section) {
    return part<SidebarRow>(shell, AppSections::rawValue(section).c_str());
}

// Sets only the path, name and system flag, with the path built from the name, e.g. "Editor" gives
// /Applications/Editor.app.
InstalledApp listedApp(const std::string& name, bool system) {
    InstalledApp a;
    a.url = "/Applications/" + name + ".app";
    a.name = name;
    a.isSystem = system;
    return a;
}

// A state filled as the renderer fills it, from the given applications and folder count; nothing
// reaches the machine's applications, bookmarks or System Data.
AppServices previewServices(std::vector<InstalledApp> apps, std::int64_t folders) {
    AppServices s = test::fakeServices();
    // The list is captured by value, so the lambda keeps its own copy after this function returns.
    s.discoverApps = [apps] { return apps; };
    // Every path measures 1000 bytes, whatever it names.
    s.measureSize = [](const std::string&) { return std::int64_t{1000}; };
    s.authorizedFolderCount = [folders] { return folders; };
    return s;
}

class PreviewShellTest : public ::testing::Test {
protected:
    // Expected texts are Chinese; the override is cleared afterwards so later tests see the
    // default language.
    void SetUp() override { L10n::setOverrideCode("zh-Hans"); }
    void TearDown() override { L10n::setOverrideCode(std::nullopt); }
};

TEST_F(PreviewShellTest, BadgeAndCardFollowTheState) {
    struct Case {
        const char* name;
        std::vector<InstalledApp> apps;
        std::int64_t folders; // as the state holds them after the renderer's minimum of 2
        QString badge;
        bool positive;
        std::string status;
        std::string note;
    };
    const std::string local = "本地运行，数据不会离开这台 Mac";
    // The badge counts the non-system applications: none gives "0", two give "2", and an empty
    // list leaves the badge blank. Zero folders show the unauthorized status with a hint instead
    // of the local note.
    const std::vector<Case> cases{
        {"noApplications", {}, 0, "", false, "未授权", "授权目录后可扫描并清理其中的文件"},
        {"onlySystem", {listedApp("A", true), listedApp("B", true)}, 2, "0", true, "2 个", local},
        {"mixed",
         {listedApp("A", true), listedApp("B", false), listedApp("C", false)},
         1234,
         "2",
         true,
         "1234 个",
         local},
    };
    for (const Case& c : cases) {
        // The count under test is set after the fill, because the fill leaves at least 2 and would
        // hide the zero-folder case.
        AppState state(previewServices(c.apps, 0));
        state.fillForPreview(S::overview, false);
        state.setAuthorizedDirectoryCount(c.folders);
        PreviewShell shell(state);
        shell.show();
        EXPECT_EQ(row(shell, S::apps)->accessibleDescription(), c.badge) << c.name;
        const StatusCard::Content card = PreviewShell::permissionContent(state);
        // The card draws what it is given: the title and the state side by side, the note below.
        const QStringList lines = paintedLines(*part<StatusCard>(shell, "permissionCard"));
        const QString all = lines.join(QString());
        // The title and status must each be painted as a whole line, while the note is checked
        // only against the end of the joined text.
        EXPECT_TRUE(lines.contains(qs(card.title)) && lines.contains(qs(card.status)) && all.endsWith(qs(card.note)))
            << c.name << ": " << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(card.positive, c.positive) << c.name;
        EXPECT_EQ(card.title, "已授权目录");
        EXPECT_EQ(card.status, c.status) << c.name;
        EXPECT_EQ(card.note, c.note) << c.name;
        EXPECT_EQ(card.noteColor, Theme::tertiary());
    }
}

TEST_F(PreviewShellTest, AppsSectionShowsTheApplicationsPageFromItsStart) {
    AppState state(previewServices({listedApp("Editor", false)}, 0));
    state.fillForPreview(S::apps, false);
    PreviewShell shell(state);
    shell.show();
    EXPECT_EQ(shell.size(), QSize(1340, 840));
    EXPECT_EQ(state.authorizedDirectoryCount(), 2);
    EXPECT_EQ(PreviewShell::permissionContent(state).status, "2 个");
    auto* page = findPart<AppsView>(shell, "page");
    ASSERT_NE(page, nullptr);
    // The sidebar column is 218 wide, and the page's far corner lands on the window's, so nothing
    // lies beside or below the page.
    EXPECT_EQ(row(shell, S::apps)->parentWidget()->width(), 218);
    EXPECT_EQ(page->mapTo(&shell, QPoint(page->width(), page->height())), QPoint(1340, 840))
        << "the page takes the rest of the window";
    for (const S section : AppSections::allCases()) {
        EXPECT_EQ(row(shell, section)->isChecked(), section == S::apps) << AppSections::rawValue(section);
    }
    maybeSaveRender(shell, "preview-apps");

    // A press on a row still switches, as in the window.
    row(shell, S::settings)->click();
    // The click changes the state's section, and the shell then swaps in the settings page and
    // moves the check mark.
    EXPECT_EQ(state.section(), S::settings);
    EXPECT_NE(findPart<SettingsView>(shell, "page"), nullptr);
    EXPECT_TRUE(row(shell, S::settings)->isChecked());
    EXPECT_FALSE(row(shell, S::apps)->isChecked());
}

TEST_F(PreviewShellTest, EverySectionShowsTheWindowsPage) {
    AppState state(previewServices({}, 2));
    state.fillForPreview(S::overview, false);
    PreviewShell shell(state);
    AppState other(previewServices({}, 2));
    for (const S section : AppSections::allCases()) {
        // The page is checked right after setSection, with no event processing, so the shell must
        // replace its page at once.
        state.setSection(section);
        // A page built by the window's own factory for a separate state is the reference, and only
        // its class is compared.
        std::unique_ptr<QWidget> expected(RootView::makePage(section, other, nullptr));
        ASSERT_NE(findPart(shell, "page"), nullptr);
        EXPECT_STREQ(part(shell, "page")->metaObject()->className(), expected->metaObject()->className())
            << AppSections::rawValue(section);
    }
}

TEST_F(PreviewShellTest, CaptureWritesThePngAndSaysSo) {
    test::TempDir dir;
    AppState state(previewServices({}, 2));
    state.fillForPreview(S::about, false);
    PreviewShell shell(state);
    shell.setAttribute(Qt::WA_DontShowOnScreen);
    shell.show();
    const std::string path = dir / "about.png";
    std::ostringstream out;
    EXPECT_EQ(PreviewRenderer::capture(shell, path, out), 0);
    EXPECT_EQ(out.str(), "wrote " + path + " 1340x840\n");
    const QImage image(QString::fromStdString(path));
    EXPECT_EQ(image.size(), QSize(1340, 840));

    std::ostringstream failed;
    // The folder "none" does not exist, so the write fails with ENOENT and capture returns 1.
    EXPECT_EQ(PreviewRenderer::capture(shell, dir / "none/about.png", failed), 1);
    // The cause in the words of the running locale, as the C library gives it.
    EXPECT_EQ(failed.str(), "write failed: " + (dir / "none/about.png") + ": " + std::strerror(ENOENT) + "\n");

    // Nothing to draw is no bitmap.
    QWidget empty;
    // A zero-sized widget gives no image, so capture stops before it writes any file.
    empty.resize(0, 0);
    std::ostringstream nothing;
    EXPECT_EQ(PreviewRenderer::capture(empty, dir / "empty.png", nothing), 1);
    EXPECT_EQ(nothing.str(), "render failed\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
}

TEST(PreviewWriteFileTest, RelativePathsStartInTheCurrentFolder) {
    test::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The expected prefix is read back after the change, in the form the system reports, and not
    // taken from the temporary folder's path.
    const std::string real = std::filesystem::current_path().string();
    EXPECT_EQ(PreviewRenderer::absolutePath("preview.png"), real + "/preview.png");
    EXPECT_EQ(PreviewRenderer::absolutePath("sub/a b.png"), real + "/sub/a b.png");
    // Relative names are joined to the current folder and normalized, so "./sub/../x.png" becomes
    // x.png.
    EXPECT_EQ(PreviewRenderer::absolutePath("./sub/../x.png"), real + "/x.png");
    EXPECT_EQ(PreviewRenderer::absolutePath("out/"), real + "/out/") << "still names a folder";
    EXPECT_EQ(PreviewRenderer::absolutePath(""), real);
    // An absolute path comes back unchanged, "." included, so only relative names are normalized.
    EXPECT_EQ(PreviewRenderer::absolutePath("/abs/./x.png"), "/abs/./x.png");
    // Restores the starting folder for the tests that follow.
    std::filesystem::current_path(previous);
}

} // namespace
} // namespace qnt
