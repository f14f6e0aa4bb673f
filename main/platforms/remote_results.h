// The results of the remote-control mode (platform code 10): after each specimen the
// forces of the specimen and the yield strengths over the run's cross-section go
// into the remote-control record, with a JSON text of the forces, the rounded
// strengths and "results" = "成功" for the controlling program.
#pragma once

#include <functional>
#include <QString>

// The forces of a specimen as stored (kN texts), the cross-section its run and its
// results were computed over (mm²), the strengths as stored (texts; empty, 0 or no
// number where the run stored none) and the rounding of a strength (parameter name
// such as "下屈服强度", value text) by the test type's rules.
struct RemoteForces {
    QString FeL, FeH, Fm;
    float area = 0;
    QString ReL, ReH, Rm;
    std::function<QString(const QString& strengthName, const QString& valueText)> Round;
};

class RemoteRecord;
// Writes the results into the record and returns the line for the workbench label.
// The result fields and the text are cleared first, so a failure leaves no result of
// an earlier specimen behind; the text's length byte is written after its bytes.
// The strength fields are force × 1000 ÷ area; the strength texts are the stored
// strengths where there are any (what the caller reads is what the run stored),
// else force × 1000 ÷ area rounded. AppError (nothing more written) for a
// cross-section that is not a finite number above 0 and for a force text that is
// empty or no number.
QString WriteRemoteResults(RemoteRecord& rec, const RemoteForces& forces);

// For the current specimen into the record of the running program: the forces and
// strengths read with GetSampleParamValue ("0" for a missing one) over the group's
// cross-section (which the remote start took from the record and kept for the run),
// the strengths rounded by the rules of "下屈服强度", "上屈服强度" and "抗拉强度" for
// every shape. "" (and nothing written) when the program serves no record.
QString WriteRemoteControlResults();
