// The printed record of the starter types that run by their own step programs (a load
// held for a time, displacements read at given loads, a proof load held, the slip of a
// joint) against their window: a group run to its end from the main window against
// xovsim as an operator runs such a type, printed by the installation's own report
// program with the template the workbench's "打印" and the query page's "预览/打印"
// choose (the type's own record, related to it in the installation). Every result of a
// specimen's results grid stands in that specimen's row, and every value of the group
// grid, the programme's loads and times and each specimen's value, stands on the page
// and is equal.
#include <QRegularExpression>
#include <QSqlQuery>

#include "e2e/report/starter_report_fixture.h"
#include "main/core/dm_timers.h"
#include "main/run/run_values.h"

namespace {

class HoldReportE2e : public StarterReportE2e {
protected:
    QString Status(const QString& sampleID) const
    {
        QSqlQuery q = RunSql(TypeDb.ExpsList, "select status from sampleInfo where SampleID = ?", {sampleID});
        return q.next() ? q.value(0).toString() : QString();
    }

    // Between specimens the operator lowers the piston (油缸下降) until the piece in the
    // machine carries no load, then stops it (油缸暂停).
    void ReleaseLoad()
    {
        Child<QPushButton>(main, "Btn_Exp_down")->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return LoadValue < 200; }, 30000)) << bench.sim.Command("status").toStdString();
        Child<QPushButton>(main, "Btn_Exp_pause")->click();
        ASSERT_TRUE(bench.WaitMachineAtRest(30000));
    }

    double SimMaxLoad()
    {
        const QString s = bench.sim.Command("status");
        const int i = s.indexOf(" maxload=");
        return i < 0 ? 0 : s.mid(i + 9).section(QLatin1Char(' '), 0, 0).toDouble();
    }

    // One specimen run to its end as the operator runs the type.
    void RunSpecimen(int n)
    {
        const ReportCase& c = GetParam();
        for (const char* step : {"Et_one", "Et_two", "Et_three"})
            TypeRate(step, QString::fromUtf8(c.rate));
        QString sampleID; // made by the start
        auto start = [&] {
            Child<QPushButton>(main, "Btn_start1")->click();
            sampleID = CurSeries.SampleID;
        };
        switch (c.code) {
        case 152:
            // The constant-load start writes no control-mode word, at which the
            // simulator would mount the type's specimen: the operator puts it in.
            ASSERT_TRUE(bench.sim.Command("specimen creep").startsWith("ok"));
            start();
            ASSERT_TRUE(QTest::qWaitFor([&] { return Status(sampleID) == "2"; }, 120000))
                << "specimen " << n << " " << bench.sim.Command("status").toStdString();
            return;
        case 157: {
            // " 开始稳压 " pressed once the curve runs, the hold counted down.
            auto* hold = Child<QPushButton>(main, "Btn_EXP_WY");
            start();
            ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
            ASSERT_TRUE(QTest::qWaitFor([&] { return hold->isEnabled() && LoadValue > 60000; }, 120000))
                << bench.sim.Command("status").toStdString();
            hold->click();
            break;
        }
        case 54:
            // Held at a tenth of the design load, reloaded, and stopped by the
            // operator once the joint has slipped (its load fell from the top).
            start();
            ASSERT_TRUE(QTest::qWaitFor([] { return RunVals.HoldPhase == 5; }, 60000)) << "no reloading";
            ASSERT_TRUE(QTest::qWaitFor([&] { return SimMaxLoad() > 119000 && LoadValue < 110000; }, 60000))
                << bench.sim.Command("status").toStdString();
            Child<QPushButton>(main, "Btn_stop")->click();
            break;
        default:
            start();
            ASSERT_NE(RunState, 0) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
            break;
        }
        ASSERT_TRUE(bench.WaitIdle(120000)) << "specimen " << n << " phase " << RunState;
        ASSERT_TRUE(QTest::qWaitFor([&] { return Status(sampleID) == "2"; }, 30000)) << "specimen " << n;
    }

    void RunGroup() override
    {
        const ReportCase& c = GetParam();
        bench.App().Timers()->SetTimeScale(SteelBench::kScale);
        ASSERT_TRUE(ChooseTestType(main, QString::fromUtf8(c.name)));
        ASSERT_EQ(CurExpType.TypeSign1, c.code);
        Child<QPushButton>(main, "Btn_Exp_add")->click();
        ASSERT_EQ(CurSeries.SeriesName, QStringLiteral("R-%1").arg(c.code));
        for (int n = 1; n <= CurSeries.SampleCount; ++n) {
            ASSERT_EQ(Workbench().SelectedSpecimen(), n);
            if (n > 1) {
                ASSERT_NO_FATAL_FAILURE(ReleaseLoad());
            }
            ASSERT_NO_FATAL_FAILURE(RunSpecimen(n));
        }
        ReadWhatTheWindowShows();
    }

    // The page against the window: each specimen's results in its row (the fixture's
    // check), every programme value of the group grid after its name, each specimen's
    // value of the group grid ("试件2力值(kN)") the one its row shows, and no field
    // the program left without a value.
    void ExpectPage(const QString& pdf) override
    {
        QStringList programme;
        static const QRegularExpression specimenRow(QStringLiteral("^试件(\\d+)(.+)$"));
        for (const auto& [name, value] : group) {
            const QRegularExpressionMatch m = specimenRow.match(name);
            if (!m.hasMatch()) {
                programme << name;
                continue;
            }
            // The specimen's result of that name, or its only result ("力值" is its 最大力).
            const int n = m.captured(1).toInt();
            ASSERT_TRUE(shown.count(n)) << name.toStdString();
            const auto& results = shown[n];
            auto it = results.find(m.captured(2).section(u'(', 0, 0));
            if (it == results.end() && results.size() == 1)
                it = results.begin();
            ASSERT_NE(it, results.end()) << name.toStdString() << " is no result of specimen " << n;
            EXPECT_EQ(it->second, value) << name.toStdString();
        }
        ASSERT_FALSE(programme.isEmpty());
        ExpectPageShowsTheWindow(pdf, programme, int(programme.size()));
        const QString text = Pdftotext(pdf);
        const QStringList tokens = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        EXPECT_FALSE(tokens.contains(QStringLiteral("--"))) << text.toStdString();
        EXPECT_TRUE(tokens.contains(QStringLiteral("时间(s)"))) << "the curve of the record";
    }
};

TEST_P(HoldReportE2e, ThePrintedRecordShowsWhatTheWindowShows)
{
    PrintBothWays();
}

INSTANTIATE_TEST_SUITE_P(
    Types, HoldReportE2e,
    ::testing::Values(ReportCase{"定荷试验", 152, "5", 0, "定荷试验记录.tsr", "定荷试验记录.tsr"},
                      ReportCase{"测定位移试验", 156, "10", 0, "测定位移试验记录.tsr", "测定位移试验记录.tsr"},
                      ReportCase{"持荷试验", 157, "1", 0, "持荷试验记录.tsr", "持荷试验记录.tsr"},
                      ReportCase{"保证载荷试验", 53, "5", 0, "保证载荷试验记录.tsr", "保证载荷试验记录.tsr"},
                      ReportCase{"抗滑移系数试验", 54, "5", 0, "抗滑移系数试验记录.tsr", "抗滑移系数试验记录.tsr"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return "Code" + std::to_string(info.param.code); });

} // namespace
