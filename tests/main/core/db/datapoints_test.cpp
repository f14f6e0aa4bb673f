// Curve points: the prepared insert, batches, reading back, and a writer killed in
// the middle of a run.
#include "installation_fixture.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/datapoints.h"
#include "main/core/exptype.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/db.h"

namespace {

class DataPointTest : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        OpenType(kRebarID);
        NewGroup("P1", 1, "圆形");
        run_ = StartSpecimen(1);
    }
    void TearDown() override
    {
        if (QSqlDatabase::contains("probe"))
            QSqlDatabase::removeDatabase("probe");
        InstallationTest::TearDown();
    }
    // Points another connection sees: only what is committed.
    int Committed()
    {
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::contains("probe") ? QSqlDatabase::database("probe")
                                                              : QSqlDatabase::addDatabase("QSQLITE", "probe");
            db.setDatabaseName(TypeDb.Series);
            db.open();
            QSqlQuery q(db);
            if (q.exec("select count(*) from DataList") && q.next())
                n = q.value(0).toInt();
        }
        return n;
    }
    QString run_;
};

TEST_F(DataPointTest, SinglePointIsCommittedAtOnce)
{
    InsertDataPoint(" " + run_ + " ", 0, 0.1f, 0.2f, 1234.5f, 0.3f, 0.4f, 0.5f, 0.6f, 7.5f, 0.8f, 0.9f);
    EXPECT_EQ(Committed(), 1);
    const auto points = LoadDataPoints(TypeDb.Series, run_);
    ASSERT_EQ(points.size(), 1u);
    const DataPoint& p = points[0];
    EXPECT_EQ(p.DataNo, 0);
    // every value comes back as the Single that was written
    const Single got[] = {p.TickCount, p.PosiValue, p.LoadValue, p.ExtnValue, p.ExpdValue,
                          p.ExpdValue1, p.ExpdValue2, p.PressValue, p.PressValue1, p.PressValue2};
    const Single want[] = {0.1f, 0.2f, 1234.5f, 0.3f, 0.4f, 0.5f, 0.6f, 7.5f, 0.8f, 0.9f};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(got[i], want[i]) << i;
}

TEST_F(DataPointTest, BatchCommitsAsItGoesAndAtItsEnd)
{
    {
        DataPointBatch batch;
        for (int i = 0; i < 500; ++i)
            InsertDataPoint(run_, i, i, 0, i, 0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(Committed(), 500); // committed inside the batch
        for (int i = 500; i < 520; ++i)
            InsertDataPoint(run_, i, i, 0, i, 0, 0, 0, 0, 0, 0, 0);
    }
    EXPECT_EQ(Committed(), 520);
    // points read back in DataNo order, whatever order they were written in
    InsertDataPoint(run_, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const auto points = LoadDataPoints(TypeDb.Series, run_);
    ASSERT_EQ(points.size(), 521u);
    EXPECT_EQ(points.front().DataNo, -1);
    EXPECT_EQ(points.back().DataNo, 519);
}

TEST_F(DataPointTest, FollowsTheCurrentGroupAndAReopenedConnection)
{
    const QString first = TypeDb.Series;
    InsertDataPoint(run_, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    NewGroup("P2", 1, "圆形");
    const QString second = StartSpecimen(1);
    InsertDataPoint(second, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    plat::CloseDatabase(TypeDb.Series); // someone closed the group database meanwhile
    InsertDataPoint(second, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(LoadDataPoints(first, run_).size(), 1u);
    EXPECT_EQ(LoadDataPoints(TypeDb.Series, second).size(), 2u);
    EXPECT_TRUE(LoadDataPoints(first, second).empty());
}

TEST_F(DataPointTest, MissingGroupDatabaseIsAnError)
{
    TypeDb.Series = Root() + "/nowhere.mdb";
    EXPECT_THROW(InsertDataPoint(run_, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), AppError);
    EXPECT_THROW(LoadDataPoints(TypeDb.Series, run_), AppError);
}

// A writer killed in the middle of a run leaves a database that opens with every
// point it had committed before the kill.
TEST_F(DataPointTest, KilledWriterLosesNothingCommitted)
{
    const QString db = TypeDb.Series;
    CloseDataPointWriter();
    plat::CloseAllDatabases();
    QProcess writer;
    writer.start(XOV_POINT_WRITER, {db, run_});
    ASSERT_TRUE(writer.waitForStarted());
    long long reported = 0;
    QByteArray pending;
    // Wait for a few thousand committed points (the guard only ends a broken run).
    while (reported < 3000 && writer.state() == QProcess::Running && writer.waitForReadyRead(30000)) {
        pending += writer.readAllStandardOutput();
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            reported = pending.left(nl).toLongLong();
            pending.remove(0, nl + 1);
        }
    }
    writer.kill(); // SIGKILL: no chance to finish anything
    writer.waitForFinished();
    ASSERT_GE(reported, 3000);

    QSqlQuery check = RunSql(db, "pragma integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), "ok");
    check.finish();
    const auto points = LoadDataPoints(db, run_);
    EXPECT_GE(static_cast<long long>(points.size()), reported);
    // the points are whole and in order
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(points[i].DataNo, static_cast<int>(i));
}

} // namespace
