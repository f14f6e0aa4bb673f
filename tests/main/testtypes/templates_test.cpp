// Group templates and option lists.
#include "testtypes_home.h"

#include "main/core/state.h"
#include "main/testtypes/group_templates.h"
#include "main/testtypes/new_group.h"
#include "main/testtypes/option_lists.h"
#include "platform/ini.h"

namespace {

// Checks group templates, from saving through choosing to the test group created from them, and
// the option lists behind a template's values. The dialog models work on grids whose row 0 is the
// heading, with cells addressed as column, then row. Templates live in the type's parameter
// database, while the defaults are kept in its settings file, the catalogue row and CurExpType, so
// tests look into several stores after one action. Most steps need OpenType first, because the
// paths depend on the current type.
class TemplatesTest : public TestTypesHome {
protected:
    QString Db() const { return TypeDb.ExpParam; }
    QString Ini(const QString& section, const QString& key) const
    {
        return plat::IniFile(CurExpParamIniPath()).readString(section, key);
    }
};

TEST_F(TemplatesTest, SavedTemplateIsAppliedToTheNextGroup)
{
    OpenType(kConcreteID);
    TemplateDialogModel m(1);
    ASSERT_FALSE(m.Selected().isEmpty());
    ASSERT_TRUE(m.NewTemplate("C40试件"));
    // Three columns and the heading row; the rows appended next become rows 1 and 2.
    m.grid = GridModel(3, 1);
    m.grid.appendRow({"1", "强度等级", "C40"});
    m.grid.appendRow({"2", "试件龄期(天)", "28"});
    m.SaveSelected();
    EXPECT_EQ(prompt_.Last()->text, "保存完毕！");
    // Names and values are stored as two separate lists and paired by position, so both must keep
    // the same order and length.
    EXPECT_EQ(Value(Db(), "select mParam from moduleInfo where moduleName = 'C40试件'"), "强度等级{|}试件龄期(天)");
    EXPECT_EQ(Value(Db(), "select mValue from moduleInfo where moduleName = 'C40试件'"), "C40{|}28");

    // chosen from the new-group dialog and made the default
    NewGroupForm form = InitNewGroupForm();
    TemplateDialogModel pick(2);
    pick.Open("C40试件");
    EXPECT_EQ(pick.count, "3"); // from the type's settings, not from the template
    EXPECT_EQ(pick.grid.cell(2, 1), "C40");
    pick.count = "6";
    // One call fills the form and also writes the defaults: name and count to the settings file,
    // the name to the catalogue row and to CurExpType as well. makeDefault is not touched in this
    // test, and the defaults change all the same.
    ASSERT_TRUE(pick.Choose(&form));
    EXPECT_EQ(form.moduleCaption, "试验组模板：C40试件");
    EXPECT_EQ(form.count, "6");
    EXPECT_EQ(Ini("BaseParam", "DefModule"), "C40试件");
    EXPECT_EQ(Ini("BaseParam", "SampleCount"), "6");
    EXPECT_EQ(Value(TypeListDbPath(), "select moduleName from ExpTypeList where ExpID = ?", {kConcreteID}), "C40试件");
    EXPECT_EQ(CurExpType.DefModule, "C40试件");

    {
        NewGroupHost none;
        form.series = "T-1";
        ASSERT_EQ(CreateTestGroup(form, none), NewGroupResult::Created);
        // Asked for after the creation, so that the path is that of the new group.
        const QString group = CurGroupDbPath();
        EXPECT_EQ(Value(group, "select pValue from SeriesParam where pName = '强度等级'"), "C40");
        EXPECT_EQ(Value(group, "select pValue from SeriesParam where pName = '试件龄期(天)'"), "28");
    }
}

TEST_F(TemplatesTest, DefaultTemplateWithShapeSizes)
{
    OpenType(kRebarID);
    NewGroupForm form = InitNewGroupForm(); // fills ShapeParamList
    TemplateDialogModel pick(2);
    EXPECT_EQ(pick.Selected(), "HRB400E");
    EXPECT_TRUE(pick.ShapePanelVisible());
    EXPECT_EQ(pick.Shape(), "圆形");
    pick.sizes = {"16", "", ""};
    pick.makeDefault = true;
    ASSERT_TRUE(pick.Choose(&form));
    EXPECT_EQ(Ini("BaseParam", "DefShape"), "圆形");
    // The leading 1 is the shape's flag, followed by the three sizes; the two left empty are
    // stored as 0.
    EXPECT_EQ(Ini("ShapeParam", "圆形"), "1{|}16{|}0{|}0");
    EXPECT_EQ(form.dims[0], "16");
    // without the default box nothing of the type changes
    TemplateDialogModel again(2);
    again.sizes = {"25", "", ""};
    again.makeDefault = false;
    ASSERT_TRUE(again.Choose(&form));
    // The 25 reaches the form, but the settings file keeps the 16 from the first choice.
    EXPECT_EQ(Ini("ShapeParam", "圆形"), "1{|}16{|}0{|}0");
    EXPECT_EQ(form.dims[0], "25");
}

TEST_F(TemplatesTest, NamesRenameAndDelete)
{
    OpenType(kConcreteID);
    TemplateDialogModel m(1);
    const QStringList names = m.Names();
    ASSERT_GE(names.size(), 2);
    EXPECT_FALSE(m.NewTemplate(""));
    EXPECT_FALSE(m.NewTemplate(names[1])); // taken: that one is opened instead
    EXPECT_EQ(m.Selected(), names[1]);
    const QString def = Ini("BaseParam", "DefModule");
    ASSERT_TRUE(m.Rename(def, "改名模板"));
    EXPECT_EQ(Ini("BaseParam", "DefModule"), def); // the default keeps its old name
    EXPECT_TRUE(m.Names().contains("改名模板"));

    // The list of names was read before the rename, so the default's entry in it no longer exists.
    // Open the first name unless that was the default, and otherwise the second.
    m.Open(names.contains(def) && def != names[0] ? names[0] : names[1]);
    const QString doomed = m.Selected();
    // Makes the template to be deleted the default, so that the deletion has a default to clear in
    // both the settings file and the catalogue.
    plat::IniFile(CurExpParamIniPath()).writeString("BaseParam", "DefModule", doomed);
    // Answer 7 declines the question and leaves the template alone; answer 6 confirms it.
    prompt_.AnswerBox(7);
    EXPECT_FALSE(m.DeleteSelected());
    prompt_.AnswerBox(6);
    EXPECT_TRUE(m.DeleteSelected());
    EXPECT_EQ(Count(Db(), "select count(*) from moduleInfo where moduleName = ?", {doomed}), 0);
    EXPECT_EQ(Ini("BaseParam", "DefModule"), "");
    EXPECT_EQ(Value(TypeListDbPath(), "select moduleName from ExpTypeList where ExpID = ?", {kConcreteID}), "");
}

TEST_F(TemplatesTest, DeletingAParameterRowSavesEvenWhenCancelled)
{
    OpenType(kConcreteID);
    TemplateDialogModel m(1);
    const int rows = m.grid.rowCount();
    // The count includes the heading, so this asks for at least two parameter rows: one to delete
    // and one to move up.
    ASSERT_GT(rows, 2);
    m.grid.setCell(2, 1, "改过的值");
    prompt_.AnswerBox(7);
    m.DeleteParamRow(1);
    EXPECT_EQ(m.grid.rowCount(), rows);
    // The edit is stored although the deletion was declined. The first parameter's value opens the
    // joined list, hence startsWith.
    EXPECT_TRUE(Value(Db(), "select mValue from moduleInfo where moduleName = ?", {m.Selected()}).startsWith("改过的值"));
    prompt_.AnswerBox(6);
    const QString second = m.grid.cell(1, 2);
    m.DeleteParamRow(1);
    EXPECT_EQ(m.grid.rowCount(), rows - 1);
    EXPECT_EQ(m.grid.cell(1, 1), second);
    // The numbers are assigned anew after a deletion: the former second row now carries 1.
    EXPECT_EQ(m.grid.cell(0, 1), "1");
}

TEST(TemplateGrid, EditingRulesAndPickLists)
{
    // The first argument is the cell's text, the second the parameter's name. A cell that holds
    // the name itself is locked, and some parameters lock their value too.
    EXPECT_FALSE(TemplateCellEditable("强度等级", "强度等级"));
    EXPECT_FALSE(TemplateCellEditable("100", "载荷速度(kN/s)"));
    EXPECT_FALSE(TemplateCellEditable("定荷总载荷(kN)", "x"));
    EXPECT_TRUE(TemplateCellEditable("C30", "强度等级"));
    EXPECT_EQ(TemplateValueKeys("有效力值(kN)"), TemplateKeys::None);
    EXPECT_EQ(TemplateValueKeys("持荷时间(s)"), TemplateKeys::Digits);
    EXPECT_EQ(TemplateValueKeys("总长度L1(mm)"), TemplateKeys::Decimal);
    EXPECT_EQ(TemplateValueKeys("备注"), TemplateKeys::Any);
    struct Case {
        int code;
        const char* name;
        const char* continuous;
        const char* section;
    };
    // The list depends on the type code as well as the name: 应力速度 has one for code 61 and none for
    // 62. Code 157 uses the parameter's name as the section. The continuous setting matters for
    // 延时时间, which has a list just for 连续试验.
    const Case cases[] = {{61, "强度等级", "", "QDDJ"},        {61, "应力速度(MPa/s)", "", "ylsd"},
                          {62, "应力速度(MPa/s)", "", ""},     {62, "载荷速度(kN/s)", "", "JZSD"},
                          {61, "延时时间(s)", "单独试验", ""}, {61, "延时时间(s)", "连续试验", "YSSJ"},
                          {61, "三点跨距(mm)", "", "KJ"},      {1, "强度等级", "", ""},
                          {157, "任意名称", "", "任意名称"},   {88, "控制类型", "", "KZLX"},
                          {61, "控制类型", "", ""},            {53, "强度等级", "", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(TemplatePickListSection(c.code, c.name, c.continuous), c.section) << c.code << " " << c.name;
}

TEST_F(TemplatesTest, OptionListRenumbersGapsOnSave)
{
    OpenType(kConcreteID);
    plat::IniFile ini(CurExpParamIniPath());
    ini.eraseSection("QDDJ");
    ini.writeString("QDDJ", "3", "C20");
    ini.writeString("QDDJ", "7", "C25");
    ini.writeString("QDDJ", "9", "C30");
    OptionListModel m;
    m.SetParamName(" QDDJ ");
    m.Load();
    EXPECT_EQ(m.Caption(), "【QDDJ】 设置");
    ASSERT_EQ(m.grid.rowCount(), 4);
    EXPECT_EQ(m.grid.row(2), (QStringList{"2", "C25"}));
    // The new row goes in at 2 and pushes C25 down to 3. With C22 filled in, C35 added as row 5
    // and C20 deleted, four choices remain, C22 first.
    m.Insert(2);
    m.grid.setCell(1, 2, "C22");
    m.Add();
    m.grid.setCell(1, 5, "C35");
    m.Delete(1);
    m.Save();
    // The section is rewritten and not merged: the old keys 7 and 9 must be gone, and 3 now stands
    // for C30.
    EXPECT_EQ(ini.readSection("QDDJ"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(ini.readSectionValues("QDDJ"), (QStringList{"1=C22", "2=C25", "3=C30", "4=C35"}));
}

TEST_F(TemplatesTest, EmptyFirstChoiceOrNoSectionWritesNothing)
{
    OpenType(kConcreteID);
    plat::IniFile ini(CurExpParamIniPath());
    OptionListModel m;
    m.SetParamName("LQ");
    m.Load();
    // A blank first choice counts as empty, so Save writes no section.
    m.grid.setCell(1, 1, " ");
    m.Save();
    EXPECT_FALSE(ini.sectionExists("LQ"));
    m.SetParamName("新参数");
    m.Load();
    // A section that does not exist loads as the heading and one empty row numbered 1, ready for
    // typing.
    EXPECT_EQ(m.grid.rowCount(), 2);
    EXPECT_EQ(m.grid.row(1), (QStringList{"1", ""}));
    m.Delete(1);
    EXPECT_EQ(m.grid.rowCount(), 1);
    m.Delete(1); // only the heading row left: nothing happens
    EXPECT_EQ(m.grid.rowCount(), 1);
    m.Save();
    EXPECT_FALSE(ini.sectionExists("新参数"));
}

} // namespace
