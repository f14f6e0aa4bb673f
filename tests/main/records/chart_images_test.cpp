// Chart images of the platform exporters: the bitmap and JPEG of the sizes given with
// the curve drawn, the point texts, and no file at all for a specimen without a curve.
#include <QFile>
#include <QImage>

#include <QFontMetrics>

#include "main/core/state.h"
#include "main/records/ui/curve_chart.h"
#include "main/core/type_databases.h"
#include "main/records/ui/chart_images.h"
#include "records_home.h"
#include "stored_groups.h"

namespace {

class ChartImagesTest : public RecordsHome {
protected:
    void SetUp() override
    {
        RecordsHome::SetUp();
        OpenType(kRebarID);
        sample_ = plat_guid();
        group_ = StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {"P-1", "", 0, 0, true, {{1, 1, 0, 50, sample_}}});
        db_ = GroupDbPath(CurExpType.DirName, group_);
        // Marks of Fm and FeH by their curve indices, in the unit the catalogue gives
        // the forces.
        for (auto [name, idx] : {std::pair{"最大力", "40"}, std::pair{"上屈服力", "10"}})
            RunSql(db_, "insert into sampleParam(sampleID, ParamType, ParamName, ParamUnit, ParamSubvalue1) values(?,?,?,?,?)",
                   {sample_, "基本参数", name, "kN", idx});
    }
    static QString plat_guid() { return "0E5A6C3A-0000-4000-8000-00000000000" + QString::number(++made_ % 10); }
    QString Up(const QString& name) { return PathInfo.sRootPath + "shangchuan/" + name; }

    // Pixels of the curve's colour and the columns they span.
    static std::pair<int, int> CurvePixels(const QImage& img)
    {
        int count = 0, minX = img.width(), maxX = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 110 && c.blue() < 110) {
                    ++count;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
            }
        return {count, maxX - minX};
    }

    inline static int made_ = 0;
    QString sample_, group_, db_;
};

TEST_F(ChartImagesTest, ARebarSpecimenGivesBothImagesWithItsCurveAndThePointText)
{
    const QString jpg = Up("ChartData.jpg");
    const QString text = GenChartJPG(db_, sample_, jpg);
    EXPECT_TRUE(text.startsWith("0.20,1.0000;0.40,1.0100;")) << text.left(40).toStdString();
    EXPECT_TRUE(text.endsWith("10.00,1.4900;"));
    EXPECT_EQ(text.count(';'), 50);
    const QImage bmp(Up("ChartData.bmp"), "bmp");
    const QImage jpeg(jpg, "jpeg");
    ASSERT_FALSE(bmp.isNull());
    ASSERT_FALSE(jpeg.isNull());
    EXPECT_EQ(bmp.size(), QSize(kChartImageWidth, kChartImageHeight));
    EXPECT_EQ(jpeg.size(), QSize(kChartImageWidth, kChartImageHeight));
    const auto [count, span] = CurvePixels(bmp);
    EXPECT_GT(count, 100);
    EXPECT_GT(span, 200); // the curve crosses most of the plot (its axis reaches 1.2 × the last time)
    // The JPEG is the same picture: where the bitmap has the curve, the JPEG's pixel
    // leans to red (its thin lines lose some colour to the encoding).
    int red = 0;
    for (int y = 0; y < bmp.height(); ++y)
        for (int x = 0; x < bmp.width(); ++x) {
            const QColor b = bmp.pixelColor(x, y);
            const QColor j = jpeg.pixelColor(x, y);
            if (b.red() > 180 && b.green() < 110 && b.blue() < 110 && j.red() - j.green() > 40)
                ++red;
        }
    EXPECT_GT(red, count / 2);
}

TEST_F(ChartImagesTest, NoCurveGivesNoFileAndAFalseResult)
{
    // Files of an earlier call are gone afterwards, not left to be sent again.
    for (const char* f : {"ChartData.bmp", "ChartData.jpg", "ChartData.txt", "Chart_LZ.bmp", "Chart_LZ.jpg"}) {
        QFile file(Up(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    RunSql(db_, "delete from DataList");
    EXPECT_EQ(GenChartJPG(db_, sample_, Up("ChartData.jpg")), "");
    EXPECT_FALSE(GenChartJPG_TORVI(db_, sample_, "", "", QDateTime(QDate(2024, 3, 5), QTime(10, 0))));
    TypeDb.Series = db_;
    EXPECT_EQ(Gen_LZ_ChartJPG_QNRS(sample_), "");
    for (const char* f : {"ChartData.bmp", "ChartData.jpg", "ChartData.txt", "Chart_LZ.bmp", "Chart_LZ.jpg"})
        EXPECT_FALSE(QFile::exists(Up(f))) << f;
    EXPECT_EQ(GenChartJPG(db_, "  ", Up("ChartData.jpg")), "");
}

TEST_F(ChartImagesTest, ASpecimenWithoutIdRemovesTheFilesOfTheSpecimenBefore)
{
    ASSERT_FALSE(GenChartJPG(db_, sample_, Up("ChartData.jpg")).isEmpty());
    ASSERT_TRUE(GenChartJPG_TORVI(db_, sample_, "", "", QDateTime(QDate(2024, 3, 5), QTime(10, 0))));
    TypeDb.Series = db_;
    ASSERT_FALSE(Gen_WY_ChartJPG_QNRS(sample_).isEmpty());
    EXPECT_EQ(GenChartJPG(db_, " ", Up("ChartData.jpg")), "");
    EXPECT_FALSE(GenChartJPG_TORVI(db_, "", "", "", QDateTime()));
    EXPECT_EQ(Gen_WY_ChartJPG_QNRS(""), "");
    for (const char* f : {"ChartData.bmp", "ChartData.jpg", "ChartData.txt", "Chart_WY.bmp", "Chart_WY.jpg"})
        EXPECT_FALSE(QFile::exists(Up(f))) << f;
}

TEST_F(ChartImagesTest, TheMarksStandAtTheTopOfTheCurveAndWhereTheYieldIsKept)
{
    // Point i: 0.2 × (i + 1) s, 1000 + 10 × i N. Fm marks the highest point drawn
    // (the last), whatever index the maximum force keeps; FeH its stored index 10.
    std::vector<ChartImageMark> marks = ChartImageMarks(db_, sample_);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].label, "Fm");
    EXPECT_DOUBLE_EQ(marks[0].t, 10.0);
    EXPECT_FLOAT_EQ(float(marks[0].value), 1.49f);
    EXPECT_EQ(marks[1].label, "FeH");
    EXPECT_DOUBLE_EQ(marks[1].t, 2.2);
    EXPECT_FLOAT_EQ(float(marks[1].value), 1.1f);
    // FeL at 30; FeH at 1 draws nothing, as an index past the curve.
    RunSql(db_, "insert into sampleParam(sampleID, ParamType, ParamName, ParamUnit, ParamSubvalue1) values(?,?,?,?,?)",
           {sample_, "基本参数", "下屈服力", "kN", "30"});
    RunSql(db_, "update sampleParam set ParamSubvalue1 = '1' where ParamName = '上屈服力'");
    marks = ChartImageMarks(db_, sample_);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[1].label, "FeL");
    EXPECT_DOUBLE_EQ(marks[1].t, 6.2);
    RunSql(db_, "update sampleParam set ParamSubvalue1 = '50' where ParamName = '下屈服力'");
    EXPECT_EQ(ChartImageMarks(db_, sample_).size(), 1u);
    // A compression type has no marks.
    CurExpType.ExpType = "抗压试验";
    EXPECT_TRUE(ChartImageMarks(db_, sample_).empty());
}

// A curve of `points` points over `seconds` with the forces `kN`.
void StoreCurve(const QString& db, const QString& id, int points, double seconds, double kN)
{
    RunSql(db, "delete from DataList where SampleID = ?", {id});
    for (int i = 1; i <= points; ++i)
        RunSql(db, "insert into DataList (SampleID, DataNo, TickCount, LoadValue, PosiValue, ExtnValue) values (?,?,?,?,0,0)",
               {id, i, seconds * i / points, kN * 1000 * i / points});
}

TEST_F(ChartImagesTest, TheTimeLabelsOfThePictureStandApart)
{
    for (double seconds : {0.9, 7.3, 61.7, 123.45, 1234.5, 98765.4}) {
        StoreCurve(db_, sample_, 50, seconds, 12.5);
        const std::unique_ptr<CurveChart> chart = ForceChartImage(db_, sample_);
        ASSERT_TRUE(chart);
        QCPAxis* x = chart->xAxis;
        EXPECT_DOUBLE_EQ(x->range().upper, 1.2 * seconds);
        const QVector<double> ticks = x->tickVector();
        const QVector<QString> labels = x->tickVectorLabels();
        ASSERT_GE(ticks.size(), 3) << seconds;
        const QFontMetrics fm(x->tickLabelFont());
        double lastRight = -1e9;
        for (int i = 0; i < ticks.size(); ++i) {
            if (ticks[i] < x->range().lower || ticks[i] > x->range().upper)
                continue;
            const double width = fm.horizontalAdvance(labels[i]);
            const double centre = x->coordToPixel(ticks[i]);
            EXPECT_GT(centre - width / 2, lastRight + 2)
                << seconds << " s: \"" << labels[i].toStdString() << "\" runs into the label before";
            lastRight = centre + width / 2;
        }
    }
}

TEST_F(ChartImagesTest, AllForcesZeroGiveAForceAxisFromZeroToZero)
{
    StoreCurve(db_, sample_, 20, 4, 0);
    const std::unique_ptr<CurveChart> chart = ForceChartImage(db_, sample_);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->yAxis->range().lower, 0);
    EXPECT_LT(chart->yAxis->range().upper, 1e-6);
    EXPECT_EQ(chart->yAxis->tickVectorLabels(), QVector<QString>{"0"});
    EXPECT_DOUBLE_EQ(chart->xAxis->range().upper, 4.8);
    EXPECT_FALSE(GenChartJPG(db_, sample_, Up("ChartData.jpg")).isEmpty());
    EXPECT_EQ(QImage(Up("ChartData.jpg"), "jpeg").size(), QSize(kChartImageWidth, kChartImageHeight));
}

TEST_F(ChartImagesTest, TheTorviTextAndTheQnrsTexts)
{
    const QString txt = Root() + "/torvi.txt";
    const QString jpg = Root() + "/torvi.jpg";
    ASSERT_TRUE(GenChartJPG_TORVI(db_, sample_, jpg, txt, QDateTime(QDate(2024, 3, 5), QTime(10, 0))));
    EXPECT_EQ(QImage(jpg, "jpeg").size(), QSize(kChartImageWidth, kChartImageHeight));
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 51); // 50 lines ending in CR LF
    EXPECT_EQ(lines[0], "1.000,0.000,0.000,2024-03-05 10:00:00.200\r");
    EXPECT_EQ(lines[49], "1.490,4.900,0.490,2024-03-05 10:00:10.000\r");

    TypeDb.Series = db_;
    const QString lz = Gen_LZ_ChartJPG_QNRS(sample_);
    EXPECT_TRUE(lz.startsWith("0.0#0.0\r\n0.2#1.0\r\n0.4#1.0\r\n")) << lz.left(30).toStdString();
    EXPECT_EQ(QImage(Up("Chart_LZ.jpg"), "jpeg").size(), QSize(kChartImageWidth, kChartImageHeight));
    const QString wy = Gen_WY_ChartJPG_QNRS(sample_);
    EXPECT_TRUE(wy.endsWith("10.0#4.9\r\n"));
    EXPECT_TRUE(QFile::exists(Up("Chart_WY.bmp")));
}

TEST(TorviStamp, WholeSecondsAndThreeDigitMilliseconds)
{
    const QDateTime ten(QDate(2024, 3, 5), QTime(10, 0));
    struct Case {
        QDateTime start;
        double tick;
        const char* stamp;
    } cases[] = {
        {ten, 12.5, "2024-03-05 10:00:12.500"},
        {ten, 0.05, "2024-03-05 10:00:00.050"},
        {ten, 0.7, "2024-03-05 10:00:00.700"}, // not 699 from the 32-bit value
        {ten, 59.9996, "2024-03-05 10:01:00.000"},
        {QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)), 1.0, "2024-03-06.000"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TorviStamp(k.start, k.tick), k.stamp) << k.tick;
}

} // namespace
