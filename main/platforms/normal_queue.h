// The queue table Normal of shangchuan/sctemp.mdb: one row per specimen for the
// platforms whose rows another party sends on (MHXC's own upload loop, the outside
// uploader or a platform's program). What every writer of the table shares: the
// database, the row key, the curve texts of the platforms, the number and date texts
// and the report of a queue that is not ready.
#pragma once

#include <functional>
#include <vector>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "main/platforms/platform_row.h"

inline constexpr const char* kNormalTable = "Normal";

// The queue database (AppError when it cannot be opened).
QSqlDatabase OpenUploadQueue();

// A text as the queue stores it and finds it again: trimmed, and never NULL (an unset
// laboratory number or a missing group parameter is an empty text; a key "= NULL"
// would find no row at all).
QString QueueText(const QString& text);

// A row key of Normal: the laboratory number (left out when `withLab` is false), the
// device number, the group number, the test code or name and, when not empty, the
// specimen number, every value trimmed.
RowKey NormalKey(bool withLab, const QString& sbbh, const QString& testNo, const QString& testType,
                 const QString& curOrder = QString());

// "YYYY-MM-DD HH:NN:SS" as the queue's readers expect it.
QString QueueTimeText(const QDateTime& t);

// A specimen parameter read as a number: AppError with the runtime's text when it is
// empty or no number (the row is then not written).
double ParamNumber(const QString& text);

// One stored curve point (DataList), in ascending DataNo.
struct StoredPoint {
    double tick = 0; // s
    double load = 0; // N
    double posi = 0; // mm
};
// The curve of a specimen in the current group database (what the workbench holds open).
std::vector<StoredPoint> ReadSpecimenCurve(const QString& sampleID);

// The curve texts of the platforms, from the points of one specimen:
//  16/26: "F;" per point (kN, 2 decimals); "" without points;
//  WQB:   "0,0;" then "t,F;" per point (s with 2, kN with 5 decimals);
//  28:    "t-F" per point (s and kN with 3 decimals) joined by "|"; "" without points.
QString S16CurveText(const std::vector<StoredPoint>& points);
QString WqbCurveText(const std::vector<StoredPoint>& points);
QString S28CurveText(const std::vector<StoredPoint>& points);
// The same for the current specimen (CurSeries.SampleID).
QString BuildS16CurveText();
QString BuildWQBCurveText();
QString BuildS28CurveText();

// The queue database for the export of specimen `specimenNo` of the current group
// (table Normal). It is checked again on every use where the start-up's check or an
// earlier export found it missing, so a database that was away for a moment is used
// again once it is back. When it cannot be opened the uploader and the service
// technician learn it through Link_Flag "3" and [RunInfo] Upload_Status, and the
// export fails with AppError naming the group, the specimen and the reason: the row
// is not written and the operator must be told.
QSqlDatabase UseUploadQueue(int specimenNo);
// The text of that failure for specimen `specimenNo` of group `groupNo`.
QString QueueNotReadyText(const QString& groupNo, int specimenNo, const QString& reason);

// Writes specimen `specimenNo` of group `groupNo` into the open queue database `db` in
// one transaction: its rows and its group's release all, or nothing. A failure of
// `write` (a database the uploader holds locked, a value that is no number) is raised
// as AppError that names the group and the specimen, says that the result was not
// queued and why (QueueNotWrittenText); Link_Flag "4" and [RunInfo] Upload_Status tell
// the uploader and the service technician.
void WriteToQueue(const QSqlDatabase& db, const QString& groupNo, int specimenNo, const std::function<void()>& write);
QString QueueNotWrittenText(const QString& groupNo, int specimenNo, const QString& reason);

// Reads the parameters of one specimen of the current group and of the group.
ParamReader SpecimenReader(const QString& sampleID);

// The specimen columns the tensile layouts share, in the row's order: the sizes
// before MaxLoad, the forces and lengths after MaxPosi, the strengths at the end.
inline constexpr ColumnSpec kNormalSizeColumns[] = {
    {"Diameter", ValueSource::SampleParam, "直径", EmptyRule::AsIs},
    {"Width", ValueSource::SampleParam, "宽度", EmptyRule::AsIs},
    {"Thickness", ValueSource::SampleParam, "厚度", EmptyRule::AsIs},
    {"Height", ValueSource::SampleParam, "高度", EmptyRule::AsIs},
    {"OutDia", ValueSource::SampleParam, "管外径", EmptyRule::AsIs},
    {"Wallthk", ValueSource::SampleParam, "管壁厚度", EmptyRule::AsIs},
    {"Area", ValueSource::SampleParam, "原始横截面积", EmptyRule::AsIs},
    {"Gauge", ValueSource::SampleParam, "原始标距", EmptyRule::AsIs},
};
inline constexpr ColumnSpec kNormalForceColumns[] = {
    {"FeH", ValueSource::SampleParam, "上屈服力", EmptyRule::AsIs},
    {"FeL", ValueSource::SampleParam, "下屈服力", EmptyRule::AsIs},
    {"FpLoad", ValueSource::SampleParam, "规定塑性延伸力", EmptyRule::AsIs},
    {"FtLoad", ValueSource::SampleParam, "规定总延伸力", EmptyRule::AsIs},
    {"FinalLength", ValueSource::SampleParam, "断后标距", EmptyRule::AsIs},
    {"FinalDia", ValueSource::SampleParam, "断后直径", EmptyRule::AsIs},
    {"Elasticty", ValueSource::SampleParam, "弹性模量", EmptyRule::AsIs},
};
inline constexpr ColumnSpec kNormalProjectColumns[] = {
    {"GCBW", ValueSource::SeriesParam, "工程部位", EmptyRule::AsIs},
    {"GCMC", ValueSource::SeriesParam, "工程名称", EmptyRule::AsIs},
};
inline constexpr ColumnSpec kNormalStrengthColumns[] = {
    {"PeL", ValueSource::SampleParam, "下屈服强度", EmptyRule::AsIs},
    {"PeH", ValueSource::SampleParam, "上屈服强度", EmptyRule::AsIs},
};
inline constexpr const char* kSteelGradeParam = "牌号";
