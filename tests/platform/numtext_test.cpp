/*
 * Runs tables of inputs through the number and list text helpers and compares the results with
 * exact text or values. Formatting of doubles, floats and fixed decimals comes first, then strict
 * parsing of reals, singles and integers, then splitting and joining of delimited strings. The
 * parsers report a refusal as an empty optional, while the Def functions return the caller's
 * fallback. The tests share no state, and the text streamed after an expectation tells which row
 * failed.
 */
#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// At most 15 significant digits are kept and trailing zeros dropped. The form is chosen after
// rounding: 999999999999999.9 rounds up to 16 integer digits and becomes 1E15, while
// 99999999999999.99 rounds to 15 digits and stays fixed. At the small end 0.0001 is still fixed
// and 1e-5 already has an exponent.
TEST(NumText, FloatToStrGeneralForm)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {100, "100"},
        {1.5e20, "1.5E20"},
        {1e-5, "1E-5"},
        {123456789012345678.0, "1.23456789012346E17"},
        {-0.0, "0"},
        {0.0, "0"},
        {0.0001, "0.0001"},          // last value in fixed form
        {0.00012345, "0.00012345"},
        {-1.23e-7, "-1.23E-7"},
        {0.1 + 0.2, "0.3"},          // 15 digits hide the binary noise
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {-2.5, "-2.5"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},              // 16 integer digits
        {99999999999999.99, "100000000000000"}, // rounding carries into a new digit
        {999999999999999.9, "1E15"},
        {123.456, "123.456"},
        {1e100, "1E100"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::FloatToStr(c.value), QString::fromLatin1(c.text)) << c.text;
}

// A float must be rounded to 7 digits in its own right. Widened to double, 0.1f reads
// 0.100000001490116 at 15 digits, so passing it through FloatToStr would fail the first row.
// 9999999 has seven integer digits and stays fixed; 12345678 has eight and turns into 1.234568E7.
TEST(NumText, SingleToStrSevenDigits)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.1f, "0.1"}, {1.5f, "1.5"}, {3.14159265f, "3.141593"}, {12345678.f, "1.234568E7"},
        {-0.0f, "0"},  {1e-5f, "1E-5"}, {9999999.f, "9999999"}, {0.3f, "0.3"}, {-20.05f, "-20.05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::SingleToStr(c.value), QString::fromLatin1(c.text)) << c.text;
}

// Rounding follows the decimal number a reader sees, not the stored binary value. 1.005 is stored
// slightly below that, so rounding the stored bits would give 1.00 instead of 1.01. Only one
// rounding step is allowed: 0.049 at one decimal is 0.0, whereas going through 0.05 would give
// 0.1.
TEST(NumText, FormatFixedRoundsTheDecimalHalfAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {2.675, 2, "2.68"},   // the double lies just below 2.675
        {1.005, 2, "1.01"},
        {-1.005, 2, "-1.01"},
        {0.5, 0, "1"},
        {-0.5, 0, "-1"},
        {1.45, 1, "1.5"},
        {99.5, 0, "100"},
        {9.995, 2, "10.00"},
        {0.05, 1, "0.1"},
        {0.049, 1, "0.0"},
        {0.001, 2, "0.00"},
        {-0.001, 2, "0.00"},  // no "-0.00"
        {0, 3, "0.000"},
        {12.3, 3, "12.300"},
        {123.456, 0, "123"},
        {1234.5678, -1, "1235"}, // negative decimals count as none
        {1e20, 2, "100000000000000000000.00"},
        {1.5e-7, 8, "0.00000015"},
        {-1234567.891, 2, "-1234567.89"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::FormatFixed(c.value, c.decimals), QString::fromLatin1(c.text))
            << c.value << " / " << c.decimals;
}

TEST(NumText, ParseRealIsStrict)
{
    struct Valid {
        const char* text;
        double value;
    };
    const Valid valid[] = {
        {"1", 1}, {"-2.5", -2.5}, {"1e3", 1000}, {" 3.0 ", 3}, {"+4", 4}, {".5", 0.5},
        {"1.", 1}, {"1E-2", 0.01}, {"-0", 0}, {"007", 7}, {"\t12.5\n", 12.5},
    };
    for (const Valid& c : valid) {
        const auto v = plat::ParseReal(QString::fromUtf8(c.text));
        // Fatal on purpose: the next line dereferences the optional, which must not be empty.
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        EXPECT_TRUE(plat::IsReal(QString::fromUtf8(c.text))) << c.text;
    }
    // Each row breaks one rule, such as a decimal comma, a hex prefix, an exponent without digits
    // or a point without digits. The full-width digits catch a parser that takes any Unicode
    // digit, and 1e999 is well formed but overflows a double.
    const char* invalid[] = {
        "", " ", "abc", "1,5", "0x10", "$10", "inf", "nan", "1e", "e3", "1.2.3", "--1", "1 2", "+", ".",
        "-.", "1e+", "12a", "１２", "1e999",
    };
    for (const char* text : invalid) {
        EXPECT_FALSE(plat::ParseReal(QString::fromUtf8(text)).has_value()) << text;
        EXPECT_FALSE(plat::IsReal(QString::fromUtf8(text))) << text;
        // No row could be read as -9, so getting it back shows that the text was refused and the
        // fallback used.
        EXPECT_DOUBLE_EQ(plat::StrToFloatDef(QString::fromUtf8(text), -9), -9) << text;
    }
}

// The controller's registers are Singles: a real number beyond their range is no
// value for them, however well it reads as a double.
TEST(NumText, SinglesAreRealsWithinTheFloatRange)
{
    // The rows sit close to the largest float, about 3.40282347e38: 3.4028234e38 fits and 3.5e38
    // does not. The 40-digit integer is about 1.2e39, so it is refused for its size and not for
    // its length.
    struct C {
        const char* text;
        bool single;
    } cases[] = {
        {"300", true}, {"-0.025", true}, {"3.4028234e38", true}, {"-3.4028234e38", true},
        {"1e-50", true}, // underflows to 0 like any Single, but is finite
        {"1e39", false}, {"-1e39", false}, {"3.5e38", false},
        {"1234567890123456789012345678901234567890", false},
        {"abc", false}, {"", false}, {"1e999", false},
    };
    for (const C& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(plat::IsSingle(text), c.single) << c.text;
        // The check and the parser must agree on each row, or a caller could pass IsSingle and
        // still get no value.
        const auto v = plat::ParseSingle(text);
        EXPECT_EQ(v.has_value(), c.single) << c.text;
        if (v)
            EXPECT_TRUE(std::isfinite(*v)) << c.text;
    }
    EXPECT_FALSE(plat::FitsSingle(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(plat::FitsSingle(std::nan("")));
    // The largest float itself is inside the range, so the bound is inclusive.
    EXPECT_TRUE(plat::FitsSingle(double(std::numeric_limits<float>::max())));
}

TEST(NumText, IntegersDecimalAndRanges)
{
    EXPECT_EQ(plat::ParseInt(" 8 "), 8);
    EXPECT_EQ(plat::ParseInt("+3"), 3);
    // The lowest 64-bit value has a magnitude one above the highest, so a parser that reads the
    // digits as a positive number and then negates would overflow here.
    EXPECT_EQ(plat::ParseInt("-9223372036854775808"), std::numeric_limits<long long>::min());
    const char* notInt[] = {"1.0", "1e3", "$10", "0x10", "", "-", "9223372036854775808", "1 0"};
    for (const char* text : notInt)
        EXPECT_FALSE(plat::ParseInt(text).has_value()) << text;

    struct IsIntCase {
        const char* text;
        bool isInt;
    };
    // IsInt is narrower than ParseInt: it takes the 32-bit range only, so 2147483648 is refused
    // here although it fits a long long.
    const IsIntCase isInt[] = {
        {"2147483647", true}, {"-2147483648", true}, {"2147483648", false}, {"12", true},
        {" -5 ", true}, {"1.5", false}, {"$10", false}, {"", false},
    };
    for (const IsIntCase& c : isInt)
        EXPECT_EQ(plat::IsInt(c.text), c.isInt) << c.text;
    EXPECT_TRUE(plat::IsReal("12")); // an integer is a real

    struct DefCase {
        const char* text;
        int value;
    };
    // Unlike ParseInt, this conversion reads hex after $ or 0x, as a 32-bit pattern: $FFFFFFFF is
    // -1, while $100000000 needs 33 bits and gives the fallback. A decimal number must fit a
    // signed int. A sign goes before the prefix, so -$10 is -16, but a blank after the sign is
    // refused.
    const DefCase defs[] = {
        {" 42 ", 42}, {"-17", -17}, {"$FF", 255}, {"0x10", 16}, {"0X1f", 31}, {"$FFFFFFFF", -1},
        {"-$10", -16}, {"-2147483648", std::numeric_limits<int>::min()}, {"2147483648", -1234},
        {"$100000000", -1234}, {"12a", -1234}, {"", -1234}, {"$", -1234}, {"1.0", -1234}, {"- 5", -1234},
    };
    for (const DefCase& c : defs)
        EXPECT_EQ(plat::StrToIntDef(c.text, -1234), c.value) << c.text;
}

TEST(NumText, SplitStrAndListToStr)
{
    struct Case {
        const char* text;
        const char* delim;
        QStringList parts;
    };
    // Text with n delimiters gives n + 1 parts, empty ones included, but empty text gives an empty
    // list and not one empty part. Delimiters such as {|} are full of regular expression
    // characters and must be matched literally.
    const Case cases[] = {
        {"", "{|}", {}},
        {"a{|}b", "{|}", {"a", "b"}},
        {"a{|}", "{|}", {"a", ""}},
        {"{|}a", "{|}", {"", "a"}},
        {"a{|}{|}b", "{|}", {"a", "", "b"}},
        {"abc", "{|}", {"abc"}},
        {" a [(\\/)] b ", "[(\\/)]", {" a ", " b "}}, // parts are not trimmed
        {"x=1(|)y=2", "(|)", {"x=1", "y=2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::SplitStr(c.text, c.delim), c.parts) << c.text;
        if (!c.parts.isEmpty()) {
            // Joining must restore the text exactly, which works only if the split kept the empty
            // parts and the blanks.
            EXPECT_EQ(plat::ListToStr(c.parts, c.delim), QString::fromUtf8(c.text)) << c.text;
        }
    }
}

} // namespace
