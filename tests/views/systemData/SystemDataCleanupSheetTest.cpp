/*
 * Tests that drive a SystemDataCleanupSheet over a fixture machine: they open it on a location,
 * wait for its listing to arrive, tick or untick rows, request a move to the Trash or a permanent
 * deletion, and then check both the file system and the rows still shown. The CleanupSheetTest
 * fixture sets the interface language to zh-Hans and finishes a system-data scan before each test,
 * so the labels, toasts and alerts expected are Chinese texts. Helpers read the sheet only through
 * named child widgets: the two spinners, the tick boxes named "checkbox" and their accessible
 * names. Deletions and listings run asynchronously, so tests poll with eventually() until the
 * working spinner or AppState::isDeleting clears. A test::Gate, set as the machine's deletionGate
 * or waited on inside a lister, holds a request or a listing open while the test acts on the
 * sheet.
 */
#include "views/systemData/SystemDataCleanupSheet.h"

#include "../language/TextFitCheck.h"
#include "LanguageAtSize.h"
#include "LockedFolders.h"
#include "PaintedText.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "SystemDataFixture.h"
#include "VerticalCut.h"
#include "WithinSides.h"
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/UserDefaults.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/StyledButton.h"
#include "views/shell/MainWindow.h"
#include "views/style/Text.h"
#include "views/systemData/SystemDataView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using test::eventually;
using test::exists;
using test::settle;

// Keeps only the names, in the order given, so a selection can be compared with a plain list of
// strings.
std::vector<std::string> names(const std::vector<SystemDataChild>& children) {
    std::vector<std::string> out;
    for (const auto& c : children) {
        out.push_back(c.name);
    }
    return out;
}

// The spinner of the listing, and the one that stands in for the actions while a deletion runs.
bool isLoading(const SystemDataCleanupSheet& sheet) {
    // The sheet counts as loading while shownPart finds the listing spinner; tests poll this until
    // it turns false before reading rows.
    return shownPart(sheet, "loadingSpinner") != nullptr;
}
// Turns true only for a request the state accepts; a refused deleteSelected leaves it false, and
// its return to false marks the end of a request on the sheet's side.
bool isWorking(const SystemDataCleanupSheet& sheet) {
    return shownPart(sheet, "workingSpinner") != nullptr;
}

// The rows listed (or only the ticked ones) by the names their tick boxes are read out with, in
// list order.
std::vector<std::string> rows(const SystemDataCleanupSheet& sheet, bool tickedOnly = false) {
    std::vector<std::string> out;
    // Tests take findChildren order as list order; isVisibleTo(&sheet) skips boxes the sheet would
    // not show, even while the sheet itself is hidden.
    for (auto* box : sheet.findChildren<QAbstractButton*>(QStringLiteral("checkbox"))) {
        if (box->isVisibleTo(&sheet) && (!tickedOnly || box->isChecked())) {
            // A row is reported by its box's accessible name, which is the child's name such as
            // "app-one", not its full path.
            out.push_back(box->accessibleName().toStdString());
        }
    }
    return out;
}
// Same order as rows(), keeping only the checked boxes.
std::vector<std::string> ticked(const SystemDataCleanupSheet& sheet) {
    return rows(sheet, true);
}

QAbstractButton* checkbox(const SystemDataCleanupSheet& sheet, const std::string& id) {
    // A row widget is named by the child's full path, as caches() builds it, and its tick box is
    // looked up inside that row.
    return part<QAbstractButton>(*part(sheet, id.c_str()), "checkbox");
}

bool showsLabel(QWidget* root, const QString& text) {
    // Matches the exact text over every QLabel below root, hidden ones included, since
    // findChildren does not filter by visibility.
    for (auto* label : root->findChildren<QLabel*>()) {
        if (label->text() == text) {
            return true;
        }
    }
    return false;
}

// Each test gets a fresh machine and an AppState over its services; m_state must follow m_machine
// in declaration order, because its initializer calls m_machine.services() and members are built
// in that order.
class CleanupSheetTest : public ::testing::Test {
protected:
    CleanupSheetTest() {
        L10n::setOverrideCode("zh-Hans");
        // The scan runs first, so the state already holds each contributor's size before a sheet
        // opens; the first test compares later sizes with these.
        m_state.scanSystemData(true);
        EXPECT_TRUE(eventually([&] { return !m_state.systemDataScanning(); }));
    }
    ~CleanupSheetTest() override {
        // The language override and UserDefaults::standard() outlive the fixture, so both are
        // reset here to keep them from reaching the next test.
        L10n::setOverrideCode(std::nullopt);
        UserDefaults::standard().remove("enablePermanentDelete");
    }

    // A sheet over the fixture location, listed (by the sheet's own lister unless one is given).
    std::unique_ptr<SystemDataCleanupSheet> listedSheet(const SystemDataContributor& location,
                                                        SystemDataCleanupSheet::ChildLister lister = {}) {
        // open() starts the listing; the helper returns only once the loading spinner is gone and
        // events have settled, so rows exist when the caller reads them. An empty lister leaves
        // the sheet to list with its own.
        auto sheet = std::make_unique<SystemDataCleanupSheet>(m_state, location, &m_host, std::move(lister));
        sheet->open();
        EXPECT_TRUE(eventually([&] { return !isLoading(*sheet); }));
        settle();
        return sheet;
    }
    // Full path of a child of the user caches, the form in which rows are named and toggle() picks
    // children.
    std::string caches(const std::string& name) const { return m_machine.home + "/Library/Caches/" + name; }
    // Where the fixture's Trash keeps a moved item, under its "files" folder.
    std::string trashed(const std::string& name) const { return m_machine.trash + "/files/" + name; }
    bool deletionDone() {
        // Waits on the state rather than the sheet; the comma runs settle() only after the wait
        // succeeded and still yields true, while a timeout short-circuits to false.
        return eventually([&] { return !m_state.isDeleting(); }) && (settle(), true);
    }

    test::SystemDataMachine m_machine;
    AppState m_state{m_machine.services()};
    QWidget m_host;
};

TEST_F(CleanupSheetTest, TwoChildrenGoToTheTrashTheRowsFollowAndThePageMeasuresAgain) {
    m_state.previewAuthorizationOverride = true;
    SystemDataView page(m_state);
    page.resize(1100, 900);
    page.show();
    settle();
    const auto before = m_state.systemDataContributors();
    // The row of the user caches, found by its "contributor:" id inside the page's contributors
    // section.
    QWidget* row = part(*part(page, "contributorsSection"), "contributor:user-caches");
    part<QAbstractButton>(*row, "cleanButton")->click();
    auto* sheet = part<SystemDataCleanupSheet>(page, "cleanupSheet");
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("清理 用户缓存")) << "the sheet of the user caches";
    EXPECT_TRUE(isLoading(*sheet));
    ASSERT_TRUE(eventually([&] { return !isLoading(*sheet); }));
    settle();
    maybeSaveRender(*sheet, "systemdata-cleanup-sheet");

    // Largest first, the hidden entry left out, everything ticked for a safe location.
    EXPECT_EQ(rows(*sheet), (std::vector<std::string>{"app-one", "app-two", "Homebrew", "small.txt"}));
    // All four start ticked because the user caches are a safe location; the caution location
    // tested below starts with none.
    EXPECT_EQ(ticked(*sheet).size(), 4u);
    // Clicking the two boxes unticks them, which leaves the two app folders as the selection, in
    // list order.
    checkbox(*sheet, caches("Homebrew"))->click();
    checkbox(*sheet, caches("small.txt"))->click();
    EXPECT_EQ(names(sheet->selectedChildren()), (std::vector<std::string>{"app-one", "app-two"}));
    ASSERT_TRUE(part<StyledButton>(*sheet, "trashButton")->isEnabled());
    part<StyledButton>(*sheet, "trashButton")->click();
    // Read right after the click, so the press must switch the sheet to its working state before
    // returning.
    EXPECT_TRUE(isWorking(*sheet));
    EXPECT_EQ(shownPart(*sheet, "trashButton"), nullptr) << "the spinner stands in for the actions";
    ASSERT_TRUE(eventually([&] { return !isWorking(*sheet); }));

    EXPECT_FALSE(exists(caches("app-one")));
    EXPECT_FALSE(exists(caches("app-two")));
    // A trashed folder keeps its contents, checked through one file inside each.
    EXPECT_TRUE(exists(trashed("app-one") + "/blob.bin"));
    EXPECT_TRUE(exists(trashed("app-two") + "/data.bin"));
    EXPECT_TRUE(exists(caches("Homebrew/pkg.tar")));
    EXPECT_TRUE(exists(caches("small.txt")));
    ASSERT_TRUE(m_state.toast().has_value());
    EXPECT_TRUE(m_state.toast()->text.starts_with("已移到废纸篓：约 "));

    // Only the sent rows leave; the two left keep the unticked state the user gave them, so the
    // trash button has nothing to send.
    EXPECT_EQ(rows(*sheet), (std::vector<std::string>{"Homebrew", "small.txt"}));
    EXPECT_TRUE(ticked(*sheet).empty()) << "the rows the user unticked stay unticked";
    EXPECT_FALSE(part<StyledButton>(*sheet, "trashButton")->isEnabled()) << "a second press deletes nothing";

    // The page measured again: the caches are smaller now.
    ASSERT_TRUE(eventually([&] {
        const auto& now = m_state.systemDataContributors();
        // size is optional: a rescan may not have measured it yet, so it must be set and smaller
        // than the first contributor's size before the deletion.
        return !m_state.systemDataScanning() && now.front().size && *now.front().size < *before.front().size;
    }));
}

// Another page's deletion runs: the sheet's buttons wait for it, a request that reaches the state
// all the same is refused and leaves the sheet as it was, and once it ends the buttons work.
TEST_F(CleanupSheetTest, ARefusedRequestLeavesTheSheetUsable) {
    // Permanent deletion is switched on so that both action buttons exist and can be checked as
    // disabled.
    UserDefaults::standard().set("enablePermanentDelete", true);
    auto sheet = listedSheet(m_machine.location("user-caches"));
    test::Gate gate;
    m_machine.deletionGate = &gate;
    // The gate holds this unrelated request for an item in the home folder's old trash path,
    // keeping the state busy while the sheet is probed.
    ASSERT_TRUE(m_state.deleteSystemDataItems({{m_machine.home + "/.Trash/old.bin", {}, std::nullopt}}, false, {}));
    ASSERT_TRUE(m_state.isDeleting());

    for (const char* name : {"trashButton", "permanentButton"}) {
        ASSERT_NE(shownPart<StyledButton>(*sheet, name), nullptr) << name;
        EXPECT_FALSE(shownPart<StyledButton>(*sheet, name)->isEnabled()) << name;
    }
    sheet->deleteSelected(false); // the state refuses
    EXPECT_FALSE(isWorking(*sheet));
    // A refused request must neither start the working spinner nor drop any row: all four stay.
    EXPECT_EQ(rows(*sheet).size(), 4u);

    gate.open();
    ASSERT_TRUE(deletionDone());
    // The gate is cleared only after the held deletion ended, so the next request runs without
    // being held.
    m_machine.deletionGate = nullptr;
    EXPECT_TRUE(exists(caches("app-one")));
    ASSERT_TRUE(shownPart<StyledButton>(*sheet, "trashButton")->isEnabled());
    part<StyledButton>(*sheet, "trashButton")->click();
    EXPECT_TRUE(isWorking(*sheet));
    // With every listed child gone the sheet closes itself and reports Accepted.
    ASSERT_TRUE(eventually([&] { return !sheet->isVisible(); })) << "nothing left: the sheet closes";
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    for (const char* name : {"app-one", "app-two", "Homebrew", "small.txt"}) {
        EXPECT_FALSE(exists(caches(name))) << name;
        EXPECT_TRUE(exists(trashed(name))) << name;
    }
    // The hidden entry was never listed, so it was never sent and stays in place.
    EXPECT_TRUE(exists(caches(".hidden")));
}

TEST_F(CleanupSheetTest, TheRowsThatGoAreTheOnesSentNotTheTicksOfTheMoment) {
    auto sheet = listedSheet(m_machine.location("user-caches"));
    // selectNone followed by two toggles ticks exactly these two children by their paths.
    sheet->selectNone();
    sheet->toggle(caches("app-one"));
    sheet->toggle(caches("app-two"));
    test::Gate gate;
    m_machine.deletionGate = &gate;
    // The gate keeps this request in flight, so the sheet stays working while the rows are
    // clicked.
    sheet->deleteSelected(false);
    ASSERT_TRUE(isWorking(*sheet));
    // The rows stay live while the request runs.
    checkbox(*sheet, caches("app-one"))->click();
    checkbox(*sheet, caches("small.txt"))->click();
    gate.open();
    ASSERT_TRUE(eventually([&] { return !isWorking(*sheet); }));
    // app-one still went because it was in the request; small.txt stays and keeps the tick given
    // during the request.
    EXPECT_EQ(rows(*sheet), (std::vector<std::string>{"Homebrew", "small.txt"}));
    EXPECT_EQ(ticked(*sheet), std::vector<std::string>{"small.txt"}) << "the ticks of the moment stay as given";
    EXPECT_FALSE(exists(caches("app-one")));
    EXPECT_FALSE(exists(caches("app-two")));
}

// A child the user may not move (a folder locked against the user who deletes) stays listed and
// ticked; the child that went leaves; the rows the user unticked stay unticked.
TEST_F(CleanupSheetTest, AChildThatCouldNotGoStaysTickedAndUntickedRowsStayUnticked) {
    if (!test::canLockFolders()) {
        GTEST_SKIP() << "needs root to hand the folder to another user";
    }
    // A state of its own whose deletion runs as an unprivileged user over the machine's home and
    // Trash, so a folder locked against that user cannot be moved.
    AppServices services = m_machine.services();
    DeletionEnvironment environment;
    environment.home = m_machine.home;
    environment.trashRoot = m_machine.trash;
    environment.trashViaFinder = [](const std::string&) { return false; };
    services.deleteItems = test::unprivilegedDeletion(environment);
    AppState state(services);
    SystemDataCleanupSheet sheet(state, m_machine.location("user-caches"), &m_host);
    sheet.open();
    ASSERT_TRUE(eventually([&] { return !isLoading(sheet); }));
    settle();
    checkbox(sheet, caches("Homebrew"))->click();
    checkbox(sheet, caches("small.txt"))->click();
    test::handOver(m_machine.root.path());
    // Moving a folder to another parent rewrites its ".." entry: a folder the user cannot write
    // cannot be moved.
    test::lockFolder(caches("app-two"));
    part<StyledButton>(sheet, "trashButton")->click();
    ASSERT_TRUE(eventually([&] { return !isWorking(sheet); }));
    settle();

    // One of the two children sent went; the sheet stays open with an alert, app-two stays listed
    // and ticked, and Homebrew and small.txt stay unticked as the user left them.
    EXPECT_FALSE(exists(caches("app-one")));
    EXPECT_TRUE(exists(caches("app-two/data.bin")));
    ASSERT_TRUE(state.alertMessage().has_value());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(rows(sheet), (std::vector<std::string>{"app-two", "Homebrew", "small.txt"}));
    EXPECT_EQ(ticked(sheet), std::vector<std::string>{"app-two"});
    EXPECT_EQ(names(sheet.selectedChildren()), std::vector<std::string>{"app-two"});
}

TEST_F(CleanupSheetTest, CautionAdministratorAndEmptyLocations) {
    // An 8,000-byte file gives the application-support location a single child, Editor.
    test::writeFile(m_machine.home + "/Library/Application Support/Editor/state.db", std::string(8'000, 'x'));
    {
        auto sheet = listedSheet(m_machine.location("app-support"));
        EXPECT_EQ(rows(*sheet).size(), 1u);
        EXPECT_TRUE(ticked(*sheet).empty()) << "a caution location starts with nothing ticked";
        EXPECT_FALSE(part<StyledButton>(*sheet, "trashButton")->isEnabled());
        EXPECT_EQ(shownPart(*sheet, "permanentButton"), nullptr) << "permanent deletion is off";
        EXPECT_FALSE(showsLabel(sheet.get(), QStringLiteral("管理员")));
        EXPECT_TRUE(showsLabel(sheet.get(), QStringLiteral("项目会移到废纸篓，可从废纸篓恢复")));
        sheet->selectAll();
        EXPECT_TRUE(part<StyledButton>(*sheet, "trashButton")->isEnabled());
        // Selecting all enables the trash button, while the sheet still reports the location as a
        // caution.
        EXPECT_EQ(sheet->risk(), SafetyLevel::caution);
    }
    {
        // The system logs need administrator rights: the sheet shows both the administrator label
        // and the note on a single authorization, and its one child starts ticked.
        auto sheet = listedSheet(m_machine.location("system-logs"));
        EXPECT_TRUE(showsLabel(sheet.get(), QStringLiteral("管理员")));
        EXPECT_TRUE(showsLabel(sheet.get(), QStringLiteral("这些项目需要管理员权限，整批只授权一次")));
        EXPECT_EQ(ticked(*sheet).size(), 1u);
        maybeSaveRender(*sheet, "systemdata-cleanup-admin");
    }
    {
        auto sheet = listedSheet(m_machine.location("mail")); // no such folder
        // A location with no folder shows an EmptyHint as its body and no trash button.
        EXPECT_NE(qobject_cast<EmptyHint*>(part(*sheet, "body")), nullptr);
        EXPECT_EQ(shownPart(*sheet, "trashButton"), nullptr);
        bool totals = false;
        for (auto* w : sheet->findChildren<ElidedLabel*>()) {
            // The totals line is matched exactly, built with formattedBytesShort(0) for zero bytes
            // and zero children.
            totals = totals || w->text() == QString::fromStdString("共 " + formattedBytesShort(0) + " · 0 个子项");
        }
        EXPECT_TRUE(totals);
    }
}

TEST_F(CleanupSheetTest, PermanentDeletionAsksForTheTypedWordAndDeletesWhatItListed) {
    UserDefaults::standard().set("enablePermanentDelete", PlistValue(true));
    auto sheet = listedSheet(m_machine.location("user-caches"));
    ASSERT_NE(shownPart(*sheet, "permanentButton"), nullptr);
    sheet->selectNone();
    sheet->toggle(caches("small.txt"));
    part<StyledButton>(*sheet, "permanentButton")->click();
    auto* confirm = part<PermanentDeleteSheet>(*sheet, "permanentSheet");
    EXPECT_TRUE(showsLabel(confirm, QStringLiteral("永久删除 用户缓存 的选中子项")));
    EXPECT_TRUE(exists(caches("small.txt")));
    // The word is typed with spaces around it and must still confirm the deletion.
    part<QLineEdit>(*confirm, "confirmationField")->setText(QStringLiteral(" delete "));
    part<StyledButton>(*confirm, "confirmButton")->click();
    // Waits for both the sheet and the state, since the file has to be gone before it is checked.
    ASSERT_TRUE(eventually([&] { return !isWorking(*sheet) && !m_state.isDeleting(); }));
    EXPECT_FALSE(exists(caches("small.txt")));
    EXPECT_FALSE(exists(trashed("small.txt"))) << "removed, not moved to the Trash";
    // Only small.txt's row leaves; the other three stay, in order.
    EXPECT_EQ(rows(*sheet), (std::vector<std::string>{"app-one", "app-two", "Homebrew"}));
}

TEST_F(CleanupSheetTest, LinksAndOddNamesAreCleanedExactlyWhereTheyLie) {
    // Outside the location: a folder that a link in it points to.
    test::writeFile(m_machine.root / "outside/keep.txt", "keep");
    const std::string linkChild = caches("link-to-outside");
    // The link lies in the caches and points to a folder outside them that must survive.
    ASSERT_EQ(::symlink((m_machine.root / "outside").c_str(), linkChild.c_str()), 0);
    // A name holding a newline, a space, a 0xff byte that is not valid UTF-8 and text shaped like
    // a command option; it must reach the Trash unchanged.
    const std::string odd = "odd\nname \xff-rf";
    test::writeFile(caches(odd + "/x.bin"), std::string(2'000, 'o'));
    // The same caches reached through a link to the home folder.
    const std::string linkedHome = m_machine.root / "home-link";
    // A link to the home folder, used below to reach the same caches by another path.
    ASSERT_EQ(::symlink(m_machine.home.c_str(), linkedHome.c_str()), 0);

    std::vector<SystemDataChild> listed; // what the sheet was given to show
    auto sheet = listedSheet(m_machine.location("user-caches"), [&listed](const auto& c, std::size_t limit) {
        // The assignment records what the scanner returned and then returns it, so the rows can be
        // compared with exactly what the sheet was given.
        return listed = SystemDataScanner::children(c, limit);
    });
    EXPECT_EQ(rows(*sheet).size(), listed.size()) << "a row for each child listed";
    const auto link =
        std::find_if(listed.begin(), listed.end(), [](const auto& c) { return c.name == "link-to-outside"; });
    ASSERT_NE(link, listed.end());
    EXPECT_FALSE(link->isDirectory) << "a link is never taken for the folder it points to";
    // The size is below two 4,096-byte blocks: the link's own size, not that of the folder behind
    // it.
    EXPECT_LT(link->size, 4'096 * 2) << "nor measured through";
    sheet->selectNone();
    sheet->toggle(linkChild);
    sheet->toggle(caches(odd));
    sheet->deleteSelected(false);
    ASSERT_TRUE(eventually([&] { return !isWorking(*sheet); }));
    EXPECT_FALSE(exists(linkChild));
    EXPECT_TRUE(exists(m_machine.root / "outside/keep.txt")) << "the link went, not what it points to";
    EXPECT_FALSE(exists(caches(odd)));
    EXPECT_TRUE(exists(trashed(odd) + "/x.bin")) << "the odd name reaches the Trash unchanged";
    // The state must also be idle before the second sheet sends a request, since a busy state
    // refuses one.
    ASSERT_TRUE(deletionDone());

    SystemDataContributor throughLink = m_machine.location("user-caches");
    // The same caches, reached through the home-folder link.
    throughLink.path = linkedHome + "/Library/Caches";
    auto linkedSheet = listedSheet(throughLink);
    EXPECT_EQ(rows(*linkedSheet), (std::vector<std::string>{"app-one", "app-two", "Homebrew", "small.txt"}));
    linkedSheet->selectNone();
    // The child is picked by the path through the link, as this sheet lists it.
    linkedSheet->toggle(throughLink.path + "/small.txt");
    linkedSheet->deleteSelected(false);
    ASSERT_TRUE(eventually([&] { return !isWorking(*linkedSheet); }));
    // The file went from its real place, the link on the way stayed, and no alert was raised.
    EXPECT_FALSE(exists(caches("small.txt")));
    EXPECT_TRUE(exists(trashed("small.txt")));
    EXPECT_TRUE(exists(linkedHome)) << "the link on the way is left alone";
    EXPECT_FALSE(m_state.alertMessage().has_value());
}

// What the sheet listed is what goes: a child whose name leads to something else by the time the
// user presses the button stays, and the alert says it changed since it was shown.
TEST_F(CleanupSheetTest, AChildSwappedAfterItWasListedStays) {
    test::writeFile(m_machine.root / "outside/keep.txt", "keep");
    auto sheet = listedSheet(m_machine.location("user-caches"));
    // After listing, app-one is moved away and a new folder takes its name, and small.txt is
    // replaced by a link to the outside folder; app-two stays as listed.
    ASSERT_EQ(::rename(caches("app-one").c_str(), (m_machine.root / "app-one.was").c_str()), 0);
    test::writeFile(caches("app-one/other.bin"), "another folder");
    ASSERT_EQ(::rename(caches("small.txt").c_str(), (m_machine.root / "small.was").c_str()), 0);
    ASSERT_EQ(::symlink((m_machine.root / "outside").c_str(), caches("small.txt").c_str()), 0);
    sheet->selectNone();
    for (const char* name : {"app-one", "app-two", "small.txt"}) {
        sheet->toggle(caches(name));
    }
    sheet->deleteSelected(false);
    ASSERT_TRUE(eventually([&] { return !isWorking(*sheet); }));
    ASSERT_TRUE(deletionDone());

    // Only app-two reached the Trash; the new folder under app-one's name and the folder behind
    // the link are untouched.
    EXPECT_TRUE(exists(trashed("app-two") + "/data.bin"));
    EXPECT_TRUE(exists(caches("app-one/other.bin")));
    EXPECT_TRUE(exists(m_machine.root / "outside/keep.txt"));
    EXPECT_FALSE(exists(trashed("app-one")));
    EXPECT_FALSE(exists(trashed("small.txt")));
    const std::string changed = L10n::t("该项目在显示后已被更改或替换，未被移动或删除");
    const std::string alert = m_state.alertMessage().value_or("");
    // The alert opens with counts of one success and two failures, followed by a bullet line per
    // failed child giving its name and the changed-since-shown message.
    EXPECT_TRUE(alert.starts_with("成功 1 项，失败 2 项。")) << alert;
    EXPECT_NE(alert.find("• app-one：" + changed), std::string::npos) << alert;
    EXPECT_NE(alert.find("• small.txt：" + changed), std::string::npos) << alert;
    // app-two's row leaves; the two swapped children stay listed.
    EXPECT_EQ(rows(*sheet), (std::vector<std::string>{"app-one", "Homebrew", "small.txt"}));
}

TEST_F(CleanupSheetTest, AListingThatArrivesAfterTheSheetClosedIsDropped) {
    test::Gate gate;
    // Atomic because it is set where the lister runs and read here while polling.
    std::atomic<bool> listed{false};
    auto* sheet = new SystemDataCleanupSheet(m_state, m_machine.location("user-caches"), &m_host,
                                             [&](const SystemDataContributor& c, std::size_t limit) {
                                                 gate.wait();
                                                 auto children = SystemDataScanner::children(c, limit);
                                                 listed = true;
                                                 return children;
                                             });
    sheet->open();
    EXPECT_TRUE(isLoading(*sheet));
    // The sheet is deleted while its lister still waits on the closed gate, before any result can
    // arrive.
    delete sheet;
    gate.open();
    // Opening the gate lets the listing finish after the sheet is gone.
    ASSERT_TRUE(eventually([&] { return listed.load(); }));
    settle(std::chrono::milliseconds(50)); // the queued result finds no sheet and does nothing
}

class CleanupSheetFits : public ::testing::TestWithParam<test::LanguageAtSize> {
protected:
    // The body runs after both members are built, so this setting is written after the machine's
    // fresh settings and the interface's language and size are in force.
    CleanupSheetFits() { UserDefaults::standard().set("enablePermanentDelete", PlistValue(true)); }

    test::SystemDataMachine machine;
    // After the machine's fresh settings.
    test::InterfaceAt interface { GetParam() };
};

// The sheet of the user caches, one child with a long name among them, in the languages with the
// longest and the widest texts, over a window of the least size it may have: the sheet is at least
// as large as it is at the smallest text size and no larger than the screen or its window; every text shows whole or
// ends in "…" and shows whole on hover; every row's figure and reveal button lie clear of the scroll bar, and the
// footer's note wraps instead of being cut.
TEST_P(CleanupSheetFits, TheSheetTakesTheRoomItsTextsNeed) {
    // A 200,000-byte file under a long German folder name gives the list one row whose name must
    // be shortened or wrapped.
    test::writeFile(machine.home + "/Library/Caches/Projektplanung und Zeiterfassung für kleine und mittlere "
                                   "Teams (Zwischenspeicher der Vorschaubilder)/blob.bin",
                    std::string(200'000, 'z'));
    AppState state{machine.services()};
    QWidget host;
    // The host is set to the main window's least size, the smallest window the sheet may open
    // over.
    host.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    SystemDataCleanupSheet sheet(state, machine.location("user-caches"), &host);
    sheet.open();
    ASSERT_TRUE(eventually([&] { return !isLoading(sheet); }));
    settle();
    maybeSaveRender(sheet, ("cleanup-sheet-" + test::caseName(GetParam())).c_str());

    const QRect screen = sheet.screen()->availableGeometry();
    // Lower bounds of 700 by 580 are capped by the screen: on a screen 640 wide the width needs
    // only reach 640; the upper bounds are the screen and the host.
    EXPECT_GE(sheet.width(), std::min(700, screen.width()));
    EXPECT_GE(sheet.height(), std::min(580, screen.height()));
    EXPECT_LE(sheet.width(), screen.width());
    EXPECT_LE(sheet.height(), screen.height());
    EXPECT_LE(sheet.width(), host.width());
    EXPECT_LE(sheet.height(), host.height());

    const textfit::Options options = textfit::optionsInForce();
    const auto faults = textfit::check(sheet, options);
    // textfit checks that every text shows whole or ends in an ellipsis and shows whole on hover.
    EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
    EXPECT_EQ(verticallyCut(sheet), QStringList());

    auto* scroll = part<QScrollArea>(sheet, "listScroll");
    // The scroll content must stay within the viewport, keeping each row's figure and reveal
    // button clear of the scroll bar; the footer must stay within the sheet.
    EXPECT_EQ(beyondSides(*scroll->widget(), *scroll->viewport()), QStringList());
    EXPECT_EQ(beyondSides(*part(sheet, "footer"), sheet), QStringList());
    for (const char* name : {"selectAll", "selectNone"}) {
        auto* button = part<QAbstractButton>(sheet, name);
        // Each selection button must draw its label as one whole line.
        EXPECT_EQ(paintedLines(*button), QStringList{button->text()}) << name;
    }
    const QRegularExpression space(QStringLiteral("\\s"));
    const QString note = qs(L10n::t("项目会移到废纸篓，可从废纸篓恢复"));
    // Whitespace is removed on both sides so line breaks added by wrapping do not count: the
    // note's painted lines joined must equal the whole note, so it wrapped rather than being cut.
    EXPECT_EQ(paintedLines(*part(sheet, "footerNote")).join(QString()).remove(space), QString(note).remove(space));
}

// Six cases, English, German and Japanese each at sizes 100 and 140, each named by caseName.
INSTANTIATE_TEST_SUITE_P(Languages, CleanupSheetFits,
                         ::testing::Values(test::LanguageAtSize{"en", 100}, test::LanguageAtSize{"en", 140},
                                           test::LanguageAtSize{"de", 100}, test::LanguageAtSize{"de", 140},
                                           test::LanguageAtSize{"ja", 100}, test::LanguageAtSize{"ja", 140}),
                         [](const auto& info) { return test::caseName(info.param); });

} // namespace
} // namespace qnt
