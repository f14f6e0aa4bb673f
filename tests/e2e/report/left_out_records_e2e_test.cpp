// The printed record of a group whose rule left a specimen out: a cement group of six
// prism halves (GB/T 17671) run from the main window against xovsim, one half served
// well above the others, printed with the workbench's "打印" and by xovreport --pdf on
// its own. The page marks that half's force and strength with a leading "*" as the
// group grid does, lists the other halves plain, prints the group's values worked by hand
// from the forces served (the mean of the five, over 40 × 40 mm) and says below the
// halves which one the rule left out.
#include <cmath>
#include <QRegularExpression>
#include <QSqlQuery>

#include "e2e/report/starter_report_fixture.h"
#include "e2e/served_samples.h"
#include "platform/numtext.h"

namespace {

// The halves' strengths (MPa) the simulator holds: five near 40, the sixth at 52, its
// 10.1 above the mean of the six (41.9) far beyond 10 % of it, the five within 2.5 of
// it: a few per cent of a peak missed between the samples the program reads changes
// neither. At 5 kN/s the samples near a peak lie 2 % of it apart at most, also on a
// busy machine.
const double kHalves[] = {39.5, 40.0, 40.5, 40.0, 39.5, 52.0};
constexpr double kHalfArea = 40.0 * 40.0; // mm²

class LeftOutRecordE2e : public StarterReportE2e {
protected:
    void BeforeStart(int n) override
    {
        ASSERT_TRUE(bench.sim.Command(QStringLiteral("specimen auto:%1").arg(kHalves[n - 1])).startsWith("ok"));
    }
    void AfterEnd(int n) override { served[n] = bench.LargestServedLoad(); }

    // The stored value of specimen n's latest finished run.
    QString Stored(int n, const char* name) const
    {
        QSqlQuery id = RunSql(TypeDb.ExpsList,
                              "select SampleID from SampleInfo where SeriesID = ? and SampleNo = ? and status = 2 "
                              "order by SaveTotal desc",
                              {CurSeries.SeriesID, n});
        if (!id.next())
            return {};
        QSqlQuery q = RunSql(TypeDb.Series,
                             "select ParamValue from sampleParam where sampleID = ? and ParamType = '基本参数' and "
                             "ParamName = ?",
                             {id.value(0).toString(), QString::fromUtf8(name)});
        return q.next() ? q.value(0).toString().trimmed() : QString();
    }

    // The page: each half's row under 试件序号, 最大力 and 抗压强度 holds its stored
    // force and strength, marked where the rule left it out; the group's values the
    // ones by hand; the note names the half left out.
    void ExpectPage(const QString& pdf) override
    {
        const QString text = Pdftotext(pdf);
        SCOPED_TRACE(text.toStdString());
        std::map<int, QStringList> rows;
        bool inTable = false;
        QStringList words;
        for (const QString& line : text.split(u'\n')) {
            const QStringList cells = line.split(u' ', Qt::SkipEmptyParts);
            words << cells;
            if (cells.value(0) == QStringLiteral("试件序号")) {
                inTable = true;
                ASSERT_EQ(cells.mid(1), QStringList({"最大力(kN)", "抗压强度(MPa)"}));
            } else if (inTable && cells.size() == 3 && cells[0].toInt() >= 1) {
                rows[cells[0].toInt()] = cells;
            } else if (!cells.isEmpty()) {
                inTable = false;
            }
        }
        ASSERT_EQ(int(rows.size()), 6);
        for (int n = 1; n <= 6; ++n) {
            const QString mark = n == leftOut ? QStringLiteral("*") : QString();
            EXPECT_EQ(rows[n][1], mark + Stored(n, "最大力")) << "half " << n;
            EXPECT_EQ(rows[n][2], mark + Stored(n, "抗压强度")) << "half " << n;
        }
        const auto after = [&](const char* name) { return words.value(words.indexOf(QString::fromUtf8(name)) + 1); };
        EXPECT_TRUE(RoundsTo(after("有效力值(kN)"), force, 0.01)) << after("有效力值(kN)").toStdString() << " by hand " << force;
        EXPECT_TRUE(RoundsTo(after("有效强度(MPa)"), strength, 0.1))
            << after("有效强度(MPa)").toStdString() << " by hand " << strength;
        EXPECT_TRUE(QString(text).remove(QRegularExpression(QStringLiteral("\\s")))
                        .contains(QStringLiteral("注：标*的试件%1按标准规定剔除，不计入组结果。").arg(leftOut)));
    }

    std::map<int, double> served; // kN
    int leftOut = 0;
    double force = 0, strength = 0; // the group's by hand
};

TEST_P(LeftOutRecordE2e, MarksTheHalfItsRuleLeftOutAndSaysSo)
{
    RunGroup();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(int(served.size()), 6);
    // By hand: the mean of the six served forces; the one half beyond 10 % of it is left
    // out, none of the five beyond 10 % of theirs; the group's force their mean, its
    // strength that over the half's 1600 mm².
    double mean6 = 0;
    for (const auto& [n, f] : served)
        mean6 += f / 6;
    double mean5 = 0;
    for (const auto& [n, f] : served) {
        if (std::fabs(f - mean6) > 0.1 * mean6) {
            ASSERT_EQ(leftOut, 0) << "a second half beyond 10 %";
            leftOut = n;
        }
    }
    ASSERT_EQ(leftOut, 6);
    for (const auto& [n, f] : served)
        if (n != leftOut)
            mean5 += f / 5;
    for (const auto& [n, f] : served)
        ASSERT_TRUE(n == leftOut || std::fabs(f - mean5) <= 0.1 * mean5);
    force = mean5;
    strength = mean5 * 1000 / kHalfArea;
    // The group grid marks it, as the page must.
    EXPECT_EQ(group["试件6力值(kN)"], "*" + Stored(6, "最大力"));
    EXPECT_EQ(group["试件6强度(MPa)"], "*" + Stored(6, "抗压强度"));

    const QString printed = bench.Home() + "/printed.pdf";
    EXPECT_EQ(Print("Btn_Exp_print", printed), QString::fromUtf8(GetParam().printed));
    ExpectPage(printed);
    const QString byHand = bench.Home() + "/by-hand.pdf";
    QString log;
    ASSERT_EQ(PrintByHand(bench.Home(), byHand, log), 0) << log.toStdString();
    ExpectPage(byHand);
    bench.Stop();
}

INSTANTIATE_TEST_SUITE_P(Cement, LeftOutRecordE2e,
                         ::testing::Values(ReportCase{"水泥胶砂抗压", 62, "5", 0, "抗压试验记录(无图表).tsr",
                                                      "抗压试验记录.tsr"}),
                         CaseCode);

} // namespace
