/*
 * Answers the small questions the platform exporters ask about the current test: a parameter
 * value, a curve as text, a rounded strength, a decoded label or a confirmed group number. The
 * parameter functions end in one bound query and take its first row, so the order by clauses
 * decide which duplicate wins. Which database is read depends on the shared records CurSeries,
 * CurExpType and TypeDb, so these must be set for the right group before a call. The MHXC check
 * works instead on the two global texts that hold the chosen number and the platform's reply.
 */
#include "main/platforms/lookups.h"

#include <cfenv>
#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "main/platforms/upload_settings.h"
#include "platform/ini.h"
#include "platform/numtext.h"

QString MhxcChosenGroupNo;
QString MhxcGroupListJson;
QString RwpzItemCode, RwpzItemTable;
QString JqItemId, JqModelId, JqModelName, JqMakeDate;

namespace {

// The three specimen lookups differ in the database and specimen they pass here. When a name is
// stored twice, the lowest rowid wins.
QString SampleParam(const QString& groupDb, const QString& sampleID, const QString& name)
{
    QSqlQuery q = RunSql(groupDb,
                         QStringLiteral("select paramValue from sampleParam where sampleID = ? and ParamName = ? "
                                        "order by rowid"),
                         {sampleID.trimmed(), name.trimmed()});
    // "0" stands for a missing row, while a row with an empty value gives "", so a caller can tell
    // the two apart.
    return q.next() ? q.value(0).toString().trimmed() : QStringLiteral("0");
}

// A column name cannot be bound as a parameter, so it is put into the statement itself. Pass
// constants, as the two callers do, and no text that comes from outside. A specimen without curve
// rows gives "".
QString CurveText(const char* column)
{
    QSqlQuery q = RunSql(CurGroupDbPath(),
                         QStringLiteral("select %1 from DataList where sampleID = ? order by DataNo").arg(QLatin1String(column)),
                         {CurSeries.SampleID.trimmed()});
    QStringList out;
    while (q.next())
        out << QString::asprintf("%.2f", q.value(0).toDouble());
    return out.join(u',');
}

// Printed with no decimals after rounding towards plus infinity to a multiple of 5.
QString UpToFive(float value)
{
    // The rounding mode belongs to the whole thread, so it is saved and put back before the result
    // is formatted. Doubling before the division gives steps of 5: 203 becomes 40.6, is raised to
    // 41, then 41 / 2 * 10 = 205. A value already on a step, such as 205, stays.
    const int mode = std::fegetround();
    std::fesetround(FE_UPWARD);
    const float stepped = std::ceil(value * 2 / 10) / 2 * 10;
    std::fesetround(mode);
    return QString::asprintf("%.0f", double(stepped));
}

// The VLQP labels' scramble table: each byte of a scanned code is the sample number's
// character XOR the entry of its position, the table repeating every eight bytes.
constexpr unsigned char kScramble[8] = {0x5A, 0x3C, 0x71, 0x0F, 0x66, 0x2D, 0x48, 0x13};

} // namespace

QString GetSampleParamValue(const QString& name)
{
    return SampleParam(CurGroupDbPath(), CurSeries.SampleID, name);
}

QString ReadSampleParamValue(const QString& sampleID, const QString& name)
{
    return SampleParam(CurGroupDbPath(), sampleID, name);
}

QString ReadSampleParamValueEx(const QString& seriesID, const QString& sampleID, const QString& name)
{
    return SampleParam(GroupDbPath(CurExpType.DirName, seriesID.trimmed()), sampleID, name);
}

QString GetSeriesParamValue(const QString& name)
{
    QSqlQuery q = RunSql(TypeDb.Series,
                         QStringLiteral("select pValue from SeriesParam where SeriesID = ? and pName = ? order by rowid"),
                         {CurSeries.SeriesID.trimmed(), name.trimmed()});
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

QString GroupValidForceKilonewtons()
{
    // The sort puts the kN row ahead of the N row, so a stored kN value wins even when it is
    // empty. The kN name is bound twice, once for the list and once for the sort.
    QSqlQuery q = RunSql(TypeDb.Series,
                         QStringLiteral("select pName, pValue from SeriesParam where SeriesID = ? and pName in (?, ?) "
                                        "order by (pName = ?) desc, rowid"),
                         {CurSeries.SeriesID.trimmed(), QStringLiteral("有效力值(kN)"), QStringLiteral("有效力值(N)"),
                          QStringLiteral("有效力值(kN)")});
    if (!q.next())
        return QString();
    const QString value = q.value(1).toString().trimmed();
    // An N row with an empty value is returned as it is and does not go through the conversion.
    return q.value(0).toString().trimmed() == QStringLiteral("有效力值(N)") && !value.isEmpty()
               ? NewtonsAsKilonewtons(value)
               : value;
}

QString GetSeriesParamByName(const QString& seriesID, const QString& name)
{
    QSqlQuery q = RunSql(GroupDbPath(CurExpType.DirName, seriesID.trimmed()),
                         QStringLiteral("select pValue from SeriesParam where pName = ? order by rowid"), {name.trimmed()});
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

QString GetQNRSTableName(const QString& expName)
{
    return plat::IniFile(PzSetIniPath()).readString(QStringLiteral("TestType_CS_QNRS"), expName.trimmed()).trimmed();
}

QString GetJSCLCode()
{
    const QString name = CurExpType.ExpName.trimmed();
    if (name == QStringLiteral("钢筋原材试验"))
        return QStringLiteral("JSCL-0006");
    if (name == QStringLiteral("钢筋焊接接头试验"))
        return QStringLiteral("JSCL-0007");
    if (name == QStringLiteral("机械连接接头试验"))
        return QStringLiteral("JSCL-0008");
    return QString();
}

QString BuildRqtnLoadText()
{
    return CurveText("LoadValue");
}

QString BuildRqtnPositionText()
{
    return CurveText("PosiValue");
}

QString RoundStrengthText(const QString& value)
{
    const QString t = value.trimmed();
    if (t.isEmpty())
        return QString();
    const std::optional<double> parsed = plat::ParseReal(t);
    if (!parsed)
        throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(t));
    // The limits below are compared in single precision, so a text such as 200.000001 becomes
    // exactly 200 and still counts as not above 200.
    const float v = float(*parsed);
    // Written as a negation so that a value that is not a number would also give "".
    if (!(v > 0))
        return QString();
    if (CurExpType.ExpName.trimmed() != QStringLiteral("钢筋原材试验"))
        return UpToFive(v);
    if (v <= 200)
        return QString::asprintf("%.0f", double(v));
    if (v <= 1000)
        return UpToFive(v);
    // Rounding to a whole number of tens: 1234 gives 123.4, then 123, then 1230, and 1236 gives
    // 1240.
    const double tens = QString::asprintf("%.0f", double(v / 10)).toDouble();
    return plat::FloatToStr(tens * 10);
}

QStringList SplitByText(const QString& text, const QString& delimiter)
{
    QStringList out;
    QString rest = text.trimmed();
    // The loop ends when nothing but blanks is left, so a delimiter at the end of the text adds no
    // empty last piece, while two delimiters in a row do give an empty piece between them.
    while (!rest.trimmed().isEmpty()) {
        const qsizetype at = rest.indexOf(delimiter);
        if (at < 0) {
            out << rest;
            break;
        }
        out << rest.left(at).trimmed();
        // The step of 3 is the length of the delimiter, which therefore must have exactly three
        // characters.
        rest = rest.mid(at + 3);
    }
    return out;
}

QString DescrambleSampleKey(const QString& scanned)
{
    const QString marker = QStringLiteral("E&F");
    if (scanned.size() <= 3 || !scanned.endsWith(marker))
        return QString();
    const QString digits = scanned.left(scanned.size() - marker.size());
    QString out;
    // Two digits make one byte, and a single digit left over at the end is ignored. The table
    // position follows the byte and not the digit: the pair at characters 16 and 17 is byte 8 and
    // uses entry 0 again.
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        bool ok = false;
        const uint byte = digits.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(digits.mid(i, 2)));
        out += QChar(uchar(byte ^ kScramble[(i / 2) % 8]));
    }
    return out;
}

int CheckServerSampleNo()
{
    const QString chosen = MhxcChosenGroupNo.trimmed();
    if (chosen.isEmpty() || MhxcGroupListJson.trimmed().isEmpty()) {
        Prompt()->PlainMessage(QStringLiteral("提示"), QStringLiteral("请先获取编号。\r选择：") + MhxcChosenGroupNo);
        return 0;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(MhxcGroupListJson.toUtf8(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        throw AppError(QStringLiteral("服务器下发编号无法解析：") + parse.errorString());
    const QJsonObject reply = doc.object();
    if (reply.value(QStringLiteral("success")).toBool() != true) {
        Prompt()->PlainMessage(QStringLiteral("提示"), QStringLiteral("读取服务器下发编号失败。"));
        return 0;
    }
    // The number is turned into text through a variant, so the platform may send GSNo as a JSON
    // string or as a number. Missing or wrongly typed data reads as an empty list and ends in the
    // message below.
    for (const QJsonValue& item : reply.value(QStringLiteral("data")).toArray())
        if (item.toObject().value(QStringLiteral("GSNo")).toVariant().toString().trimmed() == chosen)
            return 1;
    Prompt()->PlainMessage(QStringLiteral("提示"), QStringLiteral("当前编号未在服务器中找到，请重新获取编号。"));
    return 0;
}
