// What the exporters of every platform read, and the small helpers the exchange shares
// with its neighbours (end of a specimen, test start, new-group dialogs, workbench).
//
// Parameter lookups read a group's own database: `sampleParam` (specimen values) and
// `SeriesParam` (group values), by parameter name, every value bound. A specimen
// parameter without a row reads "0", a group parameter without a row "", a row with
// an empty value "". Database errors raise AppError. A lookup of another group reads
// that group's file; the current group stays the current one.
#pragma once

#include <QString>
#include <QStringList>

// The current specimen (CurSeries.SampleID) in the current group's database.
QString GetSampleParamValue(const QString& name);
// A specimen of the current group.
QString ReadSampleParamValue(const QString& sampleID, const QString& name);
// A specimen of the group `seriesID` (of the current test type).
QString ReadSampleParamValueEx(const QString& seriesID, const QString& sampleID, const QString& name);
// A parameter of the current group, in the group database the workbench holds open.
QString GetSeriesParamValue(const QString& name);
// A parameter of the group `seriesID` (its database holds that group only).
QString GetSeriesParamByName(const QString& seriesID, const QString& name);
// The valid force of the current group in kN: its "有效力值(kN)", or a flexural
// group's "有效力值(N)" with the decimal point moved ("无效" and other texts as
// they are); "" when the group stores neither.
QString GroupValidForceKilonewtons();

// [TestType_CS_QNRS] of pz_set.ini for a test name: the QNRS table of that test ("" when
// none). A table name taken from the settings file must still be checked against the
// platform database's tables (KnownTableName) before it goes into a statement.
QString GetQNRSTableName(const QString& expName);

// RQTN report category of the current test name ("JSCL-0006" ... or "").
QString GetJSCLCode();
// Every LoadValue (PosiValue) of the current specimen's curve, "%.2f", joined by ",".
QString BuildRqtnLoadText();
QString BuildRqtnPositionText();
// The RQTN strength rounding: empty or not above 0 gives ""; for "钢筋原材试验" up to 200
// whole numbers, up to 1000 upwards to a multiple of 5, above to a multiple of 10; every
// other test upwards to a multiple of 5. AppError for a text that is no number.
QString RoundStrengthText(const QString& value);
// The pieces of `text` between the three-character `delimiter` (the last piece as it
// stands, the others trimmed).
QStringList SplitByText(const QString& text, const QString& delimiter);
// The sample number of a scanned VLQP code: pairs of hexadecimal digits ending in "E&F",
// each byte combined with the program's scramble table. "" for three characters or less
// or without the end marker; AppError for a pair that is not hexadecimal.
QString DescrambleSampleKey(const QString& scanned);

// The MHXC platform's group choice: the group number chosen in its dialog and the
// platform's last group-list reply (JSON), both emptied after a group's last specimen.
extern QString MhxcChosenGroupNo;
extern QString MhxcGroupListJson;
// The RWPZ platform's item of the current test (ItemCode, ItemTable of its TestItem
// row), and the JQ platform's chosen sample (item id, model id and name, make date as
// date-time text), set by their new-group dialogs and written with every row.
extern QString RwpzItemCode, RwpzItemTable;
extern QString JqItemId, JqModelId, JqModelName, JqMakeDate;
// 1 when the chosen group number is among the "GSNo" of the reply's "data" with
// "success" true; otherwise 0 after telling the operator why. AppError for a reply
// that is not JSON.
int CheckServerSampleNo();
