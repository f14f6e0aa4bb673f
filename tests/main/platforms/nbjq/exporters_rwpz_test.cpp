// RWPZ: the result rows of OutputData with their number conversions, the group finished
// in OutputData and InputData at its last specimen, and the uploader offered.
#include "main/platforms/nbjq/row_export_fixture.h"

#include <QTest>

#include "main/core/app_error.h"
#include "main/platforms/lookups.h"

namespace {

// Drives single rebar specimens through UploadResults on platform 15 and reads the outcome back
// from a scratch platform database and from a marker file that the stub uploader leaves. SetUp
// builds the database and stores its path before UsePlatform loads the settings. A test then makes
// a group, ends a specimen and exports it. The answer to the upload question has to be queued with
// AnswerBox before the export that finishes the group, because the question appears inside that
// call.
class RwpzExportTest : public RowExportTest {
protected:
    void SetUp() override
    {
        RowExportTest::SetUp();
        // The database starts with one unfinished OutputData row of group G-2, so row counts in
        // the tests begin at one and a finishing update that strays into another group shows.
        platformDb = MakeDb(
            "rwpz/platform.mdb",
            {"create table OutputData (ID integer primary key autoincrement, TestNo text, TestItem text, ItemTable text, "
             "SampleNo text, OperatorName text, CurOrder integer, TestCount integer, MaxLoad text, MaxDistort double, "
             "MaxStrength double, YieldUpLoad double, YieldUpStrength double, YieldLoad double, YieldStrength double, "
             "FpLoad double, FpStrength double, FtLoad double, FtStrength double, FinalLength double, FinalRate double, "
             "FinalShrink double, FinalDia double, FinalWidth double, FinalThick double, FinalBorder double, "
             "Elasticity double, Duration double, MaxSpeed double, Temperature double, Humidity double, TestTime datetime, "
             "FinalPosition double, FinalState text, BendResult text, MotherLength integer, MotherWeight integer, "
             "OrgGaugeLength double, ExtGaugeLength integer, Dia integer, Span integer, Length integer, Width integer, "
             "Thickness integer, Border integer, OutDia integer, InnerDia integer, Area integer, EquipCode text, "
             "MeasureRange integer, Identifier text, Category text, IsFinished integer)",
             "create table InputData (ID integer primary key autoincrement, TestNo text, TestItem text, IsFinished integer)",
             "insert into OutputData (TestNo, TestItem, IsFinished) values ('G-2', 'GJ01', 0)"});
        PzSet().writeString("SC_Param", "DataBasePath", platformDb);
        marker = Path("rwpz/started.txt");
        // The script's one trace is started.txt, the file `marker` names. Its existence is how the
        // tests tell that the uploader ran.
        PzSet().writeString("SC_Param", "UpExePath", StubProgram("rwpz/upload.sh", "echo started >> started.txt"));
        UsePlatform(15);
        RwpzItemCode = "GJ01";
        RwpzItemTable = "T_GJYC";
    }
    void TearDown() override
    {
        // Cleared so that the item chosen here does not carry over into a later test.
        RwpzItemCode.clear();
        RwpzItemTable.clear();
        RowExportTest::TearDown();
    }
    // The group's InputData rows, as the platform listed the pending test.
    void ListPending(const QString& group)
    {
        // Two items for each group, though the export runs for GJ01 alone: the GJ02 row shows
        // whether the finishing update also looks at the item.
        for (const char* item : {"GJ01", "GJ02"})
            RunSql(platformDb, "insert into InputData (TestNo, TestItem, IsFinished) values (?, ?, 0)",
                   {group, QString::fromLatin1(item)});
    }
    QString platformDb, marker;
};

TEST_F(RwpzExportTest, TensileGroupOfThree)
{
    // Pasted into SQL text, this number would close the quotes and comment out the rest, so the
    // test passes only if it travels as a value.
    const QString group = "G'1 or 1=1 --";
    MakeRebarGroup(group, 3);
    AddGroupParam("设备编号", " SB-01 ");
    ListPending(group);
    ListPending("G-2");
    // Queued before the loop because the question comes up inside the third export. With 6 the
    // uploader is started, with 7 it is not.
    prompt_.AnswerBox(6);
    for (int n = 1; n <= 3; ++n) {
        EndSpecimen(n,
                    {"抗拉强度=585", "上屈服力= 95.25 ", "下屈服强度=", "断裂位置=35.5", "断裂性质=", "直径=12.7",
                     "长度=-3.9", "原始横截面积=126.7", "引伸计标距=50"},
                    {{0.1, 1250}}, 74150.5f);
        UploadResults();
        // The rows of specimens 1 and 2 are written unfinished; the third export turns all three
        // to 1 at once.
        EXPECT_EQ(Count(platformDb, "select count(*) from OutputData where IsFinished = 1"), n == 3 ? 3 : 0);
        if (n < 3) {
            EXPECT_FALSE(QFileInfo::exists(marker)) << "not before the last specimen";
            EXPECT_EQ(prompt_.ShownTexts().size(), 0);
        }
    }
    // The uploader is a separate process, so its file may appear after UploadResults has returned;
    // the wait polls for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 5000)) << "the uploader started";
    EXPECT_EQ(prompt_.ShownTexts(), QStringList{"一组试验结束，是否上传试验数据？"});
    const std::vector<Row> rows = Rows(platformDb, "OutputData", "ID");
    ASSERT_EQ(rows.size(), 4u);
    // Row 0 is the G-2 row from SetUp, so index 1 is specimen 1.
    const Row& r = rows[1];
    const std::pair<const char*, QVariant> expected[] = {
        {"TestNo", group}, {"TestItem", "GJ01"}, {"ItemTable", "T_GJYC"}, {"SampleNo", "1"}, {"OperatorName", "tester"},
        {"CurOrder", 1}, {"TestCount", 3}, {"MaxLoad", "74150.50"}, {"MaxStrength", 585.0}, {"YieldUpLoad", 95.25},
        // Empty after trimming: the integer 0; a parameter the specimen lacks reads "0".
        {"YieldStrength", 0}, {"FpLoad", 0.0}, {"FinalPosition", 35.5}, {"FinalState", ""}, {"BendResult", ""},
        {"MotherLength", 0}, {"MotherWeight", 0},
        // Whole numbers are cut toward zero.
        {"Dia", 12}, {"Length", -3}, {"Area", 126}, {"ExtGaugeLength", 50}, {"Span", 0},
        {"MaxSpeed", double(2.345f)}, {"TestTime", "2024-03-05 09:10:01"}, {"EquipCode", "SB-01"},
        {"Identifier", ""}, {"Category", ""}, {"IsFinished", 1}};
    // `at` throws for a column the table lacks, so a misspelt name cannot pass unnoticed.
    for (const auto& [column, value] : expected)
        EXPECT_TRUE(r.at(column) == value) << column << ": " << r.at(column).toString().toStdString();
    // Seconds from the test's start to the export, on the program's clock.
    EXPECT_DOUBLE_EQ(r.at("Duration").toDouble(), 20 * 60 - 1);
    EXPECT_EQ(rows[0].at("IsFinished").toInt(), 0) << "another group";
    EXPECT_EQ(Count(platformDb, "select count(*) from InputData where IsFinished = 1 and TestNo = ? and TestItem = 'GJ01'",
                    {group}),
              1);
    // Four rows were listed, two for each group. A total of one shows that GJ02 and both G-2 rows
    // stay pending.
    EXPECT_EQ(Count(platformDb, "select count(*) from InputData where IsFinished = 1"), 1);
}

// Cancel leaves the uploader unstarted and the group finished; a specimen beyond the
// count finishes nothing.
TEST_F(RwpzExportTest, CancelAndSpecimensBeyondTheCount)
{
    MakeRebarGroup("G-3", 1);
    ListPending("G-3");
    prompt_.AnswerBox(7);
    EndSpecimen(1, {}, {});
    UploadResults();
    EXPECT_EQ(Count(platformDb, "select count(*) from InputData where IsFinished = 1 and TestNo = 'G-3'"), 1);
    // Specimen 2 of a group of one: its row is written, but it is not the last specimen by count,
    // so IsFinished stays 0.
    EndSpecimen(2, {}, {});
    UploadResults();
    EXPECT_EQ(Value(platformDb, "select IsFinished from OutputData where TestNo = 'G-3' and CurOrder = 2"), "0");
    // A missing file proves little straight after the call, so a wrongly started process gets time
    // to leave its mark.
    QTest::qWait(200);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// A break position stored as a word ends the export before anything is written.
TEST_F(RwpzExportTest, AWordWhereANumberBelongsWritesNoRow)
{
    MakeRebarGroup("G-4", 1);
    EndSpecimen(1, {"断裂位置=标距内"}, {});
    EXPECT_THROW(UploadResults(), AppError);
    // The one row is the G-2 row from SetUp.
    EXPECT_EQ(Count(platformDb, "select count(*) from OutputData"), 1);
    EXPECT_EQ(prompt_.ShownTexts().size(), 0);
}

// The uploader missing: the group is finished and the start's failure reported.
TEST_F(RwpzExportTest, AMissingUploaderIsReported)
{
    PzSet().writeString("SC_Param", "UpExePath", Path("rwpz/none.exe"));
    // Loaded again because SetUp already loaded the settings with the stub's path.
    UsePlatform(15);
    MakeRebarGroup("G-5", 1);
    EndSpecimen(1, {}, {});
    prompt_.AnswerBox(6);
    EXPECT_THROW(UploadResults(), AppError);
    // The finished mark is kept although the start failed.
    EXPECT_EQ(Value(platformDb, "select IsFinished from OutputData where TestNo = 'G-5'"), "1");
}

} // namespace
