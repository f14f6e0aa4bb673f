// The rounding rule editor's logic: the step check and the rule text after an
// interval is added or edited.
#include <gtest/gtest.h>

#include "main/core/rounding/rounding.h"
#include "main/testtypes/rule_editor.h"

namespace {

// Checks three parts of the rule editor: which steps it accepts, how an interval is merged into a
// rule text, and how an entry splits into name and shape. Interval builds the edit, turning an
// empty bound string into the open-bound constant and the include flags into 1 or 0. ComposeRule
// gets the rows of the existing rule, and its result is split into rows and joined again before
// the comparison.
TModifyData Interval(const char* low, bool lowIn, const char* up, bool upIn, const char* step)
{
    TModifyData d;
    d.IsVaild = true;
    d.sDownValue = *low ? QString::fromLatin1(low) : kOpenLowerBound;
    d.FDownQJ = lowIn ? 1 : 0;
    d.sUpValue = *up ? QString::fromLatin1(up) : kOpenUpperBound;
    d.FUpQJ = upIn ? 1 : 0;
    d.sMdyValue = QString::fromLatin1(step);
    return d;
}

TEST(RuleEditor, StepCheck)
{
    // Being a multiple of an accepted step is not enough: 15 is three times 5 and is refused, and
    // 0.25 passes while 0.125 does not.
    for (const char* ok : {"1", "5", "10", "20", "100", "0.5", "0.01", "0.05", "0.25"})
        EXPECT_TRUE(CheckModifyParamValue(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"15", "1.5", "0.125"})
        EXPECT_FALSE(CheckModifyParamValue(QString::fromLatin1(bad))) << bad;
}

TEST(RuleEditor, ComposedRulesAreOrderedAndRefuseOverlaps)
{
    struct Case {
        const char* existing;
        int edit;
        // Two intervals may touch when just one of them includes the shared bound: [0~10] fits
        // before (10~20], because 10 belongs to the first alone. The result is ordered by range,
        // so the added interval comes first there.
        TModifyData d;
        const char* rule; // "" for a refusal
    } cases[] = {
        {"", -1, Interval("", false, "", false, "0.01"), "(~)0.01;"},
        {"(~)0.01;", -1, Interval("0", true, "10", false, "0.1"), ""},
        {"", -1, Interval("0", true, "10", false, "0.1"), "[0~10)0.1;"},
        {"(10~20]0.5;", -1, Interval("0", true, "10", true, "0.1"), "[0~10]0.1;(10~20]0.5;"},
        // Editing a row checks it against the others only.
        {"(~200]1;(200~1000]5;(1000~)10;", 1, Interval("200", false, "1000", true, "100"),
         "(~200]1;(200~1000]100;(1000~)10;"},
    };
    for (const Case& c : cases) {
        QString rule, error;
        const bool ok = ComposeRule(RuleTextToRows(QString::fromUtf8(c.existing)), c.edit, c.d, rule, error);
        if (*c.rule == 0) {
            EXPECT_FALSE(ok) << c.existing;
            EXPECT_EQ(error, QStringLiteral("修约范围冲突！"));
            continue;
        }
        ASSERT_TRUE(ok) << c.existing << " " << error.toStdString();
        // What the editor stores: the rows of the composed text joined again.
        EXPECT_EQ(RowsToRuleText(RuleTextToRows(rule)), QString::fromUtf8(c.rule)) << c.existing;
    }
}

TEST(RuleEditor, EntriesSplitIntoNameAndShape)
{
    QString name, shape;
    SplitRuleEntry(QStringLiteral("屈服强度-----圆形"), name, shape);
    EXPECT_EQ(name, QStringLiteral("屈服强度"));
    EXPECT_EQ(shape, QStringLiteral("圆形"));
    // The same variables are used again, so shape must be overwritten: it still holds 圆形 from the
    // entry before.
    SplitRuleEntry(QStringLiteral("屈服强度"), name, shape);
    EXPECT_EQ(shape, QStringLiteral("无关"));
}

} // namespace
