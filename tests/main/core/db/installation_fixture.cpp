/*
 * Drives the core's global state through the steps that lead to a run. NewGroup fills CurSeries,
 * adds the index row, copies the group database and calls CreateSeries; StartSpecimen then adds
 * runs to that group. A type must be open first, because the folders come from CurExpType.
 */
#include "installation_fixture.h"

#include <QCoreApplication>

#include "main/core/datapoints.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"

void InstallationTest::TearDown()
{
    // Closed first, so that no point writer is still open when the base fixture tears down.
    CloseDataPointWriter();
    StarterHomeTest::TearDown();
}

void InstallationTest::NewGroup(const QString& number, int count, const QString& shape)
{
    CurSeries.SeriesID = DM_xov->gen_guid();
    CurSeries.SeriesName = number;
    CurSeries.SampleCount = count;
    CurSeries.shape = shape;
    CurSeries.SampleID.clear();
    RunSql(TypeDb.ExpsList,
           "insert into SeriesInfo(seriesID, seriesName, Username, expdate, SampleTotal, Shape, status) "
           "values(?, ?, ?, ?, ?, ?, 0)",
           {CurSeries.SeriesID, number, CurUser.UserName, DbDateText(DbNow()), count, shape});
    // A failed assertion leaves only NewGroup: the calling test runs on, without CreateSeries
    // having been called.
    ASSERT_EQ(DM_xov->copyfile1(TypeParamFolder(CurExpType.DirName), TypeDataFolder(CurExpType.DirName),
                                "ExpResult.mdb", CurSeries.SeriesID + ".mdb"),
              1);
    CreateSeries();
    now_ = now_.addSecs(60); // every group is newer than the one before
}

QString InstallationTest::StartSpecimen(int n)
{
    CurSeries.SampleIndex = n;
    CurSeries.SampleID = DM_xov->gen_guid();
    CreateSampleParams();
    now_ = now_.addSecs(1);
    return CurSeries.SampleID;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
