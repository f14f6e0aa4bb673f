// Exporters of four platforms that take one row per finished specimen:
//  - platform 3: the queue table Normal of sctemp.mdb, keyed by the group's GUID and
//    the specimen number, the group completed by End_Flag "Yes" at its last specimen;
//  - NBRFS (6): the table TestData of the platform's intermediate database
//    ([SC_Param] Datapath), the group marked "已完成" at its last specimen;
//  - RWPZ (15): the table OutputData of the platform's database ([SC_Param]
//    DataBasePath), the group's OutputData and InputData rows finished at its last
//    specimen, then the platform's uploader offered;
//  - JQ (11): the table sys_testdata of the platform's database ([SC_Param]
//    DataBasePath) with a thinned load curve, the uploader started after the last
//    specimen.
// Each export opens its own connection to its database for the specimen it is given
// and closes it again. Every value is bound: a group number with quotes in it is
// written as it stands and touches no other group's rows.
#pragma once

#include <QString>

#include "main/platforms/dispatcher.h"

// Platform 3. The outcome goes to pz_set.ini (Link_Flag, [RunInfo]) and the server
// panel; an error of the export is recorded there, not raised. With the queue database
// not ready nothing is written and Link_Flag 3 says so.
void UploadS3Tensile(const UploadRequest& request);
void UploadS3Compress(const UploadRequest& request);
void UploadS3Flexure(const UploadRequest& request);
// `start` followed by "," + time "%.2f" + "," + load in kN "%.2f" for every stored point
// of the specimen in DataNo order.
QString BuildS3CurveText(const QString& sampleID, const QString& start);

// NBRFS. Database errors are raised (AppError). With the intermediate database not
// ready nothing is written and Link_Flag 3 says so.
void UploadNBRFSTensile(const UploadRequest& request);
void UploadNBRFSCompress(const UploadRequest& request);
void UploadNBRFSFlexure(const UploadRequest& request);
// "maximum load (kN),duration;" then "time,load (kN);" per stored point, each "%.2f".
QString BuildNBRFSCurveText(const QString& sampleID, double maxLoadN, double duration);

// RWPZ. Errors (database, a parameter that is no number where one is needed, the
// uploader's start) are raised; the row is written whole or not at all.
void UploadRWPZ(const UploadRequest& request);

// JQ. Errors are raised; a failed start of the uploader as
// "上传数据发生错误，请联系管理员！" after the row is written.
void UploadJQ(const UploadRequest& request);
// The loads in kN ("%.2f;") of every S-th stored point and of the point of highest
// load, S = ceil(points / 1000) in single precision. Empty without points.
QString BuildJQCurveText(const QString& sampleID);

// Registers the exporters above with the dispatcher.
void RegisterNbjqExporters();
