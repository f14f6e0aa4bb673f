// The two manual upload paths beside the automatic one at the end of a specimen:
// "补传" on the query page exports a whole stored group again (VLQP, QNRS, TORVI,
// LMPV, KRTM), and the workbench's save-and-upload sends the current specimen when
// the operator held its upload back (TORVI, LMPV, KRTM, 16, 26) or, on 16 and 26, when
// the queue did not take its row. The button of the
// query page stays hidden until a user of role 2 or more types its access code on
// the page's tool bar.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The group's specimens in number order, each "specimen ID=test date", at the
// latest save of each number; `testTime` gets the group's test date. False when the
// group or one of its specimens has no saved row (the list keeps what was found).
bool LoadReportSampleInfo(QStringList& list, QString& testTime, const QString& seriesID);

// "补传" for the group chosen on the query page (`rowSelected`: a data row of the
// list is selected). Does nothing unless the exchange is on. An exporter's error
// raises AppError: what was exported before it stays, the rest is not exported.
void ReuploadGroup(const QString& seriesID, const QString& seriesName, bool rowSelected);

// The save-and-upload of the workbench for the current specimen (16 and 26: the
// specimen chosen in the tree, in the rows of its family). An error raises AppError.
void SaveAndUpload();
// Whether the workbench offers it ("上传" beside the yield button): where the
// operator may hold an upload back (TY_UploadFlag), and always on 16 and 26, whose
// queue rows are written again from there when the queue did not take them.
bool SaveAndUploadOffered();

// The gates that reveal "补传": the double click on the tool bar (platforms 1, 5, 8,
// 9, the installation's access code) and Ctrl with the right button (platform 4, the
// day's code). Both need a user of role 2 or more and the exchange on. The result:
// -1 the gate does not apply (the button stays as it is), 0 hide, 1 show.
int ReuploadGateDoubleClick();
int ReuploadGateCtrlRightClick();

// The day's code of the platform-4 gate: one to three decimal digits from the date.
QString ReuploadDayCode(const QDate& day);
