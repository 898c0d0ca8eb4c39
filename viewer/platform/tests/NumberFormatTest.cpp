/*
 * Checks the number helpers while LC_NUMERIC changes. ReadLeadingDouble must parse as strtod does
 * in the C locale and report how many characters it used. FormatFixed must print a dot whatever
 * the locale. The TruncTo functions cut toward zero but clamp NaN and out-of-range values. The
 * locale is process-wide, so each test that changes it sets "C" back.
 */
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace
{

struct ReadCase {
    const char* text;
    double value;
    std::size_t consumed;
};

class ReadLeadingDoubleTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadLeadingDoubleTest, ReadsLikeStrtodInTheCLocale)
{
    // Each case runs in the C locale and in one whose decimal separator is a comma; a locale that
    // is not installed is skipped.
    for (const char* loc : { "C", "de_DE.UTF-8" }) {
        if (!std::setlocale(LC_NUMERIC, loc))
            continue;
        // Starts at 99 so that a call that never writes the count fails, even in the cases that
        // expect 0.
        std::size_t used = 99;
        const double v = platform::ReadLeadingDouble(GetParam().text, &used);
        EXPECT_DOUBLE_EQ(v, GetParam().value) << GetParam().text << " in " << loc;
        EXPECT_EQ(used, GetParam().consumed) << GetParam().text << " in " << loc;
    }
    std::setlocale(LC_NUMERIC, "C");
}

// "  -12.5xyz" consumes 7: two spaces and five characters of number. "37,5" stops at the comma,
// giving 37 with 2 used, even in the comma locale.
INSTANTIATE_TEST_SUITE_P(Table, ReadLeadingDoubleTest,
    ::testing::Values(ReadCase { "3723.1234", 3723.1234, 9 }, ReadCase { "  -12.5xyz", -12.5, 7 },
        ReadCase { "+7", 7.0, 2 }, ReadCase { "", 0.0, 0 }, ReadCase { "abc", 0.0, 0 },
        ReadCase { "37,5", 37.0, 2 }, ReadCase { "1e3,", 1000.0, 3 }, ReadCase { ".5", 0.5, 2 }),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(FormatFixedTest, IgnoresTheNumericLocaleAndKeepsNegativeZero)
{
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(platform::FormatFixed(37.5), "37.500000");
    EXPECT_EQ(platform::FormatFixed(-0.0), "-0.000000");
    // With the default six decimals, 127.0123456789 rounds to 127.012346; 1e20 with no decimals
    // prints all 21 digits rather than an exponent.
    EXPECT_EQ(platform::FormatFixed(127.0123456789), "127.012346");
    EXPECT_EQ(platform::FormatFixed(2.5, 1), "2.5");
    EXPECT_EQ(platform::FormatFixed(1e20, 0), "100000000000000000000");
    std::setlocale(LC_NUMERIC, "C");
    if (!german)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 not installed; checked in the C locale only";
}

// Conversions truncate toward zero, so -12.9 gives -12, and NaN gives 0. Anything beyond the
// target type's range gives its nearest limit: 9.3e18 lies above the int64 maximum of about
// 9.22e18.
TEST(TruncTest, ClampsInsteadOfUndefinedBehaviour)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(platform::TruncToInt32(12.9), 12);
    EXPECT_EQ(platform::TruncToInt32(-12.9), -12);
    EXPECT_EQ(platform::TruncToInt32(nan), 0);
    EXPECT_EQ(platform::TruncToInt32(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(platform::TruncToInt32(-1e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(platform::TruncToInt64(inf), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(platform::TruncToInt64(-inf), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(platform::TruncToInt64(9.3e18), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(platform::TruncToUInt16(-5.0), 0);
    EXPECT_EQ(platform::TruncToUInt16(70000.0), 65535);
    EXPECT_EQ(platform::TruncToInt16(40000.0), 32767);
}

} // namespace
