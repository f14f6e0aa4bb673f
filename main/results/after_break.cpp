/*
 * Decides what to ask after a break and turns the typed text into (result name, value) pairs.
 * DLParamValues and LastParamValues build such pairs without touching the database;
 * StoreAfterBreakValues then writes pairs into rows that already exist. The MHLV layout comes from
 * a settings file instead of fixed tables. Reading it also fills the shared MhlvStorageModes, so
 * the layout has to be read before MhlvListValue is given one of those modes.
 */
#include "main/results/after_break.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include "platform/ini.h"

#include "main/core/type_databases.h"
#include "main/results/tensile_engine.h"
#include "platform/numtext.h"

QString ExchangeItemText;

AfterBreakDialog AfterBreakDialogFor(int ulServer, int code)
{
    // A listed platform decides alone and the code is not looked at: platform 2 with code 1 gives
    // None, while an unlisted platform 6 with code 1 gives DLParam.
    switch (ulServer) {
    case 1: case 3: case 4: case 8: case 9: case 11: case 16: case 26: case 32:
        return AfterBreakDialog::DLParam;
    case 5: return AfterBreakDialog::DLParamMHLV;
    case 15: return AfterBreakDialog::LastParam;
    case 2: case 10: case 37: return AfterBreakDialog::None;
    default:
        switch (code) {
        case 1: case 2: case 3: case 8: case 9: case 11: case 12: case 13: case 21: case 23:
            return AfterBreakDialog::DLParam;
        default:
            return AfterBreakDialog::None;
        }
    }
}

DLParamLayout DLParamLayoutFor(int code)
{
    DLParamLayout l;
    switch (code) {
    case 1: case 4: case 8: case 11: case 14: case 23:
        l.position = l.nature = false;
        break;
    case 2: case 12:
        l.natureChoices = {QStringLiteral("塑断"), QStringLiteral("脆断"), QStringLiteral("焊缝断裂"),
                           QStringLiteral("压焊面断裂")};
        break;
    case 3: case 13:
        l.natureChoices = {QStringLiteral("钢筋拉断"), QStringLiteral("接头连接件破断"),
                           QStringLiteral("钢筋从连接件中拔出"), QStringLiteral("母材塑性断裂")};
        break;
    case 21:
        l.position = l.nature = false;
        l.distance = true;
        break;
    // Other codes, such as 9, keep the struct's defaults: position and nature shown, but no nature
    // choices.
    default:
        break;
    }
    return l;
}

bool AcceptableGaugeText(const QString& text)
{
    return text.trimmed().isEmpty() || plat::IsReal(text.trimmed());
}

std::vector<std::pair<QString, QString>> DLParamValues(int code, const QString& gauge, const QString& distance,
                                                      const QString& position, const QString& nature)
{
    // The gauge text is passed on unchecked, unlike the distance below, so AcceptableGaugeText has
    // to be asked beforehand.
    std::vector<std::pair<QString, QString>> v{{QStringLiteral("断后标距"), gauge.trimmed()}};
    if (code == 21)
        v.emplace_back(QStringLiteral("断裂后距离"),
                       plat::IsReal(distance.trimmed()) ? distance.trimmed() : QStringLiteral("0"));
    if (code == 2 || code == 12 || code == 3 || code == 13) {
        v.emplace_back(QStringLiteral("断裂位置"), position.trimmed());
        v.emplace_back(QStringLiteral("断裂性质"), nature.trimmed());
    }
    return v;
}

QStringList StoreAfterBreakValues(const QString& sampleID, const std::vector<std::pair<QString, QString>>& values,
                                  bool clearSubvalue)
{
    QStringList missing;
    QSqlDatabase db = OpenDb(TypeDb.Series);
    DbTransaction tx(db);
    // Both statements take value, sample and name in the same order, so the one bind list in the
    // loop serves either.
    const QString sql = clearSubvalue ? QStringLiteral("update sampleParam set ParamValue = ?, ParamSubvalue1 = '' where "
                                                       "sampleID = ? and ParamType = '结果参数' and ParamName = ?")
                                      : QStringLiteral("update sampleParam set ParamValue = ? where sampleID = ? and "
                                                       "ParamType = '结果参数' and ParamName = ?");
    for (const auto& [name, value] : values) {
        QSqlQuery q = RunSql(db, sql, {value, sampleID.trimmed(), name});
        // A missing row does not stop the loop; the rows that were found are still committed
        // together.
        if (q.numRowsAffected() <= 0)
            missing << name;
    }
    tx.Commit();
    return missing;
}

namespace {

// LastParamLayoutFor and LastParamValues share this test and DimensionNames, so the fields asked
// and the values stored stay in step.
bool WeldedOrConnected(const QString& expName)
{
    return expName.contains(QStringLiteral("焊接")) || expName.contains(QStringLiteral("连接"));
}

// The result names of the two dimension edits for a shape; empty for a shape without them.
std::pair<QString, QString> DimensionNames(const QString& shape)
{
    if (shape == QStringLiteral("圆形"))
        return {QStringLiteral("断后直径"), QString()};
    if (shape == QStringLiteral("矩形"))
        return {QStringLiteral("断后宽度"), QStringLiteral("断后厚度")};
    if (shape == QStringLiteral("管段"))
        return {QStringLiteral("断后管壁厚度"), QStringLiteral("断后管外径")};
    return {};
}

// Replaces only blank text; anything else passes through trimmed, whether or not it is a number.
QString ZeroIfEmpty(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

} // namespace

LastParamLayout LastParamLayoutFor(const QString& shape, const QString& expName)
{
    LastParamLayout l;
    const auto [v1, v2] = DimensionNames(shape.trimmed());
    if (!v1.isEmpty())
        l.v1Label = v1 + QStringLiteral("(mm)：");
    if (!v2.isEmpty())
        l.v2Label = v2 + QStringLiteral("(mm)：");
    l.fracture = WeldedOrConnected(expName);
    return l;
}

std::vector<std::pair<QString, QString>> LastParamValues(const QString& shape, const QString& expName,
                                                        const QString& gauge, const QString& v1, const QString& v2,
                                                        const QString& position, const QString& nature)
{
    // For "矩形" with gauge "50", v1 empty and v2 "8.1", the pairs are 断后标距=50, 断后宽度=0 and 断后厚度=8.1.
    std::vector<std::pair<QString, QString>> v{{QStringLiteral("断后标距"), ZeroIfEmpty(gauge)}};
    const auto [name1, name2] = DimensionNames(shape.trimmed());
    if (!name1.isEmpty())
        v.emplace_back(name1, ZeroIfEmpty(v1));
    if (!name2.isEmpty())
        v.emplace_back(name2, ZeroIfEmpty(v2));
    if (WeldedOrConnected(expName)) {
        v.emplace_back(QStringLiteral("断裂位置"), ZeroIfEmpty(position));
        v.emplace_back(QStringLiteral("断裂性质"), nature.trimmed());
    }
    return v;
}

// The modes start empty, which MhlvListValue treats as storing the text.
MhlvModes MhlvStorageModes;

QString MhlvSection(int code)
{
    switch (code) {
    case 1: case 8: case 11: case 23: return QStringLiteral("原材试验");
    case 2: case 9: case 12: return QStringLiteral("焊接接头试验");
    case 3: case 13: return QStringLiteral("机械连接试验");
    case 4: case 14: return QStringLiteral("钢绞线试验");
    case 21: return QStringLiteral("混凝土用钢试验");
    default: return QString();
    }
}

MhlvLayout ReadMhlvLayout(const QString& pzSetPath, int code)
{
    MhlvLayout l;
    // These choices serve the early returns below; once the section is read, list() clears them
    // even if the key is absent.
    l.bend.choices = {QStringLiteral("有裂纹"), QStringLiteral("无裂纹")};
    const QString section = MhlvSection(code);
    if (section.isEmpty())
        return l;
    const plat::IniFile ini(pzSetPath);
    // A missing key reads as 1, so only an explicit 0 skips the dialog, and the stored modes then
    // stay untouched.
    if (ini.readInteger(section, QStringLiteral("Visible"), 1) == 0) {
        l.skip = true;
        return l;
    }
    l.gauge = ini.readInteger(section, QStringLiteral("断后标距显示"), 1) == 1;
    // A missing key turns the distance on here, although the struct's own default is off.
    l.distance = ini.readInteger(section, QStringLiteral("断裂后距离显示"), 1) == 1;
    auto list = [&](const char* key, MhlvList& out, QString& mode) {
        out.choices.clear();
        const QString value = ini.readString(section, QString::fromUtf8(key));
        out.shown = !value.isEmpty();
        if (!out.shown)
            return;
        // Entries are separated by "|" and, as the settings have always been read, by blanks.
        const QStringList parts = value.split(QRegularExpression(QStringLiteral("[|\\s]+")), Qt::SkipEmptyParts);
        // "1|塑断|脆断" gives mode "1" and two choices. A lone "1" stops here: the list is shown
        // without choices and the earlier mode stays.
        if (parts.size() < 2)
            return;
        mode = parts.first().trimmed();
        for (int i = 1; i < parts.size(); ++i)
            out.choices << parts[i].trimmed();
    };
    list("弯曲结果", l.bend, MhlvStorageModes.bend);
    list("断裂性质", l.nature, MhlvStorageModes.nature);
    list("断裂位置", l.position, MhlvStorageModes.position);
    return l;
}

QString MhlvListValue(const QString& mode, int index, const QString& text)
{
    // Index 2 is stored as "3", and -1, no selection, as "0". In any other mode the index is
    // ignored.
    if (mode.trimmed() == QStringLiteral("1"))
        return QString::number(index >= 0 ? index + 1 : 0);
    return text.trimmed();
}
