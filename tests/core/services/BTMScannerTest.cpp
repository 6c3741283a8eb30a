/*
 * Checks how BTMScanner turns the text dump of background items into BTMItem records. parse splits
 * the dump at lines that isRecordHeader accepts, reads each record's key-value lines, and drops
 * records without a name or with an id already seen. summarize must agree with parse on the count
 * and the first items. scanWithAdministrator asks an injected runner for the dump and throws a
 * BTMScannerError whose kind depends on which step failed, with descriptions that follow the L10n
 * interface language.
 */
#include "services/BTMScanner.h"

#include "CaseNames.h"
#include "ExtensionsFixtures.h"
#include "FreshDefaults.h"
#include "TestSupport.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qnt {

// gtest finds this overload by argument-dependent lookup in qnt, so a failed comparison prints
// every field; enabled has three states, shown as true, false or nil for nullopt.
void PrintTo(const BTMItem& item, std::ostream* out) {
    *out << "{id=" << item.id << " name=" << item.name << " developer=" << item.developer << " type=" << item.type
         << " identifier=" << item.identifier << " url=" << item.url << " disposition=" << item.disposition
         << " enabled=" << (item.enabled ? (*item.enabled ? "true" : "false") : "nil") << "}";
}

namespace {

std::string readFixture(const std::string& name) {
    // Prefixes the name with the sfltool/ folder before handing it to test::readFixture.
    return test::readFixture("sfltool/" + name);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text (pos + to.size()), so a replacement that contains
    // from is not replaced again. Example: "a\nb" with "\n" to "\n\n" matches at 1 and gives
    // "a\n\n\nb"... no: it gives "a\n\nb", and the next search starts at 3, finds nothing and the
    // loop ends.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// The first record of builtin-sample.txt as parse must give it: its UUID is the id, and the
// disposition "[enabled, allowed]" gives enabled true.
BTMItem exampleLogin() {
    return {"11111111-2222-3333-4444-555555555555", "Example Login",      "TEAM123", "app", "com.example.login",
            "file:///Applications/Example.app/",    "[enabled, allowed]", true};
}

// The second sample record has no UUID, so its identifier is also its id; "[disabled]" alone
// leaves enabled nullopt, unlike "[disabled, allowed]" in the DisabledButAllowedIsFalse case.
BTMItem disabledHelper() {
    return {"com.example.helper",
            "Disabled Helper",
            "",
            "",
            "com.example.helper",
            "file:///Library/LaunchDaemons/com.example.helper.plist",
            "[disabled]",
            std::nullopt};
}

TEST(BTMScannerParse, BuiltInSampleGivesItsTwoRecords) {
    std::string sample = readFixture("builtin-sample.txt");
    // Pins the fixture's byte length, so an edited fixture fails here rather than silently
    // changing what the records are compared with.
    ASSERT_EQ(sample.size(), 456u);
    EXPECT_EQ(BTMScanner::parse(sample), (std::vector<BTMItem>{exampleLogin(), disabledHelper()}));
}

TEST(BTMScannerParse, EveryLineBreakStyleGivesTheSameRecords) {
    std::string sample = readFixture("builtin-sample.txt");
    // Each sequence replaces every "\n" of the sample; the doubled "\n\n" also shows that blank
    // lines inside a record change nothing.
    for (const char* lineBreak : {"\r", "\r\n", "\n\n", "\xE2\x80\xA8", "\xC2\x85", "\f"}) {
        // Names the current line break in a failure, since every iteration shares the same
        // assertion.
        SCOPED_TRACE(::testing::PrintToString(std::string(lineBreak)));
        EXPECT_EQ(BTMScanner::parse(replaceAll(sample, "\n", lineBreak)),
                  (std::vector<BTMItem>{exampleLogin(), disabledHelper()}));
    }
}

TEST(BTMScannerParse, DumpWithTwoUsersAndPlaceholders) {
    std::vector<BTMItem> items = BTMScanner::parse(readFixture("dumpbtm-two-users.txt"));
    ASSERT_EQ(items.size(), 5u); // the second user's copy of the first record repeats its UUID
    EXPECT_EQ(items[0], (BTMItem{"0B5C1E2A-7F3D-4C61-9A0E-2D8B6C4F1A01", "Example Sync", "Example Software Ltd",
                                 "app (0x2)", "com.example.sync", "file:///Applications/Example%20Sync.app/",
                                 "[enabled, allowed, visible, notified] (0xb)", true}));
    // "(null)" is no value: the team identifier stands in for the developer.
    EXPECT_EQ(items[1].developer, "EXMPL12345");
    EXPECT_EQ(items[1].identifier, "com.example.sync.helper");
    // The "unknown developer" placeholder is no identifier; disabled wins over allowed.
    EXPECT_EQ(items[2].name, "Widget Daemon");
    EXPECT_EQ(items[2].identifier, "");
    EXPECT_EQ(items[2].developer, "Unknown Developer");
    EXPECT_EQ(items[2].enabled, std::optional<bool>(false));
    // No name: the file name of the URL; "not allowed" wins over enabled.
    EXPECT_EQ(items[3].name, "org.tools.updater.plist");
    EXPECT_EQ(items[3].developer, "");
    EXPECT_EQ(items[3].enabled, std::optional<bool>(false));
    // No disposition: the "Enabled" property decides; the UUID doubles as identifier.
    EXPECT_EQ(items[4].name, "Quiet Agent");
    EXPECT_EQ(items[4].identifier, "2F1E0D9C-8B7A-4C6D-9E5F-4A3B2C1D0E05");
    EXPECT_EQ(items[4].enabled, std::optional<bool>(true));
}

// One line for isRecordHeader, and whether it must count as a record header.
struct HeaderCase {
    const char* line;
    bool isHeader;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << test::quoted(c.line) << (c.isHeader ? " is a header" : " is not a header");
}

class BTMScannerHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BTMScannerHeader, RecognisesTheThreeShapes) {
    // The line is streamed next to the verdict because the generated test name is only a spelled
    // form of it.
    EXPECT_EQ(BTMScanner::isRecordHeader(GetParam().line), GetParam().isHeader) << GetParam().line;
}

// Accepted: "#" with a number, "Item" with whitespace and a number in any case, or "-" and "item:"
// before the number, each with optional spaces and at most one trailing colon. Rejected: text
// after the number, no number, word and number joined ("item1:"), a dash form without its colon, a
// doubled colon, or a byte that is not UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Lines, BTMScannerHeader,
    ::testing::Values(HeaderCase{"#1:", true}, HeaderCase{"#1", true}, HeaderCase{"# 7 :", true},
                      HeaderCase{"Item 1:", true}, HeaderCase{"ITEM 12", true}, HeaderCase{"item\t3 :", true},
                      HeaderCase{"- Item: 3", true}, HeaderCase{"-item:3:", true}, HeaderCase{"#\xC2\xA0\x34", true},
                      HeaderCase{"#\xD9\xA3", true}, // an Arabic-Indic digit is a digit too
                      HeaderCase{"Item ID: 42", false}, HeaderCase{"item1:", false}, HeaderCase{"#1: x", false},
                      HeaderCase{"#:", false}, HeaderCase{"- item 3", false}, HeaderCase{"#1::", false},
                      HeaderCase{"items 1", false}, HeaderCase{"", false}, HeaderCase{"#", false},
                      HeaderCase{"#1\xFF", false}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return test::spelledName(info.param.line); });

// A named dump and the exact item list parse must return; the name becomes the generated test
// name, so it has to be a valid identifier that is unique in the suite.
struct ParseCase {
    const char* name;
    std::string dump;
    std::vector<BTMItem> expected;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class BTMScannerRecords : public ::testing::TestWithParam<ParseCase> {};

// The whole list is compared at once, so order, dropped records and every field of every item are
// checked together.
TEST_P(BTMScannerRecords, ParsesAsTheRulesSay) {
    EXPECT_EQ(BTMScanner::parse(GetParam().dump), GetParam().expected);
}

// Sets only id, name and enabled, and leaves every other field empty, so each case states just the
// fields its dump supplies.
BTMItem item(std::string id, std::string name, std::optional<bool> enabled = std::nullopt) {
    BTMItem result;
    result.id = std::move(id);
    result.name = std::move(name);
    result.enabled = enabled;
    return result;
}

// Takes base by value and returns the changed copy, so the with... helpers nest inside a case's
// initializer.
BTMItem withIdentifier(BTMItem base, std::string identifier) {
    base.identifier = std::move(identifier);
    return base;
}

BTMItem withDisposition(BTMItem base, std::string disposition) {
    base.disposition = std::move(disposition);
    return base;
}

BTMItem withURL(BTMItem base, std::string url) {
    base.url = std::move(url);
    return base;
}

// An id comes from the UUID, else the identifier, else the URL, else the record's position counted
// from 0 among records that hold a line, whether kept or not. The number written in the header
// plays no part. Example: in NamelessRecordIsDroppedWithoutRenumbering the first record has no
// name and is dropped, the second takes its URL as id and the URL's file name as name, and the
// third gets id "2". A record whose id text matches an earlier id is dropped, record numbers
// included.
INSTANTIATE_TEST_SUITE_P(
    Dumps, BTMScannerRecords,
    ::testing::Values(
        ParseCase{"ThreeHeaderShapes",
                  "#1:\nName: A\nItem 1:\nName: B\n- item: 9\nName: C",
                  {item("0", "A"), item("1", "B"), item("2", "C")}},
        ParseCase{"IdentifierWithoutUUIDAndDisabled",
                  "#1:\nIdentifier: com.x.helper\nDisposition: [disabled]\nName: H",
                  {withDisposition(withIdentifier(item("com.x.helper", "H"), "com.x.helper"), "[disabled]")}},
        ParseCase{"DisabledButAllowedIsFalse",
                  "#1:\nName: H\nDisposition: [disabled, allowed]",
                  {withDisposition(item("0", "H", false), "[disabled, allowed]")}},
        ParseCase{"EnabledButNotAllowedIsFalse",
                  "#1:\nName: H\nDisposition: [enabled, not allowed]",
                  {withDisposition(item("0", "H", false), "[enabled, not allowed]")}},
        ParseCase{"EnabledPropertyDecidesWhenDispositionIsSilent",
                  "#1:\nName: A\nDisposition: [visible]\nEnabled: yEs\n#2:\nName: B\nenabled: 0",
                  {withDisposition(item("0", "A", true), "[visible]"), item("1", "B", false)}},
        ParseCase{"NamelessRecordIsDroppedWithoutRenumbering",
                  "#1:\nType: app\n#2:\nURL: file:///Applications/Foo.app/\n#3:\nName: C",
                  {withURL(item("file:///Applications/Foo.app/", "Foo.app"), "file:///Applications/Foo.app/"),
                   item("2", "C")}},
        ParseCase{"UnknownDeveloperIdentifierFallsBackToURL",
                  "#1:\nName: X\nIdentifier: UNKNOWN DEVELOPER\nURL: file:///x",
                  {withURL(item("file:///x", "X"), "file:///x")}},
        ParseCase{"RepeatedUUIDKeepsTheFirst", "#1:\nUUID: U\nName: A\n#2:\nUUID: U\nName: B", {[] {
                      // Only the first record survives; its UUID fills both id and identifier, and
                      // the second record, named B, is dropped as a repeat.
                      BTMItem a = item("U", "A");
                      a.identifier = "U";
                      return a;
                  }()}},
        ParseCase{"NullDeveloperLetsTeamIdentifierIn", "#1:\nName: A\nDeveloper Name: (NULL)\nTeam Identifier: T", {[] {
                      // "(NULL)" counts as no developer in any letter case, so the team identifier
                      // fills developer.
                      BTMItem a = item("0", "A");
                      a.developer = "T";
                      return a;
                  }()}},
        ParseCase{
            "KeysIgnoreCaseAndQuotesValuesKeepCase", "#1:\n\"DISPLAY NAME\" : \"Mixed Case\"\n\"tYPe\": Agent", {[] {
                // Keys match with their quotes stripped and in lower case, so "DISPLAY NAME" sets
                // the name; values lose their quotes but keep their case.
                BTMItem a = item("0", "Mixed Case");
                a.type = "Agent";
                return a;
            }()}},
        ParseCase{"LaterLineOfTheSameKeyWins", "#1:\nName: first\nName: second", {item("0", "second")}},
        ParseCase{"BraceValueCountsAsEmpty", "#1:\nName: {\nLabel: L", {item("0", "L")}},
        ParseCase{
            "TextBeforeTheFirstHeaderIsIgnored", "Name: ghost\nURL: file:///ghost\n#1:\nName: A", {item("0", "A")}},
        ParseCase{"NoHeaderNoRecord", "Name: A\nURL: file:///a\nDisposition: [enabled]", {}},
        ParseCase{"EmptyDump", "", {}}, ParseCase{"OnlyBlankLines", " \n\t\r\n  ", {}},
        ParseCase{"EmptyRecordIsNotCounted", "#1:\n#2:\nName: B", {item("0", "B")}},
        ParseCase{"InvalidUtf8HoldsNoRecord", "#1:\nName: A\xC3\x28", {}},
        ParseCase{"TruncatedInsideAUtf8Sequence", "#1:\nName: \xE4\xB8", {}},
        ParseCase{"NameOfSlashOnlyURL", "#1:\nURL: /", {withURL(item("/", "/"), "/")}},
        // An id is its text as the value gives it: quotes and the spaces outside them go, those inside stay.
        ParseCase{"IdsCompareByTheirTextAlone",
                  "#1:\nUUID: \"abc \"\nName: A\n#2:\nUUID: abc \nName: B\n#3:\nUUID:   \"abc \"  \t\nName: C",
                  {withIdentifier(item("abc ", "A"), "abc "), withIdentifier(item("abc", "B"), "abc")}},
        ParseCase{"ARecordNumberIsTheSameIdAsItsDigits", "#1:\nName: A\n#2:\nUUID: 0\nName: B", {item("0", "A")}},
        ParseCase{"KeysAreLoweredAsUnicodeText", "#1:\nName: A\n\xE2\x84\xAAind: daemon", {[] {
                      BTMItem a = item("0", "A"); // a Kelvin sign lowers to "k"
                      // Once lowered, the key reads "kind", which fills type.
                      a.type = "daemon";
                      return a;
                  }()}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(BTMScannerParse, TruncatedSampleKeepsTheCompleteRecords) {
    std::string sample = readFixture("builtin-sample.txt");
    // The second record starts at the header "Item 1:", which is seven bytes long.
    std::size_t secondHeader = sample.find("Item 1:");
    ASSERT_NE(secondHeader, std::string::npos);
    // Cut anywhere: never more than the two records, the first one intact once its URL line is in.
    std::size_t firstComplete = sample.find("Properties: {");
    // Every prefix length from 0 up to the full size is parsed, so cuts fall inside keys, values
    // and line breaks alike.
    for (std::size_t length = 0; length <= sample.size(); ++length) {
        // Each prefix is a view into sample, not a copy.
        std::vector<BTMItem> items = BTMScanner::parse(std::string_view(sample).substr(0, length));
        ASSERT_LE(items.size(), 2u) << length;
        if (length >= firstComplete) {
            ASSERT_FALSE(items.empty()) << length;
            EXPECT_EQ(items[0], exampleLogin()) << length;
        }
    }
    // The cut keeps the second header and one more byte, so the second record has begun but holds
    // no name yet, and only the first record comes back.
    EXPECT_EQ(BTMScanner::parse(sample.substr(0, secondHeader + 8)), std::vector<BTMItem>{exampleLogin()});
}

// Thousands of ids, each met again long after it was first seen, and record numbers among them:
// the count and the first items are those of the whole list.
TEST(BTMScannerParse, AnIdMetAgainAfterThousandsOfRecordsIsDropped) {
    std::string dump;
    std::vector<std::string> expectedIds;
    std::unordered_set<std::string> seen;
    // Record i is written with the header "Item i:".
    for (int i = 0; i < 9000; ++i) {
        dump += "Item " + std::to_string(i) + ":\n";
        // Every third record's id is its record number; the others share 4,000 UUIDs.
        const std::string id = i % 3 == 0 ? std::to_string(i) : "U-" + std::to_string(i % 4000);
        dump += i % 3 == 0 ? "Name: numbered\n" : "UUID: " + id + "\nName: n\n";
        // insert reports true in .second only for an unseen id, so expectedIds keeps first
        // appearances in dump order. Example: i = 4001 gives "U-1", already seen at i = 1, so it
        // is skipped.
        if (seen.insert(id).second) {
            expectedIds.push_back(id);
        }
    }
    // Ensures that some ids repeat; otherwise the test would never exercise dropping.
    ASSERT_LT(expectedIds.size(), 9000u);
    const std::vector<BTMItem> items = BTMScanner::parse(dump);
    std::vector<std::string> ids;
    for (const BTMItem& parsed : items) {
        ids.push_back(parsed.id);
    }
    EXPECT_EQ(ids, expectedIds);
    // summarize must report the same count as the full parse, and its first three items must
    // match.
    const BTMScanner::DumpSummary summary = BTMScanner::summarize(dump, 3, dump.size());
    EXPECT_EQ(summary.count, items.size());
    EXPECT_EQ(summary.first, std::vector<BTMItem>(items.begin(), items.begin() + 3));
}

TEST(BTMScannerParse, GarbledBytesNeverCrash) {
    std::string sample = readFixture("builtin-sample.txt");
    // The fixed seed makes every run flip the same bytes, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string garbled = sample;
        for (int flips = 0; flips < 8; ++flips) {
            // Eight bytes per round take any value from 0 to 255, so the text can become invalid
            // UTF-8 or lose a header or line break.
            garbled[random() % garbled.size()] = static_cast<char>(random() % 256);
        }
        std::vector<BTMItem> items = BTMScanner::parse(garbled);
        std::unordered_set<std::string> ids;
        for (const BTMItem& parsed : items) {
            EXPECT_FALSE(parsed.name.empty());
            // Whatever survives still follows parse's rules: every item has a name, and no id
            // appears twice.
            EXPECT_TRUE(ids.insert(parsed.id).second);
        }
    }
}

// Each variant changes exactly one field of base, so both operator== and std::hash<BTMItem> must
// read all eight fields; enabled goes from true to nullopt.
TEST(BTMScannerItem, EqualityAndHashCoverEveryField) {
    std::hash<BTMItem> hash;
    BTMItem base = exampleLogin();
    std::vector<BTMItem> variants(8, base);
    variants[0].id += "x";
    variants[1].name += "x";
    variants[2].developer += "x";
    variants[3].type += "x";
    variants[4].identifier += "x";
    variants[5].url += "x";
    variants[6].disposition += "x";
    variants[7].enabled = std::nullopt;
    std::unordered_set<BTMItem> set{base};
    for (const BTMItem& variant : variants) {
        EXPECT_NE(variant, base);
        // Requiring a different hash is stricter than unordered_set needs; it checks that each
        // field feeds the hash.
        EXPECT_NE(hash(variant), hash(base));
        EXPECT_EQ(set.count(variant), 0u);
    }
    // Equal items built separately must hash alike.
    EXPECT_EQ(hash(exampleLogin()), hash(base));
}

// Each test runs with the zh-Hans interface language, fresh defaults and a temporary folder
// holding an executable stub tool; the injected runner answers in the tool's place.
class BTMScannerReader : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::setOverrideCode("zh-Hans");
        test::writeFile(m_tool, "#!/bin/sh\nexit 0\n");
        // Mode 0755 makes the stub executable, in contrast with the 0644 file in
        // MissingOrNonExecutableToolAsksForNoRights.
        ASSERT_EQ(::chmod(m_tool.c_str(), 0755), 0);
    }

    // Runs the reader with a runner that answers `answer` and records the command lines it got.
    std::vector<BTMItem> scan(std::optional<std::string> answer, const std::string& tool) {
        // The lambda captures answer by value, returns it on every call, and logs each argument
        // vector to m_commands.
        return BTMScanner::scanWithAdministrator(tool, [this, answer](const std::vector<std::string>& arguments) {
            m_commands.push_back(arguments);
            return answer;
        });
    }

    // Returns the error that scan throws. If nothing is thrown, the test is marked failed and a
    // parseFailed error is returned only so the caller still has a value to check.
    BTMScannerError scanError(std::optional<std::string> answer, const std::string& tool) {
        try {
            (void)scan(std::move(answer), tool);
        } catch (const BTMScannerError& error) {
            return error;
        }
        ADD_FAILURE() << "no error thrown";
        return BTMScannerError::parseFailed();
    }

    test::FreshDefaults m_defaults;
    test::TempDir m_dir;
    // Built from m_dir, which is declared above it and so already constructed.
    std::string m_tool = m_dir / "sfltool";
    std::vector<std::vector<std::string>> m_commands;
};

TEST_F(BTMScannerReader, ReturnsTheParsedRecords) {
    EXPECT_EQ(scan(readFixture("builtin-sample.txt"), m_tool),
              (std::vector<BTMItem>{exampleLogin(), disabledHelper()}));
    // The runner is called once, with the tool path first and dumpbtm as the only argument.
    EXPECT_EQ(m_commands, (std::vector<std::vector<std::string>>{{m_tool, "dumpbtm"}}));
}

// The cases follow the order of the checks. No answer is authorizationFailed. An empty answer, or
// one holding only characters the scanner treats as blank, is emptyOutput. Text with no named
// record, or with invalid UTF-8, is parseFailed.
TEST_F(BTMScannerReader, ErrorsInTheirOrder) {
    struct Case {
        std::optional<std::string> answer;
        BTMScannerError::Kind kind;
        const char* description;
    };
    const Case cases[] = {
        {std::nullopt, BTMScannerError::Kind::authorizationFailed, "无法读取 BTM 数据库：管理员授权被取消或失败"},
        {"", BTMScannerError::Kind::emptyOutput, "BTM 数据库没有返回内容。请确认已授权管理员权限。"},
        {" \n\r\n\t \xE3\x80\x80\xC2\x85", BTMScannerError::Kind::emptyOutput,
         "BTM 数据库没有返回内容。请确认已授权管理员权限。"},
        {"Name: A\nURL: file:///a", BTMScannerError::Kind::parseFailed, "BTM 输出格式无法解析。"},
        {"#1:\nType: app", BTMScannerError::Kind::parseFailed, "BTM 输出格式无法解析。"},
        {"#1:\nName: \xFF", BTMScannerError::Kind::parseFailed, "BTM 输出格式无法解析。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.answer));
        BTMScannerError error = scanError(c.answer, m_tool);
        EXPECT_EQ(error.kind(), c.kind);
        // With the language unchanged since SetUp, errorDescription and what() give the same
        // zh-Hans text.
        EXPECT_EQ(error.errorDescription(), c.description);
        EXPECT_STREQ(error.what(), c.description);
    }
}

TEST_F(BTMScannerReader, DescriptionsFollowTheInterfaceLanguage) {
    // what() keeps the text built when the error was made, while errorDescription is formatted
    // anew from the current override code.
    BTMScannerError error = scanError(std::nullopt, m_tool);
    L10n::setOverrideCode("en");
    // The reason is a fixed text put into the translated template as it stands.
    EXPECT_EQ(error.errorDescription(), "Cannot read the BTM database: 管理员授权被取消或失败");
    EXPECT_STREQ(error.what(), "无法读取 BTM 数据库：管理员授权被取消或失败"); // as it read when made
    L10n::setOverrideCode("de");
    // A freshly made parseFailed error reads in German once the override is de.
    EXPECT_EQ(BTMScannerError::parseFailed().errorDescription(), "Die BTM-Ausgabe konnte nicht ausgewertet werden.");
}

// A missing path, a 0644 file or a folder fails as authorizationFailed with the scanner's fixed
// reason before the runner is ever called, which the empty m_commands shows.
TEST_F(BTMScannerReader, MissingOrNonExecutableToolAsksForNoRights) {
    std::string plainFile = m_dir / "not-executable";
    test::writeFile(plainFile, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(plainFile.c_str(), 0644), 0);
    for (const std::string& tool : {m_dir / "absent", plainFile, m_dir.path()}) {
        SCOPED_TRACE(tool);
        BTMScannerError error = scanError(readFixture("builtin-sample.txt"), tool);
        EXPECT_EQ(error.kind(), BTMScannerError::Kind::authorizationFailed);
        EXPECT_EQ(error.reason(), BTMScanner::authorizationFailedReason);
    }
    EXPECT_TRUE(m_commands.empty());
}

// Runs the real entry point without a runner only where defaultToolPath does not exist, and
// expects authorizationFailed; where the tool exists, the test skips rather than run it.
TEST(BTMScannerLive, ThisMachineHasNoToolAndGivesAnAuthorizationError) {
    struct stat info {};
    // Copied into std::string so stat gets a null-terminated path.
    if (::stat(std::string(BTMScanner::defaultToolPath).c_str(), &info) == 0) {
        GTEST_SKIP() << "the tool exists here";
    }
    try {
        (void)BTMScanner::scanWithAdministrator();
        ADD_FAILURE() << "no error thrown";
    } catch (const BTMScannerError& error) {
        EXPECT_EQ(error.kind(), BTMScannerError::Kind::authorizationFailed);
    }
}

} // namespace
} // namespace qnt
