/*
 * Exercises the core's small helpers: text to record conversions, character and key filters,
 * look-ups in a grid, checks of edited numbers, and folder and ini lists. Most tests are tables,
 * where a target is preset with recognisable values and the helper must change just the parts its
 * input covers. The grid tests share one sample grid, the edit checks catch their messages in a
 * scripted prompt, and the folder test works on real files under a test home.
 */
#include <QDir>

#include "core_test_home.h"
#include "main/core/edit_checks.h"
#include "main/core/folders.h"
#include "main/core/grid_model.h"
#include "main/core/scripted_prompt.h"
#include "main/core/text_codecs.h"

namespace {

TEST(TextCodecs, TemplateTextIntoModule)
{
    // The parts are split by this longer sign, so the {|} inside the first two parts survives as
    // ordinary content.
    const QString sep = "[(\\/)]";
    struct {
        const char* name;
        QString text;
        FModule want;
    } cases[] = {
        {"all eight parts, trimmed",
         " 抗压强度{|}尺寸 " + sep + " 28{|}150 " + sep + "3" + sep + "立方体" + sep + "150" + sep + " 150.5 " + sep + sep + "res ",
         {"抗压强度{|}尺寸", "28{|}150", 3, "立方体", 150, 150.5f, 0, "res"}},
        {"seven parts keep the reserve", "p" + sep + "v" + sep + sep + "圆柱" + sep + sep + "2" + sep + "3",
         {"p", "v", 1, "圆柱", 0, 2, 3, "keep"}},
        {"cut short: the rest reads as empty", "p" + sep + "v", {"p", "v", 1, "", 0, 0, 0, "keep"}},
        {"invalid numbers take their defaults", "p" + sep + "v" + sep + "x" + sep + "s" + sep + "a" + sep + "1e" + sep + "-",
         {"p", "v", 1, "s", 0, 0, 0, "keep"}},
        {"empty text changes nothing", "   ", {"old", "old", 9, "old", 9, 9, 9, "keep"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Presets no case expects from parsing, so a field that was skipped can be told from one
        // set to its default. Missing or invalid parts give count 1 and dimensions 0; the reserve
        // changes only when an eighth part exists.
        FModule m{"old", "old", 9, "old", 9, 9, 9, "keep"};
        ParseModuleParam(c.text, m);
        EXPECT_EQ(m.mParam, c.want.mParam);
        EXPECT_EQ(m.mValue, c.want.mValue);
        EXPECT_EQ(m.sCount, c.want.sCount);
        EXPECT_EQ(m.shape, c.want.shape);
        EXPECT_FLOAT_EQ(m.v1, c.want.v1);
        EXPECT_FLOAT_EQ(m.v2, c.want.v2);
        EXPECT_FLOAT_EQ(m.v3, c.want.v3);
        EXPECT_EQ(m.reserve, c.want.reserve);
    }
}

TEST(TextCodecs, ShapeSettingText)
{
    EXPECT_EQ(ChartParamToStr({1, 10, 10, 0}), QStringLiteral("1{|}10{|}10{|}0"));
    // The stored Single, not the typed decimal, is written.
    EXPECT_EQ(ChartParamToStr({-1, 0.1f, 2.5f, 100}), QStringLiteral("-1{|}0.100000001490116{|}2.5{|}100"));

    // Empty text and empty parts are different: "" sets the flag to -1 and leaves the dimensions,
    // while "{|}{|}{|}" sets flag and dimensions to 0. Missing parts also read as 0.
    struct {
        const char* text;
        ShapeSetting want;
    } cases[] = {
        {"", {-1, 7, 8, 9}}, // empty: flag -1, dimensions untouched
        {"1{|}10{|}10{|}0", {1, 10, 10, 0}},
        {"0{|}150{|}150.5{|}300", {0, 150, 150.5f, 300}},
        {"{|}{|}{|}", {0, 0, 0, 0}},
        {"1{|}2", {1, 2, 0, 0}},
        {"-1{|}0.100000001490116{|}2.5{|}100", {-1, 0.1f, 2.5f, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ShapeSetting s{5, 7, 8, 9};
        StrToChartParam(QString::fromUtf8(c.text), s);
        EXPECT_EQ(s.flag, c.want.flag);
        // Compared exactly, because the 15 digits written for 0.1f must read back as the same
        // Single.
        EXPECT_EQ(s.v1, c.want.v1);
        EXPECT_EQ(s.v2, c.want.v2);
        EXPECT_EQ(s.v3, c.want.v3);
    }
}

TEST(TextCodecs, TestTypeEntryIntoRecord)
{
    FExpTypeInfo info;
    // Marks two fields the text does not cover. The input's eighth part is 1, and TypeSign1
    // staying 42 shows that it is not stored there.
    info.TypeSign1 = 42;
    info.ExpID = "keep";
    StrToExpTypeInfo(" 钢筋拉伸 {|}拉伸试验{|} d {|}1{|}GB/T 228{|}steel{|}默认{|}1", info);
    EXPECT_EQ(info.ExpName, QStringLiteral("钢筋拉伸"));
    EXPECT_EQ(info.ExpType, QStringLiteral("拉伸试验"));
    EXPECT_EQ(info.Desc, QStringLiteral("d"));
    EXPECT_EQ(info.IsActive, 1);
    EXPECT_EQ(info.Standard, QStringLiteral("GB/T 228"));
    EXPECT_EQ(info.DirName, QStringLiteral("steel"));
    EXPECT_EQ(info.DefModule, QStringLiteral("默认"));
    EXPECT_EQ(info.TypeSign1, 42); // other fields stay
    EXPECT_EQ(info.ExpID, QStringLiteral("keep"));

    // Six parts clear DefModule instead of keeping 默认 from the call before.
    StrToExpTypeInfo("a{|}b{|}c{|}0{|}s{|}d", info);
    EXPECT_EQ(info.IsActive, 0);
    EXPECT_EQ(info.DefModule, QString()); // fewer than seven parts

    // Empty text leaves the whole record as it was, so the name "a" from the previous call is
    // still there.
    StrToExpTypeInfo("", info);
    EXPECT_EQ(info.ExpName, QStringLiteral("a"));
}

// StripChar returns a new text and also trims its ends; DeleteChar edits in place and keeps outer
// blanks. With '-' removed, " -x- " becomes "x" in the first and " x " in the second.
TEST(TextCodecs, CharacterRemoval)
{
    struct {
        const char* in;
        char ch;
        const char* stripped;
        const char* deleted;
    } cases[] = {
        {"-12-3-", '-', "123", "123"},
        {" -x- ", '-', "x", " x "},
        {" 1,2 ", ',', "12", " 12 "},
        {" a b ", ' ', "ab", "ab"},
        {"   ", ',', "", "   "}, // blank text: DeleteChar leaves it alone
        {",", ',', "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(StripChar(QString::fromUtf8(c.in), QLatin1Char(c.ch)), QString::fromUtf8(c.stripped));
        QString t = QString::fromUtf8(c.in);
        DeleteChar(t, QLatin1Char(c.ch));
        EXPECT_EQ(t, QString::fromUtf8(c.deleted));
    }
}

// The key is passed by reference and set to 0 when refused. Backspace (8) and Enter (13) pass; a
// point passes only while the text has none. A minus is refused, so negative numbers cannot be
// typed through this filter.
TEST(TextCodecs, NumericKeyFilterPassesDigitsAndOnePoint)
{
    struct {
        const char* text;
        char16_t key;
        bool passes;
    } cases[] = {
        {"12", u'5', true},  {"12", u'0', true},  {"", 8, true},      {"1.5", 13, true},
        {"12", u'.', true},  {" ", u'.', true},   {"1.2", u'.', false}, {"12", u'a', false},
        {"12", u'-', false}, {"12", u',', false}, {"12", u'e', false},  {"", u' ', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(int(c.key)));
        QChar key(c.key);
        NumericKeyFilter(QString::fromUtf8(c.text), key);
        EXPECT_EQ(key, c.passes ? QChar(c.key) : QChar(0));
    }
}

// Cells are addressed as column, row. Row 0 is the header, column 1 holds the name, 2 the value
// and 10 the shape. Rows 1 and 3 share a name but differ in value and shape, and some texts carry
// blanks to test trimming.
GridModel ParamGrid()
{
    GridModel g(11, 1);
    g.setCell(1, 0, "名称");
    g.setCell(2, 0, "值");
    g.appendRow({"1", " 屈服强度 ", "100 ", "", "", "", "", "", "", "", "圆形"});
    g.appendRow({"2", "抗拉强度", "200", "", "", "", "", "", "", "", "无关"});
    g.appendRow({"3", "屈服强度", "300", "", "", "", "", "", "", "", "无关"});
    return g;
}

TEST(GridHelpers, NameLookUpsTakeTheFirstMatchingDataRow)
{
    GridModel g = ParamGrid();
    struct {
        const char* name;
        int row;
        const char* value;
    } cases[] = {
        {"屈服强度", 1, "100"}, // two rows share the name: the first
        {" 抗拉强度 ", 2, "200"},
        {"名称", -1, ""}, // the header row is no data row
        {"伸长率", -1, ""},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindGridRow(&g, QString::fromUtf8(c.name)), c.row);
        EXPECT_EQ(GetGridParam(&g, QString::fromUtf8(c.name)), QString::fromUtf8(c.value));
    }

    // Writes only to the first row of that name: row 1 changes and row 3 keeps 300.
    SetGridParam(&g, " 屈服强度", "111");
    EXPECT_EQ(g.cell(2, 1), QStringLiteral("111"));
    EXPECT_EQ(g.cell(2, 3), QStringLiteral("300"));
    // An unknown name and the header's own name are both ignored, so no row is added and the
    // header text stays.
    SetGridParam(&g, "伸长率", "9");
    SetGridParam(&g, "名称", "9");
    EXPECT_EQ(g.cell(2, 0), QStringLiteral("值"));

    GridModel headerOnly(3, 1);
    headerOnly.setCell(1, 0, "屈服强度");
    EXPECT_EQ(FindGridRow(&headerOnly, "屈服强度"), -1);
    EXPECT_EQ(FindGridRow(nullptr, "屈服强度"), -1);
    EXPECT_EQ(GetGridParam(nullptr, "屈服强度"), QString());
    SetGridParam(nullptr, "x", "y"); // no grid: nothing
}

// Name, value and shape must match in the same row after trimming, which is how row 3 is found
// although row 1 has the same name.
TEST(GridHelpers, SeriesRowMatchesThreeColumns)
{
    const GridModel g = ParamGrid();
    EXPECT_EQ(FindSeriesRow(&g, "屈服强度", "300", "无关"), 3);
    EXPECT_EQ(FindSeriesRow(&g, " 屈服强度", "100", " 圆形 "), 1);
    EXPECT_EQ(FindSeriesRow(&g, "屈服强度", "100", "无关"), -1);
    EXPECT_EQ(FindSeriesRow(nullptr, "a", "b", "c"), -1);
    // Reading column 10 of a three-column grid gives an empty text, so the wanted "c" fails to
    // match without any access outside the grid.
    GridModel narrow(3, 2); // no column 10: nothing matches a non-empty text there
    narrow.setCell(1, 1, "a");
    narrow.setCell(2, 1, "b");
    EXPECT_EQ(FindSeriesRow(&narrow, "a", "b", "c"), -1);
}

TEST(GridHelpers, ModelResizesAndIgnoresOutsideCells)
{
    GridModel g(2, 2);
    g.setCell(1, 1, "x");
    g.setCell(5, 1, "outside");
    g.setCell(0, -1, "outside");
    EXPECT_EQ(g.cell(5, 1), QString());
    // Growing keeps existing cells and fills new ones with empty texts; shrinking drops the cells
    // cut off.
    g.setColCount(4);
    g.setRowCount(3);
    EXPECT_EQ(g.cell(1, 1), QStringLiteral("x"));
    EXPECT_EQ(g.row(2), QStringList({"", "", "", ""}));
    g.setColCount(1);
    EXPECT_EQ(g.cell(1, 1), QString());
    // Returns the index of the new row, 3 after rows 0 to 2, and cuts the values to the current
    // column count.
    EXPECT_EQ(g.appendRow({"a", "b", "c"}), 3);
    EXPECT_EQ(g.row(3), QStringList({"a"}));
}

// The number check is stricter than usual float parsing: exponents are refused in either case, as
// is a decimal comma, while a sign and outer blanks are accepted.
TEST(EditChecks, NumbersAndIntegersWithTheirMessages)
{
    const QString number = QStringLiteral("该参数数值必须为数字，请确认！");
    const QString integer = QStringLiteral("该参数数值必须为整数，请确认！");
    struct {
        const char* text;
        bool isNumber;
        bool isInteger;
    } cases[] = {
        {"12.5", true, false}, {" -3 ", true, true}, {"0", true, true},   {"1e3", false, false},
        {"1E3", false, false}, {"abc", false, false}, {"1,5", false, false}, {"+7", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Declared before the scope, so the prompt outlives the scope that routes messages to it.
        ScriptedPrompt prompt;
        PromptScope scope(&prompt);
        int focused = 0;
        const auto focus = [&] { ++focused; };

        EXPECT_EQ(CheckEditNumber(QString::fromUtf8(c.text), focus), c.isNumber);
        EXPECT_EQ(CheckEditInteger(QString::fromUtf8(c.text), focus), c.isInteger);

        // The number check runs first, so "abc" expects both messages in this order, while "12.5"
        // expects just the integer one. Focus must return to the field once per message.
        QStringList want;
        if (!c.isNumber)
            want << number;
        if (!c.isInteger)
            want << integer;
        EXPECT_EQ(prompt.ShownTexts(), want);
        EXPECT_EQ(focused, want.size());
        for (const auto& r : prompt.Shown()) {
            EXPECT_EQ(r.caption, QStringLiteral("提  示"));
            EXPECT_EQ(r.kind, 1);
        }
    }

    ScriptedPrompt prompt;
    PromptScope scope(&prompt);
    EXPECT_FALSE(CheckEditNumber("  "));
    EXPECT_FALSE(CheckEditInteger(""));
    EXPECT_TRUE(prompt.Shown().empty()); // empty: refused without a message
}

class FolderHelpers : public CoreHome {};

TEST_F(FolderHelpers, SubFoldersReportListPickListAndDelete)
{
    QDir().mkpath(Path("types/b"));
    QDir().mkpath(Path("types/A"));
    QDir().mkpath(Path("types/.hidden"));
    WriteFile("types/file.txt", "x");
    // The link to a real folder, the hidden folder and the plain file must all be missing from the
    // list; the "stale" entry shows that the list is emptied first.
    QFile::link(Path("types/b"), Path("types/link"));
    QStringList out{"stale"};
    ListSubDirs(Path("types"), out);
    EXPECT_EQ(out, QStringList({"A", "b"}));
    ListSubDirs("", out);
    EXPECT_TRUE(out.isEmpty());

    // The entries come from Bin/setup.ini whatever the first argument says. Only [ReleReport]
    // counts, and values are trimmed before being joined as name=value.
    WriteFile("Bin/setup.ini", "[report]\nShowType=1\n[ReleReport]\n钢筋拉伸= r1.tsr \n混凝土抗压=r2.tsr\n");
    LoadReleReportList("ignored", out);
    EXPECT_EQ(out, QStringList({"钢筋拉伸=r1.tsr", "混凝土抗压=r2.tsr"}));

    // Returns the values of the named section without their keys. An empty value stays as an empty
    // choice, while an unknown section gives an empty list.
    WriteFile("ExpParam.ini", "[ExpParam]\nx=1\n[牌号]\n1=HRB400\n2= HRB500 \n3=\n");
    EXPECT_EQ(PickListChoices(Path("ExpParam.ini"), " 牌号 "), QStringList({"HRB400", "HRB500", ""}));
    EXPECT_TRUE(PickListChoices(Path("ExpParam.ini"), "等级").isEmpty());

    EXPECT_TRUE(DeleteFolder(Path("types")));
    EXPECT_FALSE(QDir(Path("types")).exists());
    // A blank path must be refused, because Qt takes an empty path as the current directory.
    EXPECT_FALSE(DeleteFolder("  "));
}

} // namespace
