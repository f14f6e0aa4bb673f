// Derived parameters: the evaluator of parameter formulas, the specimen area from a
// shape's dimensions, single-value updates of the type's standard parameters, and
// the saving of the control-step settings at the start of a specimen.
#pragma once

#include <array>
#include <QString>

// Where a parameter row is looked up: the current type's Exp_Std_Params, or the
// sampleParam rows of one run in the current group database.
enum class ParamSource { TypeParams = 1, RunParams = 2 };

// The value of a parameter as text: its formula evaluated (operands recursively,
// five decimals), the value of the parameter it refers to, or its own typed value.
// Empty when it cannot be computed: no such row, a typed value not given yet, an
// operand that is missing, empty or no number, a division by zero, an unknown operator, or a
// formula that refers back to itself directly or through other parameters.
// AppError when the database cannot be read.
QString EvalDerivedParam(const QString& paramType, const QString& paramName, const QString& shape,
                         const QString& runId, ParamSource source);
inline QString EvalDerivedParam(const QString& paramType, const QString& paramName, const QString& shape,
                                const QString& runId, int source)
{
    return EvalDerivedParam(paramType, paramName, shape, runId, static_cast<ParamSource>(source));
}

// The cross-sectional area parameter of the current type: "原始横截面积", which the
// metal compression tests (codes 150 and 151) name "原始横截面积S0" after the standard.
QString AreaParamName();

// The dimension parameters of a shape of the current type (shapeInfo calcName1 to
// calcName3), "" where the shape has fewer or the type does not know it.
std::array<QString, 3> ShapeSizeNames(const QString& shape);

// Writes the shape's dimensions into the type's dimension parameters, computes the
// cross-sectional area "原始横截面积" ("原始横截面积S0" for the metal compression
// tests, codes 150 and 151; three decimals) and keeps it in CurSeries.area.
// For the shape "不规则" the first value is the area itself (AppError when it is no number).
void CalcOrigArea(const QString& shape, const QString& d1, const QString& d2, const QString& d3);
// The same, after writing the gauge length "原始标距" for every shape; for "不规则"
// `area` is the area.
void CalcOrigArea2(const QString& shape, const QString& d1, const QString& d2, const QString& d3,
                   const QString& gauge, const QString& area);
// Sets one parameter's value in the type's table for a shape.
void SaveStdParamValue(const QString& shape, const QString& name, const QString& value);

// The control-step settings of the workbench, as its controls hold them.
struct CtrlStepSettings {
    bool methodA = false;                 // RB_Exp_A checked
    int oneMode = 1, twoMode = 2, threeMode = 2;
    QString oneParam, twoParam, threeParam;
    QString StartVaild, Ratio, BaseCount, BaseValue, downValue, Upper, Lower, VaildE, BaseE, DownE, StartE;
    bool selTypeRatio = true;             // RB_ratio checked
};
// Writes the settings into the current type's ExpParam.ini, records whether the
// extensometer is in use and switches the controller's extensometer flag (register
// 686) to match.
void LoadCtrlParams(const CtrlStepSettings& s, bool isExten);
