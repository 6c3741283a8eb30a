/*
 * Tests AppDelegate's screenshot sequence inside the test process. makeDelegate parses
 * command-line style arguments into ScreenshotOptions, shortens the timings, and sends the
 * delegate's immediate exit and termination to exitStatus and terminationStatus instead of ending
 * the program. run calls applicationDidFinishLaunching, captures standard output, and keeps the
 * event loop going until an exit is recorded or 3 s pass. The tests check the printed lines, the
 * size of the PNG written, and what was staged (section, language, stored defaults).
 * SnapshotProcessTest runs the real program entry in a child process.
 */
#include "views/shell/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "app/AppState.h"
#include "platform/UserDefaults.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/shell/MainWindow.h"
#include "views/shell/RootView.h"
#include "views/shell/Scene.h"

#include "FakeServices.h"
#include "FreshDefaults.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

// Runs the screenshot sequence in this process with short waits; the "immediate exit" is
// recorded instead of ending the test program.
class AppDelegateTest : public ::testing::Test {
protected:
    // Tests create their main windows with new and never delete them; deleting every open one here
    // keeps windows from one test out of the next test's window search.
    void TearDown() override {
        for (MainWindow* window : MainWindow::openWindows()) {
            delete window;
        }
    }

    std::unique_ptr<AppDelegate> makeDelegate(std::vector<std::string> arguments, const char* size = nullptr) {
        auto delegate = std::make_unique<AppDelegate>(state, ScreenshotOptions::parse(arguments, "0", size));
        delegate->setTiming({0, 10, 3});
        // Success is recorded through the immediate exit and failure through termination, so the
        // tests can tell the two apart.
        delegate->setImmediateExit([this](int status) { exitStatus = status; });
        delegate->setTermination([this](int status) { terminationStatus = status; });
        return delegate;
    }

    // Runs the event loop until the delegate has ended the process or given up.
    std::string run(AppDelegate& delegate) {
        testing::internal::CaptureStdout();
        delegate.applicationDidFinishLaunching();
        (void)QTest::qWaitFor([this] { return exitStatus.has_value(); }, 3000);
        return testing::internal::GetCapturedStdout();
    }

    test::FreshDefaults defaults;
    test::TempDir dir{"qnt-snapshot-"};
    AppState state{test::fakeServices()};
    std::optional<int> exitStatus;
    std::optional<int> terminationStatus;
};

// other is made 1200x760, but the capture is 1340x840, so it comes from the first window, the
// larger one. Staging "--section about --lang fr" must also write the language into appLanguage,
// AppleLanguages and AppleLocale, without a restart alert.
TEST_F(AppDelegateTest, CapturesTheLargestWindowsContentAndStagesThePage) {
    auto* window = new MainWindow(state);
    window->show();
    auto* other = new MainWindow(state);
    other->show();
    other->setContentSize(QSize(1200, 760));
    const std::string png = dir / "window.png";
    auto delegate = makeDelegate({"qnt", "--snapshot", png, "--section", "about", "--lang", "fr"});
    const std::string out = run(*delegate);

    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(state.section(), AppState::Section::about);
    EXPECT_EQ(state.languageCode(), "fr");
    EXPECT_EQ(UserDefaults::standard().string("appLanguage"), "fr");
    EXPECT_EQ(UserDefaults::standard().stringArray("AppleLanguages"), std::vector<std::string>{"fr"});
    EXPECT_EQ(UserDefaults::standard().string("AppleLocale"), "fr");
    EXPECT_FALSE(state.alertMessage()) << "no restart alert in a screenshot";
    EXPECT_NE(out.find("snapshot: window frame=("), std::string::npos) << "the capture started\n" << out;
    EXPECT_NE(out.find(" visible=true windows="), std::string::npos) << out;
    // The cache path prints its result as "wrote <path> <width>x<height>".
    EXPECT_NE(out.find("snapshot(cache): wrote " + png + " 1340x840\n"), std::string::npos) << out;
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1340, 840));
    // Looked up again because staging the language rebuilt the window's RootView.
    EXPECT_EQ(part<RootView>(*window, "rootView")->locale(), QLocale("fr"))
        << "the window was rebuilt in the staged language";
}

TEST_F(AppDelegateTest, ContentSizeAndTheSheetDecideWhatIsCaptured) {
    auto* window = new MainWindow(state);
    window->show();
    // Parented to the window, so TearDown deletes it along with the window.
    auto* sheet = new PermanentDeleteSheet(
        "Delete", {{QUuid::createUuid(), "a.bin", "/tmp/a.bin", 1'500'000}}, [] {}, window);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->resize(520, 420);
    sheet->open();

    // "1440x900" resizes the content to that size; "1440x" has no height and leaves 1340x840;
    // "--snapshot-sheet" captures the open sheet at its own size; "--cg-snapshot" still captures
    // the 1340x840 window through the cache path.
    const struct {
        std::vector<std::string> extra;
        const char* size;
        QSize expected;
    } cases[] = {
        {{}, "1440x900", QSize(1440, 900)},
        {{}, "1440x", QSize(1340, 840)},
        {{"--snapshot-sheet"}, nullptr, sheet->size()},
        {{"--cg-snapshot"}, nullptr, QSize(1340, 840)},
    };
    for (const auto& c : cases) {
        // Each case starts from the same content size, because a previous case's size option may
        // have changed it.
        window->setContentSize(QSize(1340, 840));
        exitStatus.reset();
        const std::string png = dir / "case.png";
        std::vector<std::string> arguments{"qnt", "--snapshot", png};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        auto delegate = makeDelegate(arguments, c.size);
        const std::string out = run(*delegate);
        EXPECT_EQ(exitStatus, 0) << out;
        EXPECT_EQ(QImage(QString::fromStdString(png)).size(), c.expected) << out;
        EXPECT_NE(out.find("snapshot(cache): wrote "), std::string::npos) << "no window-list capture here";
        // When renders are saved, flagged cases copy their PNG there: substr(1) turns
        // "--snapshot-sheet" into "-snapshot-sheet", which gives "snapshot-snapshot-sheet.png".
        if (const char* saved = std::getenv("QNT_SAVE_RENDERS"); saved != nullptr && !c.extra.empty()) {
            std::filesystem::copy_file(png, std::string(saved) + "/snapshot" + c.extra.front().substr(1) + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    sheet->close();
    window->setContentSize(QSize(1340, 840));
    exitStatus.reset();
    // Once the sheet is closed, the sheet option falls back to the whole 1340x840 window.
    auto delegate = makeDelegate({"qnt", "--snapshot", dir / "nosheet.png", "--snapshot-sheet"});
    run(*delegate);
    EXPECT_EQ(QImage(QString::fromStdString(dir / "nosheet.png")).size(), QSize(1340, 840))
        << "without an open sheet the window is captured";
}

// A top-level widget of that size that is no main window, shown.
QWidget* shownPlainWindow(QSize size) {
    auto* window = new QWidget;
    window->resize(size);
    window->show();
    return window;
}

// Returned as a QMainWindow so that a row can take away its central widget.
QMainWindow* shownMainWindow(AppState& state) {
    auto* window = new MainWindow(state);
    window->show();
    return window;
}

// Every way the sequence can end without a picture ends the application with status 1 and its
// line, and writes no file.
TEST_F(AppDelegateTest, EveryFailureEndsTheApplicationWithStatusOne) {
    struct Row {
        const char* what;
        // Shows what the delegate is to find; returns what to delete afterwards.
        std::function<QWidget*(AppState&)> show;
        std::vector<std::string> extra;
        const char* size;
        std::string line;
        bool onStandardError;
    };
    // None of its parent folders exist and nothing creates them; every row writes here, but only
    // the last row gets as far as the write.
    const std::string missing = dir / "missing/folder/out.png";
    const Row rows[] = {
        {"no window large enough",
         [](AppState&) { return shownPlainWindow(QSize(400, 300)); },
         {},
         nullptr,
         "snapshot: no window after waiting (windows=",
         false},
        {"the window loses its content before the capture",
         [](AppState& state) {
             QMainWindow* window = shownMainWindow(state);
             // Staging the overview loads the applications: the content goes meanwhile.
             QObject::connect(&state, &AppState::appsLoadingChanged, window,
                              [window] { delete window->takeCentralWidget(); });
             // Deleting the central widget in response to appsLoadingChanged removes the content
             // after the window was found but before the capture.
             return window;
         },
         {"--section", "overview"},
         nullptr,
         "snapshot: no content view",
         false},
        {"content without a single pixel",
         [](AppState&) { return shownPlainWindow(QSize(1000, 600)); },
         {},
         "0.4x0.4",
         "snapshot: no bitmap",
         false},
        {"an output folder that does not exist",
         [](AppState& state) { return shownMainWindow(state); },
         {},
         nullptr,
         "snapshot: write failed: " + missing + ": " + std::strerror(ENOENT),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QWidget* shown = row.show(state);
        std::vector<std::string> arguments{"qnt", "--snapshot", missing};
        arguments.insert(arguments.end(), row.extra.begin(), row.extra.end());
        auto delegate = makeDelegate(arguments, row.size);
        // Cleared for each row; exitStatus is never cleared in this loop, so the check below fails
        // as soon as any row exits successfully.
        terminationStatus.reset();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        delegate->applicationDidFinishLaunching();
        (void)QTest::qWaitFor([this] { return terminationStatus.has_value(); }, 5000);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(terminationStatus, 1) << "no picture is no success\n" << out << errors;
        EXPECT_FALSE(exitStatus);
        // The offscreen platform's own notes may come before the line on standard error.
        const std::string& said = row.onStandardError ? errors : out;
        EXPECT_TRUE(said.starts_with(row.line) || said.find("\n" + row.line) != std::string::npos) << said;
        EXPECT_EQ(out.find("wrote"), std::string::npos) << out;
        // The temporary folder stays empty because no row may write a file.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        delete shown;
    }
}

// "--snapshot" is the last argument and has no path, so nothing is started: no snapshot line is
// printed, no exit or termination is recorded, and the section stays at analysis even though
// "--section about" was given.
TEST_F(AppDelegateTest, WithoutAnOutputPathNothingIsStaged) {
    auto* window = new MainWindow(state);
    window->show();
    auto delegate = makeDelegate({"qnt", "--section", "about", "--snapshot"});
    testing::internal::CaptureStdout();
    delegate->applicationDidFinishLaunching();
    // A fixed 50 ms, because no event is expected to end the wait.
    QTest::qWait(50);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("snapshot"), std::string::npos) << "no capture started: " << out;
    EXPECT_FALSE(exitStatus);
    EXPECT_FALSE(terminationStatus);
    EXPECT_EQ(state.section(), AppState::Section::analysis);
}

// The whole program path, in a child process: "--snapshot" writes the PNG and ends the process
// with status 0. The first wait of 3 s is fixed, so this runs once per language.
class SnapshotProcessTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SnapshotProcessTest, WritesThePngOfTheWindow) {
    // The "threadsafe" style starts the test binary again for the child, so the whole body,
    // including the setup below, runs a second time in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string lang = GetParam();
    // The child process runs this body again; it must write where the parent looks.
    const std::string variable = "QNT_SNAPSHOT_TEST_DIR";
    // Only the parent finds the variable unset. It picks the saved-renders folder or a new mkdtemp
    // folder, and the child inherits that choice through the environment.
    if (std::getenv(variable.c_str()) == nullptr) {
        const char* saved = std::getenv("QNT_SAVE_RENDERS");
        std::string folder = saved != nullptr ? saved : "";
        if (folder.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "qnt-snapshot-process-XXXXXX").string();
            ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
            folder = pattern;
        }
        ::setenv(variable.c_str(), folder.c_str(), 1);
    }
    const std::string png = std::string(std::getenv(variable.c_str())) + "/snapshot-overview-" + lang + ".png";
    // Removes any file left from an earlier run, so the image check can only see what this child
    // wrote.
    std::filesystem::remove(png);
    ::setenv("TARNIVALE_SNAPSHOT_DELAY", "0", 1);
    std::vector<std::string> arguments{"qntarnivale", "--snapshot", png, "--section", "overview", "--lang", lang};
    // The child builds a null-terminated argv from the arguments and runs the real entry point.
    // The sequence has to end the process with status 0 itself; if exec returns, exit(3) makes the
    // expectation fail.
    EXPECT_EXIT(
        {
            std::vector<char*> argv;
            for (std::string& argument : arguments) {
                argv.push_back(argument.data());
            }
            int argc = static_cast<int>(argv.size());
            argv.push_back(nullptr);
            QNTarnivaleApp::exec(argc, argv.data());
            std::exit(3); // the sequence ends the process itself
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("TARNIVALE_SNAPSHOT_DELAY");
    // Back in the parent: the file must exist and be 1340x840.
    const QImage image(QString::fromStdString(png));
    EXPECT_FALSE(image.isNull()) << png;
    EXPECT_EQ(image.size(), QSize(1340, 840));
    // The folder is removed only when renders are not being kept.
    if (std::getenv("QNT_SAVE_RENDERS") == nullptr) {
        std::filesystem::remove_all(std::getenv(variable.c_str()));
        ::unsetenv(variable.c_str());
    }
}

// Test names cannot contain "-", so "zh-Hans" is named zhHans.
INSTANTIATE_TEST_SUITE_P(Languages, SnapshotProcessTest, ::testing::Values("en", "zh-Hans"),
                         [](const auto& info) { return std::string(info.param) == "en" ? "en" : "zhHans"; });

} // namespace
} // namespace qnt
