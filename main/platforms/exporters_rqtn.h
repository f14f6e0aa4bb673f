// Platform RQTN (ULServer 7): results leave through the platform's collector, a
// Windows component ("Match.CCollect") that takes one text per specimen; the witness
// component ("Match.PLUMO") may refuse the start of a witnessed test. Both stand
// behind RqtnCollector; this system has neither, so the installed one answers false
// with the reason, and tests put a recording one in its place.
#pragma once

#include <functional>
#include <memory>
#include <QString>

class RqtnCollector {
public:
    virtual ~RqtnCollector();
    // FingerPrint of the collector: true when it accepted the text. False with the
    // reason when it refused or is not there. AppError for an error it raised.
    virtual bool FingerPrint(const QString& group, const QString& resultText, const QString& machineKind,
                             QString* reason) = 0;
    // FingerPrint of the witness component for a witnessed group, registered from
    // `library` first: true lets the test start.
    virtual bool WitnessFingerPrint(const QString& library, const QString& group, QString* reason) = 0;
};

// The collector in use (the one of this system unless one was installed).
RqtnCollector& RqtnCollectorInUse();
// Installs a collector (tests); nullptr goes back to the one of this system.
void SetRqtnCollector(std::unique_ptr<RqtnCollector> collector);
// What this system's collector answers.
QString RqtnUnavailableText();

// The result text of the current specimen: fields each followed by "§", four with
// the stored value and its formatted copy joined by "|". AppError for a value that
// is no number.
QString BuildRqtnResultText();

// Hands the current specimen to the collector; the outcome goes to the status panel
// (`showStatus`, "数据上传成功" / "数据上传失败") and [RunInfo]. Nothing is raised.
void UploadRQTN(const std::function<void(const QString&)>& showStatus);

// The test start's check of platform 7: a group the collector database lists as
// witnessed ("见证") needs the witness component's consent when its library is in the
// collector folder. A refusal with a reason tells the operator.
bool RqtnStartCheck();
