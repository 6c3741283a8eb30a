// Every console mode run as a whole process of the built program, in a sandbox where the home
// folder, the settings, the Trash and the temporary folder are the test's own.
#include "../core/platform/TrashMounts.h"
#include "ProgramRun.h"
#include "l10n/L10n.h"
#include "l10n/TextFormat.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

using test::entriesOf;
using test::ProgramSandbox;

const std::string kFixtures = QNT_FIXTURES_DIR;

void expectLines(const test::ProgramResult& result, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        EXPECT_TRUE(result.hasLine(line)) << "missing: " << line << "\n" << result.output;
    }
}

// The self-test and feature test leave none of their files behind.
void expectNoTestFilesLeft(const ProgramSandbox& sandbox) {
    EXPECT_EQ(entriesOf(sandbox.temporary()), std::vector<std::string>{});
    EXPECT_EQ(entriesOf(sandbox.trash() + "/files"), std::vector<std::string>{});
    EXPECT_EQ(entriesOf(sandbox.trash() + "/info"), std::vector<std::string>{});
}

TEST(ConsoleProcessTest, SelfTestOnAFixtureFolder) {
    ProgramSandbox sandbox;
    const std::string target = kFixtures + "/console/tree";
    const auto result = sandbox.run({"--selftest", target, "app=NoSuchApplication"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    expectLines(result, {
                            "== QNTarnivale 扫描引擎自检 ==",
                            "目标: " + target,
                            "完全磁盘访问: 是",
                            "顶层子项:",
                            "  ✅ 与 du 统计基本一致",
                            "树结构自检: ✅ 通过",
                            "== 目录知识库抽查 ==",
                            "== App 清单 ==",
                            "未找到用于残留测试的 App: NoSuchApplication",
                            "== 目录树调整测试 ==",
                            "  体积调整: ✅  目录计数: ✅  文件计数: ✅  已脱离子树: ✅",
                            "  ✅ 目录已移到废纸篓",
                            "== 删除回环测试 ==",
                        });
    // Two folders at the top; the small top-level file is folded into the root.
    EXPECT_EQ(result.countLinesStartingWith("  - "), 2u) << result.output;
    EXPECT_TRUE(result.lineStartingWith("总占用: ").has_value());
    EXPECT_TRUE(result.lineStartingWith("文件数: 4  目录数: ").has_value()) << result.output;
    EXPECT_TRUE(result.lineStartingWith("  子树 sub: 2 文件 / 2 目录 / ").has_value()) << result.output;
    const auto trashed = result.lineStartingWith("  ✅ 临时文件已移到废纸篓: ");
    ASSERT_TRUE(trashed.has_value()) << result.output;
    EXPECT_NE(trashed->find(sandbox.trash() + "/files/tarnivale-selftest-"), std::string::npos) << *trashed;
    const auto system = result.lineStartingWith("  保护规则抽查 /System: ");
    ASSERT_TRUE(system.has_value());
    EXPECT_EQ(system->find("未保护（异常）"), std::string::npos) << *system;
    EXPECT_TRUE(result.lineStartingWith("  保护规则抽查 ~/Documents: ").has_value());
    expectNoTestFilesLeft(sandbox);
}

// A folder whose names carry terminal control sequences: the report shows them written out.
TEST(ConsoleProcessTest, SelfTestShowsHostileNamesAsText) {
    ProgramSandbox sandbox;
    const std::string target = sandbox.home() + "/hostile\x1b]0;title\x07";
    const std::string bigFile = target + "/\x1b[2J\x1b[31mred\nline.bin";
    test::writeFile(bigFile, std::string(1'200'000, 'x'));
    test::writeFile(target + "/sub\x9b"
                             "dir/a.txt",
                    "a");
    const auto result = sandbox.run({"--selftest", target, "app=No\x1b[5mApp"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    for (const char c : result.output) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 || c == '\n') << "raw control byte " << static_cast<int>(byte);
    }
    EXPECT_TRUE(result.hasLine("目标: " + sandbox.home() + "/hostile\\x1B]0;title\\x07")) << result.output;
    EXPECT_TRUE(result.hasLine("未找到用于残留测试的 App: No\\x1B[5mApp")) << result.output;
    const auto largest = result.lineStartingWith("最大文件: ");
    ASSERT_TRUE(largest.has_value()) << result.output;
    EXPECT_NE(largest->find("/\\x1B[2J\\x1B[31mred\\nline.bin"), std::string::npos) << *largest;
    EXPECT_TRUE(result.lineStartingWith("  - sub\\x9Bdir ").has_value()) << result.output;
}

TEST(ConsoleProcessTest, SelfTestOnAMissingFolderFails) {
    ProgramSandbox sandbox;
    const auto result = sandbox.run({"--selftest", sandbox.home() + "/does-not-exist"});
    EXPECT_EQ(result.exitStatus, 1);
    ASSERT_FALSE(result.lines.empty());
    EXPECT_EQ(result.lines.back(), "扫描失败");
    EXPECT_EQ(result.lines.size(), 4u) << result.output; // header, target, access, failure
}

// An ordinary user whose temporary folder cannot be written, scanning a folder with a part they
// cannot read: the steps whose files were never made say so and why, none is marked done, and
// what du says of the unreadable part shows nowhere, the report staying as it was.
TEST(ConsoleProcessTest, SelfTestMarksNoStepDoneWhoseFilesWereNeverMade) {
    ProgramSandbox sandbox;
    sandbox.runUnprivileged();
    sandbox.captureErrors();
    const std::string target = sandbox.home() + "/scanned";
    test::writeFile(target + "/large.bin", std::string(1'200'000, 'x'));
    test::writeFile(target + "/locked/inside/secret.bin", "s");
    ASSERT_EQ(::chmod((target + "/locked").c_str(), 0700), 0); // the test's own: not the program's user's
    ASSERT_EQ(::chmod(sandbox.temporary().c_str(), 0500), 0);

    const auto result = sandbox.run({"--selftest", target, "app=NoSuchApplication"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_TRUE(result.hasLine("  ❌ 无法构建测试树")) << result.output;
    EXPECT_FALSE(result.lineStartingWith("  ✅ 目录已移到废纸篓").has_value()) << result.output;
    EXPECT_FALSE(result.lineStartingWith("  ✅ 临时文件已移到废纸篓").has_value()) << result.output;
    for (const std::string& made : {"测试目录 " + sandbox.temporary() + "/tarnivale-tree-",
                                    "临时文件 " + sandbox.temporary() + "/tarnivale-selftest-"}) {
        const auto line = result.lineStartingWith("  ❌ 已跳过移到废纸篓: 无法创建" + made);
        EXPECT_TRUE(line && line->ends_with(": Permission denied")) << made << "\n" << result.output;
    }
    EXPECT_TRUE(result.lineStartingWith("  保护规则抽查 /System: ").has_value()) << "the run goes on";
    EXPECT_EQ(result.countLinesStartingWith("du: "), 0u) << result.output;
    EXPECT_EQ(result.errorOutput.find("du: "), std::string::npos) << result.errorOutput;
    EXPECT_EQ(entriesOf(sandbox.trash() + "/files"), std::vector<std::string>{});
    EXPECT_EQ(entriesOf(sandbox.trash() + "/info"), std::vector<std::string>{});
}

// The self-test's moves through the Trash take back the Trash folders they made, in the home
// and at the top of the temporary folder's own disk alike; a Trash that was there before stays,
// with what it holds.
TEST(ConsoleProcessTest, SelfTestTakesAwayTheTrashFoldersItMade) {
    const std::string target = kFixtures + "/console/tree";
    for (const bool ownDisk : {false, true}) {
        SCOPED_TRACE(ownDisk ? "temporary folder on a disk of its own" : "temporary folder beside the home");
        ProgramSandbox sandbox;
        std::optional<test::MemoryMount> disk;
        if (ownDisk) {
            disk.emplace(sandbox.temporary());
            if (!disk->ok()) {
                GTEST_SKIP() << disk->reason();
            }
        }
        const auto result = sandbox.run({"--selftest", target, "app=NoSuchApplication"});
        EXPECT_TRUE(result.hasLine("  ✅ 目录已移到废纸篓")) << result.output;
        EXPECT_TRUE(result.lineStartingWith("  ✅ 临时文件已移到废纸篓: ").has_value()) << result.output;
        EXPECT_EQ(entriesOf(sandbox.temporary()), std::vector<std::string>{});
        EXPECT_EQ(entriesOf(sandbox.dataHome()), std::vector<std::string>{});

        test::writeFile(sandbox.trash() + "/files/kept.txt", "kept");
        test::writeFile(sandbox.trash() + "/info/kept.txt.trashinfo", "[Trash Info]\nPath=/kept.txt\n");
        const std::string diskTrash = sandbox.temporary() + "/.Trash-" + std::to_string(::getuid());
        if (ownDisk) {
            test::writeFile(diskTrash + "/files/kept.txt", "kept");
            test::writeFile(diskTrash + "/info/kept.txt.trashinfo", "[Trash Info]\nPath=kept.txt\n");
        }
        (void)sandbox.run({"--selftest", target, "app=NoSuchApplication"});
        for (const std::string& trash :
             ownDisk ? std::vector{sandbox.trash(), diskTrash} : std::vector{sandbox.trash()}) {
            EXPECT_EQ(entriesOf(trash + "/files"), std::vector<std::string>{"kept.txt"});
            EXPECT_EQ(entriesOf(trash + "/info"), std::vector<std::string>{"kept.txt.trashinfo"});
        }
    }
}

// Where the home trash's side refuses a move (its files folder on another disk, its info folder
// bound read-only or on a full disk) while the test's own disk is fine, the self-test's two moves
// name that Trash folder and why, in the program's language, and take back the Trash folders
// they made on the way: the Trash holds what it held before.
TEST(ConsoleProcessTest, SelfTestNamesTheTrashFolderThatRefusedAndTakesBackWhatItMade) {
    const std::string target = kFixtures + "/console/tree";
    const struct {
        const char* what;
        const char* mounted; // the Trash folder the test puts a mount at
        bool readOnly;       // else a disk of its own
        bool full;
        const char* key;
    } rows[] = {
        {"files on another disk", "files", false, false,
         "废纸篓文件夹「%@」位于另一个磁盘或挂载上，项目不能移入其中，项目未被移动"},
        {"info bound read-only", "info", true, false,
         "无法写入废纸篓文件夹「%@」：它位于只读的磁盘或挂载上，项目未被移动"},
        {"info on a full disk", "info", false, true,
         "无法写入废纸篓文件夹「%@」：所在磁盘已满（或磁盘配额已用完），项目未被移动"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ProgramSandbox sandbox;
        sandbox.setEnv("LANGUAGE", "de");
        const std::string folder = sandbox.trash() + "/" + row.mounted;
        test::makeDirs(folder);
        std::unique_ptr<test::ScopedMount> mount;
        if (row.readOnly) {
            mount = std::make_unique<test::BindMount>(folder, folder, true);
        } else {
            mount = std::make_unique<test::MemoryMount>(folder, "size=64k");
        }
        if (!mount->ok()) {
            GTEST_SKIP() << mount->reason();
        }
        if (row.full) {
            std::ofstream filler(folder + "/filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
            }
        }
        const auto before = entriesOf(folder);
        const auto result = sandbox.run({"--selftest", target, "app=NoSuchApplication"});
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        const std::string message = formatText(L10n::translate(row.key, "de"), {folder}, "de");
        EXPECT_TRUE(result.hasLine("  ❌ 目录删除失败: " + message)) << result.output;
        EXPECT_TRUE(result.hasLine("  ❌ 删除失败: " + message)) << result.output;
        EXPECT_EQ(entriesOf(sandbox.temporary()), std::vector<std::string>{});
        EXPECT_EQ(entriesOf(sandbox.trash()), std::vector<std::string>{row.mounted});
        EXPECT_EQ(entriesOf(folder), before);
    }
}

// With the temporary folder on a full disk, no test file can be filled: each step that needed one
// says which and why rather than reporting on empty files (no duplicates found, a tree that
// checks out), and nothing is left behind, no Trash folder either.
TEST(ConsoleProcessTest, ConsoleModesOnAFullDiskSayWhichFileCouldNotBeWritten) {
    ProgramSandbox sandbox;
    const test::MemoryMount disk(sandbox.temporary(), "size=64k");
    if (!disk.ok()) {
        GTEST_SKIP() << disk.reason();
    }
    {
        std::ofstream filler(sandbox.temporary() + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    const auto featureTest = sandbox.run({"--featuretest"});
    const auto selfTest = sandbox.run({"--selftest", kFixtures + "/console/tree", "app=NoSuchApplication"});
    const std::string tmp = sandbox.temporary();
    const struct {
        const test::ProgramResult& result;
        std::string prefix;
        std::string file;
    } steps[] = {
        {featureTest, "  结果: ❌ 已跳过: 无法写入测试文件 " + tmp + "/tarnivale-dup-", "/same_0.bin"},
        {featureTest, "永久删除: ❌ 已跳过: 无法写入测试文件 " + tmp + "/tarnivale-permanent-", "/data.bin"},
        {selfTest, "  ❌ 无法构建测试树: 无法写入测试文件 " + tmp + "/tarnivale-tree-", "/a.bin"},
        {selfTest, "  ❌ 已跳过移到废纸篓: 无法写入测试文件 " + tmp + "/tarnivale-tree-", "/a.bin"},
        {selfTest, "  ❌ 已跳过移到废纸篓: 无法创建临时文件 " + tmp + "/tarnivale-selftest-", ".txt"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.result.exitStatus, 0) << step.result.output;
        const auto line = step.result.lineStartingWith(step.prefix);
        EXPECT_TRUE(line && line->ends_with(step.file + ": No space left on device")) << step.prefix << "\n"
                                                                                      << step.result.output;
    }
    EXPECT_FALSE(featureTest.lineStartingWith("重复文件组: ").has_value()) << featureTest.output;
    EXPECT_FALSE(selfTest.lineStartingWith("  体积调整: ").has_value()) << selfTest.output;
    EXPECT_EQ(entriesOf(tmp), std::vector<std::string>{"filler"});
    EXPECT_EQ(entriesOf(sandbox.dataHome()), std::vector<std::string>{});
}

TEST(ConsoleProcessTest, FeatureTest) {
    ProgramSandbox sandbox;
    const auto result = sandbox.run({"--featuretest"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    expectLines(result, {
                            "== QNTarnivale 新功能自检 ==",
                            "重复文件组: 1",
                            "  每组文件: 3 个，每个 2 MB，可释放 4 MB",
                            "  结果: ✅",
                            "BTM 解析: 2 项；首项=Example Login，enabled=true",
                            "永久删除: ✅",
                        });
    for (const std::string prefix : {"系统扩展: ", "第三方 kext: ", "后台项目: ", "本地快照: "}) {
        EXPECT_TRUE(result.lineStartingWith(prefix).has_value()) << prefix << "\n" << result.output;
    }
    expectNoTestFilesLeft(sandbox);
}

TEST(ConsoleProcessTest, FeatureTestMarksNoDeletionDoneWhoseFolderWasNeverMade) {
    ProgramSandbox sandbox;
    sandbox.runUnprivileged();
    ASSERT_EQ(::chmod(sandbox.temporary().c_str(), 0500), 0);

    const auto result = sandbox.run({"--featuretest"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(result.hasLine("永久删除: ✅")) << result.output;
    for (const std::string& prefix :
         {"  结果: ❌ 已跳过: 无法创建测试目录 " + sandbox.temporary() + "/tarnivale-dup-",
          "永久删除: ❌ 已跳过: 无法创建测试目录 " + sandbox.temporary() + "/tarnivale-permanent-"}) {
        const auto line = result.lineStartingWith(prefix);
        EXPECT_TRUE(line && line->ends_with(": Permission denied")) << prefix << "\n" << result.output;
    }
}

// A temporary folder that does not exist is neither made nor swapped for another: every step
// that needs a file of its own says it could not make it there, and why.
TEST(ConsoleProcessTest, ConsoleModesSayTheTemporaryFolderIsMissing) {
    ProgramSandbox sandbox;
    const std::string missing = sandbox.home() + "/no such folder";
    sandbox.setEnv("TMPDIR", missing);
    const auto featureTest = sandbox.run({"--featuretest"});
    const auto selfTest = sandbox.run({"--selftest", kFixtures + "/console/tree", "app=NoSuchApplication"});
    const struct {
        const test::ProgramResult& result;
        std::string prefix;
    } steps[] = {
        {featureTest, "  结果: ❌ 已跳过: 无法创建测试目录 " + missing + "/tarnivale-dup-"},
        {featureTest, "永久删除: ❌ 已跳过: 无法创建测试目录 " + missing + "/tarnivale-permanent-"},
        {selfTest, "  ❌ 已跳过移到废纸篓: 无法创建测试目录 " + missing + "/tarnivale-tree-"},
        {selfTest, "  ❌ 已跳过移到废纸篓: 无法创建临时文件 " + missing + "/tarnivale-selftest-"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.result.exitStatus, 0) << step.result.output;
        const auto line = step.result.lineStartingWith(step.prefix);
        EXPECT_TRUE(line && line->ends_with(": No such file or directory")) << step.prefix << "\n"
                                                                            << step.result.output;
    }
    EXPECT_FALSE(featureTest.hasLine("  结果: ✅")) << featureTest.output;
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// A temporary folder where the deletion refuses to act (below /var, as /var/tmp is): the deletion
// steps fail, as they should, and say that the temporary folder is a protected place; the tests
// take away what they made all the same.
TEST(ConsoleProcessTest, ConsoleModesCleanUpInAProtectedTemporaryFolder) {
    if (::access("/var/tmp", W_OK) != 0) {
        GTEST_SKIP() << "/var/tmp cannot be written here";
    }
    const test::TempDir protectedFolder("qnt-console-", "/var/tmp");
    const std::string note = "（临时目录 " + protectedFolder.path() + " 是受保护的位置）";
    ProgramSandbox sandbox;
    sandbox.setEnv("TMPDIR", protectedFolder.path());
    const auto selfTest = sandbox.run({"--selftest", kFixtures + "/console/tree", "app=NoSuchApplication"});
    const auto featureTest = sandbox.run({"--featuretest"});
    const struct {
        const test::ProgramResult& result;
        std::string prefix;
    } steps[] = {
        {selfTest, "  ❌ 目录删除失败: "},
        {selfTest, "  ❌ 删除失败: "},
        {featureTest, "永久删除: ❌ "},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.result.exitStatus, 0) << step.result.output;
        const auto line = step.result.lineStartingWith(step.prefix);
        EXPECT_TRUE(line && line->ends_with(note)) << step.prefix << "\n" << step.result.output;
    }
    EXPECT_TRUE(featureTest.hasLine("  结果: ✅")) << "the duplicates need no deletion\n" << featureTest.output;
    EXPECT_EQ(entriesOf(protectedFolder.path()), std::vector<std::string>{});
    expectNoTestFilesLeft(sandbox);
}

TEST(ConsoleProcessTest, DumpParserOnAFixture) {
    ProgramSandbox sandbox;
    const auto result = sandbox.run({"--btmparse", kFixtures + "/console/btm-25-records.txt"});
    EXPECT_EQ(result.exitStatus, 0);
    ASSERT_EQ(result.lines.size(), 11u) << result.output;
    EXPECT_EQ(result.lines[0], "BTM parsed: 25");
    EXPECT_EQ(result.lines[1], " - Item 01 | Maker 01 | legacy daemon | enabled=true | com.example.item01");
    EXPECT_EQ(result.lines[3], " - Item 03 | Maker 03 | legacy daemon | enabled=false | com.example.item03");
    EXPECT_EQ(result.lines[10], " - Item 10 | Maker 10 | legacy daemon | enabled=true | com.example.item10");
}

TEST(ConsoleProcessTest, UnreadableDumpFallsThroughToTheNextMode) {
    ProgramSandbox sandbox;
    for (const std::string& dump : {kFixtures + "/console/missing.txt", kFixtures + "/console/btm-not-utf8.txt"}) {
        const auto result = sandbox.run({"--btmparse", dump, "--featuretest"});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_FALSE(result.lineStartingWith("BTM parsed").has_value()) << result.output;
        EXPECT_TRUE(result.hasLine("== QNTarnivale 新功能自检 ==")) << result.output;
    }
}

TEST(ConsoleProcessTest, UnreadableDumpAloneStartsTheWindow) {
    // The window runs until it is closed: it must still be running at the deadline, having
    // printed no parser output. The offscreen platform keeps it off any screen.
    ProgramSandbox sandbox;
    sandbox.setEnv("QT_QPA_PLATFORM", "offscreen");
    const auto result = sandbox.run({"--btmparse", kFixtures + "/console/missing.txt"}, 4);
    EXPECT_TRUE(result.timedOut) << "exit " << result.exitStatus << "\n" << result.output;
    EXPECT_FALSE(result.lineStartingWith("BTM parsed").has_value()) << result.output;
}

TEST(ConsoleProcessTest, LanguageReport) {
    ProgramSandbox sandbox;
    sandbox.setEnv("LANGUAGE", "fr");
    const auto result = sandbox.run({"--l10n"});
    EXPECT_EQ(result.exitStatus, 0);
    ASSERT_EQ(result.lines.size(), 5u) << result.output;
    EXPECT_EQ(result.lines[0], "code=fr");
    EXPECT_EQ(result.lines[1], "space=Analyse de l’espace");
    EXPECT_TRUE(result.lines[2].starts_with("known=true value=")) << result.lines[2];
    EXPECT_NE(result.lines[2], "known=true value=knowledge.applications.summary");
    ASSERT_TRUE(result.lines[3].starts_with("raw=")) << result.lines[3];
    ASSERT_TRUE(result.lines[4].starts_with("loc=")) << result.lines[4];
    EXPECT_NE(result.lines[3].substr(4), result.lines[4].substr(4)); // shown in French, not the source text

    ProgramSandbox plain; // no language in the environment: English
    const auto english = plain.run({"--l10n"});
    ASSERT_FALSE(english.lines.empty());
    EXPECT_EQ(english.lines[0], "code=en");
}

TEST(ConsoleProcessTest, LanguageCycleEndsFollowingTheSystem) {
    ProgramSandbox sandbox;
    {
        // A language pinned before the run, as the settings page stores it.
        UserDefaults pinned(sandbox.defaultsFile());
        pinned.set("appLanguage", PlistValue(std::string("ja")));
        pinned.set("AppleLanguages", PlistValue(PlistValue::Array{PlistValue(std::string("ja"))}));
        pinned.set("fontScale", PlistValue(std::int64_t{115}));
    }
    const auto result = sandbox.run({"--l10ntest"});
    EXPECT_EQ(result.exitStatus, 0);
    const std::vector<std::string> expected{
        "en: brand=QNTarnivale | btm=Read BTM (Admin) | status=Low on Space",
        "zh-Hans: brand=QNTarnivale | btm=读取 BTM（管理员） | status=空间紧张",
        "zh-Hant: brand=QNTarnivale | btm=讀取 BTM（管理員） | status=空間緊張",
        "es: brand=QNTarnivale | btm=Leer BTM (administrador) | status=Poco espacio",
        "de: brand=QNTarnivale | btm=BTM lesen (Administrator) | status=Wenig Speicherplatz",
        "fr: brand=QNTarnivale | btm=Lire BTM (administrateur) | status=Espace limité",
        "ja: brand=QNTarnivale | btm=BTM を読み込む（管理者） | status=空き容量が少ない",
        "ko: brand=QNTarnivale | btm=BTM 읽기(관리자) | status=공간 부족",
    };
    EXPECT_EQ(result.lines, expected) << result.output;

    const UserDefaults after(sandbox.defaultsFile());
    EXPECT_FALSE(after.hasStoredValue("appLanguage"));
    EXPECT_FALSE(after.hasStoredValue("AppleLanguages"));
    EXPECT_FALSE(after.hasStoredValue("AppleLocale"));
    EXPECT_EQ(after.integer("fontScale"), 115); // other settings are left alone
}

TEST(ConsoleProcessTest, SelfTestWinsOverRender) {
    ProgramSandbox sandbox;
    const auto result = sandbox.run({"--render", "--selftest", sandbox.home() + "/missing"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(result.hasLine("扫描失败")) << result.output;
    EXPECT_FALSE(result.hasLine("render failed"));
}

} // namespace
} // namespace qnt
