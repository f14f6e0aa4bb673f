/*
 * Turns the current specimen into one GBK text line appended to a result file. UploadMHDK looks up
 * the item code, gathers the values from the global run state, has MhdkLineText check and join
 * them, and then writes the bytes. Each failure it handles goes through Failure, which records it
 * in the status file and hands back the text to return. The globals must still describe the
 * finished specimen when it is called.
 */
#include "main/platforms/exporters_mhdk.h"

#include <QFile>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/lookups.h"
#include "main/platforms/upload_settings.h"
#include "main/run/live_display.h"
#include "main/run/run_values.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

QString CheckedField(const QString& what, const QString& value)
{
    // Refused rather than replaced, since these characters are the separators of the line;
    // OneLineText keeps the message itself on one line.
    for (const QChar c : value)
        if (c == u',' || c == u';' || c == u'\r' || c == u'\n')
            throw AppError(QStringLiteral("%1“%2”中含有逗号、分号或换行，不能写入结果文件").arg(what, OneLineText(value)));
    return value;
}

QString ZeroWhenEmpty(const QString& text)
{
    // Blanks alone count as empty too, so the field keeps its place in the line.
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

QString Failure(const QString& status, const QString& error)
{
    WriteRunInfo(QStringLiteral("Upload_Status"), QStringLiteral("上传失败。"));
    WriteRunInfo(QStringLiteral("Error_MHDK"), error);
    return status;
}

} // namespace

// Code 12, operator op, group G1, specimen 2, no yield force, maximum force 35.2, position 1.5,
// extension 0, rate 0.6 and duration 61.4 give "12,op,G1,2;0,35.2,1.50,0.00,0,0.60,(start),61;".
QString MhdkLineText(const MhdkLine& l)
{
    return CheckedField(QStringLiteral("项目代号"), l.code) + u',' + CheckedField(QStringLiteral("操作员"), l.operatorName) +
        u',' + CheckedField(QStringLiteral("组号"), l.group) + u',' + QString::number(l.specimen) + u';' +
        CheckedField(QStringLiteral("下屈服力"), ZeroWhenEmpty(l.yieldForce)) + u',' +
        CheckedField(QStringLiteral("最大力"), ZeroWhenEmpty(l.maxForce)) + u',' + plat::FormatFixed(l.maxPosi, 2) + u',' +
        plat::FormatFixed(l.maxExtn, 2) + u',' + QStringLiteral("0") + u',' + plat::FormatFixed(l.loadRate, 2) + u',' +
        l.begin.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u',' + plat::FormatFixed(l.duration, 0) + u';';
}

QString MhdkResultFilePath()
{
    return UploadFolder() + QStringLiteral("testdata.txt");
}

QString UploadMHDK()
{
    const QString code =
        plat::IniFile(PzSetIniPath()).readString(QStringLiteral("TestType_MHDK"), CurExpType.ExpName.trimmed()).trimmed();
    // Without a code the result file is not opened at all.
    if (code.isEmpty())
        return Failure(QStringLiteral("上传失败。[未读取到项目代号]"),
                       QStringLiteral("未读取到项目代号，请到系统设置——上传设置——试验项目设置中进行设置。"));
    try {
        MhdkLine l;
        l.code = code;
        l.operatorName = CurUser.UserName;
        l.group = CurSeries.SeriesName;
        l.specimen = CurSeries.SampleIndex;
        l.yieldForce = GetSampleParamValue(QStringLiteral("下屈服力"));
        l.maxForce = GetSampleParamValue(QStringLiteral("最大力"));
        // The detour through text makes the later rounding work on the decimal the number shows,
        // not on the binary tail of a widened single.
        l.maxPosi = plat::SingleToStr(CurSeries.MaxPosi).toDouble();
        l.maxExtn = plat::SingleToStr(CurSeries.MaxExtn).toDouble();
        l.loadRate = plat::SingleToStr(PeakLoadRate).toDouble();
        l.begin = RunVals.TestStartStamp;
        l.duration = plat::SingleToStr(RunVals.LastPointTime).toDouble();
        // The line is checked and encoded before the file is opened, so a refused field leaves the
        // file untouched.
        const QByteArray bytes = plat::EncodeGbk(MhdkLineText(l) + QStringLiteral("\r\n"));
        QFile f(MhdkResultFilePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            throw AppError(f.errorString() + QStringLiteral("：") + f.fileName());
        if (f.write(bytes) != bytes.size() || !f.flush())
            throw AppError(f.errorString() + QStringLiteral("：") + f.fileName());
    } catch (const AppError& e) {
        return Failure(QStringLiteral("上传失败。[") + e.text() + u']', e.text());
    }
    return QString();
}
