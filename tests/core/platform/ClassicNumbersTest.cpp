#include "platform/ClassicNumbers.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>
#include <string>

namespace qnt {
namespace {

// Under a locale whose decimal mark is a comma, as the toolkit leaves the C library for a German
// user, numbers read and written through files and arguments keep their point.
TEST(ClassicNumbersTest, NumbersKeepTheirPointUnderACommaLocale) {
    const test::ScopedLocale german("de_DE.UTF-8");
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the fixture needs a comma locale";

    const struct {
        const char* text;
        std::optional<double> value;
    } rows[] = {
        {"0.25", 0.25},       {"-1.5e2", -150},     {"2", 2},           {"0x1p-2", 0.25}, {"0,25", std::nullopt},
        {" 1", std::nullopt}, {"1 ", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ClassicNumbers::parseReal(row.text), row.value);
    }
    EXPECT_TRUE(std::isinf(ClassicNumbers::parseReal("inf").value_or(0)));

    const std::string xml = PropertyList::toXml(PlistValue(PlistValue::Dict{{"minFileSizeMB", 0.25}}));
    EXPECT_NE(xml.find("<real>0.25"), std::string::npos) << xml;
    const auto parsed = PropertyList::parse(xml);
    ASSERT_TRUE(parsed && parsed->asDict() != nullptr);
    EXPECT_EQ(parsed->asDict()->at("minFileSizeMB"), PlistValue(0.25));

    // The settings as the next start reads them.
    test::TempDir dir;
    UserDefaults(dir / "defaults.plist").set("minFileSizeMB", 0.25);
    EXPECT_DOUBLE_EQ(UserDefaults(dir / "defaults.plist").doubleValue("minFileSizeMB"), 0.25);
    // The locale's own numbers stay the user's outside the parser.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

} // namespace
} // namespace qnt
