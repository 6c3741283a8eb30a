#include "platform/PropertyList.h"

#include "BinaryListBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <string>

namespace qnt {
namespace {

PlistValue sample() {
    return PlistValue(PlistValue::Dict{
        {"name", "Répertoire 中文"},
        {"count", std::int64_t{-42}},
        {"big", std::int64_t{1} << 40},
        {"ratio", 1.15},
        {"on", true},
        {"blob", PlistValue::Data{std::string("\x00\xFF\x01", 3)}},
        {"when", PlistValue::Date{1700000000.0}},
        {"list", PlistValue::Array{"a", 1, PlistValue::Dict{{"deep", false}}}},
        {"empty", PlistValue::Dict{}},
    });
}

TEST(PropertyListTest, XmlAndBinaryRoundTrip) {
    const PlistValue value = sample();
    const std::string xml = PropertyList::toXml(value);
    const std::string binary = PropertyList::toBinary(value);
    ASSERT_NE(xml.find("<plist"), std::string::npos);
    ASSERT_EQ(binary.substr(0, 6), "bplist");
    EXPECT_EQ(PropertyList::parse(xml), value);
    EXPECT_EQ(PropertyList::parse(binary), value);
}

// Dates far from the format's 2001 epoch keep their exact value: a binary list holds the fraction
// too, an XML list whole seconds, which is all its form can say.
TEST(PropertyListTest, DatesKeepTheirFullRange) {
    for (const double seconds : {-3786825600.0, 4133980799.0, -2208988800.0, 253402300799.0, 0.0, -1.0}) {
        for (const double fraction : {0.0, 0.25}) {
            const PlistValue value(PlistValue::Dict{{"when", PlistValue::Date{seconds + fraction}}});
            EXPECT_EQ(PropertyList::parse(PropertyList::toBinary(value)), value) << seconds << " + " << fraction;
            if (fraction == 0.0) {
                EXPECT_EQ(PropertyList::parse(PropertyList::toXml(value)), value) << seconds;
            }
        }
    }
    const auto parsed = PropertyList::parse("<plist version=\"1.0\"><array><date>1850-06-30T12:00:00Z</date>"
                                            "<date>2100-01-01T00:00:00Z</date></array></plist>");
    ASSERT_TRUE(parsed && parsed->asArray() && parsed->asArray()->size() == 2);
    EXPECT_EQ(parsed->asArray()->at(0), PlistValue(PlistValue::Date{-3771230400.0}));
    EXPECT_EQ(parsed->asArray()->at(1), PlistValue(PlistValue::Date{4102444800.0}));
}

// Nesting deeper than any real list is left out where it starts; everything beside it stays.
TEST(PropertyListTest, TooDeepANestingCostsOnlyThatValue) {
    std::string deep;
    for (int i = 0; i < 400; ++i) {
        deep += "<array>";
    }
    for (int i = 0; i < 400; ++i) {
        deep += "</array>";
    }
    const auto parsed =
        PropertyList::parse("<plist version=\"1.0\"><dict><key>a</key><string>x</string><key>deep</key>" + deep +
                            "<key>z</key><integer>3</integer></dict></plist>");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed->find("a"), PlistValue("x"));
    EXPECT_EQ(*parsed->find("z"), PlistValue(3));
    ASSERT_NE(parsed->find("deep"), nullptr);
    int depth = 0;
    for (const PlistValue* level = parsed->find("deep"); level->asArray() && !level->asArray()->empty();
         level = &level->asArray()->front()) {
        ++depth;
    }
    EXPECT_LT(depth, 400);
}

std::string nestedXml(int depth) {
    std::string xml = "<plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i) {
        xml += "<array>";
    }
    for (int i = 0; i < depth; ++i) {
        xml += "</array>";
    }
    return xml + "</plist>";
}

// Nested deeper than the library can build and free without running out of stack (arrays in
// arrays, a few bytes a level: a binary file under the 1 MiB read limit, an XML one of 3 MB), a
// file is not read at all rather than ending the process; so is a small binary one whose arrays
// refer to each other so often that the tree it stands for would fill the memory.
TEST(PropertyListTest, NestingBeyondTheLibrarysReachIsNotRead) {
    const std::string binary = test::nestedArrays(120'000);
    ASSERT_LT(binary.size(), 1024u * 1024u);
    EXPECT_FALSE(PropertyList::parse(binary));
    EXPECT_FALSE(PropertyList::parse(nestedXml(200'000)));
    EXPECT_FALSE(PropertyList::parse(test::doublingArrays(20)));

    // Up to 1,024 levels a file is read, what lies deeper than 256 left out; one level more and
    // it is not read.
    for (const std::string& bytes : {test::nestedArrays(1024), nestedXml(1024)}) {
        const auto parsed = PropertyList::parse(bytes);
        ASSERT_TRUE(parsed && parsed->asArray());
    }
    EXPECT_FALSE(PropertyList::parse(test::nestedArrays(1025)));
    EXPECT_FALSE(PropertyList::parse(nestedXml(1025)));
    // Shared a few times over, as writers share equal values, a list is read whole.
    PlistValue expected("x");
    for (int i = 0; i < 4; ++i) {
        expected = PlistValue(PlistValue::Array{expected, expected});
    }
    EXPECT_EQ(PropertyList::parse(test::doublingArrays(4)), expected);
}

// Found by its index, each item of an array costs a walk from the array's start: a 900 KB file of
// 900,000 references to one value would take hours. Read in one pass it is read whole. A few
// references to a large data object are read; thousands, each a copy of it, are not.
TEST(PropertyListTest, AWideListIsReadWholeAndOneOfManyCopiesNot) {
    const std::string wide = test::wideArray(900'000, "\x09");
    ASSERT_LT(wide.size(), PropertyList::kMaxFileBytes);
    const auto parsed = PropertyList::parse(wide);
    ASSERT_TRUE(parsed && parsed->asArray());
    EXPECT_EQ(parsed->asArray()->size(), 900'000u);
    EXPECT_EQ(parsed->asArray()->back(), PlistValue(true));

    const auto shared = PropertyList::parse(test::wideArray(4, test::dataObject(400'000)));
    ASSERT_TRUE(shared && shared->asArray());
    EXPECT_EQ(shared->asArray()->size(), 4u);
    EXPECT_EQ(shared->asArray()->front(), PlistValue(PlistValue::Data{std::string(400'000, '\0')}));
    EXPECT_FALSE(PropertyList::parse(test::wideArray(5000, test::dataObject(400'000))));
}

// The binary form has a width for each integer, count, reference and offset: each value reads
// back as it was on either side of every step from one width to the next.
TEST(PropertyListTest, TheBinaryFormKeepsEveryValue) {
    const auto distinctIntegers = [](std::int64_t count) {
        PlistValue::Array items;
        for (std::int64_t i = 0; i < count; ++i) {
            items.emplace_back(i);
        }
        return PlistValue(std::move(items));
    };
    const struct {
        const char* what;
        PlistValue value;
    } rows[] = {
        {"integers of every width",
         PlistValue::Array{0, 255, 256, 65535, 65536, std::int64_t{4294967295}, std::int64_t{4294967296},
                           std::numeric_limits<std::int64_t>::max(), -1, std::numeric_limits<std::int64_t>::min()}},
        {"reals", PlistValue::Array{0.0, -2.5, 1e308, 4.9e-324}},
        {"strings about the count of 15",
         PlistValue::Array{"", "fourteen chars", "fifteen chars!!", "sixteen chars!!!"}},
        {"text that is not ASCII",
         PlistValue::Array{"é", "Répertoire 中文 with more than fifteen units", "😀 beyond the plane"}},
        {"a NUL inside text", PlistValue::Array{std::string("a\0b", 3), std::string("\xC3\xA9\0", 3)}},
        {"data", PlistValue::Array{PlistValue::Data{}, PlistValue::Data{std::string(15, '\x80')},
                                   PlistValue::Data{std::string(300, '\0')}}},
        {"offsets past 64 KiB", PlistValue::Array{std::string(70'000, 'a'), std::string(70'000, 'b'), true}},
        {"references past 255 objects", distinctIntegers(300)},
        {"references past 65,535 objects", distinctIntegers(70'000)},
        {"a key that is also a value",
         PlistValue::Dict{{"name", "name"}, {"schlüssel", PlistValue::Dict{{"name", PlistValue::Array{}}}}}},
        {"empty containers in containers",
         PlistValue::Array{PlistValue::Array{}, PlistValue::Dict{}, PlistValue::Array{PlistValue::Array{}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(PropertyList::parse(PropertyList::toBinary(row.value)), row.value);
    }
}

// A list that refers to one value over and over is written about as small as it was read, and as
// fast: a writer that makes a container of each reference and compares it with every other takes
// a square of their number, and writes seven bytes each.
TEST(PropertyListTest, EqualValuesAreWrittenOnce) {
    constexpr std::size_t kCount = 200'000;
    const struct {
        const char* what;
        PlistValue item;
    } rows[] = {
        {"one empty dictionary", PlistValue::Dict{}},
        {"one empty array", PlistValue::Array{}},
        {"one string", "x"},
        {"one integer", 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const PlistValue wide(PlistValue::Dict{{"fontScale", 130}, {"many", PlistValue::Array(kCount, row.item)}});
        const std::string binary = PropertyList::toBinary(wide);
        EXPECT_LT(binary.size(), kCount + 200) << "one byte a reference";
        EXPECT_EQ(PropertyList::parse(binary), wide);
        const auto bytes = PropertyList::toBytesWithinReadLimits(wide);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(PropertyList::parse(*bytes), wide);
    }
}

TEST(PropertyListTest, ByteOrderMarkBeforeXmlIsSkipped) {
    const std::string xml = "\xEF\xBB\xBF" + PropertyList::toXml(PlistValue(PlistValue::Dict{{"k", "v"}}));
    auto parsed = PropertyList::parse(xml);
    ASSERT_TRUE(parsed);
    ASSERT_NE(parsed->find("k"), nullptr);
    EXPECT_EQ(*parsed->find("k")->asString(), "v");
}

TEST(PropertyListTest, ReadsHandWrittenXml) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>com.example.tool</string>
  <key>fontScale</key><integer>115</integer>
  <key>Disabled</key><false/>
</dict></plist>)";
    auto parsed = PropertyList::parse(xml);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed->find("CFBundleIdentifier")->asString(), "com.example.tool");
    EXPECT_EQ(parsed->find("fontScale")->asDouble(), 115.0); // an integer reads as a double too
    EXPECT_EQ(parsed->find("Disabled")->asBool(), false);
    EXPECT_EQ(parsed->find("missing"), nullptr);
}

TEST(PropertyListTest, MalformedInputGivesNothing) {
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 5000; ++i) {
        deep += "<array>";
    }
    const std::string binary = PropertyList::toBinary(sample());
    const std::string inputs[] = {
        "",
        "garbage",
        "<plist><dict><key>a</key></plist>",
        "{ a = b; }", // the old text format is not read
        binary.substr(0, binary.size() / 2),
        std::string("bplist00\xff\xff\xff\xff", 12),
        deep,
    };
    for (const auto& input : inputs) {
        EXPECT_FALSE(PropertyList::parse(input)) << testing::PrintToString(input.substr(0, 40));
    }
}

TEST(PropertyListTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // One damaged string must not cost the rest of the file, and what is written reads back.
    const std::string xml = "<plist version=\"1.0\"><dict><key>k\xFF</key><string>bad \xAE byte</string>"
                            "<key>good</key><string>ok</string></dict></plist>";
    auto parsed = PropertyList::parse(xml);
    ASSERT_TRUE(parsed);
    ASSERT_NE(parsed->find("k\uFFFD"), nullptr);
    EXPECT_EQ(*parsed->find("k\uFFFD")->asString(), "bad \uFFFD byte");
    EXPECT_EQ(*parsed->find("good")->asString(), "ok");

    const PlistValue written(PlistValue::Dict{{"path", "/tmp/\xE9t\xE9"}});
    for (const auto& bytes : {PropertyList::toXml(written), PropertyList::toBinary(written)}) {
        auto back = PropertyList::parse(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back->find("path")->asString(), "/tmp/\uFFFDt\uFFFD");
    }
}

TEST(PropertyListTest, TypedViewsConvertNumbersOnly) {
    EXPECT_EQ(PlistValue(std::int64_t{3}).asDouble(), 3.0);
    EXPECT_EQ(PlistValue(2.9).asInteger(), 2);
    EXPECT_EQ(PlistValue(true).asInteger(), 1);
    EXPECT_EQ(PlistValue(0.0).asBool(), false);
    EXPECT_FALSE(PlistValue("1").asDouble());
    EXPECT_FALSE(PlistValue(1e300).asInteger()); // out of range: no value rather than garbage
    EXPECT_EQ(PlistValue("x").asArray(), nullptr);
    EXPECT_EQ(PlistValue(1).find("x"), nullptr);
}

TEST(PropertyListTest, ReadFileRefusesLargeAndMissingFiles) {
    test::TempDir dir;
    const std::string xml = PropertyList::toXml(sample());
    test::writeFile(dir / "a.plist", xml);
    EXPECT_EQ(PropertyList::readFile(dir / "a.plist"), sample());
    EXPECT_FALSE(PropertyList::readFile(dir / "a.plist", xml.size() - 1));
    EXPECT_FALSE(PropertyList::readFile(dir / "missing.plist"));
    EXPECT_FALSE(PropertyList::readFile(dir.path())); // a folder is no file
    // A named pipe in place of a property list must not wait for a writer that never comes.
    ASSERT_EQ(mkfifo((dir / "pipe.plist").c_str(), 0600), 0);
    EXPECT_FALSE(PropertyList::readFile(dir / "pipe.plist"));
}

} // namespace
} // namespace qnt
