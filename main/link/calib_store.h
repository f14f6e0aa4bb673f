// Where saved calibration points go, and where they come back from: the four
// setup.ini sections of a channel (set value, measured value, code, error), the
// software copy CalibTable and the controller's point registers; the history table
// BDHistory of DataBase/Normal.mdb; and the hand-over of a channel's points to the
// report program.
#pragma once

#include <functional>
#include <QList>
#include <QString>
#include <QStringList>

#include "main/link/controller_writes.h"

class GridModel;

// One stored point: the texts of the grid's columns 1 to 4.
struct StoredCalibPoint {
    int point = 0; // 1..15
    QString set, measured, code, error;
};

// Writes the points into the channel's four setup.ini sections (key = point),
// sets them in CalibTable and returns the controller writes (set value, then code,
// per point) that put them into the controller.
RegisterWrites StoreCalibPoints(int channel, const QList<StoredCalibPoint>& points);

// The points sent to the controller first and kept in the software only as far as
// they arrived: each point whose set value and code were both echoed goes into
// setup.ini and CalibTable, the others stay as they were, so the software's copy
// never holds a value the controller did not take. True when every write arrived;
// `outcome` says why not otherwise. Points outside 1..15 are left out.
bool WriteCalibPoints(ControllerWriter& writer, int channel, const QList<StoredCalibPoint>& points,
                      const std::function<void(int)>& progress, WriteOutcome* outcome);

// The history database and its table, created when missing. False with the reason.
bool OpenCalibHistory(QString* error);
// Appends one BDHistory row per stored point of a save (BDIndex = grid row 1..).
bool AppendCalibHistory(int channel, const QString& stamp, const QList<StoredCalibPoint>& rows, QString* error);
// Dates of a channel's saves, newest first.
QStringList CalibHistoryDates(int channel);
// The rows of one save: BDIndex, SetValue, ActValue, AD, WC, in BDIndex order.
QList<QStringList> CalibHistoryRows(int channel, const QString& date);
// The points a history's rows go back to: row i to the point its save wrote it from
// (load and position i + 1, the extensometers i).
QList<StoredCalibPoint> HistoryToPoints(int channel, const QList<QStringList>& rows);

// The print hand-over of a channel's grid rows 1..: BD_print of
// Bin/database/PrintList.mdb, [report] of Bin/setup.ini and the report program
// started. Empty on success, else the error to show. `declined` is set when the
// operator chose not to end a running copy of the report program.
QString CalibPrintHandover(int channel, const GridModel& grid, bool* declined = nullptr);
