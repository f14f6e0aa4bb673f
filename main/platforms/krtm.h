// The KRTM platform: the number download through the interface library VoInterface
// ("下载编号"), the new-group dialog over the downloaded samples, and the result
// writers that put one row per specimen into KRTM_Data of the upload queue database,
// from which the outside uploader sends them to the receiving software.
#pragma once

#include <memory>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "main/core/records.h"
#include "main/platforms/platform_groups.h"

// The employee number of the last KRTM login (field GH of KRTM_Data).
extern QString KrtmLoginGH;

// The two calls of VoInterface the download needs.
class VoLibrary {
public:
    virtual ~VoLibrary() = default;
    // Shows the library's login and sample dialogs; fills the 8,804-byte list.
    virtual bool LoginReceiveServer(QByteArray& sampleList) = 0;
    // The 50-byte login stamp; false when no employee number is known.
    virtual bool GetLoginGH(QByteArray& loginStamp) = 0;
};
// The installed library: by default libVoInterface.so of the installation, loaded on
// first use; a library that cannot be loaded refuses the login with the reason.
VoLibrary& Vo();
void SetVoLibrary(std::unique_ptr<VoLibrary> library); // nullptr restores the default

// The entries of KrtmSampleList from a SampleList buffer: "XMBH=QDDJ{#}GGXH{#}WTRQ{#}YPSL"
// for the first count records (count bounded to 0..100), texts GBK, each read up to
// its NUL or the field's width, trimmed.
QStringList KrtmSampleEntries(const QByteArray& sampleList);

// "下载编号": the login; false clears the login and stops. True fills KrtmSampleList,
// KrtmLoginGH and UploadDbReady; the number of samples downloaded.
int KrtmDownload();

// The curve text of a specimen in a group database: "%.4f,%.4f;" of the force (kN)
// and the time of every k-th point, k = 1 below 1,000 points, else rows / 1000 + 1.
QString KrtmCurveText(const QString& groupDb, const QString& sampleID);

// Writes the current specimen (the end of a specimen, the save-and-upload). A queue
// database that was missing is checked again first; AppError when it cannot be
// written (the row is not there).
void KrtmSaveSampleResult();
// Writes a specimen chosen on the report page; `record.sCount` is the group's
// specimen count: the end flag is set once sampleNo reaches it.
void KrtmSaveChosenSampleResult(const FSltSeries& record);

std::unique_ptr<PlatformGroupSource> MakeKrtmSource();

// Registers the KRTM exporter, the download action and its new-group dialog.
void RegisterKrtm();
