// The results of the remote-control mode (platform code 10): after each specimen the
// forces of the specimen and the yield strengths over the run's cross-section go
// into the remote-control record, with a JSON text of the forces, the strengths the
// run stored and "results" = "成功" for the controlling program.
#pragma once

#include <functional>
#include <optional>
#include <QString>

// The forces of a specimen as stored (kN texts), the cross-section its run and its
// results were computed over (mm²), the strengths as stored and the rounding of a
// strength (parameter name such as "下屈服强度", value text) by the test type's rules.
// A strength is nullopt where the type stores none of that name (the text is then
// force × 1000 ÷ area, rounded by the rule of `RmName` for Rm); where the type stores
// one, its text is what the run stored, and nothing when that is no number above 0
// (the run did not determine it).
struct RemoteForces {
    QString FeL, FeH, Fm;
    float area = 0;
    std::optional<QString> ReL, ReH, Rm;
    QString RmName = QStringLiteral("抗拉强度");
    // What the program has to say beside the results (no link guard holds the link,
    // say): their "message", in the one text that tells them.
    QString message;
    std::function<QString(const QString& strengthName, const QString& valueText)> Round;
};

// The stored results a test type tells: as "Fm" and "Rm" the force (kN, or N where its
// row says so) and the strength it stores as its result, as "FeH"/"ReH" and
// "FeL"/"ReL" its upper and lower yield. Steel and the other tensile types the
// maximum force, tensile strength and yields; axial tension its failure load and
// axial tensile strength; the slip test its slip load; metal compression the maximum
// compressive force, maximum compressive strength and compressive yields; the other
// compressive types (cubes with their size factor, cylinders, mortar, splitting,
// bricks, the elastic-modulus and statistics types) the maximum force and
// compressive strength, the flexural types the maximum force and flexural strength.
// An empty name is a value the type does not measure (no strength of a proof load,
// a cover, a constant load or a hold; no force of the displacement test, which
// measures displacements at programme loads; no yield but of steel and metal
// compression): it is never told.
struct RemoteResultNames {
    QString force, strength;
    QString upperForce, upperStrength, lowerForce, lowerStrength;
};
RemoteResultNames RemoteNamesFor(const QString& kind, int testCode);

class RemoteRecord;
// Writes the results into the record and returns the line for the workbench label.
// The result fields and the text are cleared first, so a failure leaves no result of
// an earlier specimen behind. The text is said (SayRemoteText): it reaches the record
// at the end of the display tick, with what else the end of the specimen says.
// The strength fields are force × 1000 ÷ area; the strength texts as RemoteForces
// says. AppError (nothing more written) for a cross-section that is not a finite
// number above 0 and for a force text that is empty or no number.
QString WriteRemoteResults(RemoteRecord& rec, const RemoteForces& forces);

// For the current specimen into the record of the running program: the results the
// type names (RemoteNamesFor) as the specimen stored them, the force in kN, over the
// group's cross-section (which the remote start took from the record and kept for
// the run). A value the type does not measure, or that the run did not determine (a
// row missing, empty, or a number not above 0, such as the template's "0"), is not
// told and its fields stay 0. A strength is told as stored, never computed over the
// caller's area, except for a tensile specimen that stored its force but has no row
// of the strength: then force × 1000 ÷ area, rounded by the type's rule. "" (and
// nothing written) when the program serves no record.
QString WriteRemoteControlResults();
