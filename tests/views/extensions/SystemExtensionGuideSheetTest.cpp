/*
 * Tests how SystemExtensionGuideSheet builds its uninstall command and how the sheet presents a
 * record. Identifiers made only of plain characters appear verbatim; any other identifier must be
 * quoted. This is proved by running the command through /bin/sh with the tool replaced by printf
 * and checking the exact arguments that come out. The sheet test checks the quit-step wording, the
 * pending-uninstall line, a long command shortened on screen and copied whole.
 */
#include "views/extensions/SystemExtensionGuideSheet.h"
#include "l10n/L10n.h"
#include "platform/Process.h"
#include "views/controls/StyledButton.h"

#include "Parts.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>
#include <utility>

namespace qnt {
namespace {

// Builds a record from a team and bundle identifier; the id is composed from both so it is unique
// per case.
SystemExtensionInfo extension(std::string teamID, std::string bundleID) {
    SystemExtensionInfo item;
    item.teamID = std::move(teamID);
    item.bundleID = std::move(bundleID);
    item.name = "Example";
    item.id = item.teamID + "-" + item.bundleID + "-1";
    return item;
}

// A lone "-" team and identifiers with dots, underscores and hyphens stay unquoted.
TEST(SystemExtensionGuideCommand, PlainIdentifiersKeepTheFamiliarText) {
    struct Case {
        const char* team;
        const char* bundle;
        const char* command;
    };
    const Case cases[] = {
        {"EXMPL12345", "com.example.vpn.tunnel",
         "sudo systemextensionsctl uninstall EXMPL12345 com.example.vpn.tunnel"},
        {"-", "org.dev_build-2.ext", "sudo systemextensionsctl uninstall - org.dev_build-2.ext"},
        {"T", "a.b", "sudo systemextensionsctl uninstall T a.b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemExtensionGuideSheet::uninstallCommand(extension(c.team, c.bundle)), c.command);
    }
}

// The copied text, run by a shell with the tool replaced by printf, must hand over exactly the two
// identifiers as single arguments and run nothing else. The shell gets an empty search path and a
// throw-away home and working folder, so even a broken quoting could not reach a real command or the
// user's files, and a redirection it let through lands where the test looks for it.
TEST(SystemExtensionGuideCommand, HostileIdentifiersReachTheToolAsSingleArguments) {
    // Working folder and home for the shell; "empty" becomes its only search path, so no command
    // name can resolve.
    test::TempDir sandbox("qnt-guide-shell-");
    std::filesystem::create_directories(sandbox / "empty");
    struct Case {
        std::string team;
        std::string bundle;
    };
    const Case cases[] = {
        {"EXMPL12345", "com.x; rm -rf ~"}, {"$(echo INJECTED)", "com.x"},
        {"TEAM", "`echo INJECTED`"},       {"a'b", "c'\\''d"},
        {"two words", "line\nbreak"},      {"$HOME", "*"},
        {"", "com.x && echo INJECTED"},    {"TEAM", "com.x\" ; echo INJECTED ; \""},
        {"-n", "com.x|echo INJECTED>out"},
    };
    const std::string prefix = "sudo systemextensionsctl";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.team + " / " + c.bundle);
        const std::string command = SystemExtensionGuideSheet::uninstallCommand(extension(c.team, c.bundle));
        // The command must start with the tool and subcommand, so cutting off the prefix leaves
        // just the arguments.
        ASSERT_EQ(command.rfind(prefix + " uninstall ", 0), 0u) << command;
        EXPECT_NE(command, prefix + " uninstall " + c.team + " " + c.bundle) << "not plain: quoted";
        // Swaps the tool for printf, which prints each argument it receives in brackets on its own
        // line.
        const std::string script = "printf '[%s]\\n'" + command.substr(prefix.size());
        // env -i drops the inherited environment; only the sandbox home, working folder and empty
        // PATH reach the shell.
        ProcessResult run = Process::run({"/usr/bin/env", "-i", "--chdir=" + sandbox.path(), "HOME=" + sandbox.path(),
                                          "PATH=" + (sandbox / "empty"), "/bin/sh", "-c", script},
                                         true);
        ASSERT_TRUE(run.launched);
        EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
        // Exactly three bracketed lines means each identifier arrived as one argument, byte for
        // byte.
        EXPECT_EQ(run.output, "[uninstall]\n[" + c.team + "]\n[" + c.bundle + "]\n");
        EXPECT_EQ(run.errorOutput, "");
        // A redirection the quoting let through, as in the "|echo INJECTED>out" case, would have
        // created this file.
        EXPECT_FALSE(std::filesystem::exists(sandbox / "out"));
    }
}

// The empty string, whitespace, a slash, a colon, non-ASCII letters, "~", "=" and "+" all require
// quoting.
TEST(SystemExtensionGuideCommand, OnlyLettersDigitsDotsUnderscoresAndHyphensArePlain) {
    for (const char* plain : {"a", "Z9", "com.example-x_y", "-", "..."}) {
        EXPECT_TRUE(SystemExtensionGuideSheet::isPlainIdentifier(plain)) << plain;
    }
    for (const char* quoted : {"", "a b", "a/b", "a:b", "é", "a\tb", "~", "a=b", "+"}) {
        EXPECT_FALSE(SystemExtensionGuideSheet::isPlainIdentifier(quoted)) << quoted;
    }
}

// With appName left unset, the quit step is generic; an empty but present name still uses the
// naming sentence. The 300-character bundle identifier forces the command label to be shortened,
// while the copy to the clipboard must stay the full command.
TEST(SystemExtensionGuideSheetTest, StepsFollowTheRecord) {
    L10n::setLanguage(AppLanguage::zhHans);
    SystemExtensionInfo item = extension("SECU445566", std::string(300, 'x') + ".es");
    item.state = "[terminated waiting to uninstall on reboot]";
    EXPECT_EQ(SystemExtensionGuideSheet::quitStepText(item), "请先退出所有可能使用该扩展的 App。");
    item.appName = "";
    EXPECT_EQ(SystemExtensionGuideSheet::quitStepText(item), "请在活动监视器或 Dock 中完全退出 ，避免扩展被占用。")
        << "present but empty still names it";
    item.appName = "Secure";

    SystemExtensionGuideSheet sheet(item);
    sheet.show();
    auto hasText = [&sheet](const QString& text) {
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            if (label->text() == text) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(hasText("请在活动监视器或 Dock 中完全退出 Secure，避免扩展被占用。"));
    EXPECT_TRUE(hasText("该扩展已处于“待卸载”状态，重启 Mac 后系统会完成移除。"));
    EXPECT_FALSE(part<QPushButton>(sheet, "revealButton")->isEnabled()) << "no application path";

    // A long command shows on at most two lines, shortened in the middle; the copy is whole.
    const QString shownCommand = part<QLabel>(sheet, "commandLabel")->text();
    EXPECT_LE(shownCommand.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(shownCommand.startsWith("sudo systemextensionsctl"));
    // U+2026 is the ellipsis that marks where the middle was cut.
    EXPECT_TRUE(shownCommand.contains(QChar(0x2026)));
    part<StyledButton>(sheet, "copyButton")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), SystemExtensionGuideSheet::uninstallCommand(item));

    // An active state must not produce the pending-uninstall line anywhere in the sheet.
    item.state = "[activated enabled]";
    SystemExtensionGuideSheet active(item);
    bool pendingShown = false;
    for (QLabel* label : active.findChildren<QLabel*>()) {
        pendingShown |= label->text().contains("待卸载");
    }
    EXPECT_FALSE(pendingShown);
    L10n::setLanguage(AppLanguage::system);
}

} // namespace
} // namespace qnt
