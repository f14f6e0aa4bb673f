// Platform 30: a header per test group in Test_Collect_Info and a row per specimen,
// with its chart picture, in Press_Collect_Detail.
#include <QFile>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/lookups.h"
#include "main/platforms/normal_queue.h"
#include "main/platforms/platform_row.h"
#include "main/platforms/ui/normal_exporters.h"
#include "main/platforms/upload_settings.h"
#include "main/records/ui/chart_images.h"
#include "platform/numtext.h"

namespace {

const QString kHeaderTable = QStringLiteral("Test_Collect_Info");
const QString kDetailTable = QStringLiteral("Press_Collect_Detail");

// The open header of the group. The group number alone would put a second test of
// the same number (a tensile and a bend test of one delivery) under the first one's
// header, so the test code is part of the key.
qint64 OpenHeaderId(const QSqlDatabase& db)
{
    // Gives the lowest Id among the open headers, or -1 when there is none. The type code is bound
    // as text, the form in which Upload30 stores it.
    QSqlQuery q = RunSql(db,
                         QStringLiteral("select Id from Test_Collect_Info where Test_Code = ? and Type_Code = ? and Is_End = 0 "
                                        "order by Id"),
                         {QueueText(CurSeries.SeriesName), QString::number(CurExpType.TypeSign1)});
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Writes one specimen: it draws the picture, finds or creates the group's open header, stores the
// detail row under that header's Id and closes the header with the last specimen. The family
// decides only which columns a new header gets and where Max_Load comes from.
void Upload30(TestFamily family, const UploadRequest& request)
{
    // The picture first: a specimen without curve points gets none (GenChartJPG
    // removes the previous specimen's file, so no row carries another's picture).
    const QString jpg = UploadFolder() + QStringLiteral("ChartData.jpg");
    GenChartJPG(TypeDb.Series, CurSeries.SampleID, jpg);

    const QSqlDatabase db = OpenUploadQueue();
    qint64 id = OpenHeaderId(db);
    // Later specimens of the group reuse the open header and leave its columns as the first one
    // wrote them. Once the group is closed, exporting one of its specimens again starts a new
    // header.
    if (id < 0) {
        PlatformRow header;
        header.SetText(QStringLiteral("Test_Code"), CurSeries.SeriesName);
        header.Set(QStringLiteral("Type_Code"), QString::number(CurExpType.TypeSign1));
        header.Set(QStringLiteral("Table_Name"), kDetailTable);
        if (family == TestFamily::Tensile) {
            header.SetText(QStringLiteral("Diam"), GetSampleParamValue(QStringLiteral("直径")));
        } else {
            // Read once because the same text fills both Streng and MLvl.
            const QString grade = GetSeriesParamValue(QStringLiteral("强度等级"));
            header.Set(QStringLiteral("Num"), QString::number(CurSeries.SampleCount));
            header.SetText(QStringLiteral("Size"), GetSeriesParamValue(QStringLiteral("试件规格(mm)")));
            header.SetText(QStringLiteral("Streng"), grade);
            header.SetText(QStringLiteral("Fix"), GetSeriesParamValue(QStringLiteral("修正系数")));
            header.SetText(QStringLiteral("Mtype"), GetSeriesParamValue(QStringLiteral("试件品种")));
            header.SetText(QStringLiteral("MLvl"), grade);
        }
        header.Set(QStringLiteral("Test_Begin_Date"), QueueTimeText(request.testBegin));
        // Holds the end of this specimen's test for now; closing the group replaces it with the
        // time of closing.
        header.Set(QStringLiteral("Test_End_Date"), QueueTimeText(request.testEnd));
        // OpenHeaderId looks for this 0, both right after the insert and for the specimens that
        // follow.
        header.Set(QStringLiteral("Is_End"), 0);
        header.Set(QStringLiteral("Upload"), 0);
        header.Set(QStringLiteral("Upload_Date"), QueueTimeText(DbNow()));
        InsertRow(db, kHeaderTable, header);
        // The same search that failed above now fetches the Id of the new row; still finding none
        // means there is no header to hang the detail row on.
        id = OpenHeaderId(db);
        if (id < 0)
            throw AppError(QStringLiteral("试验组%1的记录未能写入Test_Collect_Info。").arg(CurSeries.SeriesName.trimmed()));
    }

    const int number = CurSeries.SampleIndex;
    PlatformRow detail;
    detail.Set(QStringLiteral("Test_Collect_Id"), id);
    detail.Set(QStringLiteral("Group_No"), number);
    detail.Set(QStringLiteral("Samp_No"), number);
    detail.SetText(QStringLiteral("Yield_Load"), GetSampleParamValue(QStringLiteral("下屈服力")));
    // Flexure converts the load kept in CurSeries, so 12340 becomes "12.34"; the other families
    // pass on the text of the stored parameter as it is.
    if (family == TestFamily::Flexure)
        detail.Set(QStringLiteral("Max_Load"), plat::FormatFixed(double(CurSeries.MaxLoad) / 1000, 2));
    else
        detail.SetText(QStringLiteral("Max_Load"), GetSampleParamValue(QStringLiteral("最大力")));
    QByteArray picture;
    // A missing file just means no picture, but one that exists and cannot be opened ends the
    // export before the detail row is written.
    if (QFile::exists(jpg)) {
        QFile f(jpg);
        if (!f.open(QIODevice::ReadOnly))
            throw AppError(f.errorString() + QStringLiteral("：") + jpg);
        picture = f.readAll();
    }
    // Without a picture the column gets a null that still has the byte array type, not an empty
    // array.
    detail.Set(QStringLiteral("Image1"), picture.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(picture));
    // Header Id and specimen number form the key, so repeating specimen 2 while the group is open
    // addresses the same row.
    UpsertRow(db, kDetailTable, detail,
              {{QStringLiteral("Test_Collect_Id"), id}, {QStringLiteral("Samp_No"), number}});

    // The number alone decides, not a count of stored rows: specimen 3 of 3 closes the group even
    // when specimen 2 was never exported.
    if (number == CurSeries.SampleCount) {
        PlatformRow end;
        end.Set(QStringLiteral("Is_End"), 1);
        end.Set(QStringLiteral("Test_End_Date"), QueueTimeText(DbNow()));
        UpdateRows(db, kHeaderTable, end, {{QStringLiteral("Id"), id}});
    }
}

} // namespace

void UploadS30Tensile(const UploadRequest& request)
{
    Upload30(TestFamily::Tensile, request);
}

void UploadS30Compress(const UploadRequest& request)
{
    Upload30(TestFamily::Compression, request);
}

// Shares the header columns of compression and differs from it only in the source of Max_Load.
void UploadS30Flexure(const UploadRequest& request)
{
    Upload30(TestFamily::Flexure, request);
}
