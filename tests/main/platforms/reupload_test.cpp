// The query page's re-upload of a stored group, its access gates and the workbench's
// save-and-upload, on a rebar group stored the way a run stores it.
#include <algorithm>

#include <QSqlQuery>

#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/platforms/krtm.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/ui/reupload.h"
#include "main/platforms/upload_tables.h"
#include "platform/ini.h"

namespace {

class ReuploadTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        UploadFlag = 1;
        ULServer = 9;
        UploadSet.UploadDbReady = true;
        KrtmLoginGH = "E7";
    }
    void TearDown() override
    {
        KrtmLoginGH.clear();
        UploadFlag = 0;
        ULServer = 0;
        PlatformHome::TearDown();
    }
    // A group of three tensile specimens as the runs left it in the type's index and
    // the group's database: specimen 2 was run twice (the second save counts); a
    // `save` of 0 leaves that specimen unsaved.
    void StoreGroup(const QString& name, const std::vector<int>& saves, const char* expID = nullptr)
    {
        if (expID)
            MakeGroup(expID, name, int(saves.size()));
        else
            MakeRebarGroup(name, int(saves.size()));
        RunSql(TypeDb.ExpsList, "insert into SeriesInfo (SeriesID, SeriesName, expdate, SampleTotal) values (?, ?, ?, ?)",
               {CurSeries.SeriesID, name, "2024-03-01 08:00:00", int(saves.size())});
        for (size_t i = 0; i < saves.size(); ++i) {
            const int n = int(i) + 1;
            for (int s = 1; s <= std::max(saves[i], 1); ++s) {
                const QString id = AddSpecimen(n, {"最大力=" + QString::number(100 * s + n)});
                ids_.push_back(id);
                RunSql(TypeDb.ExpsList,
                       "insert into SampleInfo (SeriesID, SampleID, SampleNo, ExpDate, EndDate, SaveTotal) "
                       "values (?, ?, ?, ?, ?, ?)",
                       {CurSeries.SeriesID, id, QString::number(n), QString("2024-03-01 08:0%1:00").arg(n),
                        QString("2024-03-01 08:0%1:4%2").arg(n).arg(s), saves[i] == 0 ? 0 : s});
            }
        }
    }
    std::vector<QString> ids_;
};

// The group's specimens at their latest save, in number order; the KRTM re-upload
// writes one row each and flags the group's end only at the third, the group's real
// count (with no device number set, as a fresh installation has it).
TEST_F(ReuploadTest, KrtmReuploadOfAStoredGroupFlagsTheLastSpecimenOnly)
{
    StoreGroup("K-5", {1, 2, 1});
    QStringList list;
    QString time;
    ASSERT_TRUE(LoadReportSampleInfo(list, time, CurSeries.SeriesID));
    EXPECT_EQ(time, "2024-03-01 08:00:00");
    EXPECT_EQ(list, (QStringList{ids_[0] + "=2024-03-01 08:01:00", ids_[2] + "=2024-03-01 08:02:00",
                                 ids_[3] + "=2024-03-01 08:03:00"}));

    // Two specimens first: the group is not ended yet.
    KrtmSaveChosenSampleResult([&] {
        FSltSeries r;
        r.SeriesName = "K-5";
        r.SeriesID = CurSeries.SeriesID;
        r.sampleID = ids_[2];
        r.sampleNo = "2";
        r.sCount = 3;
        return r;
    }());
    EXPECT_EQ(KrtmColumn("end_flag"), QStringList{"no"});

    prompt_.AnswerBox(6);
    ReuploadGroup(CurSeries.SeriesID, "K-5", true);
    EXPECT_EQ(prompt_.ShownTexts(), (QStringList{"请确定是否要上传组编号为【 K-5 】的试验数据？",
                                                 "组编号为 【 K-5】的试验数据导出完成，估计5秒后上传完成。"}));
    EXPECT_EQ(KrtmColumn("end_flag"), (QStringList{"yes", "yes", "yes"}));
    EXPECT_EQ(KrtmColumn("ZDL"), (QStringList{"101", "202", "103"}));
}

// What stops the re-upload before anything is written, and the message it gives.
TEST_F(ReuploadTest, RefusalsWriteNothing)
{
    struct Case {
        const char* what;
        QString gh;
        bool selected;
        std::vector<int> saves;
        int answer; // 0: no question expected
        QString last;
    };
    const Case cases[] = {
        {"not logged in", "", true, {1, 1, 1}, 0, "请先登陆服务器。"},
        {"no row", "E7", false, {1, 1, 1}, 0, "请选择一项要上传的试验组记录。"},
        {"declined", "E7", true, {1, 1, 1}, 7, "请确定是否要上传组编号为【 K-5 】的试验数据？"},
        {"second unsaved", "E7", true, {1, 0, 1}, 6, "组编号为【 K-5】的试验数据不完整，请确认！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ids_.clear();
        prompt_.ClearShown();
        StoreGroup("K-5", c.saves);
        KrtmLoginGH = c.gh;
        if (c.answer)
            prompt_.AnswerBox(c.answer);
        ReuploadGroup(CurSeries.SeriesID, "K-5", c.selected);
        EXPECT_EQ(prompt_.ShownTexts().value(prompt_.ShownTexts().size() - 1), c.last);
        EXPECT_TRUE(KrtmColumn("XH").isEmpty());
        EXPECT_EQ(prompt_.PendingAnswers(), 0);
    }
}

// Both gates need a user of role 2; the access code shows the button, anything else
// hides it, and a platform the gate is not for leaves it alone. The platform-4 code is
// the day's: yesterday's is refused.
TEST_F(ReuploadTest, GatesNeedRoleTwoAndTheirCode)
{
    plat::IniFile(SetupIniPath()).writeString("LoginCodes", "AccessCode", "357");
    const QDate today = DbNow().date();
    const QString dayCode = ReuploadDayCode(today);
    ASSERT_NE(dayCode, ReuploadDayCode(today.addDays(-1)));
    ASSERT_LE(dayCode.size(), 3);
    struct Case {
        int server, power;
        bool ctrlRight;
        QString typed;
        int expected;
    };
    const Case cases[] = {
        {1, 2, false, " 357 ", 1}, {8, 3, false, "358", 0}, {1, 1, false, "357", -1}, {4, 2, false, "357", -1},
        {4, 2, true, dayCode, 1},  {4, 2, true, ReuploadDayCode(today.addDays(-1)), 0},
        {4, 1, true, dayCode, -1}, {9, 2, true, dayCode, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.server << " power " << c.power << " " << c.typed.toStdString());
        ULServer = c.server;
        CurUser.Power = c.power;
        if (c.expected >= 0)
            prompt_.AnswerQuery(true, c.typed);
        EXPECT_EQ(c.ctrlRight ? ReuploadGateCtrlRightClick() : ReuploadGateDoubleClick(), c.expected);
        EXPECT_EQ(prompt_.PendingAnswers(), 0);
    }
}

// The save-and-upload of KRTM writes the current specimen and says so.
TEST_F(ReuploadTest, KrtmSaveAndUploadWritesTheCurrentSpecimen)
{
    StoreGroup("K-5", {1, 1, 1});
    CurExpType.TypeSign1 = 1;
    CurSeries.SampleID = ids_[1];
    CurSeries.SampleIndex = 2;
    SaveAndUpload();
    EXPECT_EQ(KrtmColumn("ZDL"), QStringList{"102"});
    EXPECT_EQ(KrtmColumn("end_flag"), QStringList{"no"});
    EXPECT_EQ(prompt_.ShownTexts(), QStringList{"保存完成。"});
}

// Platforms 16 and 26 save and upload the specimen selected in the tree, at its latest
// save, into the queue table Normal: its ID, number, stored times and force; the next
// specimen becomes current unless it was the last, whose row completes the group.
TEST_F(ReuploadTest, SaveAndUploadOfPlatforms16And26WritesTheSelectedSpecimensLatestRun)
{
    struct Case {
        int server, selected;
        int nextSelected;
        QString endFlag;
    };
    const Case cases[] = {{16, 2, 3, "No"}, {26, 2, 3, "No"}, {16, 3, 3, "Yes"}, {26, 3, 3, "Yes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "platform " << c.server << " specimen " << c.selected);
        RunSql(UploadQueueDbPath(), "delete from Normal");
        ids_.clear();
        prompt_.ClearShown();
        StoreGroup("N-7", {1, 2, 1});
        ULServer = c.server;
        CurExpType.TypeSign1 = 1;
        WorkbenchModel& bench = Workbench();
        bench.rootText = "试验编号：N-7";
        bench.specimens.assign(3, SpecimenNode{});
        // The earlier specimens' rows as their runs wrote them.
        for (int n = 1; n < c.selected; ++n) {
            bench.SelectNode(n);
            SaveAndUpload();
        }
        prompt_.ClearShown();
        bench.SelectNode(c.selected);
        CurSeries.SampleIndex = c.selected;
        SaveAndUpload();

        EXPECT_EQ(prompt_.ShownTexts(), QStringList{"保存完成。"});
        EXPECT_EQ(bench.SelectedSpecimen(), c.nextSelected);
        EXPECT_EQ(CurSeries.SampleIndex, c.nextSelected);
        // Specimen 2 was run twice: its second run (ids_[2]) is the one stored last.
        const QString id = c.selected == 2 ? ids_[2] : ids_[3];
        const QString n = QString::number(c.selected);
        QSqlQuery q = RunSql(UploadQueueDbPath(),
                             "select SampleID, CurOrder, TestNo, MaxLoad, TestBTime, TestETime, End_Flag from Normal "
                             "order by ID desc");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), id);
        EXPECT_EQ(q.value(1).toString(), n);
        EXPECT_EQ(q.value(2).toString(), "N-7");
        // 最大力 of the run kept, in kN; the row holds N.
        EXPECT_EQ(q.value(3).toString(), QString::number(100 * (c.selected == 2 ? 2 : 1) + c.selected) + "000.00");
        EXPECT_EQ(q.value(4).toString(), "2024-03-01 08:0" + n + ":00");
        EXPECT_EQ(q.value(5).toString(), "2024-03-01 08:0" + n + (c.selected == 2 ? ":42" : ":41"));
        EXPECT_EQ(q.value(6).toString(), c.endFlag);
        EXPECT_EQ(QueueColumn("Normal", "CurOrder", "ID").size(), c.selected);
    }
}

// An earlier specimen written again (its row was not queued when it ended): the row
// goes in, and the start is left where the operator was, at the first specimen not
// yet tested; with every specimen tested the selection stays. A compression group
// writes the compression row. A running test refuses, and nothing moves.
TEST_F(ReuploadTest, SaveAndUploadOfAnEarlierSpecimenLeavesTheStartWhereItWas)
{
    struct Case {
        const char* name;
        int code;
        std::vector<bool> tested;
        int selectedAfter;
        int runState;
    };
    const Case cases[] = {
        {"tensile, specimen 3 next", 1, {true, true, false}, 3, 0},
        {"compression, specimen 3 next", 61, {true, true, false}, 3, 0},
        {"all tested", 1, {true, true, true}, 1, 0},
        {"a test runs", 1, {true, true, false}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSql(UploadQueueDbPath(), "delete from Normal");
        ids_.clear();
        prompt_.ClearShown();
        StoreGroup("E-3", {1, 1, 1}, c.code == 1 ? nullptr : kConcreteID);
        AddGroupParam("试件1强度(MPa)", "30.4");
        ULServer = 16;
        CurExpType.TypeSign1 = c.code;
        WorkbenchModel& bench = Workbench();
        bench.rootText = "试验编号：E-3";
        bench.specimens.clear();
        for (int n = 1; n <= 3; ++n)
            bench.specimens.push_back(SpecimenNode{n, c.tested[size_t(n - 1)]});
        CurSeries.SampleIndex = 3;
        bench.SelectNode(1);
        RunState = c.runState;
        SaveAndUpload();
        RunState = 0;

        EXPECT_EQ(bench.SelectedSpecimen(), c.selectedAfter);
        EXPECT_EQ(CurSeries.SampleIndex, 3);
        if (c.runState > 0) {
            EXPECT_EQ(prompt_.ShownTexts(), QStringList{"试验中不能上传，请先停止试验。"});
            EXPECT_TRUE(QueueColumn("Normal", "ID", "ID").isEmpty());
            continue;
        }
        EXPECT_EQ(prompt_.ShownTexts(), QStringList{"保存完成。"});
        EXPECT_EQ(QueueColumn("Normal", "SampleID", "ID"), QStringList{ids_[0]});
        EXPECT_EQ(QueueColumn("Normal", "TestTypeCode", "ID"), QStringList{QString::number(c.code)});
        // The compression row carries the group's strength of the specimen; the tensile
        // row its own tensile strength (none stored here).
        EXPECT_EQ(QueueColumn("Normal", "KYQD", "ID"), QStringList{c.code == 1 ? "0" : "30.4"});
    }
}

// Where the workbench offers "上传": where the operator may hold an upload back, and
// on 16 and 26 for every family, whatever the question setting.
TEST_F(ReuploadTest, SaveAndUploadIsOfferedWhereAnUploadCanBeRepeated)
{
    const struct {
        int server;
        bool askFirst;
        const char* kind;
        int code;
        bool offered;
    } cases[] = {
        {16, false, "拉伸试验", 1, true},  {16, false, "抗压试验", 61, true}, {26, false, "抗折试验", 81, true},
        {16, true, "拉伸试验", 1, true},   {16, false, "拉伸试验", 60, false}, {9, false, "拉伸试验", 1, false},
        {9, true, "拉伸试验", 1, true},    {8, true, "拉伸试验", 1, true},     {28, false, "拉伸试验", 1, false},
    };
    for (const auto& c : cases) {
        ULServer = c.server;
        PzSet().writeBool("SC_Param", "TY_UploadFlag", c.askFirst);
        CurExpType.ExpType = QString::fromUtf8(c.kind);
        CurExpType.TypeSign1 = c.code;
        EXPECT_EQ(SaveAndUploadOffered(), c.offered) << c.server << " " << c.code << " " << c.askFirst;
    }
    UploadFlag = 0;
    ULServer = 16;
    CurExpType.TypeSign1 = 1;
    EXPECT_FALSE(SaveAndUploadOffered()) << "the exchange off";
}

// A number whose only run was started and never saved: the message, no row, and the
// selection stays.
TEST_F(ReuploadTest, SaveAndUploadOfAnUnsavedNumberWritesNothing)
{
    StoreGroup("N-7", {1, 0, 1});
    ULServer = 16;
    CurExpType.TypeSign1 = 1;
    Workbench().rootText = "试验编号：N-7";
    Workbench().specimens.assign(3, SpecimenNode{});
    Workbench().SelectNode(2);
    SaveAndUpload();
    EXPECT_EQ(prompt_.ShownTexts(), QStringList{"未找到该序号的试验数据。"});
    EXPECT_TRUE(QueueColumn("Normal", "ID", "ID").isEmpty());
    EXPECT_EQ(Workbench().SelectedSpecimen(), 2);
}

} // namespace
