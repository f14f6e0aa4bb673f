// Platform MHDK (ULServer 36): every finished specimen adds one line to
// shangchuan/testdata.txt (GBK, CR LF), which the platform's interface program
// ([SC_Param] Upload_MHDK, started by the dispatcher) takes from there:
//   code,operator,group,specimen;yield force,maximum force,position,extension,0,rate,start,duration;
// The code is the platform's item code of the test name ([TestType_MHDK]).
#pragma once

#include <QDateTime>
#include <QString>

// The values of one line, as the current specimen gives them.
struct MhdkLine {
    QString code, operatorName, group;
    int specimen = 0;
    QString yieldForce, maxForce; // stored texts ("0" for an empty one)
    double maxPosi = 0, maxExtn = 0, loadRate = 0, duration = 0;
    QDateTime begin;
};

// The line without its line end. AppError for a field holding "," ";" or a line break:
// it would shift every field after it for the platform.
QString MhdkLineText(const MhdkLine& line);

// shangchuan/testdata.txt of the installation.
QString MhdkResultFilePath();

// Appends the current specimen's line. "" on success; otherwise the reason
// ("上传失败。[...]"), nothing appended, and [RunInfo] Upload_Status / Error_MHDK written.
QString UploadMHDK();
