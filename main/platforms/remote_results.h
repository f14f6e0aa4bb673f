// The results of the remote-control mode (platform code 10): after each specimen the
// forces of the specimen and the yield strengths over the record's cross-section go
// into the remote-control record, with a JSON text of the forces, the rounded
// strengths and "results" = "成功" for the controlling program.
#pragma once

#include <functional>
#include <QString>

// The forces of a specimen as stored (kN texts) and the rounding of a strength
// (parameter name such as "下屈服强度", value text) by the test type's rules.
struct RemoteForces {
    QString FeL, FeH, Fm;
    std::function<QString(const QString& strengthName, const QString& valueText)> Round;
};

class RemoteRecord;
// Writes the results into the record and returns the line for the workbench label.
// The result fields and the text are cleared first, so a failure leaves no result of
// an earlier specimen behind; the text's length byte is written after its bytes.
// AppError (nothing more written) for a cross-section that is not a finite number
// above 0 and for a force text that is empty or no number.
QString WriteRemoteResults(RemoteRecord& rec, const RemoteForces& forces);

// For the current specimen into the record of the running program: the forces read
// with GetSampleParamValue ("0" for a missing one), the strengths rounded by the rules
// of "下屈服强度", "上屈服强度" and "抗拉强度" for every shape. "" (and nothing
// written) when the program serves no record.
QString WriteRemoteControlResults();
