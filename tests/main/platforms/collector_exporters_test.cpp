// Platforms MHDK (result line file), RQTN (collector) and QMWF (client component):
// what each hands over for a specimen, with recording stand-ins for the two
// components, and how the dispatcher reports their failures.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/exporters_mhdk.h"
#include "main/platforms/exporters_rqtn.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/ui/exporters_qmwf.h"
#include "main/platforms/ui/torvi_platforms.h"
#include "main/run/live_display.h"
#include "main/run/run_values.h"
#include "platform/db.h"

namespace {

class CollectorTest : public PlatformHome {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so the base fixture has to be set up by
        // hand, and first, before its values are overwritten here.
        PlatformHome::SetUp();
        RunVals.TestStartStamp = QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10));
        // The fraction shows the rounding to whole seconds: 74.6 arrives as 75 in the MHDK line
        // and in the QMWF texts.
        RunVals.LastPointTime = 74.6f;
        PeakLoadRate = 9.5f;
    }
    // The run values of the specimen that ended (opening a group clears the current ones).
    void SpecimenEnded()
    {
        // Three decimals show the rounding to two: 31.256 is written as 31.26. Call this after
        // MakeRebarGroup, or the value is lost again.
        CurSeries.MaxPosi = 31.256f;
        CurSeries.MaxExtn = 0;
    }
    void TearDown() override
    {
        SetRqtnCollector(nullptr);
        SetQmwfClientMaker({});
        PlatformHome::TearDown();
    }
    QByteArray ResultFile() const
    {
        // Opened without text mode, so the CR LF and the code page bytes are compared exactly as
        // written. A file that cannot be opened reads as empty, which is why the tests check for a
        // missing file with QFileInfo::exists.
        QFile f(MhdkResultFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// ---- MHDK ----

TEST_F(CollectorTest, MhdkAppendsOneGbkLinePerSpecimen)
{
    // The blanks around the code are deliberate: the line must start with the trimmed "12".
    PzSet().writeString("TestType_MHDK", "钢筋原材试验", " 12 ");
    MakeRebarGroup("G-7", 3);
    CurUser.UserName = "OP1";
    AddSpecimen(2, {"下屈服力=405", "最大力=560"});
    SpecimenEnded();
    EXPECT_FALSE(QFileInfo::exists(MhdkResultFilePath()));
    EXPECT_EQ(UploadMHDK(), "");
    // The line takes the operator, group and specimen number, then the forces, then the run values
    // of the fixture: 31.256 becomes 31.26, the rate 9.5 becomes 9.50 and 74.6 seconds become 75.
    EXPECT_EQ(ResultFile(), QByteArray("12,OP1,G-7,2;405,560,31.26,0.00,0,9.50,2024-03-05 08:09:10,75;\r\n"));

    // A Chinese operator name in the Chinese code page; an empty force as 0.
    CurUser.UserName = "张工";
    AddSpecimen(3, {"下屈服力=  ", "最大力=561"});
    EXPECT_EQ(UploadMHDK(), "");
    // The first line must still be there unchanged, since uploads append. The operator's two
    // characters take four bytes here; in UTF-8 they would take six.
    EXPECT_EQ(ResultFile(), QByteArray("12,OP1,G-7,2;405,560,31.26,0.00,0,9.50,2024-03-05 08:09:10,75;\r\n"
                                       "12,\xD5\xC5\xB9\xA4,G-7,3;0,561,31.26,0.00,0,9.50,2024-03-05 08:09:10,75;\r\n"));
}

TEST_F(CollectorTest, MhdkWithoutAnItemCodeWritesNothing)
{
    MakeRebarGroup("G-7", 1);
    AddSpecimen(1, {"最大力=560"});
    // The reason is given twice: a short form in brackets goes back to the caller, and a longer
    // one, with the place to set the code, is stored under Error_MHDK.
    EXPECT_EQ(UploadMHDK(), "上传失败。[未读取到项目代号]");
    EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Status"), "上传失败。");
    EXPECT_EQ(PzSet().readString("RunInfo", "Error_MHDK"),
              "未读取到项目代号，请到系统设置——上传设置——试验项目设置中进行设置。");
    EXPECT_FALSE(QFileInfo::exists(MhdkResultFilePath()));
}

// A separator inside a field would shift every field after it for the platform.
TEST_F(CollectorTest, MhdkRefusesSeparatorsInsideItsFields)
{
    PzSet().writeString("TestType_MHDK", "钢筋原材试验", "12");
    // Each row spoils one field with one character: a comma in the operator, a semicolon in the
    // group, a line feed in the force, a carriage return in the group.
    struct Case {
        QString code, user, group, maxForce;
    } cases[] = {
        {"12", "OP,1", "G-7", "560"},
        {"12", "OP1", "G;7", "560"},
        {"12", "OP1", "G-7", "5\n60"},
        {"12", "OP1", "G\r7", "560"},
    };
    for (const Case& c : cases) {
        PzSet().writeString("TestType_MHDK", "钢筋原材试验", c.code);
        MakeRebarGroup(c.group, 1);
        CurUser.UserName = c.user;
        AddSpecimen(1, {"最大力=" + c.maxForce});
        const QString message = UploadMHDK();
        EXPECT_TRUE(message.startsWith("上传失败。[")) << message.toStdString();
        EXPECT_TRUE(message.contains("含有逗号、分号或换行")) << message.toStdString();
        EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Status"), "上传失败。");
        EXPECT_FALSE(PzSet().readString("RunInfo", "Error_MHDK").isEmpty());
        // The rows share one result file path, so a single accepted row would leave the file
        // behind and fail this check for the rows after it too.
        EXPECT_FALSE(QFileInfo::exists(MhdkResultFilePath())) << c.user.toStdString() << c.group.toStdString();
    }
}

// ---- RQTN ----

class RecordingCollector : public RqtnCollector {
public:
    struct Call {
        QStringList args;
    };
    bool FingerPrint(const QString& group, const QString& text, const QString& kind, QString* reason) override
    {
        // Recorded before the answer is given, so a refused call counts as well. The outer braces
        // build the Call, the inner ones its argument list.
        calls->push_back({{group, text, kind}});
        // The reason is an optional output: it is written only on a refusal, and only if the
        // caller passed a place for it.
        if (!accept && reason)
            *reason = refusal;
        return accept;
    }
    bool WitnessFingerPrint(const QString& library, const QString& group, QString* reason) override
    {
        // Both methods record into the same list with three entries each; the leading "witness"
        // tells this call from a FingerPrint call.
        calls->push_back({{"witness", library, group}});
        if (!accept && reason)
            *reason = refusal;
        return accept;
    }
    // Owned by the test, because the collector itself is handed over to the program. It must be
    // set before the first call: the methods use it without a null check.
    std::vector<Call>* calls = nullptr;
    bool accept = true;
    QString refusal;
};

// Prepares one specimen with results and a two-point curve whose complete text is kRqtnText.
// Changing a value here means changing that constant too.
class RqtnTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        UploadSet.ClientID = "C01";
        UploadSet.SBBH = "M2";
        MakeRebarGroup("G-1", 3);
        const QString id = AddSpecimen(1, {"原始标距=50", "最大力=12.346", "抗拉强度=545", "下屈服力=9.80"});
        // The second and third numbers of the points become the two lists at the end of the text,
        // 1000.50,2000.00 and 0.50,1.75. The first numbers do not appear in it.
        AddCurve(id, {{0, 1000.5, 0.5}, {1, 2000, 1.75}});
    }
    RecordingCollector& Install(bool accept, const QString& refusal = QString())
    {
        auto c = std::make_unique<RecordingCollector>();
        c->calls = &calls;
        c->accept = accept;
        c->refusal = refusal;
        // Taken before the move, because the local pointer must not be used once ownership has
        // passed to SetRqtnCollector.
        RecordingCollector& ref = *c;
        SetRqtnCollector(std::move(c));
        return ref;
    }
    std::vector<RecordingCollector::Call> calls;
    QStringList shown;
    std::function<void(const QString&)> show = [this](const QString& t) { shown << t; };
};

// Every field ends with a separator, the last one included. A result is sent as stored and then
// rounded, as in 12.346|12.35 or 9.80|10. The time is the current one, 09:30:00, not the start of
// the test at 08:09:10.
const QString kRqtnText = QStringLiteral(
    "C01§M2§1§50|50§12.346|12.35§545|545§9.80|10§2024-03-05 09:30:00§tester§1000.50,2000.00§0.50,1.75§");

TEST_F(RqtnTest, TheCollectorGetsTheResultText)
{
    Install(true);
    UploadRQTN(show);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, QStringList({"G-1", kRqtnText, "万能机"}));
    EXPECT_EQ(shown, QStringList({"数据上传成功"}));
    EXPECT_EQ(PzSet().readString("RunInfo", "ULdata"), "G-1--" + kRqtnText + "--万能机");
    EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Status"), "数据上传成功");
    // Mind the codes: a successful upload stores "-1" and a failed one "0", as
    // FailuresWriteTheFailureKeys checks.
    EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Code"), "-1");
}

TEST_F(RqtnTest, FailuresWriteTheFailureKeys)
{
    struct Case {
        const char* what;
        // Runs after the loop has reset the collector and the lists. The first row arranges
        // nothing, so it meets the collector that a null pointer leaves in place.
        std::function<void()> arrange;
        QString error;
        QStringList shown;
    } cases[] = {
        {"this system's collector", [] {}, RqtnUnavailableText(), {"数据上传失败"}},
        {"a refusal", [this] { Install(false, "拒绝"); }, "拒绝", {"数据上传失败"}},
        {"no number",
         [this] {
             Install(true);
             // This changes the specimen's stored force for the rest of the test, so the row has
             // to stay last; a row after it would find "abc" as well.
             RunSql(CurGroupDbPath(), "update sampleParam set ParamValue = 'abc' where ParamName = '最大力'");
         },
         "", {}},
    };
    for (const Case& c : cases) {
        SetRqtnCollector(nullptr);
        calls.clear();
        shown.clear();
        // An old message in the setting shows that each failure really overwrites it.
        PzSet().writeString("RunInfo", "ErrorMessage", "old");
        c.arrange();
        UploadRQTN(show);
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Status"), "数据上传失败") << c.what;
        EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Code"), "0") << c.what;
        const QString error = PzSet().readString("RunInfo", "ErrorMessage");
        // An empty expected error means the wording is left open; the message only has to quote
        // the value that is not a number.
        if (c.error.isEmpty())
            EXPECT_TRUE(error.contains("abc")) << error.toStdString();
        else
            EXPECT_EQ(error, c.error) << c.what;
    }
    // The list is cleared at the start of each pass, so this speaks of the last row only. The
    // refusing collector of the row before was called.
    EXPECT_TRUE(calls.empty()) << "a text that cannot be built is not handed over";
}

TEST_F(RqtnTest, ASpecimenWithoutPointsSendsEmptyCurves)
{
    Install(true);
    RunSql(CurGroupDbPath(), "delete from DataList");
    UploadRQTN(show);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].args[1].endsWith("§tester§§§"));
    // The same number of separators as in kRqtnText: the two curve fields are empty but keep their
    // places.
    EXPECT_EQ(calls[0].args[1].count("§"), 11);
}

TEST_F(RqtnTest, AWitnessedGroupNeedsTheWitnessComponent)
{
    UploadSet.CollectPath = Path("collect/");
    UploadSet.DBPath = Path("collect/data.dll");
    QDir().mkpath(Path("collect"));
    {
        const QSqlDatabase db = plat::OpenDatabase(UploadSet.DBPath, true);
        RunSql(db, "create table WTD (报告类型 text, 试验报告类别编码 text, 试验室编号 text, 委托编号 text)");
        // The two rows differ only in the report type and the group number, so the report type
        // alone makes G-1 witnessed and G-2 not.
        RunSql(db, "insert into WTD values ('见证', 'JSCL-0006', 'C01', 'G-1'), ('', 'JSCL-0006', 'C01', 'G-2')");
    }
    const QString library = Path("collect/PLUVA.dll");

    // Without the witness library in the collector folder, or for a group that is not
    // witnessed, the start goes on without asking.
    Install(false);
    EXPECT_TRUE(RqtnStartCheck());
    QFile(library).open(QIODevice::WriteOnly);
    CurSeries.SeriesName = "G-2";
    EXPECT_TRUE(RqtnStartCheck());
    EXPECT_TRUE(calls.empty());

    // A witnessed group: the component's word; a refusal without a reason is silent.
    CurSeries.SeriesName = "G-1";
    Install(true);
    EXPECT_TRUE(RqtnStartCheck());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, QStringList({"witness", library, "G-1"}));
    Install(false);
    const size_t shownBefore = prompt_.Shown().size();
    EXPECT_FALSE(RqtnStartCheck());
    EXPECT_EQ(prompt_.Shown().size(), shownBefore);

    // This system's component is not there: the operator is told why.
    SetRqtnCollector(nullptr);
    EXPECT_FALSE(RqtnStartCheck());
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_FALSE(prompt_.Last()->text.isEmpty());

    // A collector database that cannot be read refuses with its reason.
    plat::CloseDatabase(UploadSet.DBPath);
    UploadSet.DBPath = Path("collect/missing.dll");
    EXPECT_FALSE(RqtnStartCheck());
    // The box about the unavailable component already raised the count by one, so only a further
    // box for the unreadable database gets past shownBefore + 1.
    EXPECT_GT(prompt_.Shown().size(), shownBefore + 1);
}

// ---- QMWF ----

class RecordingClient : public QmwfClient {
public:
    QString DataCollection(const QStringList& args) override
    {
        calls->push_back(args);
        return answer;
    }
    // The maker builds a new client whenever it is called, so the record is kept in a vector of
    // the test that outlives them.
    std::vector<QStringList>* calls = nullptr;
    QString answer = "1";
};

class QmwfTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        SetQmwfClientMaker([this] {
            auto c = std::make_unique<RecordingClient>();
            c->calls = &calls;
            return c;
        });
        PzSet().writeString("TestType_CS_QMWFKJ_server", "serverIP", " 10.0.0.5 ");
        PzSet().writeString("TestType_CS_QMWFKJ_server", "port", "8080");
        UploadSet.SBBH = "M2";
        // Reaches the component as "300", ten times the value set here.
        MachineCapacityT = 30;
        Workbench().steps[0].rate = "0.5";
        MakeRebarGroup("Q-1", 3);
    }
    std::vector<QStringList> calls;
};

TEST_F(QmwfTest, TheComponentGetsSeventeenTextsAndTheChartAsABitmap)
{
    const QString id = AddSpecimen(2, {"最大力=170.4", "下屈服力=125.6", "断后标距= 123.5 "});
    std::vector<Point> curve;
    // The load climbs by 2000 a step to 160000 at step 80, then falls by 5000 a step to 60000 at
    // step 100, which gives the chart a peak and a long line to draw.
    for (int i = 0; i <= 100; ++i)
        curve.push_back({i * 0.1, i <= 80 ? i * 2000.0 : 160000 - (i - 80) * 5000.0});
    AddCurve(id, curve);
    EXPECT_EQ(UploadQMWF(), "1");
    ASSERT_EQ(calls.size(), 1u);
    const QStringList a = calls[0];
    ASSERT_EQ(a.size(), 17);
    // The picture is compared with itself here, so this list settles the other sixteen texts; the
    // picture is checked separately below. The group number is expected twice, at positions 2 and
    // 4.
    const QStringList expected = {"10.0.0.5", "8080", "Q-1", "钢筋原材试验", "Q-1", "2", "", "300", "170.4",
                                  "125.6", "2024-03-05 08:09:10", a[11], "123.5", "M2", "75", "0.5", "tester"};
    EXPECT_EQ(a, expected);

    // The picture: the bitmap file, 400 × 250, in Base64 lines of 76 joined by CR LF.
    const QStringList lines = a[11].split("\r\n");
    ASSERT_GT(lines.size(), 1);
    for (int i = 0; i + 1 < lines.size(); ++i)
        ASSERT_EQ(lines[i].size(), 76) << i;
    EXPECT_LE(lines.back().size(), 76);
    const QByteArray bmp = QByteArray::fromBase64(lines.join("").toLatin1());
    EXPECT_TRUE(bmp.startsWith("BM"));
    QImage image;
    ASSERT_TRUE(image.loadFromData(bmp, "BMP"));
    EXPECT_EQ(image.size(), QSize(400, 250));
    EXPECT_EQ(image, QImage(Path("shangchuan/chart_temp.bmp"), "BMP"));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    int curvePixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds one for each reddish pixel. A range is used instead of one exact colour, so
            // blended edge pixels can count too.
            curvePixels += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(curvePixels, 100) << "the curve is drawn";

    // The test item name of the platform, where one is set.
    PzSet().writeString("TestType_CS_QMWFKJ", "钢筋原材试验", "GJYC");
    EXPECT_EQ(UploadQMWF(), "1");
    EXPECT_EQ(calls.back()[3], "GJYC");
}

TEST_F(QmwfTest, ASpecimenWithoutPointsSendsAnEmptyPictureAfterAnOkBox)
{
    QFile stale(Path("shangchuan/chart_temp.bmp"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // If this file survived, the picture of another specimen could be sent with this one.
    stale.write("an earlier specimen's picture");
    stale.close();
    AddSpecimen(1, {"最大力=170.4"});
    // The missing picture does not stop the upload: the component is still called once, and its
    // answer is returned.
    EXPECT_EQ(UploadQMWF(), "1");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][11], "");
    EXPECT_FALSE(QFileInfo::exists(Path("shangchuan/chart_temp.bmp")));
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->type, PromptRecord::Plain);
    EXPECT_EQ(prompt_.Last()->text, "曲线图片的Base64字符串为空。");
}

// A group number with an apostrophe and SQL words reaches each target as it stands;
// what another group left there stays.
TEST_F(CollectorTest, AGroupNumberWithQuotesReachesEachTargetAsIs)
{
    const QString group = "G'1 or 1=1 --";
    PzSet().writeString("TestType_MHDK", "钢筋原材试验", "12");
    MakeRebarGroup("G-0", 1);
    AddSpecimen(1, {"最大力=500"});
    ASSERT_EQ(UploadMHDK(), "");
    const QByteArray before = ResultFile();

    MakeRebarGroup(group, 1);
    const QString id = AddSpecimen(1, {"原始标距=50", "最大力=560", "抗拉强度=545", "下屈服力=405"});
    AddCurve(id, {{0, 0}, {1, 560000}});
    EXPECT_EQ(UploadMHDK(), "");
    const QByteArray file = ResultFile();
    // The earlier group's line must still open the file byte for byte; only what follows it
    // belongs to the new group.
    EXPECT_TRUE(file.startsWith(before));
    EXPECT_TRUE(file.mid(before.size()).startsWith("12,tester,G'1 or 1=1 --,1;405,560,"));

    std::vector<RecordingCollector::Call> collected;
    auto collector = std::make_unique<RecordingCollector>();
    collector->calls = &collected;
    SetRqtnCollector(std::move(collector));
    UploadRQTN({});
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0].args[0], group);

    std::vector<QStringList> calls;
    SetQmwfClientMaker([&] {
        auto c = std::make_unique<RecordingClient>();
        c->calls = &calls;
        return c;
    });
    EXPECT_EQ(UploadQMWF(), "1");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][2], group);
    EXPECT_EQ(calls[0][4], group);
}

// ---- through the dispatcher, as the program registers them ----

TEST_F(CollectorTest, TheDispatcherReportsTheirFailures)
{
    QStringList panel;
    RegisterTorviPlatforms({[] {}, [&](const QString& t) { panel << t; }});
    UploadFlag = 1;
    MakeRebarGroup("D-1", 1);
    AddSpecimen(1, {"最大力=170.4"});

    // QMWF on this system: its "-1:" is an upload failure told to the operator.
    ULServer = 32;
    // No client maker is set in this test, so the upload ends in the answer for a missing
    // component. The dispatcher cuts off the "-1:" before it shows the reason.
    EXPECT_EQ(UploadQMWF(), "-1:" + QmwfUnavailableText());
    EXPECT_TRUE(UploadAtSpecimenEnd({}));
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "上传异常。\r" + QmwfUnavailableText());

    // MHDK: a failed line is shown in its own box, and no program is started.
    ULServer = 36;
    // True although the line failed: an upload error does not hold up the end of the specimen. No
    // item code is set in this test, hence the message below.
    EXPECT_TRUE(UploadAtSpecimenEnd({}));
    EXPECT_EQ(prompt_.Last()->caption, "上传异常");
    EXPECT_EQ(prompt_.Last()->text, "上传失败。[未读取到项目代号]");

    // RQTN: the collector's answer on the server panel.
    ULServer = 7;
    EXPECT_TRUE(UploadAtSpecimenEnd({}));
    // One entry in all: the QMWF and MHDK failures above went to boxes and left the panel alone.
    EXPECT_EQ(panel, QStringList({"数据上传失败"}));
    EXPECT_EQ(PzSet().readString("RunInfo", "ErrorMessage"), RqtnUnavailableText());
}

} // namespace
