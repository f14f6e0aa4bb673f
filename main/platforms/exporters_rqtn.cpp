/*
 * Builds one "§"-separated text from the current specimen's stored parameters and the shared state
 * (UploadSet, CurSeries, CurUser), hands it to whichever collector is installed and records the
 * outcome in the run info. UploadRQTN turns each AppError on that path, and each refusal, into the
 * same failure record. RqtnStartCheck is separate: it asks the platform database whether the group
 * is witnessed and consults the same collector before a test may start. A collector must be
 * installed before either of them runs; otherwise the built-in one answers false with a reason.
 */
#include "main/platforms/exporters_rqtn.h"

#include <QFileInfo>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/upload_settings.h"
#include "platform/numtext.h"

namespace {

const QString kSep = QStringLiteral("§");
const QString kMachineKind = QStringLiteral("万能机");

// The components are Windows COM objects: not on this system.
class UnavailableCollector : public RqtnCollector {
public:
    bool FingerPrint(const QString&, const QString&, const QString&, QString* reason) override
    {
        if (reason)
            *reason = RqtnUnavailableText();
        return false;
    }
    bool WitnessFingerPrint(const QString& library, const QString&, QString* reason) override
    {
        // Registration is still tried, so its own error, when it fails, is the reason given. A
        // successful registration changes nothing in the answer: it stays false, with the general
        // text.
        QString why;
        if (!RegisterComDll(library, &why))
            why = RqtnUnavailableText();
        if (reason)
            *reason = why;
        return false;
    }
};

// Owns the installed collector. Null means none is installed, and RqtnCollectorInUse then falls
// back to its static one.
std::unique_ptr<RqtnCollector>& Installed()
{
    static std::unique_ptr<RqtnCollector> collector;
    return collector;
}

double Number(const QString& text)
{
    const std::optional<double> v = plat::ParseReal(text);
    if (!v)
        throw AppError(plat::InvalidFloatText(text));
    return *v;
}

// The stored text goes in unchanged beside its formatted copy: a gauge stored as "50.00" gives
// "50.00|50§".
QString Pair(const QString& stored, const QString& formatted)
{
    return stored + u'|' + formatted + kSep;
}

} // namespace

RqtnCollector::~RqtnCollector() = default;

RqtnCollector& RqtnCollectorInUse()
{
    static UnavailableCollector unavailable;
    return Installed() ? *Installed() : unavailable;
}

// The previous collector is destroyed here, so a reference obtained earlier from
// RqtnCollectorInUse must not be used afterwards.
void SetRqtnCollector(std::unique_ptr<RqtnCollector> collector)
{
    Installed() = std::move(collector);
}

QString RqtnUnavailableText()
{
    return QStringLiteral("本系统上没有RQTN平台的采集组件，数据未能交给采集程序。");
}

QString BuildRqtnResultText()
{
    const QString gauge = GetSampleParamValue(QStringLiteral("原始标距"));
    const QString force = GetSampleParamValue(QStringLiteral("最大力"));
    const QString strength = GetSampleParamValue(QStringLiteral("抗拉强度"));
    const QString yield = GetSampleParamValue(QStringLiteral("下屈服力"));
    // Fields are told apart by position alone, so their order and the closing separator must stay.
    // Number raises before any text is returned.
    return UploadSet.ClientID + kSep + UploadSet.SBBH + kSep + QString::number(CurSeries.SampleIndex) + kSep +
        Pair(gauge, plat::FormatFixed(Number(gauge), 0)) + Pair(force, plat::FormatFixed(Number(force), 2)) +
        Pair(strength, RoundStrengthText(strength)) + Pair(yield, plat::FormatFixed(Number(yield), 0)) +
        DbNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + kSep + CurUser.UserName + kSep + BuildRqtnLoadText() +
        kSep + BuildRqtnPositionText() + kSep;
}

void UploadRQTN(const std::function<void(const QString&)>& showStatus)
{
    // Reads the specimen from CurSeries when called, so it also works when building the text has
    // failed.
    auto failed = [](const QString& error) {
        WriteRunInfo(QStringLiteral("Upload_Status"), QStringLiteral("数据上传失败"));
        WriteRunInfo(QStringLiteral("Upload_Code"), QStringLiteral("0"));
        WriteRunInfo(QStringLiteral("ErrorMessage"), error);
        LogFailedExport(CurSeries.SeriesName, CurSeries.SampleIndex, CurSeries.SampleID, error);
    };
    try {
        const QString text = BuildRqtnResultText();
        const QString group = CurSeries.SeriesName;
        // Written before the hand-over, so the text stays in the run info even when the collector
        // refuses or raises.
        WriteRunInfo(QStringLiteral("ULdata"), group + QStringLiteral("--") + text + QStringLiteral("--") + kMachineKind);
        QString reason;
        const bool accepted = RqtnCollectorInUse().FingerPrint(group, text, kMachineKind, &reason);
        if (showStatus)
            showStatus(accepted ? QStringLiteral("数据上传成功") : QStringLiteral("数据上传失败"));
        if (accepted) {
            WriteRunInfo(QStringLiteral("Upload_Status"), QStringLiteral("数据上传成功"));
            WriteRunInfo(QStringLiteral("Upload_Code"), QStringLiteral("-1"));
        } else {
            // A refusal is a failure too: the outside programs read it from here.
            failed(reason.isEmpty() ? QStringLiteral("采集程序未接受本试件的数据。") : reason);
        }
    } catch (const AppError& e) {
        failed(e.text());
    }
}

namespace {

// Whether the collector database lists the current group as witnessed.
bool WitnessedGroup()
{
    const QString name = QStringLiteral("RqtnCollectorDb");
    bool witnessed = false;
    QString error;
    {
        // The inner block ends the lives of the handle and the query before ClosePlatformDb; Qt
        // connections must not be removed while still in use.
        const QSqlDatabase db = OpenPlatformDb(UploadSet.DBPath, name, &error);
        if (db.isOpen()) {
            try {
                QSqlQuery q = RunSql(db,
                                     QStringLiteral("select 报告类型 from WTD where 试验报告类别编码 = ? and 试验室编号 = ? "
                                                    "and 委托编号 = ?"),
                                     {GetJSCLCode(), UploadSet.ClientID, CurSeries.SeriesName});
                while (!witnessed && q.next())
                    witnessed = FieldText(q, QStringLiteral("报告类型")) == QStringLiteral("见证");
            } catch (const AppError& e) {
                // Kept and raised only after the connection is closed.
                error = e.text();
            }
        }
    }
    ClosePlatformDb(name);
    if (!error.isEmpty())
        throw AppError(error);
    return witnessed;
}

} // namespace

bool RqtnStartCheck()
{
    try {
        const QString library = UploadSet.CollectPath + QStringLiteral("PLUVA.dll");
        // WitnessedGroup runs first, so a database error blocks the start even when no library is
        // present. The file name is appended directly, so CollectPath must end with its separator.
        if (!WitnessedGroup() || UploadSet.CollectPath.isEmpty() || !QFileInfo(library).isFile())
            return true;
        QString reason;
        if (RqtnCollectorInUse().WitnessFingerPrint(library, CurSeries.SeriesName, &reason))
            return true;
        // The component tells the operator itself; a component that is not there cannot.
        if (!reason.isEmpty())
            Prompt()->SetTitleStr(QStringLiteral("提  示"), reason, 1);
        return false;
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        return false;
    }
}
