// Rounding by rule: the interval text, the editor's checks and ordering, and the
// rounding itself (decimal ties, negative values, zero, bounds and steps).
#include <gtest/gtest.h>

#include "main/core/rounding/rounding.h"

namespace {

struct RoundCase {
    const char* value;
    const char* rule;
    const char* expected;
};

class RoundByRuleTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundByRuleTest, RoundsByTheFirstIntervalThatHoldsTheValue)
{
    const RoundCase& c = GetParam();
    EXPECT_EQ(RoundByRule(QString::fromUtf8(c.value), QString::fromUtf8(c.rule)), QString::fromUtf8(c.expected))
        << "value " << c.value << " rule " << c.rule;
}

INSTANTIATE_TEST_SUITE_P(Table, RoundByRuleTest, ::testing::Values(
    // the default rule and plain steps
    RoundCase{"12.345", "(~)0.01", "12.35"},
    RoundCase{"1.234", "", "1.23"},
    RoundCase{" 3.3 ", "(~)0.50", "3.50"},          // a step written with a trailing zero prints it
    RoundCase{"12", "(~)5", "10"},
    RoundCase{"12.5", "(~)5", "15"},
    RoundCase{"1234.5", "(1000~)10", "1230"},
    RoundCase{"1235", "(1000~)10", "1240"},
    RoundCase{"0.125", "(~)0.25", "0.25"},
    // ties are decided on the decimal value, not on its binary approximation
    RoundCase{"7.45", "(~)0.1", "7.5"},
    RoundCase{"2.675", "(~)0.01", "2.68"},
    RoundCase{"1.005", "(~)0.01", "1.01"},
    RoundCase{"0.285", "(~)0.01", "0.29"},
    RoundCase{"123456789.125", "(~)0.01", "123456789.13"},
    // negative values round like their magnitude and keep the sign
    RoundCase{"-2.7", "(~)1", "-3"},
    RoundCase{"-2.3", "(~)1", "-2"},
    RoundCase{"-2.5", "(~)1", "-3"},
    RoundCase{"-7.45", "(~)0.1", "-7.5"},
    RoundCase{"-0.004", "(~)0.01", "0.00"},         // no negative zero
    // zero, empty and texts that are no number
    RoundCase{"0", "[0~100)1", "0.00"},
    RoundCase{"0.000", "(~)5", "0.00"},
    RoundCase{"-0", "(~)0.1", "0.00"},
    RoundCase{"", "(~)0.01", ""},
    RoundCase{" 断后 ", "(~)0.01", "断后"},
    // interval ends and the first matching interval
    RoundCase{"99.5", "[0~100)1;[100~)5", "100"},
    RoundCase{"100", "[0~100)1;[100~)5", "100"},
    RoundCase{"102.4", "[0~100)1;[100~)5", "100"},
    RoundCase{"102.5", "[0~100)1;[100~)5", "105"},
    RoundCase{"-3", "[0~100)1;[100~)5", "-3"},      // outside every interval: unrounded
    RoundCase{" 250.456 ", "[0~100)1", "250.456"},
    RoundCase{"10", "(0~10]1;(10~20]0.5", "10"},
    RoundCase{"10.0001", "(0~10]1;(10~20]0.5", "10.0"},
    RoundCase{"10", "(0~10)1;[10~20]0.5", "10.0"},
    RoundCase{"200", "(~200]1;(200~1000]5;(1000~)10;", "200"},
    RoundCase{"202.4", "(~200]1;(200~1000]5;(1000~)10;", "200"},
    RoundCase{"202.5", "(~200]1;(200~1000]5;(1000~)10;", "205"},
    // blanks separate intervals like ";"
    RoundCase{"102.5", "[0~100)1 [100~)5", "105"},
    // a broken interval holds nothing; a step that cannot round leaves the value
    RoundCase{"2.4", "abc;(~)1", "2"},
    RoundCase{"2.45", "(~)0", "2.45"},
    RoundCase{"2.45", "(~)-1", "2.45"},
    // exponent texts as the number-to-text conversion writes large values
    RoundCase{"1.5E20", "(~)1", "150000000000000000000"},
    RoundCase{"1E-5", "(~)0.01", "0.00"}));

TEST(RoundToStepTest, TableOfSteps)
{
    struct {
        const char* value;
        const char* step;
        const char* expected;
    } cases[] = {
        {"2.675", "0.01", "2.68"}, {"-2.7", "1", "-3"}, {"", "", "0"},    {"4.4", "", "4"},
        {"5", "0", "5"},           {"5", "x", "5"},    {"9.95", "0.1", "10.0"}, {"0.3", "0.25", "0.25"},
        {"0.0049", "1E-3", "0"},   // more significant decimals than the step shows
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToStep(QString::fromUtf8(c.value), QString::fromUtf8(c.step)), QString::fromUtf8(c.expected))
            << c.value << " by " << c.step;
}

TEST(StepDecimalsTest, CountsTheDigitsAfterThePointAsWritten)
{
    EXPECT_EQ(StepDecimals("0.01"), 2);
    EXPECT_EQ(StepDecimals("0.50"), 2);
    EXPECT_EQ(StepDecimals("5"), 0);
    EXPECT_EQ(StepDecimals("1.0"), 1);
    EXPECT_EQ(StepDecimals(" "), 0);
}

struct IntervalCase {
    const char* text;
    bool valid;
    int down;
    const char* downValue;
    int up;
    const char* upValue;
    const char* step;
    const char* printed;
};

TEST(ParseModifyDataTest, ParsesAndPrintsIntervals)
{
    const IntervalCase cases[] = {
        {"(~)0.01", true, 0, "-3.4E38", 0, "3.4E38", "0.01", "(~)0.01"},
        {"[0~200)1", true, 1, "0", 0, "200", "1", "[0~200)1"},
        {"(1000~]10", true, 0, "1000", 1, "3.4E38", "10", "(1000~]10"},
        {"[-5~5]0.5", true, 1, "-5", 1, "5", "0.5", "[-5~5]0.5"},
        {"0~10)1", false, -1, "", 0, "10", "1", ""},     // no opening bracket
        {"(0~10", false, 0, "0", -1, "", "", ""},        // no closing bracket
        {"(0~10)", false, 0, "0", 0, "10", "", ""},      // no step
        {"(0,10)1", false, 0, "-3.4E38", 0, "3.4E38", "1", ""}, // no "~"
    };
    for (const auto& c : cases) {
        TModifyData d;
        ClearModifyData(d);
        ParseModifyData(QString::fromUtf8(c.text), d);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(d.IsVaild, c.valid);
        EXPECT_EQ(d.FDownQJ, c.down);
        EXPECT_EQ(d.sDownValue, QString::fromUtf8(c.downValue));
        EXPECT_EQ(d.FUpQJ, c.up);
        EXPECT_EQ(d.sUpValue, QString::fromUtf8(c.upValue));
        EXPECT_EQ(d.sMdyValue, QString::fromUtf8(c.step));
        EXPECT_EQ(ModifyDataToStr(d), QString::fromUtf8(c.printed));
    }
}

TEST(ParseModifyDataTest, ClearAndBrackets)
{
    TModifyData d;
    ParseModifyData("[1~2]3", d);
    ClearModifyData(d);
    EXPECT_FALSE(d.IsVaild);
    EXPECT_EQ(d.FUpQJ, -1);
    EXPECT_EQ(d.FDownQJ, -1);
    EXPECT_TRUE(d.sUpValue.isEmpty() && d.sDownValue.isEmpty() && d.sMdyValue.isEmpty());
    EXPECT_EQ(BracketChar(1, 1), QLatin1Char('['));
    EXPECT_EQ(BracketChar(0, 1), QLatin1Char('('));
    EXPECT_EQ(BracketChar(1, 2), QLatin1Char(']'));
    EXPECT_EQ(BracketChar(-1, 2), QLatin1Char(')'));
}

TModifyData Interval(const char* text)
{
    TModifyData d;
    ClearModifyData(d);
    ParseModifyData(QString::fromUtf8(text), d);
    return d;
}

TEST(CheckModifyOverlapTest, TableOfCandidates)
{
    struct {
        const char* list;
        const char* candidate;
        bool free;
    } cases[] = {
        {"[0~10)1", "[10~20)1", true},
        {"[0~10]1", "[10~20)1", false},          // both touching ends included
        {"[0~10)1;[20~30)1", "[5~8)1", false},   // inside an interval
        {"[0~10)1;[20~30)1", "[10~20)1", true},
        {"[10~20)1", "[0~30)1", true},            // encloses without an end inside: passes
        {"[10~20)1", "(~15)1", false},
        {"(~)0.01", "[0~1)1", false},
        {"", "[0~1)1", false},                    // nothing to check against
        {"[0~10)1", "0~10)1", false},             // invalid candidate
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckModifyOverlap(QString::fromUtf8(c.list), Interval(c.candidate)), c.free)
            << c.list << " / " << c.candidate;
}

TEST(CheckModifyOverlapTest, BoundThatIsNoNumberIsAnError)
{
    EXPECT_THROW(CheckModifyOverlap("[0~abc)1", Interval("[10~20)1")), RuleTextError);
}

TEST(CheckRoundStepTest, AcceptsStepsWithAtMostTwoDigits)
{
    for (const char* ok : {"0.01", "0.5", "0.25", "5", "10", "2.5", "100"})
        EXPECT_TRUE(CheckRoundStep(ok)) << ok;
    for (const char* bad : {"0.125", "12.5", "", "0", "-1", "0.00"})
        EXPECT_FALSE(CheckRoundStep(bad)) << bad;
    EXPECT_THROW(CheckRoundStep("abc"), RuleTextError);
}

TEST(RuleListToTextTest, OrdersByLowerBound)
{
    EXPECT_EQ(RuleListToText("(10~20]1;(~10]0.5"), "(~10]0.5;(10~20]1;");
    EXPECT_EQ(RuleListToText("(~)0.01"), "(~)0.01");
    EXPECT_EQ(RuleListToText("(~)0.01;"), "(~)0.01");
    EXPECT_EQ(RuleListToText(""), "");
    // equal lower bounds: the later item comes first
    EXPECT_EQ(RuleListToText("[0~5)1;[0~10)2"), "[0~10)2;[0~5)1;");
    EXPECT_EQ(RuleListToText("[100~)5;[0~100)1;(1000~)10"), "[0~100)1;[100~)5;(1000~)10;");
}

TEST(SplitRuleListTest, OneLinePerInterval)
{
    QStringList lines{"old"};
    SplitRuleList("(~)0.01", lines);
    EXPECT_EQ(lines, QStringList{"(~)=0.01"});
    SplitRuleList("[0~100)1;[100~)5;", lines);
    EXPECT_EQ(lines, (QStringList{"[0~100)=1", "[100~)=5"}));
    SplitRuleList("[0~1]2;x", lines); // an item without a bracket repeats the line before
    EXPECT_EQ(lines, (QStringList{"[0~1]=2", "[0~1]=2"}));
    SplitRuleList("(0~1]2", lines);    // "]" wins over ")"
    EXPECT_EQ(lines, QStringList{"(0~1]=2"});
}

TEST(SplitRuleItemsTest, DelimitedTextSplitting)
{
    EXPECT_EQ(SplitRuleItems("a;;b"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(SplitRuleItems("a b;\"c d\";"), (QStringList{"a", "b", "c d", ""}));
    EXPECT_EQ(RuleItems(" ;a; ;b; "), (QStringList{"a", "b"}));
}

} // namespace
