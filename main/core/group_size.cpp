#include "main/core/group_size.h"

#include "main/core/params.h"
#include "main/core/rounding/rounding.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kDiameter = QStringLiteral("直径");

} // namespace

Single BarGaugeLength(Single d)
{
    return d > 14 ? 5 * d : 10 * d;
}

QString GiveTypeBarGauge(const QString& diameter, const QString& shape)
{
    const QString d = diameter.trimmed();
    if (d.isEmpty())
        return QString();
    const Single length = BarGaugeLength(static_cast<Single>(plat::StrToFloatDef(d, 0)));
    const QString rule = GetRoundRule(TypeDb.ExpParam, QStringLiteral("原始标距"), shape);
    const QString text = RoundByRule(plat::SingleToStr(length), rule);
    RunSql(TypeDb.ExpParam,
           QStringLiteral("update Exp_Std_Params set ParamValue = ? where paramType = '用户参数' and ParamName = '原始标距' "
                          "and ParamSubType1 = '输入参数'"),
           {text});
    return text;
}

QString GiveTypeShapeSizes(const QString& shape, const ShapeSizes& sizes)
{
    const QString s = shape.trimmed();
    CalcOrigArea(s, sizes[0], sizes[1], sizes[2]);
    const ShapeSizes names = ShapeSizeNames(s);
    QString diameter;
    for (size_t i = 0; i < 3; ++i)
        if (names[i] == kDiameter)
            diameter = sizes[i].trimmed();
    GiveTypeBarGauge(diameter, s);
    return diameter;
}

bool StepOneFromDiameter(const QString& diameter)
{
    WorkbenchModel& m = Workbench();
    if (diameter.trimmed().isEmpty() || m.steps[0].mode != StepForce)
        return false;
    if (!m.ForceRateFromDiameter(0, diameter, CurExpType.TypeSign1))
        return false;
    plat::IniFile(CurExpParamIniPath()).writeString(QStringLiteral("CtrlParam"), QStringLiteral("oneParam"),
                                                    m.steps[0].rate.trimmed());
    m.NotifyChanged();
    return true;
}
