// The rows of platforms 16, 26, 28 and WQB in Normal: layouts, curve texts, keys and
// the release of a complete group.
#include <QFile>

#include "main/core/app_error.h"
#include "main/platforms/exporters_normal.h"
#include "main/platforms/normal_fixture.h"
#include "main/platforms/ui/normal_exporters.h"

namespace {

// Writes rebar, concrete and beam groups to the queue table Normal under server codes 16, 26, 28
// and 37 and compares the rows field by field. TensileGroup makes a group and lets EndTensile
// store, end and upload three specimens in turn, noting the End_Flag values just before each
// upload. Other tests call the platform 16 save-and-upload functions directly, or make the queue
// file, a write or a key value fail. ULServer selects the exporter and must be set before
// UploadResults; tests that go through several platforms empty Normal between them.
class NormalQueueTest : public NormalFixture {
protected:
    void SetUp() override
    {
        NormalFixture::SetUp();
        RegisterNormalExporters();
        // WQB has a device number of its own, which must appear trimmed in SBBH in place of the
        // DEV7 used by the other platforms.
        PzSet().writeString("SC_Param", "WQB_HTTP_SBBH", " WQB-9 ");
    }
    // The rebar group of three, every specimen uploaded as it ends (the group's
    // steel grade, a task number for WQB and the stored gauge length of 62.4 mm).
    void TensileGroup(int server)
    {
        ULServer = server;
        MakeRebarGroup(QStringLiteral("GJ-24-5"), 3);
        AddGroupParam(QStringLiteral("牌号"), QStringLiteral("HRB400E"));
        // Called after the group is made, because the task number is kept among that group's
        // parameters; WQB writes it to PH in place of the steel grade.
        KeepWqbTaskIndex(4);
        // As a float this is slightly more than 62.4, and platform 28 writes the widened value,
        // 62.4000015258789.
        CurSeries.oGauge = 62.4f;
        CurSeries.area = 113.097f;
        // Only the specimen list is emptied here. A test that calls this more than once has to
        // clear flagsBefore itself.
        specimens.clear();
        for (int n = 1; n <= 3; ++n)
            EndTensile(n);
    }
    // Specimen n: 1234.5 N and 20 kN (1), 1234.5 N (2), 1250 N and 2500 N (3); 12.5 kN
    // the highest force of each.
    void EndTensile(int n)
    {
        // The third number of a point is its position. Specimen 1 peaks at 20 kN at position 1.5,
        // unlike the run values of 12.5 kN and 8.25 set below, so a row shows which source it was
        // filled from.
        const std::vector<std::vector<Point>> curves = {
            {{0.2, 1234.5, 0.5}, {0.4, 20000, 1.5}}, {{0.2, 1234.5, 0.7}}, {{0.2, 1250, 0.3}, {0.4, 2500, 0.9}}};
        const QString id = AddSpecimen(n, {QStringLiteral("最大力=12.5"), QStringLiteral("下屈服强度=405"),
                                           QStringLiteral("抗拉强度=560")});
        AddCurve(id, curves[size_t(n - 1)]);
        EndSpecimen(id, n, 12500, 8.25, 0.4);
        specimens << id;
        // Taken before the upload, so entry n shows the flags as specimen n - 1 left them and the
        // first entry is empty.
        flagsBefore << FlagsText();
        UploadResults();
    }
    // End_Flag of every row, joined.
    QString FlagsText() const
    {
        QStringList out;
        for (const QVariantMap& r : Rows(QStringLiteral("Normal")))
            out << r.value("End_Flag").toString();
        return out.join(u',');
    }
    QStringList specimens, flagsBefore;
};

TEST_F(NormalQueueTest, TensileRowsOfEachPlatform)
{
    // The same 1234.5 N at 0.2 s is written three ways: "1.23;" on 16, "0.200-1.235" on 28, and
    // "0.20,1.23450;" after a leading "0,0;" on 37. The highest force is in N on 16 and 28
    // (12500.00) but in kN with five decimals on 37 (12.50000).
    const struct {
        int server;
        int row; // 0-based, = specimen - 1
        const char* column;
        const char* value; // nullptr: the column stays unset
    } cases[] = {
        {16, 0, "TestPoint", "1.23;20.00;"}, {16, 0, "MaxLoad", "12500.00"}, {16, 0, "SYSBH", "LAB01"},
        {16, 0, "SBBH", "DEV7"}, {16, 0, "TestTypeCode", "1"}, {16, 0, "MaxPosi", "8.25"}, {16, 0, "Duration", "0"},
        {16, 0, "PH", "HRB400E"}, {16, 0, "KYQD", "560"}, {16, 0, "PeL", "405"}, {16, 0, "Area", "0"},
        {16, 0, "Gauge", "0"}, {16, 1, "TestPoint", "1.23;"}, {16, 0, "TestBTime", "2024-03-05 09:11:05"},
        {26, 2, "TestPoint", "1.25;2.50;"}, {26, 2, "CurOrder", "3"},
        {37, 1, "TestPoint", "0,0;0.20,1.23450;"}, {37, 0, "MaxLoad", "12.50000"}, {37, 0, "SBBH", "WQB-9"},
        {37, 0, "SYSBH", "LAB01"}, {37, 0, "TestTypeCode", "钢筋原材试验"}, {37, 0, "PH", "4"},
        {37, 0, "SampleID", nullptr}, {37, 0, "Agt", nullptr},
        {28, 2, "TestPoint", "0.200-1.250|0.400-2.500"}, {28, 1, "TestPoint", "0.200-1.235"},
        {28, 0, "Gauge", "62.4000015258789"}, {28, 0, "Area", "113.10"}, {28, 0, "MaxLoad", "12500.00"},
        {28, 0, "MaxPosi", "8.25"}, {28, 0, "SampleID", nullptr}, {28, 0, "DataPath", nullptr}, {28, 0, "Agt", nullptr},
    };
    // Zero matches no server, so the first case builds a group. Keeping the cases of a server
    // together means that each platform's group is built once.
    int built = 0;
    for (const auto& c : cases) {
        if (c.server != built) {
            RunSql(UploadQueueDbPath(), QStringLiteral("delete from Normal"));
            TensileGroup(c.server);
            built = c.server;
            ASSERT_EQ(Rows("Normal").size(), 3u) << c.server;
        }
        const QVariantMap r = Rows("Normal")[size_t(c.row)];
        const QVariant v = r.value(QString::fromLatin1(c.column));
        // An unset column turned into text is empty as well, so only isNull tells it from a stored
        // empty string.
        if (c.value)
            EXPECT_EQ(v.toString(), QString::fromUtf8(c.value)) << c.server << " " << c.column;
        else
            EXPECT_TRUE(v.isNull()) << c.server << " " << c.column << " " << v.toString().toStdString();
    }
}

TEST_F(NormalQueueTest, GroupIsReleasedOnlyAfterItsLastSpecimenAndARewriteCountsTwo)
{
    for (int server : {16, 26, 28, 37}) {
        RunSql(UploadQueueDbPath(), QStringLiteral("delete from Normal"));
        flagsBefore.clear();
        TensileGroup(server);
        // Three snapshots joined by bars: nothing before the first upload, one "No" before the
        // second and two before the third. No row is released early.
        EXPECT_EQ(flagsBefore.join(u'|'), "|No|No,No") << server;
        EXPECT_EQ(FlagsText(), "Yes,Yes,Yes") << server;

        // Specimen 2 again: its row is overwritten, counted as the second write.
        EndSpecimen(specimens[1], 2, 12500, 8.25, 0.4);
        UploadResults();
        const auto rows = Rows("Normal");
        ASSERT_EQ(rows.size(), 3u) << server;
        // Only the rewritten row counts up; its neighbour stays at 1.
        EXPECT_EQ(rows[1].value("OutIndex").toInt(), 2) << server;
        EXPECT_EQ(rows[0].value("OutIndex").toInt(), 1) << server;
    }
}

TEST_F(NormalQueueTest, DataPathAndSampleOfPlatform16)
{
    TensileGroup(16);
    const auto rows = Rows("Normal");
    // The path names the experiment type's folder and the group's file, which is called after
    // SeriesID and not after the group number.
    EXPECT_EQ(rows[0].value("DataPath").toString(),
              QStringLiteral("\\experiments\\钢筋原材试验\\ExpData\\") + CurSeries.SeriesID + QStringLiteral(".mdb"));
    // Platform 16 stores the specimen's ID, a column that 28 and 37 leave unset.
    EXPECT_EQ(rows[2].value("SampleID").toString(), specimens[2]);
}

TEST_F(NormalQueueTest, SaveAndUploadOfAnEarlierSpecimenTakesThatSpecimensValues)
{
    TensileGroup(16);
    // Emptied so that the single row found below can only come from the direct call.
    RunSql(UploadQueueDbPath(), QStringLiteral("delete from Normal"));
    // Specimen 3 is current; the workbench saves and uploads specimen 1.
    const QDateTime b(QDate(2024, 3, 4), QTime(15, 0, 1)), e(QDate(2024, 3, 4), QTime(15, 2, 9));
    // CurSeries still describes specimen 3, so number, times and ID are passed in, and the
    // position has to come from the stored curve: 1.50, where the current run would give 8.25.
    UploadS16Tensile(specimens[0], 1, b, e);
    const auto rows = Rows("Normal");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("SampleID").toString(), specimens[0]);
    EXPECT_EQ(rows[0].value("CurOrder").toString(), "1");
    EXPECT_EQ(rows[0].value("TestPoint").toString(), "1.23;20.00;");
    EXPECT_EQ(rows[0].value("MaxPosi").toString(), "1.50"); // position at its 20 kN
    EXPECT_EQ(rows[0].value("TestBTime").toString(), "2024-03-04 15:00:01");
    EXPECT_EQ(rows[0].value("TestETime").toString(), "2024-03-04 15:02:09");
}

TEST_F(NormalQueueTest, TotalExtensionUnderTheFirstNameHoldingANumber)
{
    ULServer = 16;
    // With a count of nine, none of the four specimens below is the last, so no release takes
    // place.
    MakeRebarGroup(QStringLiteral("GJ-AGT"), 9);
    // Three names are tried in the order in which they stand in the last case, and the first that
    // holds a number wins. In the second case the first name is empty and is passed over for 11.5.
    // In the first case the first name is absent, reads "0" and ends the search at once.
    const struct {
        QStringList params;
        const char* ag;
        const char* agt; // nullptr: unset
    } cases[] = {
        {{"最大力塑性延伸率=10.5"}, "10.5", "0"}, // absent reads "0", a number
        {{"最大力总延伸率=", "最大力总伸长率=11.5"}, "0", "11.5"},
        {{"最大力总延伸率=x", "最大力总伸长率=", "最大力下总伸长率=12"}, "0", "12"},
        {{"最大力总延伸率=--", "最大力总伸长率=a", "最大力下总伸长率=b"}, "0", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString id = AddSpecimen(++n, c.params + QStringList{QStringLiteral("最大力=1")});
        EndSpecimen(id, n, 1000, 0, 0);
        UploadResults();
        // Rows come in ID order and each specimen has a number of its own, so the last row is the
        // one just written.
        const QVariantMap r = Rows("Normal").back();
        EXPECT_EQ(r.value("Ag").toString(), QString::fromUtf8(c.ag)) << n;
        if (c.agt)
            EXPECT_EQ(r.value("Agt").toString(), QString::fromUtf8(c.agt)) << n;
        else
            EXPECT_TRUE(r.value("Agt").isNull()) << n;
    }
}

TEST_F(NormalQueueTest, CompressionRowsAndTheGroupsValidValues)
{
    for (int server : {16, 28, 37}) {
        RunSql(UploadQueueDbPath(), QStringLiteral("delete from Normal"));
        ULServer = server;
        MakeGroup(kConcreteID, QStringLiteral("HNT-8"), 3);
        // Only specimen 3 has a strength, with spaces and a mark around it: KYQD must read 35.2 in
        // its row and stay empty in the row of specimen 1.
        for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
                 {"试件宽度(mm)", "150"}, {"试件品种", "C30"}, {"试件龄期(天)", "28"}, {"试件3强度(MPa)", " 35.2* "},
                 {"有效力值(kN)", "790.1"}, {"有效强度(MPa)", "35.1"}})
            AddGroupParam(QString::fromUtf8(name), QString::fromUtf8(value));
        CurSeries.area = 22500;
        QStringList flags;
        for (int n = 1; n <= 3; ++n) {
            const QString id = AddSpecimen(n, {});
            AddCurve(id, {{0.2, 1234.5}});
            // The last point's time of 31.6 s is rounded to a Duration of 32.
            EndSpecimen(id, n, 12500, 0, 31.6);
            UploadResults();
            // Read after the upload here, so the third entry already shows the release.
            flags << FlagsText();
        }
        EXPECT_EQ(flags.join(u'|'), "No|No,No|Yes,Yes,Yes") << server;
        const auto rows = Rows("Normal");
        ASSERT_EQ(rows.size(), 3u);
        const QVariantMap& r = rows[2];
        EXPECT_EQ(r.value("TestTypeCode").toString(), server == 37 ? "普通混凝土抗压" : "61") << server;
        // For compression WQB gives the force in N with five decimals, whereas its tensile row
        // gives kN.
        EXPECT_EQ(r.value("MaxLoad").toString(), server == 37 ? "12500.00000" : "12500.00") << server;
        EXPECT_EQ(r.value("Area").toString(), "22500.00");
        EXPECT_EQ(r.value("Width").toString(), "150");
        EXPECT_EQ(r.value("SJPZ").toString(), "C30");
        EXPECT_EQ(r.value("LQ").toString(), "28");
        EXPECT_EQ(r.value("KYQD").toString(), "35.2");
        EXPECT_EQ(rows[0].value("KYQD").toString(), ""); // no strength of specimen 1
        EXPECT_EQ(r.value("Duration").toString(), "32");
        EXPECT_EQ(r.value("Gauge").toString(), "");
        // The valid values belong to the group: the release writes them into the rows stored
        // earlier, not only into the last one.
        EXPECT_EQ(rows[0].value("YXLZ").toString(), "790.1");
        EXPECT_EQ(rows[1].value("YXQD").toString(), "35.1");
        const char* curve = server == 16 ? "1.23;" : server == 28 ? "0.200-1.235" : "0,0;0.20,1.23450;";
        EXPECT_EQ(r.value("TestPoint").toString(), QString::fromLatin1(curve)) << server;
        EXPECT_EQ(r.value("SampleID").isNull(), server != 16) << server;
    }
}

TEST_F(NormalQueueTest, FlexuralRowOfWqbKeepsTwoDecimals)
{
    ULServer = 37;
    MakeGroup(kBeamID, QStringLiteral("KZ-1"), 3);
    const QString id = AddSpecimen(1, {});
    EndSpecimen(id, 1, 12500, 0, 0);
    UploadResults();
    // Two decimals, where the compression row of the same platform has five.
    EXPECT_EQ(Rows("Normal")[0].value("MaxLoad").toString(), "12500.00");
    EXPECT_EQ(Rows("Normal")[0].value("PH").toString(), "0"); // a group opened without a task
}

TEST_F(NormalQueueTest, Platform28KeepsEachAgeApart)
{
    ULServer = 28;
    MakeGroup(kConcreteID, QStringLiteral("HNT-28"), 3);
    AddGroupParam(QStringLiteral("试件龄期(天)"), QStringLiteral("7"));
    for (int n = 1; n <= 3; ++n) {
        const QString id = AddSpecimen(n, {});
        EndSpecimen(id, n, 30000, 0, 0);
        UploadResults();
    }
    // Changed straight in the group's database, so the group keeps its number and ID and only the
    // age differs.
    RunSql(CurGroupDbPath(), QStringLiteral("update SeriesParam set pValue = '28' where pName = '试件龄期(天)'"));
    // Only two of the three specimens are repeated, so the 28-day set stays incomplete and must
    // not be released.
    for (int n = 1; n <= 2; ++n) {
        const QString id = AddSpecimen(n, {});
        EndSpecimen(id, n, 31000, 0, 0);
        UploadResults();
    }
    QStringList seen;
    for (const QVariantMap& r : Rows("Normal"))
        seen << r.value("LQ").toString() + u'/' + r.value("CurOrder").toString() + u'/' + r.value("End_Flag").toString() +
                u'/' + QString::number(r.value("OutIndex").toInt());
    // Each entry is age, specimen, End_Flag and write count. Were the age not part of the key,
    // specimens 1 and 2 would overwrite the 7-day rows and count 2; instead they get new rows, and
    // the released 7-day rows keep their "Yes".
    EXPECT_EQ(seen.join(u' '), "7/1/Yes/1 7/2/Yes/1 7/3/Yes/1 28/1/No/1 28/2/No/1");
}

TEST_F(NormalQueueTest, CodesOfNoFamilyExportNothing)
{
    MakeRebarGroup(QStringLiteral("GJ-60"), 1);
    const QString id = AddSpecimen(1, {QStringLiteral("最大力=1")});
    EndSpecimen(id, 1, 1000, 0, 0);
    for (int code : {60, 80})
        for (int server : {16, 26, 28, 30, 37}) {
            ULServer = server;
            // Set after the group is made: group and specimen stay those of a rebar test, and only
            // the type code changes.
            CurExpType.TypeSign1 = code;
            EXPECT_NO_THROW(UploadResults()) << server << " " << code;
        }
    // Normal serves 16, 26, 28 and 37; the two tables after it are those of platform 30.
    EXPECT_TRUE(Rows("Normal").empty());
    EXPECT_TRUE(Rows("Test_Collect_Info").empty());
    EXPECT_TRUE(Rows("Press_Collect_Detail").empty());
}

// The queue missing at start-up is checked again when a row is due: written once it
// is there; while it is away the export fails, naming the group and the specimen, and
// the uploader learns it through Link_Flag and [RunInfo].
TEST_F(NormalQueueTest, QueueCheckedAgainWhenItWasMissing)
{
    // A group of one, so each successful export also releases it.
    MakeRebarGroup(QStringLiteral("GJ-NR"), 1);
    const QString id = AddSpecimen(1, {QStringLiteral("最大力=1")});
    EndSpecimen(id, 1, 1000, 0, 0);
    const QString queue = UploadQueueDbPath();
    for (int server : {16, 26, 28}) {
        RunSql(queue, QStringLiteral("delete from Normal"));
        ULServer = server;
        UploadSet.UploadDbReady = false; // missing at start-up, there now
        UploadResults();
        EXPECT_EQ(Rows("Normal").size(), 1u) << server;
        EXPECT_TRUE(UploadSet.UploadDbReady) << server;

        RunSql(queue, QStringLiteral("delete from Normal"));
        // Emptied first and then moved away, so a row found after the file is put back must come
        // from the failed exports.
        ASSERT_TRUE(QFile::rename(queue, queue + ".away"));
        // A flag left at true from start-up must not hide that the file has gone, so both values
        // have to end in the same error.
        for (bool checkedAtStart : {true, false}) {
            UploadSet.UploadDbReady = checkedAtStart;
            // Reset in each pass; otherwise the 3 and the text left by the pass before would
            // satisfy the checks.
            PzSet().writeString("SC_Flag", "Link_Flag", "1");
            PzSet().writeString("RunInfo", "Upload_Status", "");
            try {
                UploadResults();
                // Reached only when the export did not throw; it marks the test as failed and lets
                // the loop go on.
                ADD_FAILURE() << server << " no error";
            } catch (const AppError& e) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("试验组GJ-NR第1个试件"))) << e.text().toStdString();
            }
            EXPECT_FALSE(UploadSet.UploadDbReady) << server;
            EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "3") << server;
            EXPECT_TRUE(PzSet().readString("RunInfo", "Upload_Status").contains("GJ-NR")) << server;
        }
        // Put back before the table is read, and needed again by the next server in the loop.
        ASSERT_TRUE(QFile::rename(queue + ".away", queue));
        EXPECT_TRUE(Rows("Normal").empty()) << server;
    }
    // WQB does not rely on the start-up's check.
    ULServer = 37;
    UploadSet.UploadDbReady = false;
    UploadResults();
    EXPECT_EQ(Rows("Normal").size(), 1u);
}

TEST_F(NormalQueueTest, BadMaximumForceWritesNoRow)
{
    for (int server : {16, 37}) {
        ULServer = server;
        MakeRebarGroup(QStringLiteral("GJ-X"), 3);
        // An empty force is refused like a word. It is not read as 0, as an absent parameter would
        // be.
        for (const char* bad : {"最大力=", "最大力=abc"}) {
            const QString id = AddSpecimen(1, {QString::fromUtf8(bad)});
            EndSpecimen(id, 1, 1000, 0, 0);
            EXPECT_THROW(UploadResults(), AppError) << server << bad;
        }
    }
    EXPECT_TRUE(Rows("Normal").empty());
}

// A write that fails part way (here the group's release, after the specimen's row
// went in) leaves nothing of the specimen in the queue, and the operator and the
// uploader learn the group, the specimen, that it was not queued and why.
TEST_F(NormalQueueTest, AFailedWriteLeavesNothingOfTheSpecimenAndSaysItWasNotQueued)
{
    for (int server : {16, 28}) {
        ULServer = server;
        RunSql(UploadQueueDbPath(), QStringLiteral("delete from Normal"));
        // The trigger of the first round would refuse the next release and make the second "create
        // trigger" fail because the name is taken.
        RunSql(UploadQueueDbPath(), QStringLiteral("drop trigger if exists refuse_release"));
        MakeRebarGroup(QStringLiteral("GJ-R"), 2);
        const QString first = AddSpecimen(1, {QStringLiteral("最大力=12.5")});
        EndSpecimen(first, 1, 12500, 1, 1);
        UploadResults();
        // The specimen's own row goes in with "No" and passes; the update to "Yes" that follows is
        // aborted. SQLite's abort undoes only the failing statement, so the row disappears only if
        // the export rolls back the whole write.
        RunSql(UploadQueueDbPath(), QStringLiteral("create trigger refuse_release before update of End_Flag on Normal "
                                                   "when new.End_Flag = 'Yes' begin select raise(abort, 'release refused'); end"));
        PzSet().writeString("SC_Flag", "Link_Flag", "1");
        const QString second = AddSpecimen(2, {QStringLiteral("最大力=12.5")});
        EndSpecimen(second, 2, 12500, 1, 1);
        try {
            UploadResults();
            ADD_FAILURE() << server << " no error";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().startsWith(
                QStringLiteral("本地数据库sctemp.mdb写入失败，试验组GJ-R第2个试件的结果未写入上传队列。原因：")))
                << e.text().toStdString();
            // The database's own reason follows the fixed opening of the message.
            EXPECT_TRUE(e.text().contains(QStringLiteral("release refused"))) << e.text().toStdString();
            EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Status"), e.text()) << server;
        }
        // 4 stands for a write that failed, as against the 3 left when the queue cannot be opened.
        EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "4") << server;
        const auto rows = Rows("Normal");
        ASSERT_EQ(rows.size(), 1u) << server;
        // Specimen 1 was stored by an earlier export and survives the rollback, still unreleased
        // because its group is incomplete.
        EXPECT_EQ(rows[0].value("CurOrder").toString(), "1") << server;
        EXPECT_EQ(rows[0].value("End_Flag").toString(), "No") << server;
    }
}

// The workbench's save-and-upload of platform 16 writes a compression specimen of the
// group that is not the one that just ended: its number, its strength, its stored
// times, the highest load and last time of its stored curve; the group's last
// specimen releases the group with its valid values.
TEST_F(NormalQueueTest, SaveAndUploadOfAnEarlierCompressionSpecimenTakesItsStoredRun)
{
    ULServer = 16;
    MakeGroup(kConcreteID, QStringLiteral("HNT-9"), 3);
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"试件1强度(MPa)", "31.2"}, {"试件3强度(MPa)", "33.0*"}, {"有效力值(kN)", "702.0"}, {"有效强度(MPa)", "31.2"}})
        AddGroupParam(QString::fromUtf8(name), QString::fromUtf8(value));
    CurSeries.area = 22500;
    QStringList ids;
    // The peak of specimen 1 lies in the middle of its curve, so the last point (690000 N at 1.6
    // s) gives the duration but not the highest load (702012.5 N).
    const std::vector<std::vector<Point>> curves = {{{0.2, 1234.5, 0.1}, {0.4, 702012.5, 0.2}, {1.6, 690000, 0.3}},
                                                    {{0.2, 1000, 0.1}},
                                                    {{0.2, 5000, 0.1}, {2.4, 742500.75, 0.2}}};
    for (int n = 1; n <= 3; ++n) {
        ids << AddSpecimen(n, {});
        AddCurve(ids.back(), curves[size_t(n - 1)]);
    }
    // Specimen 2 ended last; its run's values must not reach the others' rows.
    EndSpecimen(ids[1], 2, 99999, 0, 55);
    const QDateTime b(QDate(2024, 3, 4), QTime(15, 0, 1)), e(QDate(2024, 3, 4), QTime(15, 2, 9));
    UploadS16CompressSpecimen(ids[0], 1, b, e);
    // Specimen 2 is never exported. The release depends on the number 3 matching the group's count
    // and not on how many rows are there, so both rows end as "Yes".
    UploadS16CompressSpecimen(ids[2], 3, b.addSecs(600), e.addSecs(600));
    const auto rows = Rows("Normal");
    ASSERT_EQ(rows.size(), 2u);
    // Durations are rounded from the last stored point: 1.6 s and 2.4 s both give 2. The mark on
    // "33.0*" is dropped for KYQD.
    const struct {
        const char* column;
        const char* first;
        const char* third;
    } cases[] = {
        {"CurOrder", "1", "3"},           {"MaxLoad", "702012.50", "742500.75"},
        {"Duration", "2", "2"},           {"KYQD", "31.2", "33.0"},
        {"TestBTime", "2024-03-04 15:00:01", "2024-03-04 15:10:01"},
        {"TestETime", "2024-03-04 15:02:09", "2024-03-04 15:12:09"},
        {"End_Flag", "Yes", "Yes"},       {"YXLZ", "702.0", "702.0"},
        {"TestPoint", "1.23;702.01;690.00;", "5.00;742.50;"},
        {"Area", "22500.00", "22500.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows[0].value(QString::fromLatin1(c.column)).toString(), QString::fromUtf8(c.first)) << c.column;
        EXPECT_EQ(rows[1].value(QString::fromLatin1(c.column)).toString(), QString::fromUtf8(c.third)) << c.column;
    }
    EXPECT_EQ(rows[0].value("SampleID").toString(), ids[0]);
    EXPECT_EQ(rows[1].value("SampleID").toString(), ids[2]);
}

TEST_F(NormalQueueTest, KeyValuesAreData)
{
    // A group number that would end a quoted statement is only a group number.
    ULServer = 16;
    // Pasted into a condition, this would read TestNo = 'A' or '1'='1', which is true for each row
    // of the table.
    MakeRebarGroup(QStringLiteral("A' or '1'='1"), 2);
    const QString other = AddSpecimen(1, {QStringLiteral("最大力=1")});
    EndSpecimen(other, 1, 1000, 0, 0);
    UploadResults();
    MakeRebarGroup(QStringLiteral("B"), 2);
    // Same specimen number as in the first group, so the group's part of the key has to keep the
    // two rows apart.
    const QString id = AddSpecimen(1, {QStringLiteral("最大力=2")});
    EndSpecimen(id, 1, 2000, 0, 0);
    UploadResults();
    const auto rows = Rows("Normal");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value("TestNo").toString(), "A' or '1'='1");
    EXPECT_EQ(rows[0].value("MaxLoad").toString(), "1000.00");
    // One specimen of two has been exported, and the export of group B must not release it.
    EXPECT_EQ(rows[0].value("End_Flag").toString(), "No");
}

TEST_F(NormalQueueTest, UnsetNumbersAndAMissingAgeStillFindTheirRows)
{
    // A fresh installation has no laboratory or device number, the WQB one neither.
    UploadSet.ClientID = QString();
    // Qt binds a null QString as SQL NULL, and a comparison with NULL finds no row. Looked up that
    // way, the second export would add a row instead of rewriting the first.
    UploadSet.SBBH = QString();
    PzSet().writeString("SC_Param", "WQB_HTTP_SBBH", "");
    const struct {
        int server;
        const char* type;
    } cases[] = {{2, kRebarID}, {16, kRebarID}, {28, kRebarID}, {37, kRebarID}, {16, kConcreteID}, {28, kConcreteID}};
    for (const auto& c : cases) {
        RunSql(UploadQueueDbPath(), QStringLiteral("delete from Normal"));
        ULServer = c.server;
        MakeGroup(c.type, QStringLiteral("G-0"), 1); // no age for the concrete rows
        const QString id = AddSpecimen(1, {QStringLiteral("最大力=1")});
        EndSpecimen(id, 1, 1000, 0, 0);
        UploadResults();
        UploadResults();
        const auto rows = Rows("Normal");
        // One row with a write count of 2 proves that the second export found the row of the first
        // in spite of the unset key values.
        ASSERT_EQ(rows.size(), 1u) << c.server << " " << c.type;
        EXPECT_EQ(rows[0].value("OutIndex").toInt(), 2) << c.server << " " << c.type;
        EXPECT_EQ(rows[0].value("SYSBH").toString(), "");
        if (c.server != 2)
            EXPECT_EQ(rows[0].value("End_Flag").toString(), "Yes") << c.server << " " << c.type;
    }
}

TEST_F(NormalQueueTest, WqbTaskStaysWithItsGroup)
{
    ULServer = 37;
    MakeRebarGroup(QStringLiteral("GJ-T1"), 1);
    KeepWqbTaskIndex(3);
    KeepWqbTaskIndex(7); // chosen again: the later one holds
    const QString first = CurSeries.SeriesID;
    // Kept now, because CurGroupDbPath follows the current group and would point to the second one
    // after the next MakeRebarGroup.
    const QString firstDb = CurGroupDbPath();
    MakeRebarGroup(QStringLiteral("GJ-T2"), 1);
    KeepWqbTaskIndex(9);
    // The first group reopened later reports to its own task.
    CurSeries.SeriesID = first;
    CurSeries.SeriesName = QStringLiteral("GJ-T1");
    // ID, name and database path are moved back together, so that the lookup reads the first
    // group's parameters.
    TypeDb.Series = firstDb;
    EXPECT_EQ(WqbTaskIndex(), 7);
    // Choosing again replaced the stored number: one row holds 7, and no second row was added
    // beside the 3.
    EXPECT_EQ(Count(firstDb, "select count(*) from SeriesParam where pName = '试验任务序号'"), 1);
}

} // namespace
