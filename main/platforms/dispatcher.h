// The upload dispatcher: the end of a specimen hands the specimen to the platform that
// ULServer names. Each platform's exporter registers itself by platform code and test
// family; UploadResults picks one and calls it. A platform whose exporter is not
// registered is refused with a message that names it, never passed over as done.
// Three platforms are handled here: the TORVI program start (5), the MHDK program
// start (36) and the results of the remote-control mode (10).
#pragma once

#include <functional>
#include <map>
#include <QDateTime>
#include <QString>

#include "main/core/hook.h"
#include "main/core/records.h"

enum class TestFamily { None, Tensile, Compression, Flexure };
// By the kind text of the test type ("拉伸试验", "抗压试验", "抗折试验", trimmed).
TestFamily FamilyOfKind(const QString& kindText);
// By the test code: tensile 1 to 59, compression 61 to 79, flexure 81 and above;
// 0 and below, 60 and 80 are no family.
TestFamily FamilyOfCode(int code);

// What an exporter is given for the specimen that ended (the current one). Most
// exporters read the shared state themselves; the record is the one the flexural
// rows and the re-upload use, the times those of the specimen's test.
struct UploadRequest {
    FSltSeries record;
    QString sampleID;
    int sampleIndex = 0;
    QDateTime testBegin, testEnd;
    double testSeconds = 0; // its duration on the run's clock
};
// An exporter: errors raise AppError; the text it returns is an error text only where
// the platform's Part says so (MHDK), and is ignored otherwise.
using Exporter = std::function<QString(const UploadRequest&)>;

class ExporterRegistry {
public:
    // `family` None registers the exporter for every family of that platform.
    void Register(int ulServer, TestFamily family, Exporter exporter);
    // The exporter for a platform and family: the family's own, else the platform's
    // exporter for every family; null when none is registered.
    const Exporter* Find(int ulServer, TestFamily family) const;
    bool Has(int ulServer) const;
    void Clear() { exporters_.clear(); }

private:
    std::map<std::pair<int, int>, Exporter> exporters_;
};
ExporterRegistry& Exporters();

// The platform's name as the operator knows it ("VLQP", ... or the code).
QString PlatformName(int ulServer);
// The error of a platform whose exporter this program does not have.
QString NotBuiltText(int ulServer);

struct DispatchHooks {
    // The line of remote-control results on the workbench (LB_DLL), shown.
    Hook<void(const QString& text)> ShowRemoteResults{"DispatchHooks.ShowRemoteResults"};
    // The caption of the main window's server panel (Pnl_server), set by the exporters
    // that report their outcome there.
    Hook<void(const QString& text)> ShowServerPanel{"DispatchHooks.ShowServerPanel"};
};
extern DispatchHooks Dispatch;

// The request of the current specimen: SeriesName, SeriesID, SampleID, SampleIndex as
// text, SampleCount and now as ZYS; the test's start, end and duration.
UploadRequest CurrentUploadRequest();

// Hands the current specimen to the platform of ULServer. AppError for every failure,
// with the text the operator is shown after "上传异常。\r".
void UploadResults();

// How the operator repeats an upload that failed at the end of the current specimen,
// as a further line of the message ("" where the platform has no road for it here).
QString RepeatHint(int ulServer);

// Whether the end of a specimen uploads it: never, at once, or after asking
// "是否进行下一根钢筋试验？".
enum class UploadRule { Never, Call, Ask };
UploadRule UploadCallingRule(int ulServer, bool tensile, bool askFirst);

// The upload at the end of a specimen, when the exchange is on: the calling rule, the
// question, the upload and the report of its failure ("上传异常。\r" + text). The
// answer Cancel leaves the specimen unsent and current; true when the workbench may
// move on to the next specimen.
struct SpecimenEndHooks {
    Hook<void()> OfferSaveAndUpload{"SpecimenEndHooks.OfferSaveAndUpload"}; // Btn_save_upload, Btn_QF enabled
    Hook<void()> HideWait{"SpecimenEndHooks.HideWait"};
};
bool UploadAtSpecimenEnd(const SpecimenEndHooks& hooks);
