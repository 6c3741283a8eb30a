// The uninstall road on hostile input, driven the way a user drives it: select the application,
// tick, press "移到废纸篓" and confirm. Links must never carry a deletion to what they point at,
// odd names must be deleted exactly, and what cannot be deleted must be reported, not lost.
#include "app/AppState.h"
#include "l10n/L10n.h"
#include "views/apps/AppDetailView.h"
#include "views/apps/AppsView.h"
#include "views/apps/DeleteConfirmationSheet.h"
#include "views/controls/StyledButton.h"
#include "views/desktop/DesktopServices.h"

#include "AppFixture.h"
#include "Parts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

namespace fs = std::filesystem;

bool present(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

class HostileUninstall : public test::AppsPageFixture {
protected:
    bool listed(const std::string& path) const {
        for (const auto& item : state.leftovers()) {
            if (item.url == path) {
                return true;
            }
        }
        return false;
    }
    // Ticks everything, confirms the sheet and waits for the deletion to end.
    void uninstallEverything() {
        state.selectAllLeftovers();
        part<StyledButton>(*detail(), "trashButton")->click();
        auto* sheet = findPart<DeleteConfirmationSheet>(*detail(), "confirmSheet");
        ASSERT_NE(sheet, nullptr);
        part<StyledButton>(*sheet, "confirmButton")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isDeleting(); }, 10'000));
        QCoreApplication::processEvents();
    }
};

TEST_F(HostileUninstall, ALeftoverThatIsALinkGoesToTheTrashAsALinkAndItsTargetStays) {
    const std::string precious = fixture.home() + "/Documents/thesis";
    test::writeFile(precious + "/chapter1.tex", "years of work");
    const std::string link = fixture.lib("HTTPStorages/com.example.supereditor");
    test::makeDirs(fixture.lib("HTTPStorages"));
    ASSERT_EQ(symlink(precious.c_str(), link.c_str()), 0);
    showPage();
    ASSERT_TRUE(listed(link));
    uninstallEverything();
    EXPECT_FALSE(present(link));
    // The link itself lies in the Trash (under whichever free name), still pointing at the folder.
    int links = 0;
    for (const auto& entry : fs::directory_iterator(fixture.trashFiles())) {
        if (entry.is_symlink() && fs::read_symlink(entry.path()) == precious) {
            ++links;
        }
    }
    EXPECT_EQ(links, 1);
    EXPECT_TRUE(fs::exists(precious + "/chapter1.tex"));
}

TEST_F(HostileUninstall, ABundleReachedThroughALinkedFolderIsTheOneMoved) {
    // "Applications/Linked" is a link to a folder elsewhere that holds the bundle.
    const std::string elsewhere = fixture.root() + "/elsewhere";
    test::writeFile(elsewhere + "/Linked Tool.app/Contents/MacOS/tool", std::string(2'000'000, 't'));
    ASSERT_EQ(symlink(elsewhere.c_str(), (fixture.applications() + "/Linked").c_str()), 0);
    // And a bundle that is itself a link to another bundle.
    test::writeFile(elsewhere + "/Real.app/Contents/MacOS/real", std::string(10'000, 'r'));
    ASSERT_EQ(symlink((elsewhere + "/Real.app").c_str(), (fixture.applications() + "/Alias.app").c_str()), 0);
    showPage();

    std::vector<std::string> paths;
    for (const auto& a : state.apps()) {
        paths.push_back(a.url);
    }
    const std::string linked = fixture.applications() + "/Linked/Linked Tool.app";
    const std::string alias = fixture.applications() + "/Alias.app";
    ASSERT_NE(std::find(paths.begin(), paths.end(), linked), paths.end()) << "a bundle in a linked folder is listed";
    ASSERT_NE(std::find(paths.begin(), paths.end(), alias), paths.end()) << "a linked bundle is listed";

    selectBundle(linked);
    uninstallEverything();
    EXPECT_FALSE(state.alertMessage().has_value()) << state.alertMessage().value_or("");
    // The real bundle moved; the link to its folder and the folder itself stay.
    EXPECT_FALSE(present(elsewhere + "/Linked Tool.app"));
    EXPECT_TRUE(fixture.inTrash("Linked Tool.app"));
    EXPECT_TRUE(fs::is_symlink(fixture.applications() + "/Linked"));

    selectBundle(alias);
    uninstallEverything();
    // Only the link goes; the bundle it points at is untouched.
    EXPECT_FALSE(present(alias));
    EXPECT_TRUE(fs::exists(elsewhere + "/Real.app/Contents/MacOS/real"));
}

TEST_F(HostileUninstall, OddNamesAreDeletedByTheirExactBytes) {
    // A bundle name that is not valid UTF-8 and holds a line break, with a leftover named alike.
    const std::string odd = std::string("Odd\n\xff Name");
    test::writeFile(fixture.bundle(odd) + "/Contents/MacOS/x", std::string(700'000, 'o'));
    test::writeFile(fixture.lib("Logs/" + odd + "/run.log"), "log");
    test::writeFile(fixture.lib("Logs/Odd Name/keep.log"), "a neighbour with a similar name");
    showPage();
    ASSERT_EQ(state.selectedAppID(), fixture.bundle(odd)); // the largest user application
    ASSERT_TRUE(listed(fixture.lib("Logs/" + odd)));
    // Revealing it hands the file manager the bundle's own bytes.
    QStringList revealed;
    DesktopServices::setFileManagerCall([&revealed](const QStringList& uris) {
        revealed = uris;
        return true;
    });
    part<QAbstractButton>(*detail(), "revealButton")->click();
    DesktopServices::setFileManagerCall({});
    EXPECT_EQ(revealed, QStringList{DesktopServices::fileUri(fixture.bundle(odd))});
    uninstallEverything();
    EXPECT_FALSE(state.alertMessage().has_value()) << state.alertMessage().value_or("");
    EXPECT_FALSE(present(fixture.bundle(odd)));
    EXPECT_TRUE(fixture.inTrash(odd + ".app"));
    EXPECT_FALSE(present(fixture.lib("Logs/" + odd)));
    EXPECT_TRUE(fs::exists(fixture.lib("Logs/Odd Name/keep.log")));
}

// What the detail page listed is what goes: a leftover whose name leads to something else by the
// time the user confirms (a folder swapped for a link to precious work, a log folder swapped for
// another) is left where it is and the summary says it changed; the rest still goes.
TEST_F(HostileUninstall, ALeftoverSwappedAfterItWasListedStays) {
    const std::string precious = fixture.home() + "/Documents/thesis";
    test::writeFile(precious + "/chapter1.tex", "years of work");
    showPage();
    const std::string caches = fixture.lib("Caches/com.example.supereditor");
    const std::string logs = fixture.lib("Logs/Super Editor");
    ASSERT_TRUE(listed(caches) && listed(logs));
    ASSERT_EQ(::rename(caches.c_str(), (caches + ".was").c_str()), 0);
    ASSERT_EQ(symlink(precious.c_str(), caches.c_str()), 0);
    ASSERT_EQ(::rename(logs.c_str(), (logs + ".was").c_str()), 0);
    test::writeFile(logs + "/other.log", "another folder");

    uninstallEverything();
    const std::string changed = L10n::t("该项目在显示后已被更改或替换，未被移动或删除");
    const std::string alert = state.alertMessage().value_or("");
    EXPECT_NE(alert.find("com.example.supereditor：" + changed), std::string::npos) << alert;
    EXPECT_NE(alert.find("Super Editor：" + changed), std::string::npos) << alert;
    EXPECT_TRUE(fs::is_symlink(caches));
    EXPECT_TRUE(fs::exists(precious + "/chapter1.tex"));
    EXPECT_TRUE(fs::exists(logs + "/other.log"));
    EXPECT_FALSE(present(fixture.bundle("Super Editor")));
    EXPECT_TRUE(fixture.inTrash("Super Editor.app"));
}

TEST_F(HostileUninstall, WhatCannotBeMovedIsReportedAndKept) {
    // The application's data folder lies under a folder the user may not change (as root every
    // write succeeds, so the deletion runs as an unprivileged user on a tree it owns, except for
    // that folder's parent).
    const std::string locked = fixture.lib("Application Support/Super Editor/data.db");
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to hand the tree to another user";
    }
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(fixture.root())) {
        lchown(entry.path().c_str(), 65534, 65534);
    }
    lchown(fixture.root().c_str(), 65534, 65534);
    chown(fixture.lib("Application Support").c_str(), 0, 0);
    chmod(fixture.lib("Application Support").c_str(), 0755);
    // An unreadable cache folder, owned by the user: moving it needs no read access.
    chmod(fixture.lib("Caches/com.example.supereditor").c_str(), 0);

    const auto services = fixture.services();
    const std::string result = test::runUnprivileged([&] {
        InstalledApp app = AppInventory::makeApp(fixture.bundle("Super Editor"));
        std::vector<DeletionRequest> requests;
        for (const auto& item : services.findLeftovers(app)) {
            requests.push_back({item.url, item.identity, std::nullopt});
        }
        std::string report;
        for (const auto& outcome : services.deleteItems(requests, DeletionMode::trash, app.bundleID, false)) {
            report += (outcome.success ? "ok " : "failed ") + outcome.url + " " + outcome.message.value_or("") + "\n";
        }
        return report;
    });
    EXPECT_NE(result.find("ok " + fixture.bundle("Super Editor")), std::string::npos) << result;
    EXPECT_NE(result.find("failed " + fixture.lib("Application Support/Super Editor")), std::string::npos) << result;
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_TRUE(fixture.inTrash("Super Editor.app"));
    // Moving a folder to another parent rewrites its ".." entry, which needs write access to the
    // folder itself: the unreadable (and unwritable) cache folder is reported and stays whole.
    EXPECT_NE(result.find("failed " + fixture.lib("Caches/com.example.supereditor")), std::string::npos) << result;
    chmod(fixture.lib("Caches/com.example.supereditor").c_str(), 0755);
    EXPECT_TRUE(fs::exists(fixture.lib("Caches/com.example.supereditor/blob")));
}

} // namespace
} // namespace qnt
