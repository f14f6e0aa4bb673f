/*
 * Decides at the end of a specimen whether its results are uploaded, and by which exporter.
 * UploadAtSpecimenEnd settles the calling rule, asks the operator if need be, and calls
 * UploadResults, which takes a request from the shared specimen and run state and looks up the
 * exporter by platform code and test family. Failures travel up as AppError and are logged and
 * reported in UploadAtSpecimenEnd; MHDK's returned error text is handled on the spot. Exporters
 * must be registered before the first upload, and the specimen must still be current when it runs.
 */
#include "main/platforms/dispatcher.h"

#include <cmath>
#include <QFileInfo>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/remote_results.h"
#include "main/platforms/upload_settings.h"
#include "main/run/remote_record.h"
#include "main/run/run_values.h"
#include "platform/ini.h"

DispatchHooks Dispatch;

namespace {


int FamilyKey(TestFamily f)
{
    return static_cast<int>(f);
}

// How the platform chooses its exporter: by the kind text of the type, by the code
// range of its test code, or one exporter for every type.
enum class Routing { Kind, Code, Any, Own };

// A new platform code must be listed here as well as registered: an unlisted one falls to Own,
// where UploadResults acts only for 10.
Routing RoutingOf(int ulServer)
{
    switch (ulServer) {
    case 1: case 3: case 6:
        return Routing::Kind;
    case 16: case 26: case 28: case 30: case 37:
        return Routing::Code;
    case 2: case 4: case 5: case 7: case 8: case 9: case 11: case 15: case 32: case 36:
        return Routing::Any;
    default:
        return Routing::Own; // 10 and the codes without a platform
    }
}

// Turns a failed lookup into an AppError that names the platform, so callers can use the reference
// without a null test.
const Exporter& Require(int ulServer, TestFamily family)
{
    const Exporter* e = Exporters().Find(ulServer, family);
    if (!e)
        throw AppError(NotBuiltText(ulServer));
    return *e;
}

// TORVI: the rows, then the platform's upload program; every failure is one text.
void UploadTorvi(const UploadRequest& request)
{
    // Looked up outside the try, so a missing exporter keeps its own message; inside, the catch
    // would replace it with the general text.
    const Exporter& exporter = Require(5, TestFamily::None);
    try {
        exporter(request);
        RaiseShellError(StartPlatformProgram(
            plat::IniFile(PzSetIniPath()).readString(QStringLiteral("SC_Param"), QStringLiteral("UpExePath"))));
    } catch (const AppError&) {
        throw AppError(QStringLiteral("上传数据发生错误，请联系管理员！"));
    }
}

// MHDK: the result file, then the platform's upload program when it is there.
void UploadMhdk(const UploadRequest& request)
{
    const QString error = Require(36, TestFamily::None)(request);
    // For this platform a non-empty return is the error. It is logged and shown here and the
    // function returns normally, so UploadAtSpecimenEnd does not report it a second time.
    if (!error.isEmpty()) {
        LogFailedExport(request.record.SeriesName, request.sampleIndex, request.sampleID, error);
        Prompt()->PlainMessage(QStringLiteral("上传异常"), error);
        return;
    }
    const QString program =
        plat::IniFile(PzSetIniPath()).readString(QStringLiteral("SC_Param"), QStringLiteral("Upload_MHDK")).trimmed();
    // Backslashes become slashes only for the existence test; the program is started with the path
    // as configured.
    if (!program.isEmpty() && QFileInfo(QString(program).replace(u'\\', u'/')).exists()) {
        RaiseShellError(StartPlatformProgram(program));
        return;
    }
    // Without a program to start, the outcome goes to the RunInfo section and nothing is thrown,
    // so the specimen ends as usual.
    WriteRunInfo(QStringLiteral("Upload_Status"), QStringLiteral("上传失败。"));
    WriteRunInfo(QStringLiteral("UploadError_MHDK_Open"), QStringLiteral("未找到接口软件：【") + program + QStringLiteral("】"));
}

} // namespace

TestFamily FamilyOfKind(const QString& kindText)
{
    const QString k = kindText.trimmed();
    if (k == QStringLiteral("拉伸试验"))
        return TestFamily::Tensile;
    if (k == QStringLiteral("抗压试验"))
        return TestFamily::Compression;
    if (k == QStringLiteral("抗折试验"))
        return TestFamily::Flexure;
    return TestFamily::None;
}

TestFamily FamilyOfCode(int code)
{
    if (code >= 1 && code <= 59)
        return TestFamily::Tensile;
    if (code >= 61 && code <= 79)
        return TestFamily::Compression;
    if (code >= 81)
        return TestFamily::Flexure;
    return TestFamily::None;
}

void ExporterRegistry::Register(int ulServer, TestFamily family, Exporter exporter)
{
    // A second registration under the same platform and family replaces the first.
    exporters_[{ulServer, FamilyKey(family)}] = std::move(exporter);
}

const Exporter* ExporterRegistry::Find(int ulServer, TestFamily family) const
{
    auto it = exporters_.find({ulServer, FamilyKey(family)});
    // Falls back to the platform-wide entry only if the family has none of its own; an empty
    // function stored under the family's key gives null, not the fallback. The returned pointer
    // points into the map and is invalid after Clear.
    if (it == exporters_.end())
        it = exporters_.find({ulServer, FamilyKey(TestFamily::None)});
    return it == exporters_.end() || !it->second ? nullptr : &it->second;
}

bool ExporterRegistry::Has(int ulServer) const
{
    for (const auto& [key, e] : exporters_)
        if (key.first == ulServer && e)
            return true;
    return false;
}

ExporterRegistry& Exporters()
{
    // Created on the first call, so code that registers during static initialisation finds it
    // ready whatever the order of the source files.
    static ExporterRegistry registry;
    return registry;
}

QString PlatformName(int ulServer)
{
    switch (ulServer) {
    case 1: return QStringLiteral("VLQP");
    case 2: return QStringLiteral("MHXC");
    case 4: return QStringLiteral("QNRS");
    case 5: return QStringLiteral("TORVI");
    case 6: return QStringLiteral("NBRFS");
    case 7: return QStringLiteral("RQTN");
    case 8: return QStringLiteral("LMPV");
    case 9: return QStringLiteral("KRTM");
    case 10: return QStringLiteral("远程控制");
    case 11: return QStringLiteral("JQ");
    case 15: return QStringLiteral("RWPZ");
    case 32: return QStringLiteral("QMWF");
    case 36: return QStringLiteral("MHDK");
    case 37: return QStringLiteral("WQB");
    default: return QString::number(ulServer);
    }
}

QString NotBuiltText(int ulServer)
{
    // For example, 5 gives "5（TORVI）", while a code without a name, such as 16, gives "16（16）".
    return QStringLiteral("本程序尚未提供上传平台%1（%2）的数据上传，本试件的结果未上传。")
        .arg(ulServer)
        .arg(PlatformName(ulServer));
}

UploadRequest CurrentUploadRequest()
{
    UploadRequest r;
    r.record.SeriesName = CurSeries.SeriesName;
    r.record.SeriesID = CurSeries.SeriesID;
    r.record.sampleID = CurSeries.SampleID;
    r.record.sampleNo = QString::number(CurSeries.SampleIndex);
    r.record.sCount = CurSeries.SampleCount;
    r.record.ZYS = DbDateText(DbNow());
    r.sampleID = CurSeries.SampleID;
    r.sampleIndex = CurSeries.SampleIndex;
    r.testBegin = RunVals.TestStartStamp;
    r.testEnd = RunVals.TestEndStamp;
    r.testSeconds = RunVals.TestSeconds;
    return r;
}

void UploadResults()
{
    const int server = ULServer;
    const UploadRequest request = CurrentUploadRequest();
    switch (RoutingOf(server)) {
    case Routing::Kind: {
        const TestFamily family = FamilyOfKind(CurExpType.ExpType);
        // A type outside the three families returns without an upload and without an error; the
        // Code branch does the same.
        if (family != TestFamily::None)
            Require(server, family)(request);
        return;
    }
    case Routing::Code: {
        const TestFamily family = FamilyOfCode(CurExpType.TypeSign1);
        if (family != TestFamily::None)
            Require(server, family)(request);
        return;
    }
    case Routing::Any:
        // Codes 5 and 36 have a program to start after the export; for the others the exporter is
        // the whole upload and its returned text is ignored.
        if (server == 5)
            UploadTorvi(request);
        else if (server == 36)
            UploadMhdk(request);
        else
            Require(server, TestFamily::None)(request);
        return;
    case Routing::Own:
        if (server == 10) {
            // Runs before the hook is tested, so the results are written even when nothing is set
            // to show them.
            const QString line = WriteRemoteControlResults();
            if (!line.isEmpty() && Dispatch.ShowRemoteResults)
                Dispatch.ShowRemoteResults(line);
        }
        return;
    }
}

QString RepeatHint(int ulServer)
{
    // Needs a family because UploadResults sends nothing for a test code without one. The text
    // begins with a line break since it is appended to the error message.
    if ((ulServer == 16 || ulServer == 26) && FamilyOfCode(CurExpType.TypeSign1) != TestFamily::None)
        return QStringLiteral("\r排除原因后，在工作台的试件列表中选中该试件，按曲线图上的“上传”重新写入。");
    return QString();
}

// Example: with askFirst set, code 5 gives Ask for a tensile test but Call for compression. Code 8
// uploads only tensile tests and only with askFirst off. The default, which takes in 3, 7 and 15,
// never asks.
UploadRule UploadCallingRule(int ulServer, bool tensile, bool askFirst)
{
    const UploadRule askOrCall = askFirst ? UploadRule::Ask : UploadRule::Call;
    switch (ulServer) {
    case 1: case 2: case 4: case 6: case 10: case 11: case 28: case 30: case 32: case 36: case 37:
        return askOrCall;
    case 5: case 9: case 16: case 26:
        return tensile ? askOrCall : UploadRule::Call;
    case 8:
        return tensile && !askFirst ? UploadRule::Call : UploadRule::Never;
    default:
        return tensile ? UploadRule::Call : UploadRule::Never;
    }
}

bool UploadAtSpecimenEnd(const SpecimenEndHooks& hooks)
{
    if (UploadFlag != 1)
        return true;
    // The kind text decides the calling rule even for platforms that UploadResults routes by test
    // code.
    const bool tensile = FamilyOfKind(CurExpType.ExpType) == TestFamily::Tensile;
    const bool askFirst =
        plat::IniFile(PzSetIniPath()).readBool(QStringLiteral("SC_Param"), QStringLiteral("TY_UploadFlag"), false);
    UploadRule rule = UploadCallingRule(ULServer, tensile, askFirst);
    // With nobody at the screen (remote control) the question would go unanswered,
    // and its "no" would keep back the results the other program waits for.
    if (rule == UploadRule::Ask && !Prompt()->Attended())
        rule = UploadRule::Call;
    if (rule == UploadRule::Never)
        return true;
    // Only an answer other than 6 makes this function return false; a failed upload still returns
    // true, so the workbench moves on.
    if (rule == UploadRule::Ask &&
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("是否进行下一根钢筋试验？"), 2) != 6) {
        // Not uploaded: the specimen stays current, to be saved and uploaded later.
        if (ULServer == 5 || ULServer == 9 || ULServer == 26) {
            if (hooks.OfferSaveAndUpload)
                hooks.OfferSaveAndUpload();
        }
        return false;
    }
    try {
        UploadResults();
    } catch (const AppError& e) {
        if (hooks.HideWait)
            hooks.HideWait();
        LogFailedExport(CurSeries.SeriesName, CurSeries.SampleIndex, CurSeries.SampleID, e.text());
        // In remote-control mode nobody is at the screen: the other program is told.
        const QString text = QStringLiteral("上传异常。\r") + e.text() + RepeatHint(ULServer);
        // The local message appears only when TellRemote returns false; the log entry above is
        // attempted either way.
        if (!TellRemote(text))
            Prompt()->SetTitleStr(kTipCaption, text, 1);
    }
    return true;
}
