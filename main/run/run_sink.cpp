#include "main/run/run_sink.h"

#include <QSqlQuery>

#include "main/core/datapoints.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "main/core/workbench_model.h"
#include "main/link/commands.h"
#include "main/link/protocol.h"
#include "main/link/regmap.h"
#include "main/run/run_values.h"
#include "platform/numtext.h"

void StoringRunSink::StorePoint(const RunPoint& p)
{
    try {
        InsertDataPoint(CurSeries.SampleID, p.DataNo, p.TickCount, p.PosiValue, p.LoadValue, p.ExtnValue, p.ExpdValue,
                        0, 0, p.PressValue, 0, 0);
    } catch (const PointStoreError&) {
        throw;
    } catch (const AppError& e) {
        // The group database could not even be opened: the point is not stored all the same.
        throw PointStoreError(e.text(), false);
    }
}

void StoringRunSink::ChartPoint(int n, double x, double y)
{
    Workbench().AddChartPoint(n, x, y);
}

void StoringRunSink::HighlightStep(int step)
{
    Workbench().HighlightStep(step);
}

int GetNextSaveTotal()
{
    QSqlQuery q = RunSql(TypeDb.ExpsList,
                         QStringLiteral("select seriesID, max(savetotal) as mx from SampleInfo where SeriesID = ? "
                                        "group by seriesID"),
                         {CurSeries.SeriesID});
    if (!q.next())
        return 1;
    return FieldInt(q, QStringLiteral("mx"), 0) + 1;
}

namespace {

void WriteEndState(const QString& dbPath, int n, const QString& maxLoad, const QString& endDate)
{
    QSqlDatabase db = OpenDb(dbPath);
    DbTransaction tx(db);
    RunSql(db, QStringLiteral("update seriesInfo set status = 2, SaveTotal = ? where seriesID = ?"),
           {n, CurSeries.SeriesID});
    RunSql(db,
           QStringLiteral("update sampleInfo set maxload = ?, status = 2, SaveTotal = ?, EndDate = ? "
                          "where SampleID = ? and seriesID = ?"),
           {plat::StrToFloatDef(maxLoad, 0), n, endDate, CurSeries.SampleID, CurSeries.SeriesID});
    tx.Commit();
}

} // namespace

void SaveSampleEnd()
{
    const int n = GetNextSaveTotal();
    // The index lists every force in kN. A flexural type rounds its 最大力 in N: its
    // rule is taken on the force in N and the rounded N moved to kN, as measured,
    // not a force of 2,547 N rounded as if 2.547 were N.
    const bool inNewtons = CurExpType.ExpType.trimmed() == QStringLiteral("抗折试验");
    const QString maxLoad =
        inNewtons ? NewtonsAsKilonewtons(RoundParamValue(QStringLiteral("最大力"), CurSeries.shape,
                                                         plat::SingleToStr(CurSeries.MaxLoad)))
                  : RoundParamValue(QStringLiteral("最大力"), CurSeries.shape,
                                    plat::SingleToStr(Single(double(CurSeries.MaxLoad) / 1000)));
    const QString endDate = DbDateText(DbNow());
    RunVals.CalcLocation = QStringLiteral("保存主列表ExpsList异常");
    WriteEndState(TypeDb.ExpsList, n, maxLoad, endDate);
    RunVals.CalcLocation = QStringLiteral("保存组表Series异常");
    WriteEndState(TypeDb.Series, n, maxLoad, endDate);
}

int EndOfSpecimenStopWord()
{
    return CurExpType.TypeSign1 <= 60 ? 603 : 121;
}

void StoreEndState::FinishSample()
{
    // The stop goes first: a step's word queued in the sample that read the break
    // would set the machine moving again after the specimen's end.
    StopAheadOfRun(EndOfSpecimenStopWord());
    SaveSampleEnd();
}
