/*
 * Checks that PropertyListNesting::withinBound judges the nesting depth of raw property list bytes
 * against a bound of 3, for both the binary and the XML form. Binary cases are lists of objects
 * built by helpers whose arrays refer to other objects by index, with object 0 on top. XML cases
 * are wrapped by xml() in the usual header. The table covers shared and self-referring objects,
 * references and counts that point outside the file, and the cost of copying shared values. For
 * XML it also covers comments, CDATA, processing instructions, quotes and empty elements. The old
 * text form and empty input are never within.
 */
#include "platform/PropertyListNesting.h"

#include "BinaryListBytes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qnt {
namespace {

using test::arrayObject;
using test::binaryList;
using test::dictObject;
using test::kOneCharacter;
using test::refs;

// The plist element itself is not a level: three nested containers inside it pass a bound of 3,
// four do not.
std::string xml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" +
           body + "</plist>\n";
}

// A count of zero or less gives an empty string.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

struct NestingCase {
    const char* name;
    std::string bytes;
    // The expected answer of withinBound for these bytes and a bound of 3.
    bool within; // for a bound of 3
};

// gtest finds this overload by argument lookup and prints only the case name, so failure messages
// do not dump the raw bytes.
void PrintTo(const NestingCase& c, std::ostream* os) {
    *os << c.name;
}

// Each instance of the suite receives one NestingCase through GetParam.
class PropertyListNestingTest : public ::testing::TestWithParam<NestingCase> {};

TEST_P(PropertyListNestingTest, JudgesTheDepthBeforeAnyParsing) {
    // A bound of 3 keeps the cases small: three nested containers are at the limit and a fourth is
    // over it. A dictionary counts as a level just as an array does, and in XML an empty element
    // such as <array/> is a level too.
    EXPECT_EQ(PropertyListNesting::withinBound(GetParam().bytes, 3), GetParam().within);
}

// A self-referring array, two arrays holding each other, and a reference to an object the list
// lacks all come out false. Twelve references to a 1,000-byte data object pass and twenty-four do
// not, so the weight of shared values counts as well as depth. XML text inside comments, CDATA and
// processing instructions adds no levels, and a closing tag written as "</array >" still closes.
// The lambda names each instance after the case, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyListNestingTest,
    ::testing::Values(
        NestingCase{"binaryThreeArraysDeep", binaryList({arrayObject({1}), arrayObject({2}), arrayObject({})}), true},
        NestingCase{"binaryFourArraysDeep",
                    binaryList({arrayObject({1}), arrayObject({2}), arrayObject({3}), arrayObject({})}), false},
        NestingCase{"binaryDictionaryValueIsALevel",
                    binaryList({dictObject(1, 2), kOneCharacter, arrayObject({3}), arrayObject({4}), kOneCharacter}),
                    true},
        NestingCase{"binaryDictionaryValueOneLevelMore",
                    binaryList({dictObject(1, 2), kOneCharacter, arrayObject({3}), arrayObject({4}), arrayObject({})}),
                    false},
        // Object 3 is met first right below the top, then again three levels down: its depth
        // there counts, though it is not walked a second time.
        NestingCase{
            "binarySharedObjectCountsAtItsDeepestPlace",
            binaryList({arrayObject({3, 1}), arrayObject({2}), arrayObject({3}), arrayObject({4}), kOneCharacter}),
            false},
        NestingCase{"binarySharedObjectWithinTheBoundEverywhere",
                    binaryList({arrayObject({2, 1}), arrayObject({2}), arrayObject({3}), kOneCharacter}), true},
        NestingCase{"binaryContainerHoldingItself", binaryList({arrayObject({0})}), false},
        NestingCase{"binaryContainersHoldingEachOther", binaryList({arrayObject({1}), arrayObject({0})}), false},
        NestingCase{"binaryReferenceToNoObject", binaryList({arrayObject({7})}), false},
        NestingCase{"binaryCountWrittenAfterTheMarker",
                    binaryList({std::string("\xAF\x10\x02", 3) + refs({1, 1}), kOneCharacter}), true},
        NestingCase{"binaryCountBeyondTheFile",
                    binaryList({std::string("\xAF\x10\x7F", 3) + refs({1, 1}), kOneCharacter}), false},
        NestingCase{"binaryStringOnTop", binaryList({kOneCharacter}), true},
        // The library, and the conversion after it, copy a data object once per reference.
        NestingCase{"binaryDataSharedAFewTimes", test::wideArray(12, test::dataObject(1000)), true},
        NestingCase{"binaryDataSharedMoreOftenThanTheFileCarries", test::wideArray(24, test::dataObject(1000)), false},
        NestingCase{"binaryFiveThousandReferencesToA400KBDataObject", test::wideArray(5000, test::dataObject(400'000)),
                    false},
        NestingCase{"binaryNineHundredThousandReferencesToOneValue", test::wideArray(900'000, "\x09"), true},
        // A UTF-16 unit takes two bytes in the file and up to three once converted.
        NestingCase{"binaryUtf16TextWeighedAsConverted",
                    test::wideArray(15, "\x6F\x11\x01\xF4" + std::string(1000, 'x')), false},
        NestingCase{"binaryTrailerOnly", std::string("bplist00") + std::string(32, '\0'), false},
        NestingCase{"xmlThreeDeep", xml("<array><dict><key>k</key><array><string>x</string></array></dict></array>"),
                    true},
        NestingCase{"xmlFourDeep", xml("<array><array><array><array></array></array></array></array>"), false},
        NestingCase{"xmlEmptyElementIsALevel", xml("<array><array><array/></array></array>"), true},
        NestingCase{"xmlEmptyElementOneLevelTooDeep", xml("<array><array><array><dict /></array></array></array>"),
                    false},
        NestingCase{"xmlEmptyElementsCloseAtOnce",
                    xml("<array><array>" + repeated("<array/><dict/><array />", 50) + "</array></array>"), true},
        NestingCase{"xmlClosingTagsBringTheCountDown",
                    xml("<array>" + repeated("<array><array></array></array >", 50) + "</array>"), true},
        NestingCase{"xmlCommentHoldsNoElement", xml("<array><!-- <array><array><array><array> --><array/></array>"),
                    true},
        NestingCase{"xmlCommentEndsAtItsFirstEndMark",
                    xml("<array><!-- --><array><array><array/></array></array><!-- --></array>"), false},
        NestingCase{"xmlCdataHoldsText",
                    xml("<array><string><![CDATA[<array><array><array><array>]]></string></array>"), true},
        NestingCase{"xmlProcessingInstructionHoldsNoElement",
                    "<?x <array><array><array><array> ?><plist><array/></plist>", true},
        NestingCase{"xmlQuotedEndMarkInAProcessingInstruction", "<?x \"?>\" ?><plist><array/></plist>", false},
        NestingCase{"xmlDocumentTypeWithAnInnerPart", "<!DOCTYPE plist [ ]><plist><array/></plist>", false},
        NestingCase{"xmlQuotedEndMarkInATag", xml("<array x=\">\"><array><array/></array></array>"), false},
        NestingCase{"xmlLessThanInsideATag", xml("<array <array><array><array/></array></array></array>"), false},
        NestingCase{"xmlNulByte", xml(std::string("<array>\0</array>", 16)), false},
        NestingCase{"theOldTextForm", "{ a = (b, (c)); }", false}, NestingCase{"nothing", "", false}),
    [](const ::testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qnt
