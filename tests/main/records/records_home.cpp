/*
 * Puts the shared run parameters and workbench model back to a known state around each record
 * test, and holds the test program's entry point. The base set-up runs first and the base
 * tear-down last, enclosing these resets. Groups go through the real creation procedure, while
 * index rows are inserted directly.
 */
#include "records_home.h"

#include <QApplication>

#include "main/core/bar_sizes.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/records/workbench.h"
#include "main/testtypes/install.h"
#include "main/testtypes/new_group.h"
#include "main/testtypes/run_params.h"

void RecordsHome::SetUp()
{
    StarterHomeTest::SetUp();
    RunParams = TRunParams();
    InstallTestTypeServices();
    InstallWorkbenchLogic();
    FillDiameterTables();
    WorkbenchModel& m = Workbench();
    m.ResetGrids();
    m.ClearTree();
    m.ClearEditFlags();
    m.ClearCharts();
    m.methodA = m.methodB = false;
}

void RecordsHome::TearDown()
{
    Workbench().ClearEditFlags();
    StarterHomeTest::TearDown();
}

void RecordsHome::MakeGroup(const QString& number, int count)
{
    NewGroupHost none;
    NewGroupForm f = InitNewGroupForm();
    f.series = number;
    f.count = QString::number(count);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(CreateTestGroup(f, none), NewGroupResult::Created);
}

void RecordsHome::AddIndexRun(const QString& seriesID, int no, int saveTotal, int delTotal)
{
    RunSql(TypeDb.ExpsList,
           "insert into SampleInfo(SeriesID, SampleID, SampleNo, SaveTotal, DelTotal, status) values(?, ?, ?, ?, ?, ?)",
           {seriesID, QString("RUN-%1-%2").arg(no).arg(saveTotal), no, saveTotal, delTotal, saveTotal > 0 ? 2 : 1});
}

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform when constructed; a value already set
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
