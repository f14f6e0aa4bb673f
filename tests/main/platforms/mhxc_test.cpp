// The MHXC platform through its upload library: a fake library built beside the tests
// answers from a script and logs what it was sent. The login, the upload loop over the
// queue table Normal, the test start's platform step and the test type chosen by name.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTimer>

#include "main/core/app_error.h"
#include "main/core/dm_timers.h"
#include "main/core/exptype.h"
#include "main/core/neighbour_services.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/platforms/lookups.h"
#include "main/platforms/mhxc_library.h"
#include "main/platforms/mhxc_upload.h"
#include "main/platforms/platform_groups.h"
#include "main/platforms/platform_home.h"
#include "main/core/type_databases.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/platform_row.h"
#include "main/platforms/upload_tables.h"
#include "main/run/run_values.h"
#include "platform/codec.h"
#include "platform/db.h"
#include "platform/system.h"

namespace {

class MhxcTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        UnloadMhxcLibrary();
        PzSet().writeInteger("SC_Param", "upload", 1);
        PzSet().writeInteger("SC_Flag", "ULServer", 2);
        LoadUploadSettings();
        InstallLibrary(FAKE_APPUPLOAD);
        // Nothing leaves the machine: the reachability test is answered here.
        SetMhxcHostCheck([this](const QString& host, int ms) {
            askedHost_ = host;
            askedMs_ = ms;
            return reachable_;
        });
        timers_.SetTimeScale(50);
        timers_.Hooks.Sleep = [this](int ms) { plat::PumpWait(std::max(1, int(ms / timers_.TimeScale()))); };
        DmTimers = &timers_;
        TimerRun.MhxcUploadBusy = false;
        RunState = 0;
        RegisterMhxc();
    }
    void TearDown() override
    {
        DmTimers = nullptr;
        UnloadMhxcLibrary();
        SetMhxcHostCheck({});
        Neighbours = {};
        Mhxc = {};
        RunVals.RepeatedSpecimen = false;
        TimerRun.MhxcUploadBusy = false;
        PlatformHome::TearDown();
    }

    void InstallLibrary(const char* built)
    {
        QFile::remove(MhxcLibraryPath());
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(built), MhxcLibraryPath()));
    }
    // The fake's script, in the library's code page.
    void Script(const QStringList& lines)
    {
        QFile f(Root() + "/AppUpLoad.script");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(plat::EncodeGbk(lines.join('\n') + '\n'));
    }
    QByteArray LogBytes() const
    {
        QFile f(Root() + "/AppUpLoad.log");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The requests the library was sent, as bytes.
    std::vector<QByteArray> Requests() const
    {
        std::vector<QByteArray> out;
        const QByteArray log = LogBytes();
        const QByteArray tag = "UploadTestSource|";
        for (qsizetype at = log.indexOf(tag); at >= 0; at = log.indexOf(tag, at + 1)) {
            const qsizetype nl = log.indexOf('\n', at);
            const int len = log.mid(at + tag.size(), nl - at - tag.size()).toInt();
            out.push_back(log.mid(nl + 1, len));
            at = nl + len;
        }
        return out;
    }
    // The log's other calls, one line each.
    QStringList Calls() const
    {
        QStringList out;
        for (const QByteArray& line : LogBytes().split('\n'))
            if (line.startsWith("testStart") || line.startsWith("CancelTestSource") || line.startsWith("userlogin"))
                out << plat::DecodeGbk(line);
        return out;
    }

    struct Row {
        QString testNo = "G-2024-001";
        QString order = "3";
        QString count = "3";
        QString item = "金属室温拉伸";
        QString begin = "2024-03-05 09:30:12";
        QString picture;
        QString fel = "405", pel = "410", kyqd = "585", maxLoad = "45900.00";
    };
    qint64 AddRow(const Row& r)
    {
        PlatformRow row;
        row.SetText("SYSBH", "LAB01");
        row.SetText("SBBH", "DEV07");
        row.SetText("TestNo", r.testNo);
        row.SetText("CurOrder", r.order);
        row.SetText("TestTypeCode", r.item);
        row.SetText("SampleCount", r.count);
        row.SetText("MaxLoad", r.maxLoad);
        row.SetText("FeL", r.fel);
        row.SetText("PeL", r.pel);
        row.SetText("KYQD", r.kyqd);
        row.SetText("TestBTime", r.begin);
        row.SetText("TestPoint", r.picture);
        row.SetText("End_Flag", "No");
        row.Set("OutIndex", 1);
        return InsertRow(plat::OpenDatabase(UploadQueueDbPath()), "Normal", row);
    }
    QStringList QueuedOrders()
    {
        QStringList out;
        QSqlQuery q = RunSql(UploadQueueDbPath(), "select CurOrder from Normal order by ID");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QString Flag() const { return PzSet().readString("SC_Flag", "Link_Flag"); }
    QString Info(const QString& key) const { return PzSet().readString("RunInfo", key); }
    QString Picture(const QString& name)
    {
        QDir().mkpath(UploadFolder() + "JPG");
        const QString path = UploadFolder() + "JPG/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xD8\xFF\xD9");
        return path;
    }

    DataModuleTimers timers_;
    bool reachable_ = true;
    QString askedHost_;
    int askedMs_ = 0;
};

// The request of one row, byte for byte as the platform reads it: GBK, CR LF after
// every line, the last specimen of the group finished, the date of the start, the JSON
// line with the yield, strength and force columns.
TEST_F(MhxcTest, RequestTextAsThePlatformReadsIt)
{
    ASSERT_TRUE(LoginUploadServer() == 1);
    const QString jpg = Picture("24-03-05-09-31-40$G.jpg");
    Row last;
    last.picture = jpg;
    AddRow(last);
    Row first;
    first.order = "1";
    first.fel = "4\"05\\";
    AddRow(first);
    UploadPendingTests();

    const std::vector<QByteArray> sent = Requests();
    ASSERT_EQ(sent.size(), 2u);
    const QString expected = "AppID=20315\r\nItemName=金属室温拉伸\r\nGSNo=G-2024-001\r\nTestIdx=3\r\nClicked=0\r\n"
                             "Finished=1\r\ntestDate=2024-03-05\r\nFileName=" + jpg + "\r\n"
                             "Data= {\"FeL\": \"405\",\"ReL\": \"410\",\"Rm\": \"585\",\"Fm\": \"45900.00\",\"Load\": \"45900.00\"}\r\n";
    EXPECT_EQ(plat::DecodeGbk(sent[0]), expected);
    // The item name in the code page of the platform's library, not UTF-8.
    EXPECT_TRUE(sent[0].contains(QByteArray::fromHex("bdf0caf4cad2cec2c0adc9ec")));
    // The first of three is not the group's last; a quote or backslash stays inside its value.
    const QString second = plat::DecodeGbk(sent[1]);
    EXPECT_TRUE(second.contains("TestIdx=1\r\nClicked=0\r\nFinished=0\r\n")) << second.toStdString();
    EXPECT_TRUE(second.contains("Data= {\"FeL\": \"4\\\"05\\\\\",\"ReL\": \"410\",")) << second.toStdString();

    // Sent: the rows and the first row's picture are gone; the text stands on one line.
    EXPECT_TRUE(QueuedOrders().isEmpty());
    EXPECT_FALSE(QFile::exists(jpg));
    EXPECT_EQ(Flag(), "1");
    EXPECT_EQ(Info("Upload_Status"), "试验数据上传成功！");
    EXPECT_EQ(Info("Msg_3[Tulmar上传]"), QString(expected).replace("\r\n", " ").trimmed());
    EXPECT_FALSE(PzSetKeys().contains("RunInfo/GSNo")) << "no line of the request became an entry of its own";
}

// Each row's outcome: what stays queued, the flag, the message, the picture.
TEST_F(MhxcTest, EachRowOutcome)
{
    ASSERT_EQ(LoginUploadServer(), 1);
    struct Case {
        const char* name;
        Row row;
        QStringList script;
        bool kept;
        const char* flag;
        QString error;     // ErrorMessage_UL[Tulmar上传], "" to skip
        bool libraryCalled;
    };
    Row refused;
    Row finished;
    Row noOrder;
    noOrder.order = "第3";
    Row noDate;
    noDate.begin = "2024-13-45 09:30:12";
    Row injected;
    injected.testNo = "G-1\r\nFinished=1";
    const std::vector<Case> cases = {
        {"refused", refused, {"upload=0", "upload.message=试验编号不存在"}, true, "6", "试验编号不存在", true},
        {"already finished", finished, {"upload=0", "upload.message=该试件已经试验完成，不能重复上传"}, false, "6",
         "该试件已经试验完成，不能重复上传", true},
        {"order not a number", noOrder, {}, true, "5", "", false},
        {"start not a date", noDate, {}, true, "5", "", false},
        {"line break in a value", injected, {}, true, "5", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSql(UploadQueueDbPath(), "delete from Normal");
        QFile::remove(Root() + "/AppUpLoad.log");
        Row row = c.row;
        row.picture = Picture(QString("%1.jpg").arg(c.name));
        AddRow(row);
        Script(c.script);
        UploadPendingTests();
        EXPECT_EQ(QueuedOrders().size(), c.kept ? 1 : 0);
        EXPECT_TRUE(QFile::exists(row.picture)) << "only a sent row's picture goes";
        EXPECT_EQ(Flag(), c.flag);
        EXPECT_EQ(Info("Upload_Status"), "试验数据上传失败！");
        if (!c.error.isEmpty())
            EXPECT_EQ(Info("ErrorMessage_UL[Tulmar上传]"), c.error);
        else
            EXPECT_FALSE(Info("ErrorMessage_UL[Tulmar上传]").isEmpty());
        EXPECT_EQ(Requests().size(), c.libraryCalled ? 1u : 0u);
    }
    EXPECT_EQ(Info("删除已经试验完成的编号"), "G-2024-001_序号：3");
}

// Three rows, the second refused: one pass sends the first and the third, each once,
// in ID order, and keeps the second for the next pass.
TEST_F(MhxcTest, OnePassOffersEveryRowOnce)
{
    ASSERT_EQ(LoginUploadServer(), 1);
    for (const char* order : {"1", "2", "3"}) {
        Row r;
        r.order = order;
        AddRow(r);
    }
    Script({"rule=TestIdx=2\r|0|缺少试件尺寸"});
    UploadPendingTests();
    ASSERT_EQ(Requests().size(), 3u);
    EXPECT_TRUE(plat::DecodeGbk(Requests()[0]).contains("TestIdx=1\r\n"));
    EXPECT_TRUE(plat::DecodeGbk(Requests()[2]).contains("TestIdx=3\r\n"));
    EXPECT_EQ(QueuedOrders(), QStringList{"2"});
    EXPECT_EQ(Flag(), "1") << "the last row of the pass was sent";
    EXPECT_EQ(Info("ErrorMessage_UL[Tulmar上传]"), "");

    // Accepted the next time: the queue is empty, and an empty queue reports success.
    Script({});
    UploadPendingTests();
    EXPECT_TRUE(QueuedOrders().isEmpty());
    UploadPendingTests();
    EXPECT_EQ(Requests().size(), 4u);
    EXPECT_EQ(Flag(), "1");
    EXPECT_EQ(Info("Upload_Status"), "试验数据上传成功！");
}

// Without the library's upload entry nothing is sent and nothing deleted.
TEST_F(MhxcTest, NoUploadEntryKeepsTheQueue)
{
    AddRow(Row{});
    for (bool loaded : {false, true}) {
        UnloadMhxcLibrary();
        InstallLibrary(FAKE_APPUPLOAD_BARE);
        if (loaded) {
            ASSERT_TRUE(LoadUpLoadDll());
        }
        UploadPendingTests();
        EXPECT_EQ(QueuedOrders().size(), 1);
        EXPECT_EQ(Flag(), "5");
        EXPECT_EQ(Info("ErrorMessage_UL[Tulmar上传]"), "AddTestSourceResult is nil");
    }
}

// The timer leaves the queue alone while a specimen runs, and a loop that fails (the
// queue database gone) still clears the busy flag and keeps the timer going.
TEST_F(MhxcTest, TimerIdleWhileASpecimenRuns)
{
    ASSERT_EQ(LoginUploadServer(), 1);
    timers_.Hooks.UploadPendingTests = [] { UploadPendingTests(); };
    AddRow(Row{});
    RunState = 1;
    timers_.TM_Upload_XCTimer();
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(QueuedOrders().size(), 1);
    RunState = 0;
    timers_.TM_Upload_XCTimer();
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_TRUE(QueuedOrders().isEmpty());

    plat::CloseAllDatabases();
    ASSERT_TRUE(QFile::remove(UploadQueueDbPath()));
    EXPECT_THROW(timers_.TM_Upload_XCTimer(), AppError);
    EXPECT_FALSE(TimerRun.MhxcUploadBusy);
    EXPECT_TRUE(timers_.TM_Upload_XC.isActive());
}

// The login: the reachability test of the configured host, the library, its entry and
// its answer; the upload timer runs only after a login. The platform's operator gets
// the platform login role, not the administrator's.
TEST_F(MhxcTest, LoginByReachabilityLibraryAndAnswer)
{
    struct Case {
        const char* name;
        bool reachable;
        const char* library; // nullptr: no file
        const char* userlogin;
        int result;
        QString message;
    };
    const std::vector<Case> cases = {
        {"no network", false, FAKE_APPUPLOAD, "1", 2, ""},
        {"no library", true, nullptr, "1", 0, "AppUpLoad.so"},
        {"no login entry", true, FAKE_APPUPLOAD_BARE, "1", 0, "登陆失败，【RemoteLogin不存在】。"},
        {"login refused", true, FAKE_APPUPLOAD, "0", 0, ""},
        {"logged in", true, FAKE_APPUPLOAD, "1", 1, ""},
    };
    PzSet().writeString("SC_Flag", "PingHost_XC", "192.0.2.7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnloadMhxcLibrary();
        QFile::remove(MhxcLibraryPath());
        if (c.library)
            InstallLibrary(c.library);
        reachable_ = c.reachable;
        Script({QString("userlogin=") + c.userlogin});
        prompt_.ClearShown();
        CurUser = {"tester", 1};
        timers_.TM_Upload_XC.stop();
        EXPECT_EQ(MhxcPlatformLogin(), c.result);
        EXPECT_EQ(MhxcLoginState, c.result);
        EXPECT_EQ(askedHost_, "192.0.2.7");
        EXPECT_EQ(askedMs_, 8000);
        EXPECT_EQ(timers_.TM_Upload_XC.isActive(), c.result == 1);
        if (c.message.isEmpty())
            EXPECT_EQ(prompt_.Last(), nullptr);
        else {
            ASSERT_NE(prompt_.Last(), nullptr);
            EXPECT_TRUE(prompt_.Last()->text.contains(c.message)) << prompt_.Last()->text.toStdString();
        }
        if (c.result == 2) {
            EXPECT_EQ(MhxcLib(), nullptr) << "no library is loaded without a network";
        }
        EXPECT_EQ(CurUser.UserName, c.result == 1 ? "操作员" : "tester");
    }
    EXPECT_EQ(CurUser.Power, 1);
    PzSet().writeInteger("SC_Param", "PlatformLoginPower", 5);
    LoadUploadSettings();
    UnloadMhxcLibrary();
    EXPECT_EQ(MhxcPlatformLogin(), 1);
    EXPECT_EQ(CurUser.Power, 5);
}

// Texts cross to the library in its code page and come back from it decoded.
TEST_F(MhxcTest, LibraryTextsInItsCodePage)
{
    Script({R"(getGroupSample.reply={"success":true,"data":[{"GSNo":"钢-7","ItemName":"钢筋原材试验"}]})"});
    ASSERT_TRUE(LoadUpLoadDll());
    QString reply;
    ASSERT_TRUE(MhxcLib()->getGroupSample(20315, "Instar,Do", &reply));
    EXPECT_EQ(reply, R"({"success":true,"data":[{"GSNo":"钢-7","ItemName":"钢筋原材试验"}]})");
    EXPECT_TRUE(MhxcLib()->testStart("钢-7", 20315, 1));
    const QByteArray log = LogBytes();
    EXPECT_TRUE(log.contains("getGroupSample|20315|Instar,Do\n"));
    // "钢" in GBK is B8 D6.
    EXPECT_TRUE(log.contains(QByteArray("testStart|\xB8\xD6-7|20315|1\n"))) << log.toStdString();
    Script({"getGroupSample=0"});
    EXPECT_FALSE(MhxcLib()->getGroupSample(20315, "Instar,Do", &reply));
    EXPECT_TRUE(reply.isEmpty());
}

TEST_F(MhxcTest, MissingLibraryIsToldAsNotAvailableHere)
{
    QFile::remove(MhxcLibraryPath());
    EXPECT_FALSE(LoadUpLoadDll());
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->caption, "提示");
    EXPECT_TRUE(prompt_.Last()->text.contains("本系统上没有MHXC平台的上传库")) << prompt_.Last()->text.toStdString();
    // A file that is no library is refused the same way.
    QFile f(MhxcLibraryPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    f.close();
    EXPECT_FALSE(LoadUpLoadDll());
    EXPECT_EQ(MhxcLib(), nullptr);
}

// The real echo request, to this machine only.
TEST(MhxcPing, LoopbackAnswersAnUnknownHostDoesNot)
{
    if (!PingHost("127.0.0.1", 2000))
        GTEST_SKIP() << "this system lets the test send no echo request";
    EXPECT_FALSE(PingHost("no-such-host.invalid", 500));
    EXPECT_FALSE(PingHost("", 500));
}

class MhxcStartTest : public MhxcTest {
protected:
    void SetUp() override
    {
        MhxcTest::SetUp();
        ULServer = 2;
        UploadFlag = 1;
        MakeRebarGroup("G-2024-001", 3);
        MhxcChosenGroupNo = "G-2024-001";
        MhxcGroupListJson = R"({"success":true,"data":[{"GSNo":"G-2024-001","ItemName":"钢筋原材试验"}]})";
        Workbench().selectedNode = 2;
        Neighbours.ShowWait = [this](const QString& text) { waits_ << text; };
        Neighbours.SetWaitProgress = [this](int p) { progress_ = p; };
        Neighbours.HideWait = [this] { ++hidden_; };
        ASSERT_EQ(MhxcPlatformLogin(), 1);
    }
    void TearDown() override
    {
        Workbench().selectedNode = -1;
        MhxcTest::TearDown();
    }
    QStringList waits_;
    int progress_ = 0;
    int hidden_ = 0;
};

// The start waits while the upload loop runs and goes on once it has finished: the
// platform is told of the start with the group, the application and the specimen.
TEST_F(MhxcStartTest, StartWaitsForTheUploadLoop)
{
    TimerRun.MhxcUploadBusy = true;
    QTimer::singleShot(30, [] { TimerRun.MhxcUploadBusy = false; });
    EXPECT_TRUE(PlatformStartChecks());
    EXPECT_FALSE(waits_.isEmpty());
    EXPECT_EQ(waits_.first(), "正在初始化参数，请稍候。。。。。。");
    EXPECT_EQ(hidden_, 1);
    EXPECT_EQ(RunState, 1) << "the upload timer stays idle from the wait on";
    EXPECT_EQ(Calls(), QStringList({"userlogin", "testStart|G-2024-001|20315|2"}));

    // Still busy after every round: refused, the platform not told.
    waits_.clear();
    RunState = 0;
    TimerRun.MhxcUploadBusy = true;
    prompt_.ClearShown();
    EXPECT_FALSE(PlatformStartChecks());
    EXPECT_EQ(waits_.size(), 16);
    EXPECT_EQ(progress_, 80);
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "初始化参数，请重新点击“开始采集”按钮试下。");
    EXPECT_EQ(Calls().size(), 2);
}

// A repeated specimen: its earlier result is withdrawn first; a platform that refuses
// the withdrawal or the start stops the start.
TEST_F(MhxcStartTest, RepeatedSpecimenAndRefusals)
{
    RunVals.RepeatedSpecimen = true;
    EXPECT_TRUE(PlatformStartChecks());
    EXPECT_EQ(Calls(), QStringList({"userlogin", "CancelTestSource|G-2024-001|test|2", "testStart|G-2024-001|20315|2"}));

    Script({"CancelTestSource=0"});
    prompt_.ClearShown();
    EXPECT_FALSE(PlatformStartChecks());
    EXPECT_EQ(prompt_.Last(), nullptr) << "the platform refuses without a word of ours";
    EXPECT_EQ(Calls().size(), 4) << "no start after a refused withdrawal";

    RunVals.RepeatedSpecimen = false;
    Script({"testStart=0"});
    EXPECT_FALSE(PlatformStartChecks());
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "试验组样:G-2024-001 开始失败!");

    // A group the platform did not hand out: refused before the platform hears of it.
    Script({});
    MhxcChosenGroupNo = "G-9";
    EXPECT_FALSE(PlatformStartChecks());
    EXPECT_EQ(prompt_.Last()->text, "当前编号未在服务器中找到，请重新获取编号。");
    EXPECT_EQ(Calls().size(), 5);
}

TEST_F(MhxcTest, TestTypeChosenByName)
{
    QString title;
    Mhxc.SetTitle = [&](const QString& t) { title = t; };
    OpenType(kConcreteID);
    EXPECT_TRUE(SelectExpTypeByName("  钢筋原材试验 "));
    EXPECT_EQ(CurExpType.ExpID, kRebarID);
    EXPECT_EQ(CurExpType.ExpName, "钢筋原材试验");
    EXPECT_EQ(CurExpType.ExpType, "拉伸试验");
    EXPECT_EQ(CurExpType.DirName, "钢筋原材试验");
    EXPECT_EQ(CurExpType.TypeSign1, 1) << "not the concrete type's code";
    EXPECT_EQ(title, "钢筋原材试验");
    // The group templates are the rebar type's.
    const QStringList rebarTemplates = ModuleList;
    OpenType(kRebarID);
    EXPECT_EQ(ModuleList, rebarTemplates);

    EXPECT_FALSE(SelectExpTypeByName("   "));
    EXPECT_EQ(prompt_.Last(), nullptr);
    for (const char* name : {"没有这个试验", "x' or '1'='1"}) {
        EXPECT_FALSE(SelectExpTypeByName(name));
        ASSERT_NE(prompt_.Last(), nullptr);
        EXPECT_EQ(prompt_.Last()->text, QString("选择的试验项目无效，请确认！[") + name + "]");
    }
    EXPECT_EQ(CurExpType.ExpID, kRebarID);
}

// The group-sample dialog: the library's list filtered to the current item, a row
// click, OK creating the group of the sample number, and no group when the sample's
// test type cannot be made current.
TEST_F(MhxcTest, GroupSampleDialog)
{
    Script({"getGroupSample=1",
            R"(getGroupSample.reply= {"success":true,"data":[)"
            R"({"GSNo":"G-1","ItemName":"钢筋原材试验","Instar":0,"Do":16,"GSAmount":3},)"
            R"({"GSNo":"G-2","ItemName":"钢筋原材试验","Instar":0,"Do":0,"GSAmount":"x"},)"
            R"({"GSNo":"G-3","ItemName":"混凝土抗压","Instar":28,"Do":0,"GSAmount":3}]} )"});
    ASSERT_EQ(MhxcPlatformLogin(), 1);
    OpenType(kRebarID);
    auto source = MakePlatformGroupSource(2);
    ASSERT_NE(source, nullptr);
    PlatformGroupList l;
    source->Load(l);
    source->Show(l);
    EXPECT_EQ(l.headers.value(3), "直径");
    ASSERT_EQ(l.rows.size(), 2);
    EXPECT_EQ(l.rows[0], (QStringList{"1", "G-1", "钢筋原材试验", "16", "3"}));
    EXPECT_EQ(l.form.series, "G-1");
    EXPECT_EQ(l.form.dims[0], "16");
    EXPECT_EQ(l.form.count, "3");
    EXPECT_EQ(MhxcGroupListJson, l.replyText.trimmed());
    EXPECT_TRUE(LogBytes().contains("getGroupSample|"));
    source->Click(l, 1);
    EXPECT_EQ(l.form.series, "G-2");
    EXPECT_EQ(l.form.dims[0], "12") << "no diameter: the default";
    EXPECT_EQ(l.form.count, "2") << "no count: the default";

    auto groups = [] {
        QSqlQuery q = RunSql(TypeDb.ExpsList, "select count(*) from SeriesInfo where SeriesName = ?", {"G-2"});
        return q.next() ? q.value(0).toInt() : -1;
    };
    NewGroupHost host;
    // The sample's item no longer active: no type switch, no group, no chosen number.
    OpenType(kConcreteID);
    RunSql(TypeListDbPath(), "update ExpTypeList set IsActive = 0 where ExpID = ?", {kRebarID});
    EXPECT_EQ(source->Ok(l, host), NewGroupResult::StayOpen);
    EXPECT_EQ(CurExpType.ExpID, kConcreteID);
    EXPECT_EQ(groups(), 0);
    EXPECT_TRUE(MhxcChosenGroupNo.isEmpty());
    // Active again: the type becomes the sample's and the group is made there.
    RunSql(TypeListDbPath(), "update ExpTypeList set IsActive = 1 where ExpID = ?", {kRebarID});
    EXPECT_EQ(source->Ok(l, host), NewGroupResult::Created);
    EXPECT_EQ(CurExpType.ExpID, kRebarID);
    EXPECT_EQ(groups(), 1);
    EXPECT_EQ(MhxcChosenGroupNo, "G-2");
    EXPECT_EQ(CheckServerSampleNo(), 1);
    source->Cancel(l);
    EXPECT_TRUE(MhxcChosenGroupNo.isEmpty());
}

// No login or a refused call: an empty list without a message.
TEST_F(MhxcTest, GroupSampleDialogWithoutAList)
{
    OpenType(kRebarID);
    for (const char* answer : {"1", "0"}) {
        Script({"userlogin=1", std::string("getGroupSample=").append(answer).c_str(),
                R"(getGroupSample.reply={"success":true,"data":[{"GSNo":"G-1","ItemName":"钢筋原材试验"}]})"});
        MhxcLoginState = answer[0] == '1' ? 0 : 1;
        if (MhxcLoginState == 1)
            ASSERT_EQ(MhxcPlatformLogin(), 1);
        auto source = MakePlatformGroupSource(2);
        PlatformGroupList l;
        source->Load(l);
        source->Show(l);
        EXPECT_TRUE(l.rows.isEmpty()) << answer;
        EXPECT_EQ(prompt_.Last(), nullptr);
    }
}

} // namespace
