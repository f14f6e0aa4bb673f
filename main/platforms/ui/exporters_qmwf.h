// Platform QMWF (ULServer 32): each finished specimen is handed to the platform's
// client component ("WFKJ.TS.EquipmentSoft", a Windows component) in one call of
// DataCollection with 17 texts, the force-time chart among them as a bitmap in
// Base64. The component stands behind QmwfClient: this system has none, so the
// installed maker says so; tests put a recording one in its place.
#pragma once

#include <functional>
#include <memory>
#include <QString>
#include <QStringList>

class QmwfClient {
public:
    virtual ~QmwfClient();
    // The component's DataCollection with the 17 arguments in order; its answer as
    // text. AppError for an error it raised.
    virtual QString DataCollection(const QStringList& args) = 0;
};

// Makes the client for one export; AppError when there is none.
using QmwfClientMaker = std::function<std::unique_ptr<QmwfClient>()>;
// Installs a maker (tests); an empty one goes back to the one of this system.
void SetQmwfClientMaker(QmwfClientMaker maker);
// What this system's maker answers.
QString QmwfUnavailableText();

// The force-time chart of `sampleID` in the group database `groupDb`, 400 × 250,
// saved as shangchuan/chart_temp.bmp and returned as that bitmap file in Base64 lines
// of 76 characters joined by CR LF. "" for an empty ID or a specimen without stored
// points (no file then). AppError for a database or file failure.
QString BuildChartBase64(const QString& groupDb, const QString& sampleID);

// The 17 arguments of DataCollection for the current specimen, the picture given.
QStringList QmwfArguments(const QString& picture);

// Exports the current specimen: the component's answer as text, or "-1:" + the
// reason when the export failed.
QString UploadQMWF();
