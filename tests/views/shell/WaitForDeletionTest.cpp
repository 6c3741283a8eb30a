// What waits for a running deletion: a rescan asked for meanwhile, and quitting (by command, by the
// tray menu or by closing the window). Real files, the real walker and the real deletion service,
// held at a gate before it deletes anything.
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "platform/Process.h"
#include "services/DeletionService.h"
#include "views/analysis/PermissionWarningBanner.h"
#include "views/analysis/ScanOverlayView.h"
#include "views/shell/MainWindow.h"
#include "views/shell/MenuBarMenu.h"
#include "views/shell/QuitRequest.h"
#include "views/shell/RootView.h"

#include "../../app/AppTestSupport.h"
#include "FakeServices.h"
#include "FreshDefaults.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

namespace fs = std::filesystem;

// Regular files below path, as `find path -type f` counts them.
std::int64_t findFiles(const std::string& path) {
    const ProcessResult found = Process::run({"find", path, "-type", "f"});
    EXPECT_TRUE(found.launched);
    return std::count(found.output.begin(), found.output.end(), '\n');
}

class HeldDeletion : public ::testing::Test {
protected:
    HeldDeletion() {
        // What stays: a few folders of small files and one large file; what goes: a folder of
        // 300 files in 20 folders, enough for a walk to take its time.
        for (int f = 0; f < 5; ++f) {
            for (int i = 0; i < 10; ++i) {
                test::writeFile(dir / ("keep/f" + std::to_string(f) + "/" + std::to_string(i) + ".txt"),
                                std::string(1500 + 100 * i, 'k'));
            }
        }
        test::writeFile(dir / "keep/large.bin", std::string(2'000'000, 'L'));
        for (int f = 0; f < 20; ++f) {
            for (int i = 0; i < 15; ++i) {
                test::writeFile(dir / ("doomed/d" + std::to_string(f) + "/" + std::to_string(i) + ".bin"),
                                std::string(3000 + 10 * i, 'd'));
            }
        }
    }

    void TearDown() override {
        gate.open();
        (void)test::waitUntil([&] { return !state.isDeleting() && !state.isScanning(); });
        for (MainWindow* open : MainWindow::openWindows()) {
            delete open;
        }
    }

    AppServices services() {
        AppServices services = test::fakeServices();
        services.protectionReason = [](const std::string& path) { return DeletionService::protectionReason(path); };
        services.scanTree = [this](const std::string& root, std::int64_t threshold, const ScanCancellation& cancel,
                                   const DiskScanner::ProgressCallback& progress) {
            ++walks;
            return DiskScanner::scan(root, threshold, cancel, progress);
        };
        services.deleteItems = [this](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                      const std::optional<std::string>& bundleID, bool) {
            gate.wait();
            if (refusal) {
                std::vector<DeletionOutcome> outcomes;
                for (const auto& request : requests) {
                    outcomes.push_back({request.url, false, std::nullopt, refusal});
                }
                return outcomes;
            }
            return DeletionService::deleteItems(requests, mode, bundleID, false);
        };
        return services;
    }

    // Opens the window on a scan of the folder.
    void openScanned() {
        window = new MainWindow(state);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        state.performScan(dir.path());
        ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
        ASSERT_NE(state.rootNode(), nullptr);
        ASSERT_EQ(walks, 1);
    }

    // Starts the permanent deletion of the doomed folder, which then waits at the gate.
    void startDeletion() {
        const FileNode::Ptr doomed = state.findNode(dir / "doomed");
        ASSERT_NE(doomed, nullptr);
        state.trashNode(doomed, true);
        ASSERT_TRUE(state.isDeleting());
    }

    [[nodiscard]] RootView* root() const { return part<RootView>(*window, "rootView"); }

    test::FreshDefaults defaults;
    test::TempDir dir{"qnt-held-"};
    test::Gate gate;
    std::atomic<int> walks{0};
    std::optional<std::string> refusal; // the held deletion fails with it, touching nothing
    AppState state{services()};
    QPointer<MainWindow> window;
};

// Ctrl+R while the deletion is held: the window says the scan waits, nothing is walked until the
// deletion has ended, and the tree then shown is the disk's, with no folder counted unreadable.
TEST_F(HeldDeletion, RescanWaitsForTheDeletionAndShowsTheDisk) {
    openScanned();
    const FileNode::Ptr before = state.rootNode();
    startDeletion();

    QTest::keyClick(root(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(state.isScanning());
    EXPECT_TRUE(state.scanWaitsForDeletion());
    auto* overlay = part<ScanOverlayView>(*window, "overlay");
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible(); }));
    EXPECT_EQ(part<QLabel>(*overlay, "title")->text(), QString::fromStdString(L10n::t("等待删除完成")));
    EXPECT_TRUE(part<QLabel>(*overlay, "waitNote")->isVisible());
    test::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(walks, 1) << "no walk beside the deletion";
    EXPECT_TRUE(fs::exists(dir / "doomed"));

    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }, std::chrono::seconds(30)));
    EXPECT_EQ(walks, 2);
    EXPECT_FALSE(state.scanWaitsForDeletion());
    EXPECT_FALSE(fs::exists(dir / "doomed"));
    const FileNode::Ptr& tree = state.rootNode();
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(tree, before);
    EXPECT_EQ(tree->size, test::duBytes(dir.path()));
    EXPECT_EQ(tree->fileCount, findFiles(dir.path()));
    EXPECT_EQ(state.findNode(dir / "doomed"), nullptr);
    EXPECT_EQ(state.lastScanErrors(), 0);
    EXPECT_FALSE(part<PermissionWarningBanner>(*window, "banner")->isVisible());
    EXPECT_FALSE(overlay->isVisible());
}

// Cancelling the waiting scan ends it at once, while the deletion still runs; the deletion then
// finishes on the tree that was shown, and no walk follows.
TEST_F(HeldDeletion, CancellingTheWaitingScanEndsItAtOnce) {
    openScanned();
    const FileNode::Ptr before = state.rootNode();
    const std::int64_t doomedSize = state.findNode(dir / "doomed")->size;
    const std::int64_t sizeBefore = before->size;
    startDeletion();
    QTest::keyClick(root(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(state.scanWaitsForDeletion());

    auto* overlay = part<ScanOverlayView>(*window, "overlay");
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible(); }));
    QTest::mouseClick(part<QPushButton>(*overlay, "cancelButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }, std::chrono::seconds(2)));
    EXPECT_TRUE(state.isDeleting());
    EXPECT_FALSE(state.scanWaitsForDeletion());
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, L10n::t("已取消扫描"));

    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !state.isDeleting(); }, std::chrono::seconds(30)));
    test::spin(std::chrono::milliseconds(200));
    EXPECT_EQ(walks, 1);
    EXPECT_EQ(state.rootNode(), before);
    EXPECT_EQ(before->size, sizeBefore - doomedSize);
}

// How the user asks to quit while the deletion is held, and how the deletion then ends.
enum class Ask { controlQ, trayQuit, closeWindow };
enum class Then { succeeds, fails, userStays };
struct QuitRow {
    Ask ask;
    Then then;
};

class QuitDuringDeletion : public HeldDeletion, public ::testing::WithParamInterface<QuitRow> {};

// Quitting while the deletion is held says so over the window and ends the program only once the
// deletion has ended: never with the folder half deleted, and after a failed deletion only once
// its alert has been read. Choosing to stay keeps the program running after the deletion.
TEST_P(QuitDuringDeletion, WaitsForTheDeletionThenEnds) {
    const QuitRow row = GetParam();
    refusal = row.then == Then::fails ? std::optional<std::string>("the item is in use") : std::nullopt;
    openScanned();
    MenuBarMenu menu(state, [] { return nullptr; });
    startDeletion();

    bool noticeShownWhileDeleting = false;
    bool endedWhileDeleting = false;
    std::optional<std::string> alertRead;
    QObject context;
    // After the deletion: its alert is read and dismissed, or, having stayed, the program is seen
    // to run on.
    QObject::connect(&state, &AppState::isDeletingChanged, &context, [&] {
        if (state.isDeleting()) {
            return;
        }
        QTimer::singleShot(300, &context, [&] {
            if (row.then == Then::fails && window) {
                auto* alert = findPart<QMessageBox>(*window, "alert");
                if (alert != nullptr && alert->isVisible()) {
                    alertRead = alert->informativeText().toStdString();
                    alert->buttons().front()->click();
                }
            } else if (row.then == Then::userStays) {
                QCoreApplication::exit(7);
            }
        });
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &context,
                     [&] { endedWhileDeleting = endedWhileDeleting || state.isDeleting(); });
    QTimer::singleShot(0, &context, [&] {
        switch (row.ask) {
        case Ask::controlQ:
            QTest::keyClick(root(), Qt::Key_Q, Qt::ControlModifier);
            break;
        case Ask::trayQuit:
            menu.item("quit")->trigger();
            break;
        case Ask::closeWindow:
            window->close();
            break;
        }
    });
    QTimer::singleShot(400, &context, [&] {
        auto* notice = window ? findPart<QMessageBox>(*window, "quitNotice") : nullptr;
        noticeShownWhileDeleting = notice != nullptr && notice->isVisible() && state.isDeleting();
        if (row.then == Then::userStays && notice != nullptr) {
            part<QPushButton>(*notice, "stay")->click();
        }
        gate.open();
    });
    // Reached only when the program is never ended.
    QTimer::singleShot(15000, &context, [] { QCoreApplication::exit(9); });
    const int status = QApplication::exec();
    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !state.isDeleting(); }, std::chrono::seconds(30)));

    EXPECT_TRUE(noticeShownWhileDeleting);
    EXPECT_FALSE(endedWhileDeleting);
    EXPECT_EQ(status, row.then == Then::userStays ? 7 : 0);
    EXPECT_EQ(fs::exists(dir / "doomed"), row.then == Then::fails) << "never half deleted";
    if (row.then == Then::fails) {
        EXPECT_EQ(alertRead, std::optional<std::string>("the item is in use"));
    }
    if (row.then == Then::userStays) {
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(QuitRequest::pending(state), nullptr);
}

std::string rowName(const ::testing::TestParamInfo<QuitRow>& info) {
    const char* asks[] = {"ControlQ", "TrayQuit", "CloseWindow"};
    const char* thens[] = {"Succeeds", "Fails", "UserStays"};
    return std::string(asks[static_cast<int>(info.param.ask)]) + thens[static_cast<int>(info.param.then)];
}

INSTANTIATE_TEST_SUITE_P(Rows, QuitDuringDeletion,
                         ::testing::Values(QuitRow{Ask::controlQ, Then::succeeds},
                                           QuitRow{Ask::trayQuit, Then::succeeds},
                                           QuitRow{Ask::closeWindow, Then::succeeds},
                                           QuitRow{Ask::controlQ, Then::fails}, QuitRow{Ask::controlQ, Then::userStays},
                                           QuitRow{Ask::closeWindow, Then::userStays}),
                         rowName);

} // namespace
} // namespace qnt
