// Rows of a test group and its specimens: the group's own SeriesInfo and parameter
// rows, the SampleInfo and sampleParam rows of each run of a specimen, the specimen
// lists, soft deletion, the copy of a run's parameters back into the test type, and
// the next group number.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "main/core/records.h"

// Writes the group's SeriesInfo row and its SeriesParam rows (from the type's default
// template, then the per-specimen result rows the test code asks for) into the
// current group's database, which becomes TypeDb.Series.
void CreateSeries();
// The suffixes of the per-specimen result rows CreateSeries writes for a test code
// ("力值(kN)", "强度(MPa)" ...; the rows are "试件" + n + suffix); empty when the code
// has none.
QStringList SpecimenRowSuffixes(int code);
// Marks the group started and appends the run's SampleInfo row to the database at `dbPath`.
void CreateSample(const QString& dbPath);
// CreateSample in the index and in the group database, resets the type's computed
// results and copies the type's parameter rows for the group's shape to the run, one
// row per kind and name. A run of the same specimen number that was started and never
// ended (a program killed or a link lost mid-run) is discarded first, as the stop
// discards one: its SampleInfo and sampleParam rows and its curve points go.
void CreateSampleParams();
// Keeps `area` as the typed cross-section ("原始横截面积", AreaParamName) of the run
// `sampleID` of the current group: the area its strength was worked over where that is
// not the one its group's size gives. A run without that row gets one, not shown in
// the pre-test grid.
void KeepSampleArea(const QString& sampleID, Single area);
// Whether the run `sampleID` of the current group ran over an area it was given
// through the remote-control record: its own, which no other specimen takes.
bool AreaGivenByRecord(const QString& sampleID);
// Removes the run `sampleID` of the current group, which did not finish: its curve
// points, sampleParam and SampleInfo rows in the group database (in one transaction)
// and its SampleInfo row in the index. No row would lead to the points any more:
// nothing could chart, export or upload them, and they would only fill the file.
void DiscardRun(const QString& sampleID);
// A specimen of a group as every list of the program shows it: its latest save, the
// run of its number with the highest save count among those not deleted (DelTotal
// below 9 or empty), of the index's SampleInfo rows.
struct LatestRun {
    QString sampleNo, sampleID, expDate, shape;
    double maxLoad = 0; // kN as the index stores it; 0 for a run that did not finish
    int saveTotal = 0;
    // The run came to its end and stored its results (status 2). A start writes status
    // 1 and save count 0, and only a finished save raises the count: a specimen is
    // finished by a finished run, never by one that was started and left.
    bool finished = false;
};
// The group's specimens that have a run, each at its latest save, in the order of
// their numbers.
std::vector<LatestRun> LatestRuns(const QString& seriesID);
// Whether specimen `n` of the group shows finished (its latest save finished).
bool SpecimenFinished(const QString& seriesID, int n);
// The lowest specimen number of 1 to `count` that does not show finished; 0 when
// every specimen of the group does.
int FirstUnfinishedSpecimen(const QString& seriesID, int count);
// Copies the run's shown base and user parameters into the type's parameter table;
// false when the run has none or a write failed.
bool RefreshSampleParams(const QString& sampleID);
// One entry "specimen number=highest save count" per specimen of the group not deleted.
void ListSeriesSamples(const QString& seriesID, QStringList& list);
// Soft-deletes the group of that number (found in WorkbenchSeriesList) and its
// specimens; true when it was the current group.
bool DeleteSeries(const QString& seriesName);
// Soft-deletes every run of that specimen; when no run of the group is left the
// group is deleted too and the result is true.
bool DeleteSamples(const QString& seriesName, const QString& sampleNo);
// The same by the group's SeriesID, for lists that may show two groups of one number.
bool DeleteSeriesById(const QString& seriesID);
bool DeleteSamplesById(const QString& seriesID, const QString& sampleNo);
// The group number proposed for a new group.
QString NextSeriesName();
// Characters a group number may not hold, at creation as at renaming: those of file
// names, "=" and the quotes (a number is a report key and a text of the platforms).
bool GroupNumberRefused(const QString& typed);
// The message that says so.
QString GroupNumberRefusal();
// The integer text plus one, padded with zeros to `width` (a sign counts); "" for a
// text that is no integer.
QString IncrementPadded(const QString& text, int width);
