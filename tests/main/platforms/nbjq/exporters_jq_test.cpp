// JQ: the rows of sys_testdata, the thinned curve, and the uploader after the group's
// last specimen.
#include "main/platforms/nbjq/row_export_fixture.h"

#include <QTest>

#include "main/core/app_error.h"
#include "main/platforms/lookups.h"

namespace {

class JqExportTest : public RowExportTest {
protected:
    void SetUp() override
    {
        RowExportTest::SetUp();
        platformDb = MakeDb("jq/platform.mdb",
                            {"create table sys_testdata (id integer primary key autoincrement, ItemId text, modelId text, "
                             "modelName text, synum text, testcode text, sb_code text, curorder integer, testdate datetime, "
                             "zjdate datetime, Zdlz text, Qflz text, Size text, Ysbj text, Dhbj text, curve blob)",
                             "insert into sys_testdata (synum, curorder) values ('G-2', 3)"});
        PzSet().writeString("SC_Param", "DataBasePath", platformDb);
        marker = Path("jq/started.txt");
        PzSet().writeString("SC_Param", "UpExePath", StubProgram("jq/upload.sh", "echo started >> started.txt"));
        UsePlatform(11);
        JqItemId = "I-9";
        JqModelId = "M-3";
        JqModelName = "HRB400E";
        JqMakeDate = "2024-02-01 08:00:00";
    }
    void TearDown() override
    {
        JqItemId.clear();
        JqModelId.clear();
        JqModelName.clear();
        JqMakeDate.clear();
        RowExportTest::TearDown();
    }
    // `count` points of rising time, the load (N) of point i given by `load`.
    static std::vector<Point> Curve(int count, const std::function<double(int)>& load)
    {
        std::vector<Point> out;
        for (int i = 0; i < count; ++i)
            out.push_back({i * 0.1, load(i)});
        return out;
    }
    int Started() const
    {
        QFile f(marker);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    }
    QString platformDb, marker;
};

// Up to 1000 points every point; above, every S-th point with S rounded up, and the
// point of highest load in its place.
TEST_F(JqExportTest, CurveThinning)
{
    MakeRebarGroup("G-1", 4);
    const struct {
        int points;
        int highest; // index of the highest load
        int values;
    } cases[] = {{1000, 999, 1000}, {1001, 5, 502}, {1001, 4, 501}, {2500, 1, 835}, {3000, 2999, 1001}, {1, 0, 1}};
    int n = 0;
    for (const auto& c : cases) {
        const QString id = EndSpecimen(++n, {}, Curve(c.points, [&](int i) { return i == c.highest ? 99000 : 1000 + i; }));
        const QString text = BuildJQCurveText(id);
        ASSERT_TRUE(text.endsWith(';'));
        const QStringList values = text.chopped(1).split(';');
        EXPECT_EQ(values.size(), c.values) << c.points << " points, highest at " << c.highest;
        EXPECT_EQ(values.first(), c.highest == 0 ? "99.00" : "1.00");
        EXPECT_TRUE(values.contains("99.00"));
    }
    // 1001 points, highest at 5: 0, 2, 4, then 5, then 6 ...
    const QString id = EndSpecimen(++n, {}, Curve(1001, [](int i) { return i == 5 ? 99000 : 1000 + i; }));
    EXPECT_TRUE(BuildJQCurveText(id).startsWith("1.00;1.00;1.00;99.00;1.01;1.01;")) << BuildJQCurveText(id).left(60).toStdString();
    EXPECT_EQ(BuildJQCurveText("none"), "");
}

TEST_F(JqExportTest, TensileGroupOfThree)
{
    const QString group = "G'1 or 1=1 --";
    MakeRebarGroup(group, 3);
    for (int n = 1; n <= 3; ++n) {
        EndSpecimen(n, {"最大力= 74.158 ", "下屈服力=52.5", "直径=", "原始标距=80"}, {{0.1, 1250}, {0.2, 3110}});
        UploadResults();
        if (n < 3) {
            EXPECT_EQ(Started(), 0) << "not before the last specimen";
        }
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Started() == 1; }, 5000)) << "the uploader after the third";
    const std::vector<Row> rows = Rows(platformDb, "sys_testdata", "id");
    ASSERT_EQ(rows.size(), 4u);
    const Row& r = rows[1];
    const std::pair<const char*, QVariant> expected[] = {
        {"ItemId", "I-9"}, {"modelId", "M-3"}, {"modelName", "HRB400E"}, {"synum", group}, {"testcode", "LAB-1"},
        {"sb_code", "DEV-7"}, {"curorder", 1}, {"testdate", "2024-03-05 09:10:01"}, {"zjdate", "2024-02-01 08:00:00"},
        {"Zdlz", "74.16"}, {"Qflz", "52.50"}, {"Ysbj", "80.00"},
        // Stored empty: the number 0; not stored at all: the lookup's "0" as a number.
        {"Size", "0"}, {"Dhbj", "0.00"}};
    for (const auto& [column, value] : expected)
        EXPECT_TRUE(r.at(column) == value) << column << ": " << r.at(column).toString().toStdString();
    EXPECT_EQ(r.at("curve").toByteArray(), QByteArray("1.25;3.11;"));
    EXPECT_EQ(rows[0].at("synum").toString(), "G-2");
}

// A make date left empty is not written; one that is no date ends the export.
TEST_F(JqExportTest, MakeDate)
{
    MakeRebarGroup("G-3", 3);
    EndSpecimen(1, {}, {});
    JqMakeDate = "";
    UploadResults();
    EXPECT_TRUE(Rows(platformDb, "sys_testdata", "id").back().at("zjdate").isNull());
    JqMakeDate = "2024-02-30";
    EXPECT_THROW(UploadResults(), AppError);
    EXPECT_EQ(Count(platformDb, "select count(*) from sys_testdata"), 2);
}

// The uploader missing: the row is written, then the start's failure in the platform's words.
TEST_F(JqExportTest, AMissingUploaderAfterTheRow)
{
    PzSet().writeString("SC_Param", "UpExePath", "");
    UsePlatform(11);
    MakeRebarGroup("G-4", 1);
    EndSpecimen(1, {}, {});
    try {
        UploadResults();
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "上传数据发生错误，请联系管理员！");
    }
    EXPECT_EQ(Count(platformDb, "select count(*) from sys_testdata where synum = 'G-4'"), 1);
}

} // namespace
