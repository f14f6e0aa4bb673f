// The MHXC row of a specimen in Normal and its chart picture.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "main/core/app_error.h"
#include "main/platforms/normal_fixture.h"
#include "main/platforms/ui/normal_exporters.h"

namespace {

// Exports specimens through UploadResults with server code 2 and checks the row in the queue table
// Normal together with the chart picture whose path the row carries. RebarSpecimen1 stores a
// group, a specimen and a curve, and EndSpecimen then fills in the run state the exporter reads
// beside the stored parameters. The remaining tests take away one input at a time, such as the
// curve, the force, the queue file or the picture folder, and check what is still written.
class MhxcExporterTest : public NormalFixture {
protected:
    void SetUp() override
    {
        NormalFixture::SetUp();
        ULServer = 2;
        RegisterNormalExporters();
    }
    QString JpgFolder() const { return UploadFolder() + QStringLiteral("JPG/"); }
    // The rebar group of three with specimen 1 as it ended: 1234.5 N at 0.2 s and
    // 20 kN at 0.4 s.
    QString RebarSpecimen1()
    {
        MakeRebarGroup(QStringLiteral("GJ-2024-017"), 3);
        AddGroupParam(QStringLiteral("牌号"), QStringLiteral("HRB400E"));
        // The spaces around the value are deliberate: GCBW is expected without them.
        AddGroupParam(QStringLiteral("工程部位"), QStringLiteral(" 一层柱 "));
        // The parameters mix the cases the row must tell apart: a number to round (56.784 becomes
        // 56.78), one with spaces, an empty one, and an upper yield force that is left out and
        // reads "0".
        const QString id = AddSpecimen(1, {QStringLiteral("直径=12"), QStringLiteral("最大力=56.784"),
                                           QStringLiteral("下屈服力=36.1"), QStringLiteral("下屈服强度=405"),
                                           QStringLiteral("抗拉强度= 540 "), QStringLiteral("上屈服强度=")});
        AddCurve(id, {{0.2, 1234.5}, {0.4, 20000}});
        // MaxPosi and Duration are rounded to whole numbers in the row: 12.6 gives "13" and 41.7
        // gives "42".
        EndSpecimen(id, 1, 20000, 12.6, 41.7);
        return id;
    }
    // Reddish pixels: the load line drawn in the picture.
    static int CurvePixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // JPEG compression shifts colours, so a pixel counts when red leads green and blue
                // by more than 60, not when it equals an exact colour.
                n += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
            }
        return n;
    }
};

TEST_F(MhxcExporterTest, RowOfTheSpecimenWithThePathOfItsPicture)
{
    const QString id = RebarSpecimen1();
    UploadResults();

    const auto rows = Rows(QStringLiteral("Normal"));
    ASSERT_EQ(rows.size(), 1u);
    const QVariantMap& r = rows[0];
    // The name takes the program's clock, 09:30:00, and not the specimen's own times, which end at
    // 09:12:07.
    const QString jpg = JpgFolder() + QStringLiteral("24-03-05-09-30-00$") + CurSeries.SeriesID + QStringLiteral(".jpg");
    const std::pair<const char*, QString> expected[] = {
        {"SYSBH", "LAB01"}, {"SBBH", "DEV7"}, {"TestNo", "GJ-2024-017"}, {"CurOrder", "1"},
        {"TestTypeCode", "钢筋原材试验"}, {"SampleCount", "3"}, {"Diameter", "12"},
        // Parameters the specimen does not have read "0"; an empty one stays empty.
        {"Width", "0"}, {"Area", "0"}, {"PeH", ""},
        {"MaxLoad", "56.78"}, {"MaxPosi", "13"}, {"FeL", "36.1"}, {"FeH", "0"}, {"Duration", "42"},
        {"TestBTime", "2024-03-05 09:11:05"}, {"TestETime", "2024-03-05 09:12:07"}, {"KYQD", "540"},
        {"End_Flag", "No"}, {"Read_Flag", "No"}, {"TestPoint", jpg}, {"Operator", "张三"},
        {"PH", "HRB400E"}, {"GCBW", "一层柱"}, {"GCMC", ""}, {"PeL", "405"}, {"SampleID", id}, {"DataPath", ""},
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(r.value(QString::fromLatin1(column)).toString(), value) << column;
    EXPECT_EQ(r.value("OutIndex").toInt(), 1);
    EXPECT_TRUE(r.value("Ag").isNull()); // not a column of this layout

    // The picture: a JPEG of the chart's size with the load line, made from the bitmap.
    QImage image;
    ASSERT_TRUE(image.load(jpg, "jpeg"));
    EXPECT_EQ(image.size(), QSize(400, 250));
    // A lower bound is enough here, since the exact number of line pixels depends on drawing and
    // compression.
    EXPECT_GT(CurvePixels(image), 30);
    EXPECT_TRUE(QFileInfo::exists(UploadFolder() + QStringLiteral("chart_temp1.bmp")));
}

TEST_F(MhxcExporterTest, SameSpecimenAgainOverwritesItsRowAndEachPictureKeepsItsOwnFile)
{
    const QString first = RebarSpecimen1();
    UploadResults();
    UploadResults(); // the same specimen again
    const QString second = AddSpecimen(2, {QStringLiteral("最大力=60")});
    AddCurve(second, {{0.5, 30000}});
    EndSpecimen(second, 2, 30000, 14, 0.5);
    UploadResults();

    const auto rows = Rows(QStringLiteral("Normal"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value("SampleID").toString(), first);
    EXPECT_EQ(rows[0].value("OutIndex").toInt(), 2);
    EXPECT_EQ(rows[1].value("SampleID").toString(), second);
    EXPECT_EQ(rows[1].value("OutIndex").toInt(), 1);
    EXPECT_EQ(rows[1].value("MaxLoad").toString(), "60.00");
    // Both ended within the clock's second: the second picture must not replace the
    // first one, which the first row still names.
    const QString p1 = rows[0].value("TestPoint").toString(), p2 = rows[1].value("TestPoint").toString();
    EXPECT_NE(p1, p2);
    EXPECT_TRUE(QFileInfo::exists(p1));
    EXPECT_TRUE(QFileInfo::exists(p2));
    // With the clock standing still, time and group would give both pictures the same name. The
    // second must therefore differ, and only its folder is checked.
    EXPECT_TRUE(p2.startsWith(JpgFolder()));
}

TEST_F(MhxcExporterTest, EveryTestTypeTakesTheSameLayoutAndNoCurveGivesNoPicture)
{
    MakeGroup(kConcreteID, QStringLiteral("HNT-3"), 3);
    const QString id = AddSpecimen(1, {QStringLiteral("最大力=812.5")});
    EndSpecimen(id, 1, 812500, 3.1, 60);
    UploadResults();

    const auto rows = Rows(QStringLiteral("Normal"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("TestTypeCode").toString(), CurExpType.ExpName.trimmed());
    EXPECT_EQ(rows[0].value("MaxLoad").toString(), "812.50");
    EXPECT_EQ(rows[0].value("Diameter").toString(), "0");
    EXPECT_EQ(rows[0].value("TestPoint").toString(), "");
    // The folder may be absent or present but empty; only a file in it fails the test.
    EXPECT_FALSE(QDir(JpgFolder()).exists() && !QDir(JpgFolder()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(UploadFolder() + QStringLiteral("chart_temp1.bmp")));
}

TEST_F(MhxcExporterTest, MaximumForceMissingEmptyOrNoNumber)
{
    MakeRebarGroup(QStringLiteral("GJ-1"), 3);
    const QString none = AddSpecimen(1, {});
    EndSpecimen(none, 1, 0, 0, 0);
    UploadResults();
    ASSERT_EQ(Rows(QStringLiteral("Normal")).size(), 1u);
    // A parameter that is absent counts as 0 and is written with two decimals, unlike the empty
    // one below, which is refused.
    EXPECT_EQ(Rows(QStringLiteral("Normal"))[0].value("MaxLoad").toString(), "0.00");

    // A decimal comma is not accepted as a number. The specimen number is 2, so a row written by
    // mistake would raise the count to two.
    for (const char* bad : {"最大力=", "最大力=12,5"}) {
        const QString id = AddSpecimen(2, {QString::fromUtf8(bad)});
        EndSpecimen(id, 2, 0, 0, 0);
        EXPECT_THROW(UploadResults(), AppError) << bad;
        EXPECT_EQ(Rows(QStringLiteral("Normal")).size(), 1u) << bad; // no row half written
    }
}

TEST_F(MhxcExporterTest, QueueThatCannotBeOpenedWritesNothing)
{
    const QString id = RebarSpecimen1();
    UploadSet.UploadDbReady = false;
    // Without the file the renewed check must fail too, whatever the flag says.
    ASSERT_TRUE(QFile::remove(UploadQueueDbPath()));
    // The operator is told (the dispatcher's caller shows the error).
    EXPECT_THROW(UploadResults(), AppError);
    // SQLite by default creates a missing file when it opens one, so this makes sure that no empty
    // queue is left behind.
    EXPECT_FALSE(QFileInfo::exists(UploadQueueDbPath()));
    EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "3");
    EXPECT_FALSE(PzSet().readString("RunInfo", "ErrorMessage").isEmpty());
}

TEST_F(MhxcExporterTest, NotReadyAtStartButOpenNowIsWritten)
{
    RebarSpecimen1();
    UploadSet.UploadDbReady = false;
    UploadResults();
    EXPECT_EQ(Rows(QStringLiteral("Normal")).size(), 1u);
    // The successful check is remembered in the flag for later exports.
    EXPECT_TRUE(UploadSet.UploadDbReady);
}

TEST_F(MhxcExporterTest, AxisOfTheChartNeverZeroLong)
{
    // The axis is one and a half times the largest value, cut to a whole number from 1 upwards:
    // 12.5 gives 18.75 and so 18, while 0.6 stays at 0.9. Zero gives 1, so a scale divided by the
    // axis has a length to work with.
    const struct {
        double largest, axis;
    } cases[] = {
        {20, 30}, {12.5, 18}, {1, 1}, {2.0 / 3, 1}, {0.6, 0.9}, {0.1, 0.15}, {0, 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ChartAxisMax(c.largest), c.axis, 1e-12) << c.largest;
}

TEST_F(MhxcExporterTest, PictureThatCannotBeWrittenGivesAnEmptyPathNeverThePoints)
{
    const QString id = RebarSpecimen1();
    // A file where the picture folder belongs: the JPEG cannot be written.
    QFile blocker(JpgFolder().chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    prompt_.AnswerBox(6);
    EXPECT_EQ(CreateChartJPG(id, 1), "");
    const PromptRecord* shown = prompt_.Last();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->caption, "CreateChartJPG提示");
    EXPECT_TRUE(shown->text.endsWith("异常提示：jpg1.SaveToFile")) << shown->text.toStdString();

    // The other answer to the same message: the row is still written, and its path is empty as
    // well.
    prompt_.AnswerBox(7);
    UploadResults();
    EXPECT_EQ(Rows(QStringLiteral("Normal"))[0].value("TestPoint").toString(), "");
}

} // namespace
