/*
 * Keeps the template grid, the moduleInfo table and the in-memory ModuleList in step, and tells
 * the grids which cells may be typed into and which pick list they offer. Open splits a ModuleList
 * entry into grid rows, and the save methods join the rows again and write them to the database.
 * In mode 2 the count, shapes and sizes come from the type's ini file, and Choose passes them to
 * the new-group form and, if asked, back to that file. ModuleList has to be loaded before a name
 * is looked up, which the constructor does first.
 */
#include "main/testtypes/group_templates.h"

#include "main/core/exptype.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/type_databases.h"
#include "main/testtypes/exp_param_keys.h"
#include "main/testtypes/new_group.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {


// Starts at row 1 because row 0 holds the headings. Empty cells stay in the list as empty items,
// so names and values keep matching by position: values "5" and "" give "5{|}".
QString Joined(const GridModel& g, int col)
{
    QStringList items;
    for (int r = 1; r < g.rowCount(); ++r)
        items << g.cell(col, r).trimmed();
    return items.join(QString::fromLatin1(ListDelim));
}

} // namespace

TemplateDialogModel::TemplateDialogModel(int mode, const QString& pageDefault)
    : mode_(mode)
{
    ResetGrid();
    LoadModuleInfo();
    // Fetched again before the lookup below, since mode 2 starts at the type's default template.
    CurExpType.DefModule = GetTypeModuleName(CurExpType.ExpID);
    const QStringList names = Names();
    if (names.isEmpty())
        return;
    const QString wanted = mode_ == 1 ? pageDefault.trimmed() : CurExpType.DefModule.trimmed();
    // A default that is no longer in the list gives -1, and the first template is opened instead.
    const int at = names.lastIndexOf(wanted);
    Open(at >= 0 ? names[at] : names.first());
}

QString TemplateDialogModel::Caption() const
{
    return mode_ == 1 ? QStringLiteral("设置试验组模板") : QStringLiteral("选择试验组模板");
}

QStringList TemplateDialogModel::Names() const
{
    QStringList out;
    // The name ends at the first "=", so a template name containing one would be cut short here
    // and not be found again by EntryIndex.
    for (const QString& e : ModuleList)
        out << e.section(QLatin1Char('='), 0, 0);
    return out;
}

int TemplateDialogModel::EntryIndex(const QString& name) const
{
    for (int i = 0; i < ModuleList.size(); ++i)
        if (ModuleList[i].section(QLatin1Char('='), 0, 0) == name)
            return i;
    return -1;
}

QString TemplateDialogModel::EntryValue(const QString& name) const
{
    const int i = EntryIndex(name);
    // Cuts at the first "=" and keeps later ones, so "A=x=y" has the value "x=y". An unknown name
    // gives an empty string, which Open shows as a grid without parameters.
    return i < 0 ? QString() : ModuleList[i].mid(ModuleList[i].indexOf(QLatin1Char('=')) + 1);
}

bool TemplateDialogModel::ShapePanelVisible() const
{
    return CurExpType.ExpType == QStringLiteral("拉伸试验") && CurExpType.TypeSign1 != 51;
}

void TemplateDialogModel::ResetGrid()
{
    // Three columns and the heading row; parameter rows are appended after it, so a row's index
    // equals its running number.
    grid = GridModel(3, 1);
    grid.setCell(0, 0, QStringLiteral("序号"));
    grid.setCell(1, 0, QStringLiteral("试验组参数名称"));
    grid.setCell(2, 0, QStringLiteral("试验组参数值"));
}

void TemplateDialogModel::SelectShape(const QString& shape)
{
    layoutShown = SelectShapeFields(shapes, shape, shapeIndex, layout, sizes);
}

void TemplateDialogModel::Open(const QString& name)
{
    // The state of the previous template is dropped first. In mode 1 the method returns before the
    // ini file is read, so count stays empty and no shape is selected there.
    selected_ = name;
    ResetGrid();
    count.clear();
    shapeIndex = -1;
    sizes = {};
    FModule m;
    ParseModuleParam(EntryValue(name), m);
    // Rows are made when both lists hold text. The names decide how many: three names with two
    // values give three rows, the last with an empty value, and surplus values are ignored.
    if (!m.mParam.isEmpty() && !m.mValue.isEmpty()) {
        const QStringList names = plat::SplitStr(m.mParam, QString::fromLatin1(ListDelim));
        const QStringList values = plat::SplitStr(m.mValue, QString::fromLatin1(ListDelim));
        for (int i = 0; i < names.size(); ++i)
            grid.appendRow({QString::number(i + 1), names[i], i < values.size() ? values[i] : QString()});
    }
    if (mode_ != 2)
        return;
    // The count and shape come from the type's settings, not from the template.
    const plat::IniFile ini(CurExpParamIniPath());
    count = ini.readString(kBaseSection, QStringLiteral("SampleCount"), QStringLiteral("1")).trimmed();
    currentCaption = QStringLiteral("当前选中模板：") + name;
    shapes.clear();
    const QStringList keys = ini.readSection(QStringLiteral("shapeParam"));
    // Key i is paired with ShapeParamList entry i by position, not by name, so that list must be
    // in the order of the ini section, as InitNewGroupForm builds it. A shape is offered when its
    // flag is 1.
    for (int i = 0; i < keys.size(); ++i) {
        ShapeSetting s;
        if (i < ShapeParamList.size())
            StrToChartParam(ShapeParamList[i].mid(ShapeParamList[i].indexOf(QLatin1Char('=')) + 1).trimmed(), s);
        if (s.flag == 1)
            shapes << keys[i].trimmed();
    }
    // Comes after the loop because SelectShape looks the default up in the shapes just collected.
    const QString def = ini.readString(kBaseSection, QStringLiteral("DefShape")).trimmed();
    if (!def.isEmpty())
        SelectShape(def);
}

bool TemplateDialogModel::CheckName(const QString& name)
{
    // Trimming serves this test alone; the name is compared and stored with its blanks.
    if (name.trimmed().isEmpty())
        return false;
    if (Names().contains(name)) {
        Open(name);
        return false;
    }
    return true;
}

bool TemplateDialogModel::NewTemplate(const QString& name)
{
    if (!CheckName(name))
        return false;
    // The new row takes the parameters now in the grid. The database is written before ModuleList,
    // so a failing statement that throws leaves the list unchanged. The values are bound, so
    // quotes in a name do no harm to the statement.
    RunSql(TypeDb.ExpParam, QStringLiteral("insert into moduleInfo(moduleName, mParam, mValue) values(?, ?, ?)"),
           {name, NamesText(), ValuesText()});
    ModuleList << name + QLatin1Char('=') + EntryText();
    selected_ = name;
    return true;
}

bool TemplateDialogModel::Rename(const QString& oldName, const QString& newName)
{
    if (!CheckName(newName))
        return false;
    RunSql(TypeDb.ExpParam, QStringLiteral("update moduleInfo set moduleName = ? where moduleName = ?"), {newName, oldName});
    const int i = EntryIndex(oldName);
    // The entry's value is read under the old name before the entry is overwritten; the parameters
    // themselves do not change.
    if (i >= 0)
        ModuleList[i] = newName + QLatin1Char('=') + EntryValue(oldName);
    if (selected_ == oldName)
        selected_ = newName;
    return true;
}

bool TemplateDialogModel::DeleteSelected()
{
    if (selected_.isEmpty())
        return false;
    // 6 is the confirming answer; any other leaves the template alone.
    if (Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("该模板删除后无法恢复，请确认是否要删除？"), 2) != 6)
        return false;
    // A copy, because selected_ is cleared further down while the name is still needed for the
    // table, the list and the default.
    const QString name = selected_;
    RunSql(TypeDb.ExpParam, QStringLiteral("delete from moduleInfo where moduleName = ?"), {name});
    const int i = EntryIndex(name);
    if (i >= 0)
        ModuleList.removeAt(i);
    // The ini file is asked, not CurExpType, and a default naming the deleted template is emptied
    // so that it does not point at nothing.
    if (plat::IniFile(CurExpParamIniPath()).readString(kBaseSection, QStringLiteral("DefModule")).trimmed() == name)
        SetDefaultModule(QString());
    selected_.clear();
    ResetGrid();
    const QStringList names = Names();
    if (names.size() > 1)
        Open(names.first());
    return true;
}

void TemplateDialogModel::SaveSelected()
{
    if (!selected_.isEmpty()) {
        // Count, shape and sizes of the row keep their values: the dialog saves the
        // parameters only.
        RunSql(TypeDb.ExpParam, QStringLiteral("update moduleInfo set mParam = ?, mValue = ?, reserve = '' where moduleName = ?"),
               {NamesText(), ValuesText(), selected_});
        // Reloads ModuleList from the table, so the next Open shows the saved parameters and not
        // the old entry.
        LoadModuleInfo();
    }
    ShowTitleMsg(QStringLiteral("保存完毕！"));
}

void TemplateDialogModel::AddParamRow()
{
    // The row count includes the heading, so it equals the next running number: a heading and two
    // rows give 3.
    grid.appendRow({QString::number(grid.rowCount())});
}

void TemplateDialogModel::InsertParamRow(int row)
{
    // Row 0 is the heading; it and rows past the end are ignored.
    if (row < 1 || row >= grid.rowCount())
        return;
    grid.appendRow({QString::number(grid.rowCount())});
    // Moves names and values down from the bottom, as going from the top would copy one row over
    // all the rest. Inserting at 2 among three rows appends row 4, then copies 3 to 4 and 2 to 3,
    // and row 2 is blanked. Column 0 is left alone, so the numbers stay consecutive.
    for (int r = grid.rowCount() - 1; r > row; --r) {
        grid.setCell(1, r, grid.cell(1, r - 1));
        grid.setCell(2, r, grid.cell(2, r - 1));
    }
    grid.setCell(1, row, QString());
    grid.setCell(2, row, QString());
}

void TemplateDialogModel::DeleteParamRow(int row)
{
    if (row < 1 || row >= grid.rowCount())
        return;
    // Choosing no skips the removal, but the save below still runs and stores other edits of the
    // grid.
    if (Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("该项参数删除后将无法恢复，请确认是否要删除？"), 2) == 6)
        DeleteGridRow(grid, row);
    if (!selected_.isEmpty())
        SaveSelected();
}

bool TemplateDialogModel::Choose(NewGroupForm* target)
{
    if (selected_.isEmpty())
        return false;
    // Saved before anything is handed over, so edits in the grid belong to the template that is
    // chosen.
    SaveSelected();
    const QString shape = Shape();
    if (target) {
        target->moduleCaption = QStringLiteral("试验组模板：") + selected_;
        target->count = count;
        // The shape goes first, because selecting it works on the form's dims too; the sizes
        // edited in this dialog are assigned afterwards and so are the ones that remain.
        target->SelectShape(shape);
        target->dims = sizes;
    }
    if (makeDefault) {
        SetDefaultModule(selected_);
        CurExpType.DefModule = selected_;
        plat::IniFile ini(CurExpParamIniPath());
        ini.writeString(kBaseSection, QStringLiteral("SampleCount"), count);
        ini.writeString(kBaseSection, QStringLiteral("DefShape"), shape);
        if (!shape.isEmpty()) {
            int at = -1;
            // There is no break, so among entries of the same shape the last one is used; at stays
            // -1 when there is none.
            for (int i = 0; i < ShapeParamList.size(); ++i)
                if (ShapeParamList[i].section(QLatin1Char('='), 0, 0).trimmed() == shape)
                    at = i;
            ShapeSetting s;
            StrToChartParam(at >= 0 ? ShapeParamList[at].mid(ShapeParamList[at].indexOf(QLatin1Char('=')) + 1).trimmed()
                                    : QString(),
                            s);
            // A setting whose flag is negative after parsing is not written back.
            if (s.flag >= 0) {
                // Pointers to the three size fields let one loop update them by index.
                Single* v[3] = {&s.v1, &s.v2, &s.v3};
                for (int i = 0; i < 3; ++i) {
                    const QString t = sizes[i].trimmed();
                    // A size hidden by the layout, left blank or not readable as a number keeps
                    // its stored value. With stored sizes 10, 20, 30 and edits "12", "", "x", all
                    // visible, the result is 12, 20, 30.
                    if ((!layoutShown || layout.visible[i]) && !t.isEmpty())
                        *v[i] = static_cast<Single>(plat::StrToFloatDef(t, *v[i]));
                }
                // The list in memory and the ini file get the same text, so Open reads the new
                // sizes without a reload of the list.
                const QString text = ChartParamToStr(s);
                if (at >= 0)
                    ShapeParamList[at] = shape + QLatin1Char('=') + text;
                else
                    ShapeParamList << shape + QLatin1Char('=') + text;
                ini.writeString(QStringLiteral("ShapeParam"), shape, text);
            }
        }
    }
    return true;
}

QString TemplateDialogModel::NamesText() const
{
    return Joined(grid, 1);
}

QString TemplateDialogModel::ValuesText() const
{
    return Joined(grid, 2);
}

QString TemplateDialogModel::EntryText() const
{
    const QString d = QString::fromLatin1(ModuleDelim);
    return NamesText() + d + ValuesText() + d + count + d + Shape() + d + sizes[0] + d + sizes[1] + d + sizes[2];
}

bool TemplateCellEditable(const QString& cellText, const QString& rowName)
{
    // These texts lock a cell on an exact match, while the fragments in parts lock it when they
    // occur anywhere: "定荷总载荷(kN)" is locked through "定荷总".
    static const QStringList fixed{
        QStringLiteral("强度等级"),       QStringLiteral("试件龄期(天)"),   QStringLiteral("试件规格(mm)"),
        QStringLiteral("修正系数"),       QStringLiteral("应力速度(MPa/s)"), QStringLiteral("载荷速度(kN/s)"),
        QStringLiteral("试件块数"),       QStringLiteral("是否连续试验"),   QStringLiteral("延时时间(s)"),
        QStringLiteral("定荷控制方式")};
    static const QStringList parts{QStringLiteral("定荷总"), QStringLiteral("定荷加载时间"), QStringLiteral("定荷稳压时间"),
                                   QStringLiteral("定荷加载速率")};
    // The row name is tested as well, so the value cell of the load rate row is locked whatever it
    // contains.
    if (fixed.contains(cellText) || rowName == QStringLiteral("载荷速度(kN/s)"))
        return false;
    for (const QString& p : parts)
        if (cellText.contains(p))
            return false;
    return true;
}

TemplateKeys TemplateValueKeys(const QString& name)
{
    static const QStringList none{QStringLiteral("力值"), QStringLiteral("强度"), QStringLiteral("数量"),
                                  QStringLiteral("偏心率"), QStringLiteral("平均"), QStringLiteral("规格"),
                                  QStringLiteral("残留变形"), QStringLiteral("是否合格"), QStringLiteral("控制方式")};
    // Runs first and matches fragments, so it wins over the exact names below: any name containing
    // "强度" takes no keys, whatever else it contains.
    for (const QString& p : none)
        if (name.contains(p))
            return TemplateKeys::None;
    if (name == QStringLiteral("持荷时间(s)") || name == QStringLiteral("定荷稳压时间(s)") ||
        name == QStringLiteral("定荷加载时间(s)"))
        return TemplateKeys::Digits;
    static const QStringList decimal{QStringLiteral("性能等级"),         QStringLiteral("公称应力截面积(mm^2)"),
                                     QStringLiteral("保证载荷(N)"),      QStringLiteral("加载前总长度L0(mm)"),
                                     QStringLiteral("试验速率"),         QStringLiteral("定荷总载荷(kN)"),
                                     QStringLiteral("定荷总位移(mm)")};
    // The first test needs the whole name including its unit; the other two accept a fragment, so
    // a numbered or differently labelled row still matches.
    if (decimal.contains(name) || name.contains(QStringLiteral("总长度L1")) || name.contains(QStringLiteral("定荷加载速率")))
        return TemplateKeys::Decimal;
    return TemplateKeys::Any;
}

Hook<void(GridModel&, const QString&, const QString&)> TemplateParamPickedHook{"TemplateParamPickedHook"};
Hook<void(GridModel&, const QString&)> TemplateKeyUpHook{"TemplateKeyUpHook"};

QString ProofAndSlipPickSection(int code, const QString& rowName)
{
    if (code != 53 && code != 54)
        return QString();
    const QString name = rowName.trimmed();
    if (name == QStringLiteral("控制类型"))
        return QStringLiteral("KZLX");
    if (name == QStringLiteral("试验速率"))
        return QStringLiteral("SYSL");
    if (code == 53 && name == QStringLiteral("螺纹规格"))
        return QStringLiteral("LWGG");
    if (code == 53 && name == QStringLiteral("性能等级"))
        return QStringLiteral("XNDJ");
    // A fragment is enough here, so the name matches with or without a unit such as "(mm^2)".
    if (code == 53 && name.contains(QStringLiteral("公称应力截面积")))
        return QStringLiteral("GCYLJMJ");
    return QString();
}

QString TemplatePickListSection(int code, const QString& name, const QString& continuous)
{
    // These codes use the row's own name as the section, so their option lists are keyed by
    // parameter name. The early returns must stay ahead of the rules below, which would give other
    // sections.
    if ((code >= 156 && code <= 158) || (code >= 200 && code <= 202))
        return name.trimmed();
    if (code == 53 || code == 54)
        return ProofAndSlipPickSection(code, name);
    if (code <= 50)
        return QString();
    auto in = [code](std::initializer_list<int> codes) {
        for (int c : codes)
            if (c == code)
                return true;
        return false;
    };
    const bool stressCodes = in({51, 61, 64, 67, 68, 70, 72, 73, 74, 81, 84, 92, 93, 94, 120});
    const bool loadCodes = in({62, 63, 66, 69, 71, 82, 85, 89, 130});
    QString section;
    // Each matching rule overwrites the result, so if a name ever fits two rules the later one
    // decides. With no match the section stays empty and the cell offers no list.
    auto rule = [&](bool match, const char* sec) {
        if (match)
            section = QString::fromLatin1(sec);
    };
    rule(name == QStringLiteral("强度等级"), "QDDJ");
    rule(name == QStringLiteral("等级"), "DJ");
    rule(name == QStringLiteral("检查井盖净宽JK(mm)"), "JK");
    rule(name == QStringLiteral("支座支承面宽度b(mm)"), "CMKD");
    rule(name == QStringLiteral("试验荷载(kN)"), "SYHZ");
    rule(name == QStringLiteral("允许残留变形(mm)"), "YXCLBX");
    rule(name == QStringLiteral("缝宽a(mm)"), "FK");
    rule(name == QStringLiteral("试件龄期(天)"), "LQ");
    rule(name.contains(QStringLiteral("跨距")), "KJ");
    rule(name == QStringLiteral("试件规格(mm)"), "SKGG");
    rule(name == QStringLiteral("修正系数"), "XZXS");
    rule(name == QStringLiteral("厚度(mm)"), "HOUDU");
    rule(name == QStringLiteral("定荷控制方式"), "DHKZFS");
    // The same row name leads to different sections by code: "试验速率" gives "KZSL" for 88 and 155,
    // but "SYSL" for 53 and 54, which returned earlier.
    rule(name == QStringLiteral("控制类型") && in({88, 155}), "KZLX");
    rule(name == QStringLiteral("试验速率") && in({88, 155}), "KZSL");
    rule(name == QStringLiteral("结果剔除") && code == 120, "tichu");
    // Depends on name and code together: "应力速度(MPa/s)" gives "ylsd" for code 61 and nothing for
    // code 62.
    rule((name == QStringLiteral("应力速度(MPa/s)") || name == QStringLiteral("应力速度(MPa/min)")) && stressCodes, "ylsd");
    rule(name == QStringLiteral("预拉限值(kN)") && stressCodes, "YLXZ");
    rule((name == QStringLiteral("载荷速度(kN/s)") || name == QStringLiteral("载荷速度(N/s)")) && loadCodes, "JZSD");
    rule(name == QStringLiteral("试件品种") && loadCodes, "SJPZ");
    rule(name == QStringLiteral("是否连续试验"), "LXSY");
    // The delay has choices only while the grid's continuous setting reads exactly "连续试验".
    rule(name == QStringLiteral("延时时间(s)") && continuous == QStringLiteral("连续试验"), "YSSJ");
    rule(name == QStringLiteral("试件块数"), "SJKS");
    return section;
}
