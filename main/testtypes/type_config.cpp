/*
 * Moves small edits of test-type settings between the dialogs and the places that hold them: INI
 * files, databases, the in-memory "name=value" lists and the register image. ShapeParamList and
 * UIParamList are searched with EntryIndex and read with EntryValue, and an edit rebuilds the
 * whole entry at the index found. The two bulk copies at the end walk the same INI sections in
 * opposite directions: one fills CommandQueue and RegImage from the file, the other writes
 * RegImage back to it. Many functions act on the current type through global state, so CurExpType
 * must already name the type being edited.
 */
#include "main/testtypes/type_config.h"
#include "main/core/setup_files.h"

#include <cmath>

#include "main/core/grid_model.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/type_databases.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"

namespace {

// Kept for the life of the program, so a dialog sees the mode set last, or 1 when SetMdlMode was
// not called before.
int g_mdlMode = 1;


// Compares the trimmed text before the first '=' (the whole entry when there is none),
// case-sensitively, and returns the first match. `name` is not trimmed here, so a name with outer
// spaces finds nothing.
int EntryIndex(const QStringList& list, const QString& name)
{
    for (int i = 0; i < list.size(); ++i) {
        const int eq = list[i].indexOf(QLatin1Char('='));
        if ((eq < 0 ? list[i] : list[i].left(eq)).trimmed() == name)
            return i;
    }
    return -1;
}

QString EntryValue(const QStringList& list, const QString& name)
{
    const int i = EntryIndex(list, name);
    if (i < 0)
        return QString();
    // Only the first '=' separates, so "A=1=2" gives "1=2". An entry without '=' comes back whole,
    // because indexOf yields -1 and mid then starts at 0.
    return list[i].mid(list[i].indexOf(QLatin1Char('=')) + 1);
}

// The sections both bulk copies go through. Their keys are looked up again in section
// CtrlParamList, which gives each its register number.
const QStringList& CtrlSections()
{
    static const QStringList s{QStringLiteral("LoadCtrlParam"), QStringLiteral("PosiCtrlParam"),
                               QStringLiteral("ExtnCtrlParam"), QStringLiteral("ExtnCtrlParam2")};
    return s;
}

} // namespace

// Changes only the list in memory; neither a file nor a database is written here.
bool SaveShapeValue(const QString& shape, const QString& v1, const QString& v2, const QString& v3)
{
    const QString name = shape.trimmed();
    const int i = name.isEmpty() ? -1 : EntryIndex(ShapeParamList, name);
    if (i < 0)
        return false;
    // The old entry is parsed first so that what ShapeSetting holds besides the three dimensions
    // goes back into the new text. A negative flag counts as no setting, as in ShowShapeFields,
    // and then nothing is stored.
    ShapeSetting s;
    StrToChartParam(EntryValue(ShapeParamList, name).trimmed(), s);
    if (s.flag < 0)
        return false;
    const auto a = plat::ParseReal(v1.trimmed());
    const auto b = plat::ParseReal(v2.trimmed());
    const auto c = plat::ParseReal(v3.trimmed());
    // A dimension is kept as a Single: a number beyond its range is no dimension.
    auto single = [](const std::optional<double>& v) { return v && std::isfinite(float(*v)); };
    // All three are checked before one is assigned, so a bad third text cannot leave two new
    // dimensions behind. 1e39 parses as a double but is infinite as a Single, and is refused like
    // a text that is no number.
    if (!single(a) || !single(b) || !single(c)) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("形状尺寸必须是数字。"), 1);
        return false;
    }
    s.v1 = Single(*a);
    s.v2 = Single(*b);
    s.v3 = Single(*c);
    // The name is taken from the entry and not from `shape`, so its spacing stays. Without an '='
    // left(-1) returns the whole text, which gains its '=' here.
    const QString entry = ShapeParamList[i];
    ShapeParamList[i] = entry.left(entry.indexOf(QLatin1Char('='))) + QLatin1Char('=') + ChartParamToStr(s);
    return true;
}

// `index` is set even when the result is false, whereas `layout` and `values` change only on
// success.
bool SelectShapeFields(const QStringList& shapes, const QString& shape, int& index, ShapeFieldLayout& layout,
                       std::array<QString, 3>& values)
{
    index = shapes.indexOf(shape);
    if (index < 0)
        return false;
    // Filled as a local, since ShowShapeFields may fail and the caller's layout must then stay as
    // it was.
    ShapeFieldLayout l;
    if (!ShowShapeFields(shapes[index], l))
        return false;
    layout = l;
    if (l.fill)
        values = l.values;
    return true;
}

// The labels and the visible edits come from table shapeInfo, the numbers from ShapeParamList.
bool ShowShapeFields(const QString& shape, ShapeFieldLayout& layout)
{
    const QString s = shape.trimmed();
    if (s.isEmpty())
        return false;
    QSqlQuery q = RunSql(TypeDb.ExpParam, QStringLiteral("select * from shapeInfo where shapeName = ?"), {s});
    if (!q.next()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("系统中不存在该形状参数，请先添加该形状参数。"), 1);
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        const QString name = FieldText(q, QStringLiteral("calcName") + n);
        // An empty calcName means the shape has no such dimension, so that edit is hidden and its
        // label is empty.
        layout.visible[i] = !name.isEmpty();
        layout.labels[i] = layout.visible[i]
                               ? name + QLatin1Char('(') + FieldText(q, QStringLiteral("beforeSign") + n) + QStringLiteral(")：")
                               : QString();
    }
    // With an empty list `fill` stays false and the edits keep their texts. With a list whose
    // entry for this shape parses to a negative flag, all three edits show "0.00".
    layout.fill = !ShapeParamList.isEmpty();
    if (layout.fill) {
        ShapeSetting set;
        StrToChartParam(EntryValue(ShapeParamList, s).trimmed(), set);
        const Single v[3] = {set.v1, set.v2, set.v3};
        for (int i = 0; i < 3; ++i)
            layout.values[i] = set.flag < 0 ? QStringLiteral("0.00") : plat::FormatFixed(double(v[i]), 2);
    }
    return true;
}

void SetYieldRatioOperand(const QString& paramName, const QString& choice)
{
    if (paramName.isEmpty() || choice.isEmpty())
        return;
    // Every choice other than the upper yield force selects the lower yield strength.
    const QString operand = choice == QStringLiteral("上屈服力") ? QStringLiteral("上屈服强度") : QStringLiteral("下屈服强度");
    try {
        RunSql(TypeDb.ExpParam, QStringLiteral("update Exp_Std_Params set ParamSubvalue2 = ? where ParamName = ?"),
               {operand, paramName});
    } catch (const std::exception&) {
        // The formula keeps its former operand.
    }
}

// Both writes aim at the current type: the INI path and the ExpID belong to it. GetTypeModuleName
// reads the catalogue's copy.
void SetDefaultModule(const QString& name)
{
    plat::IniFile(CurExpParamIniPath()).writeString(QStringLiteral("BaseParam"), QStringLiteral("DefModule"), name);
    RunSql(TypeListDbPath(), QStringLiteral("update ExpTypeList set moduleName = ? where expID = ?"),
           {name, CurExpType.ExpID});
}

// With rows 0 to 4, deleting row 2 moves row 3 to 2 and row 4 to 3, empties row 4 and leaves four
// rows. Column 0 is not moved, so numbers 1 to 4 become 1 to 3 without a gap.
void DeleteGridRow(GridModel& grid, int row)
{
    // Row 0 is the header and is never removed.
    if (row <= 0 || row >= grid.rowCount())
        return;
    for (int r = row; r < grid.rowCount() - 1; ++r) {
        grid.setCell(1, r, grid.cell(1, r + 1));
        grid.setCell(2, r, grid.cell(2, r + 1));
    }
    const int last = grid.rowCount() - 1;
    grid.setCell(1, last, QString());
    grid.setCell(2, last, QString());
    grid.setRowCount(grid.rowCount() - 1);
}

// Keeps one ExpsList row per type by updating the date of an existing row and inserting only when
// there is none.
void MarkExpTypeUsed(const QString& expID)
{
    if (expID.isEmpty())
        return;
    const QString now = DbDateText(DbNow());
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select ExpID from ExpsList where ExpID = ?"), {expID});
    if (q.next())
        RunSql(TypeListDbPath(), QStringLiteral("update ExpsList set ExpDate = ? where ExpID = ?"), {now, expID});
    else
        RunSql(TypeListDbPath(), QStringLiteral("insert into ExpsList(ExpID, ExpDate) values(?, ?)"), {expID, now});
    // Only the ID changes. The other fields of CurExpType still describe the former type until the
    // caller opens the new one.
    CurExpType.ExpID = expID;
}

void SetMdlMode(int mode)
{
    g_mdlMode = mode;
}

int GetMdlMode()
{
    return g_mdlMode;
}

QString GetTypeModuleName(const QString& expID)
{
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select moduleName from ExpTypeList where ExpID = ?"), {expID});
    return q.next() ? FieldText(q, QStringLiteral("moduleName")) : QString();
}

void ShowTitleMsg(const QString& text)
{
    Prompt()->ShowToast(text);
}

bool CloseTitleMsg()
{
    return Prompt()->CloseToast();
}

// Writes the table, then the matching list entry, then calls LoadUIParam. The digits are field 3
// of the delimited entry, counted from 0.
void SaveUIDigit(const QString& ctrlName, int digits)
{
    RunSql(SystemDbPath(), QStringLiteral("update UIParam set digit = ? where UI_CtrlName = ?"), {digits, ctrlName});
    const int i = EntryIndex(UIParamList, ctrlName);
    if (i >= 0) {
        QStringList parts = plat::SplitStr(EntryValue(UIParamList, ctrlName), QString::fromLatin1(ListDelim));
        if (!parts.isEmpty()) {
            // A shorter entry is padded with empty fields so that index 3 exists; the fields
            // already there keep their places.
            while (parts.size() < 4)
                parts.append(QString());
            parts[3] = QString::number(digits);
            UIParamList[i] = ctrlName + QLatin1Char('=') + parts.join(QString::fromLatin1(ListDelim));
        }
    }
    LoadUIParam();
}

void SaveUIUnit(const QString& ctrlName, const QString& unit)
{
    RunSql(SystemDbPath(), QStringLiteral("update UIParam set UnitSign = ? where UI_CtrlName = ?"), {unit, ctrlName});
    const int i = EntryIndex(UIParamList, ctrlName);
    if (i >= 0) {
        QStringList parts = plat::SplitStr(EntryValue(UIParamList, ctrlName), QString::fromLatin1(ListDelim));
        // The unit is field 2, so three fields are enough. A digits field behind it is kept.
        while (parts.size() < 3)
            parts.append(QString());
        parts[2] = unit;
        UIParamList[i] = ctrlName + QLatin1Char('=') + parts.join(QString::fromLatin1(ListDelim));
    }
}

QString DefaultStartLoadFor(double capacityKN, double startForceKN)
{
    // std::nearbyint rounds halves to even, as the controller software always did.
    const long long c = std::llround(std::nearbyint(capacityKN));
    // The listed capacities use 3 kN, others 0.2 % of the capacity in whole kN, held between 1 and
    // 2. Capacity 200 gives 0.4, rounded to 0 and raised to 1; 2000 gives 4, lowered to 2. With a
    // start force of 0.5 kN, capacity 50 returns "3500" and 200 returns "1500".
    double k;
    if (c == 50 || c == 100 || c == 300 || c == 600 || c == 1000) {
        k = 3;
    } else {
        k = std::nearbyint(capacityKN * 0.002);
        if (k < 1)
            k = 1;
        if (k > 2)
            k = 2;
    }
    return plat::IntToStr(static_cast<long long>(std::nearbyint((k + startForceKN) * 1000)));
}

QString DefaultStartLoadText()
{
    return DefaultStartLoadFor(double(RegValue(Reg::Capacity)), double(RegValue(Reg::StartCtrlLoad)));
}

void FixAllCtrlBoxParams()
{
    try {
        const plat::IniFile ini(ControlParamIniPath());
        for (const QString& sec : CtrlSections()) {
            for (const QString& key : ini.readSection(sec)) {
                QString text = ini.readString(sec, key).trimmed();
                // An empty setting is sent to the controller as 0 rather than stopping the copy.
                if (text.isEmpty())
                    text = QStringLiteral("0");
                const int r = ini.readInteger(QStringLiteral("CtrlParamList"), key, 0);
                // A key with no positive number in CtrlParamList has no register and is skipped.
                if (r <= 0)
                    continue;
                const auto v = plat::ParseReal(text);
                // One bad text or number ends the whole copy through the catch below; frames
                // queued before it stay in the queue.
                if (!v || r / 4 >= RegImageCount)
                    throw std::runtime_error("no number or no such register");
                // The same number is halved for the frame's address and quartered for the image
                // slot: r = 8 writes address 4 and slot 2. The image takes the value as soon as
                // the frame is queued, without waiting for the controller.
                CommandQueue.append(BuildWriteFloatFrame(quint16(r / 2), static_cast<Single>(*v)));
                RegImage[static_cast<size_t>(r / 4)] = static_cast<Single>(*v);
            }
        }
    } catch (const std::exception&) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("更正所有控制箱参数时，保存异常"), 1);
    }
}

// Takes the values from RegImage and asks the controller for nothing, so the file gets what the
// image holds at this moment.
void FixAllSoftParams()
{
    try {
        plat::IniFile ini(ControlParamIniPath());
        for (const QString& sec : CtrlSections()) {
            for (const QString& key : ini.readSection(sec)) {
                const int r = ini.readInteger(QStringLiteral("CtrlParamList"), key, 0);
                if (r <= 0)
                    continue;
                if (r / 4 >= RegImageCount)
                    throw std::runtime_error("register outside the image");
                const double v = RegImage[static_cast<size_t>(r / 4)];
                // Whole values are written without decimals, others with two: 12 gives "12", 12.5
                // gives "12.50".
                const QString text = v == std::trunc(v) ? plat::IntToStr(static_cast<long long>(v)) : plat::FormatFixed(v, 2);
                if (!ini.writeString(sec, key, text))
                    throw std::runtime_error("write failed");
            }
        }
    } catch (const std::exception&) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("更正所有软件参数时，保存异常"), 1);
    }
}
