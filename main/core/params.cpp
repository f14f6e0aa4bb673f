// Derived parameters.
#include "main/core/params.h"

#include "main/core/app_error.h"
#include "main/core/formula_eval.h"
#include "main/core/neighbour_services.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kUser = QStringLiteral("用户参数");
const QString kIrregular = QStringLiteral("不规则");
const QString kArea = QStringLiteral("原始横截面积");

// Fills `row` from the first match and returns true; without a match `row` stays untouched. Rows
// of shape '无关' fit every shape, so when such a row and one of the exact shape both exist, the
// lower ID or rowid decides.
bool FindRow(const QString& type, const QString& name, const QString& shape, const QString& runId,
             ParamSource source, FormulaRow& row)
{
    // Values are bound by position: the sampleParam query takes the run id third and the shape
    // fourth, while the Exp_Std_Params query has no run id at all.
    QSqlQuery q = source == ParamSource::TypeParams
        ? RunSql(TypeDb.ExpParam,
                 QStringLiteral("select * from Exp_Std_Params where ParamName = ? and ParamType = ? "
                                "and (Shape = '无关' or Shape = ?) order by ID"),
                 {name.trimmed(), type.trimmed(), shape.trimmed()})
        : RunSql(TypeDb.Series,
                 QStringLiteral("select * from sampleParam where ParamName = ? and ParamType = ? and sampleID = ? "
                                "and (Shape = '无关' or Shape = ?) order by rowid"),
                 {name.trimmed(), type.trimmed(), runId.trimmed(), shape.trimmed()});
    if (!q.next())
        return false;
    row.symbol = FieldText(q, QStringLiteral("ParamSymbol"));
    row.type1 = FieldText(q, QStringLiteral("ParamSubType1"));
    row.value1 = FieldText(q, QStringLiteral("ParamSubvalue1"));
    row.type2 = FieldText(q, QStringLiteral("ParamSubType2"));
    row.value2 = FieldText(q, QStringLiteral("ParamSubvalue2"));
    row.value = FieldText(q, QStringLiteral("ParamValue"));
    return true;
}

// Matches the exact shape only, unlike FindRow, so a row of shape '无关' is not changed; where no
// row matches, nothing is written.
void SetUserParam(const QSqlDatabase& db, const QString& name, const QString& shape, const QString& value)
{
    RunSql(db, QStringLiteral("update Exp_Std_Params set ParamValue = ? where ParamType = '用户参数' "
                              "and ParamName = ? and Shape = ?"),
           {value, name, shape});
}

// Dimensions into the type's parameters and the area from them; `irregularArea` is
// the area of the shape "不规则".
void WriteShapeArea(const QSqlDatabase& db, const QString& shape, const QString dims[3], const QString& irregularArea)
{
    const std::array<QString, 3> names = ShapeSizeNames(shape);
    if (shape != kIrregular) {
        // The dimensions are written before the area is evaluated, because the area formula takes
        // its operands from these rows. A size the shape does not have comes back as an empty name
        // and is skipped.
        for (size_t j = 0; j < 3; ++j)
            if (!names[j].isEmpty())
                SetUserParam(db, names[j], shape, dims[j]);
        const QString areaName = AreaParamName();
        const QString v = EvalDerivedParam(kUser, areaName, shape, QString(), ParamSource::TypeParams);
        // An area that cannot be computed becomes "0" instead of leaving the last specimen's area
        // in force. CurSeries.area is read back from the rounded text, so it agrees with the
        // stored value: 78.53982 becomes 78.540 in both.
        const QString area = v.isEmpty() ? QStringLiteral("0") : plat::FormatFixed(plat::StrToFloatDef(v, 0), 3);
        CurSeries.area = static_cast<Single>(plat::StrToFloatDef(area, 0));
        SetUserParam(db, areaName, shape, area);
        return;
    }
    // The typed area is stored as text under the shape's first size name and no formula runs. If
    // it is no number, the throw leaves the caller before its tx.Commit(), and CurSeries.area
    // keeps its old value.
    SetUserParam(db, names[0], kIrregular, irregularArea);
    const auto a = plat::ParseReal(irregularArea);
    if (!a)
        throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(irregularArea));
    CurSeries.area = static_cast<Single>(*a);
}

} // namespace

std::array<QString, 3> ShapeSizeNames(const QString& shape)
{
    std::array<QString, 3> names;
    QSqlQuery q = RunSql(TypeDb.ExpParam, QStringLiteral("select * from shapeInfo where shapeName = ?"), {shape});
    // For an unknown shape the three names stay empty, so WriteShapeArea writes no dimensions for
    // it.
    if (q.next())
        for (size_t i = 0; i < 3; ++i)
            names[i] = FieldText(q, QStringLiteral("calcName%1").arg(i + 1));
    return names;
}

QString AreaParamName()
{
    const int code = CurExpType.TypeSign1;
    return code == 150 || code == 151 ? QStringLiteral("原始横截面积S0") : kArea;
}

QString EvalDerivedParam(const QString& paramType, const QString& paramName, const QString& shape,
                         const QString& runId, ParamSource source)
{
    // The evaluator asks for rows by type and name only; the lambda adds shape, run and source, so
    // operands are looked up in the same place as the parameter itself.
    return EvalFormula(paramType, paramName, [&](const QString& type, const QString& name, FormulaRow& row) {
        return FindRow(type, name, shape, runId, source, row);
    });
}

void CalcOrigArea(const QString& shape, const QString& d1, const QString& d2, const QString& d3)
{
    const QString s = shape.trimmed();
    if (s.isEmpty())
        return;
    QSqlDatabase db = OpenDb(TypeDb.ExpParam);
    // Dimensions and area belong together, so they are committed as one.
    DbTransaction tx(db);
    const QString dims[3] = {d1, d2, d3};
    // `d1` goes in twice: as the first dimension and as the area itself, which only the shape
    // "不规则" uses.
    WriteShapeArea(db, s, dims, d1);
    tx.Commit();
}

void CalcOrigArea2(const QString& shape, const QString& d1, const QString& d2, const QString& d3,
                   const QString& gauge, const QString& area)
{
    QSqlDatabase db = OpenDb(TypeDb.ExpParam);
    DbTransaction tx(db);
    // There is no condition on Shape, so the gauge length reaches the rows of all shapes. It comes
    // before the test for an empty shape, so the gauge is committed even when no area is
    // calculated.
    RunSql(db, QStringLiteral("update Exp_Std_Params set ParamValue = ? where ParamType = '用户参数' "
                              "and ParamName = '原始标距'"),
           {gauge});
    const QString s = shape.trimmed();
    if (!s.isEmpty()) {
        const QString dims[3] = {d1, d2, d3};
        WriteShapeArea(db, s, dims, area);
    }
    tx.Commit();
}

// Filters by shape and name but not by ParamType, so rows of several types with the same name all
// receive the value. The texts are compared untrimmed.
void SaveStdParamValue(const QString& shape, const QString& name, const QString& value)
{
    RunSql(TypeDb.ExpParam, QStringLiteral("update Exp_Std_Params set ParamValue = ? where Shape = ? and ParamName = ?"),
           {value, shape, name});
}

void LoadCtrlParams(const CtrlStepSettings& s, bool isExten)
{
    plat::IniFile ini(CurExpParamIniPath());
    const QString ctrl = QStringLiteral("CtrlParam");
    const QString set = QStringLiteral("CtrlParamSet");
    ini.writeInteger(ctrl, QStringLiteral("Func"), s.methodA ? 1 : 2);
    ini.writeInteger(ctrl, QStringLiteral("onemode"), s.oneMode);
    ini.writeInteger(ctrl, QStringLiteral("twomode"), s.twoMode);
    ini.writeInteger(ctrl, QStringLiteral("threemode"), s.threeMode);
    ini.writeString(ctrl, QStringLiteral("oneParam"), s.oneParam.trimmed());
    ini.writeString(ctrl, QStringLiteral("twoParam"), s.twoParam.trimmed());
    ini.writeString(ctrl, QStringLiteral("threeParam"), s.threeParam.trimmed());
    // The names are the keys in the ini file, so their spelling ("StartVaild", "VaildE") is part
    // of the stored format; changing one would cut it off from values already saved. The pointers
    // refer into `s` and are used only within this call.
    const std::pair<const char*, const QString*> keys[] = {
        {"StartVaild", &s.StartVaild}, {"Ratio", &s.Ratio},   {"BaseCount", &s.BaseCount}, {"BaseValue", &s.BaseValue},
        {"downValue", &s.downValue},   {"Upper", &s.Upper},   {"Lower", &s.Lower},         {"VaildE", &s.VaildE},
        {"BaseE", &s.BaseE},           {"DownE", &s.DownE},   {"StartE", &s.StartE}};
    for (const auto& [key, value] : keys)
        ini.writeString(set, QString::fromLatin1(key), value->trimmed());
    ini.writeString(set, QStringLiteral("SelType"), s.selTypeRatio ? QStringLiteral("1") : QStringLiteral("2"));
    ini.writeString(QStringLiteral("extnCtrlParam"), QStringLiteral("引伸计使用标志"),
                    isExten ? QStringLiteral("1") : QStringLiteral("0"));
    // The ini entry, ExtnState and the controller register all derive from `isExten`; change them
    // together so that they keep agreeing.
    ExtnState = isExten ? 1 : 0;
    // Unbound when the routine runs without a main window; the settings are saved all the same.
    if (Neighbours.QueueRegisterWrite)
        Neighbours.QueueRegisterWrite(686, isExten ? 1.0f : 0.0f);
}
