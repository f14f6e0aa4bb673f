#include "main/results/group_stats.h"

#include <cmath>
#include <vector>

#include "main/core/grid_model.h"
#include "main/core/type_rules.h"
#include "platform/numtext.h"

namespace {

// The 32-bit value as its shortest decimal text, rounded by the rule of `name`.
QString Rounded(const char* name, float v)
{
    return RoundByRule(plat::SingleToStr(v), GetRoundRule(QString::fromUtf8(name), QStringLiteral("无关"))).trimmed();
}

float NumberOrZero(const QString& text)
{
    return float(plat::StrToFloatDef(text, 0));
}

// Mean and deviation rows; false when the group is too small for a deviation. Its
// rows stay as the caller cleared them (not determined): one specimen is a group
// still being tested, not a fault of the specimen just stored, so nobody is told of
// it (in remote control the caller would read that stored specimen as failed).
bool MeanAndDeviation(GridModel* grid, const QStringList& strengths, float& mean, float& dev, QString& meanText,
                      QString& devText)
{
    std::vector<float> values;
    for (const QString& e : strengths)
        values.push_back(NumberOrZero(e.section(QLatin1Char('='), 1)));
    const int n = int(values.size());
    float sum = 0;
    for (float v : values)
        sum += v;
    mean = sum / float(n);
    meanText = Rounded("平均值", mean);
    SetGridParam(grid, QStringLiteral("平均值(MPa)"), meanText);
    if (n < 2)
        return false;
    const float rm = NumberOrZero(meanText);
    float sq = 0;
    for (float v : values)
        sq += (v - rm) * (v - rm);
    dev = std::sqrt(sq / float(n - 1));
    devText = Rounded("标准差", dev);
    SetGridParam(grid, QStringLiteral("标准差(MPa)"), devText);
    return true;
}

} // namespace

void Code200CalcStatistics(GridModel* grid, const QStringList&, const QStringList& strengths)
{
    if (strengths.isEmpty())
        return;
    float mean = 0, dev = 0;
    QString meanText, devText;
    if (!MeanAndDeviation(grid, strengths, mean, dev, meanText, devText))
        return;
    // A mean of 0 gives no coefficient of variation: it stays not determined.
    const float m = NumberOrZero(meanText);
    if (m == 0)
        return;
    SetGridParam(grid, QStringLiteral("变异系数(%)"), Rounded("变异系数", NumberOrZero(devText) / m * 100));
}

void Code201CalcStatistics(GridModel* grid, const QStringList&, const QStringList& strengths)
{
    if (strengths.isEmpty())
        return;
    float mean = 0, dev = 0;
    QString meanText, devText;
    if (!MeanAndDeviation(grid, strengths, mean, dev, meanText, devText))
        return;
    SetGridParam(grid, QStringLiteral("标准值(MPa)"), Rounded("标准值", mean - 1.83f * dev));
}
