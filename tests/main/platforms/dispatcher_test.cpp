// The upload dispatcher: which exporter a platform and a test type reach, the
// platforms handled in the dispatcher itself, and the calling rule at the end of a
// specimen.
#include <QFileInfo>
#include <QTest>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/platform_home.h"

namespace {

// Switches the exchange on and offers recording exporters, so a test can set the platform and test
// type, run the dispatcher and read from calls which exporter it reached, and from last what that
// exporter was given.
class DispatcherTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        UploadFlag = 1;
    }
    // Records "server/family" for every exporter of the registry.
    void RegisterRecorders()
    {
        // Each platform gets an exporter for all four families, so a wrong choice of family is
        // recorded as a wrong entry instead of failing as a missing exporter. Platforms 5 and 36
        // are left out; their tests register their own.
        for (int server : {1, 2, 3, 4, 6, 7, 8, 9, 11, 15, 16, 26, 28, 30, 32, 37})
            for (TestFamily f : {TestFamily::None, TestFamily::Tensile, TestFamily::Compression, TestFamily::Flexure})
                Exporters().Register(server, f, [this, server, f](const UploadRequest& r) {
                    calls << QStringLiteral("%1/%2").arg(server).arg(int(f));
                    last = r;
                    return QString();
                });
    }
    QStringList calls;
    UploadRequest last;
};

TEST_F(DispatcherTest, RoutingByPlatformAndFamily)
{
    RegisterRecorders();
    // Platforms 1, 3 and 6 go by the trimmed kind text: " 抗压试验 " with code 61 gives "1/2".
    // Platforms 16, 26, 28, 30 and 37 go by code: 1 and 59 are tensile, 61 and 79 compression, 81
    // and 154 flexure, while -1, 0, 60 and 80 reach nothing. The rest use the exporter under None,
    // written as 0.
    const struct {
        int server;
        const char* kind;
        int code;
        const char* called; // "" none
    } cases[] = {
        // By the kind text of the type.
        {1, "拉伸试验", 1, "1/1"}, {1, " 抗压试验 ", 61, "1/2"}, {1, "抗折试验", 81, "1/3"}, {1, "弯曲试验", 1, ""},
        {3, "抗压试验", 1, "3/2"}, {6, "拉伸试验", 61, "6/1"},
        // By the test code, whatever the kind says.
        {16, "抗压试验", 1, "16/1"}, {16, "拉伸试验", 59, "16/1"}, {16, "拉伸试验", 60, ""}, {26, "抗压试验", 61, "26/2"},
        {26, "抗压试验", 79, "26/2"}, {28, "抗折试验", 80, ""}, {28, "抗折试验", 81, "28/3"}, {30, "抗折试验", 154, "30/3"},
        {37, "拉伸试验", 0, ""}, {37, "拉伸试验", -1, ""},
        // One exporter for every type.
        {2, "抗压试验", 61, "2/0"}, {4, "弯曲试验", 0, "4/0"}, {8, "拉伸试验", 1, "8/0"}, {9, "抗折试验", 81, "9/0"},
        {11, "拉伸试验", 1, "11/0"}, {15, "拉伸试验", 1, "15/0"}, {32, "拉伸试验", 1, "32/0"}, {7, "拉伸试验", 1, "7/0"},
        // No platform.
        {0, "拉伸试验", 1, ""}, {12, "拉伸试验", 1, ""}, {99, "拉伸试验", 1, ""},
    };
    for (const auto& c : cases) {
        calls.clear();
        ULServer = c.server;
        CurExpType.ExpType = QString::fromUtf8(c.kind);
        CurExpType.TypeSign1 = c.code;
        UploadResults();
        // Joining the calls also catches an exporter that runs twice, which would read "1/1,1/1".
        // Rows that expect "" must pass without an exception, unlike a known platform whose
        // exporter is missing.
        EXPECT_EQ(calls.join(u','), QString::fromLatin1(c.called)) << c.server << " " << c.kind << " " << c.code;
    }
}

TEST_F(DispatcherTest, ExportersGetTheSpecimenThatEnded)
{
    RegisterRecorders();
    MakeRebarGroup("G-1", 3);
    const QString id = AddSpecimen(2, {});
    ULServer = 1;
    CurExpType.ExpType = "抗折试验";
    UploadResults();
    EXPECT_EQ(last.record.SeriesName, "G-1");
    EXPECT_EQ(last.record.SeriesID, CurSeries.SeriesID);
    EXPECT_EQ(last.record.sampleID, id);
    // The number of the specimen travels twice, as text here and as an integer in sampleIndex.
    // sCount is the size of the group, not the number of specimens tested so far.
    EXPECT_EQ(last.record.sampleNo, "2");
    EXPECT_EQ(last.record.sCount, 3);
    EXPECT_EQ(last.record.ZYS, "2024-03-05 09:30:00") << "now, in the stored date form";
    EXPECT_EQ(last.sampleIndex, 2);
}

// A platform whose exporter this program does not have is refused with its name,
// never passed over as uploaded.
TEST_F(DispatcherTest, AMissingExporterSaysWhichPlatform)
{
    // Nothing is registered here, so the test depends on no exporter being left over from another
    // one. Platform 16 is expected under its number in place of a name.
    for (const auto& [server, name] : {std::pair{4, "QNRS"}, std::pair{16, "16"}, std::pair{36, "MHDK"}, std::pair{5, "TORVI"}}) {
        ULServer = server;
        CurExpType.ExpType = "拉伸试验";
        CurExpType.TypeSign1 = 1;
        try {
            UploadResults();
            // Does not end the test, so the remaining platforms are still checked.
            ADD_FAILURE() << "no error for " << server;
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(QString::number(server)) && e.text().contains(QString::fromUtf8(name)))
                << e.text().toStdString();
            EXPECT_EQ(e.text(), NotBuiltText(server));
        }
    }
}

TEST_F(DispatcherTest, TorviRowsFirstThenItsUploadProgram)
{
    int exported = 0;
    Exporters().Register(5, TestFamily::None, [&](const UploadRequest&) {
        ++exported;
        // Returned to show that the text of this exporter has no effect: the rows that start the
        // program must pass without an exception.
        return QStringLiteral("ignored");
    });
    ULServer = 5;
    const QString marker = Path("torvi/started.txt");
    const QString program = StubProgram("torvi/up.exe", "echo started > started.txt");
    const struct {
        QString setting;
        bool started;
    } cases[] = {
        {"", false},
        {Path("torvi/missing.exe"), false},
        {Path("torvi"), false},                       // a folder
        {program + "; touch " + marker, false},      // no shell between: just a missing file
        {program, true},
        {QString(program).replace('/', '\\'), true}, // written with backslashes
    };
    for (const auto& c : cases) {
        // Two rows start the program, so a marker left by the first would make the second pass
        // without a start.
        QFile::remove(marker);
        PzSet().writeString("SC_Param", "UpExePath", c.setting);
        const int before = exported;
        if (c.started) {
            EXPECT_NO_THROW(UploadResults()) << c.setting.toStdString();
            // The program runs on its own after UploadResults has returned, so the marker has to
            // be waited for.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 10000)) << c.setting.toStdString();
        } else {
            try {
                UploadResults();
                ADD_FAILURE() << "started " << c.setting.toStdString();
            } catch (const AppError& e) {
                EXPECT_EQ(e.text(), "上传数据发生错误，请联系管理员！");
            }
            // Gives a program that was started by mistake a moment to write its marker before its
            // absence is checked.
            QTest::qWait(50);
            EXPECT_FALSE(QFileInfo::exists(marker)) << c.setting.toStdString();
        }
        EXPECT_EQ(exported, before + 1) << "the rows are written before the program starts";
    }
}

TEST_F(DispatcherTest, MhdkShowsItsExportErrorOrStartsItsProgram)
{
    QString error;
    int exported = 0;
    // error is captured by reference, so the test switches between a failing and a successful
    // export without registering again.
    Exporters().Register(36, TestFamily::None, [&](const UploadRequest&) {
        ++exported;
        return error;
    });
    ULServer = 36;
    error = "项目代号未设置";
    UploadResults();
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->type, PromptRecord::Plain);
    EXPECT_EQ(prompt_.Last()->caption, "上传异常");
    EXPECT_EQ(prompt_.Last()->text, "项目代号未设置");
    // The key for a failed start is absent, which shows that the export error ended the upload
    // before the program was looked for.
    EXPECT_FALSE(PzSet().valueExists("RunInfo", "UploadError_MHDK_Open"));

    error.clear();
    PzSet().writeString("SC_Param", "Upload_MHDK", Path("mhdk/send.exe"));
    UploadResults();
    // A missing program is reported through the settings, not by an exception as on platform 5.
    EXPECT_EQ(PzSet().readString("RunInfo", "Upload_Status"), "上传失败。");
    EXPECT_EQ(PzSet().readString("RunInfo", "UploadError_MHDK_Open"), "未找到接口软件：【" + Path("mhdk/send.exe") + "】");

    StubProgram("mhdk/send.exe", "echo sent > sent.txt");
    UploadResults();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(Path("mhdk/sent.txt")); }, 10000));
    EXPECT_EQ(exported, 3);
}

TEST_F(DispatcherTest, CallingRuleByPlatformFamilyAndQuestion)
{
    using R = UploadRule;
    // Four groups: 1, 2, 10 and 37 ask for every test; 5, 9, 16 and 26 ask for tensile tests and
    // call directly for others; 8 uploads only tensile tests with the question off; the rest call
    // for tensile tests whatever the question says. Platform 0 also gets Call, but the routing
    // test shows that no exporter is then reached.
    const struct {
        int server;
        R tensileAsk, tensilePlain, otherAsk, otherPlain;
    } cases[] = {
        {1, R::Ask, R::Call, R::Ask, R::Call},    {2, R::Ask, R::Call, R::Ask, R::Call},
        {10, R::Ask, R::Call, R::Ask, R::Call},   {37, R::Ask, R::Call, R::Ask, R::Call},
        {5, R::Ask, R::Call, R::Call, R::Call},   {9, R::Ask, R::Call, R::Call, R::Call},
        {16, R::Ask, R::Call, R::Call, R::Call},  {26, R::Ask, R::Call, R::Call, R::Call},
        {8, R::Never, R::Call, R::Never, R::Never}, {3, R::Call, R::Call, R::Never, R::Never},
        {7, R::Call, R::Call, R::Never, R::Never}, {15, R::Call, R::Call, R::Never, R::Never},
        {0, R::Call, R::Call, R::Never, R::Never},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploadCallingRule(c.server, true, true), c.tensileAsk) << c.server;
        EXPECT_EQ(UploadCallingRule(c.server, true, false), c.tensilePlain) << c.server;
        EXPECT_EQ(UploadCallingRule(c.server, false, true), c.otherAsk) << c.server;
        EXPECT_EQ(UploadCallingRule(c.server, false, false), c.otherPlain) << c.server;
    }
}

// The end of a specimen with the question on: OK uploads, Cancel keeps the specimen
// (and offers the save-and-upload on 5, 9 and 26); a failure is told and the end goes on.
TEST_F(DispatcherTest, TheEndOfASpecimenAsksUploadsOrReportsTheFailure)
{
    RegisterRecorders();
    PzSet().writeString("SC_Param", "TY_UploadFlag", "1");
    CurExpType.ExpType = "拉伸试验";
    CurExpType.TypeSign1 = 1;
    int offered = 0, hidden = 0;
    SpecimenEndHooks h;
    h.OfferSaveAndUpload = [&] { ++offered; };
    h.HideWait = [&] { ++hidden; };
    for (int server : {26, 16}) {
        ULServer = server;
        calls.clear();
        // The answer 7 keeps the specimen: the function returns false and no exporter runs. The
        // answer 6 further down uploads and returns true.
        prompt_.AnswerBox(7);
        EXPECT_FALSE(UploadAtSpecimenEnd(h)) << server;
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_EQ(prompt_.Last()->text, "是否进行下一根钢筋试验？");
        prompt_.AnswerBox(6);
        EXPECT_TRUE(UploadAtSpecimenEnd(h));
        EXPECT_EQ(calls, QStringList{QString::number(server) + "/1"});
    }
    EXPECT_EQ(offered, 1) << "platform 26 only";
    // The question off: no box.
    PzSet().writeString("SC_Param", "TY_UploadFlag", "0");
    // Empties the list of boxes, so that a null Last() below proves that no new one appeared.
    prompt_.ClearShown();
    EXPECT_TRUE(UploadAtSpecimenEnd(h));
    EXPECT_EQ(prompt_.Last(), nullptr);
    // The exchange off: nothing at all.
    UploadFlag = 0;
    // The upload with the question off has just been recorded, so the list must be emptied before
    // checking that nothing is called.
    calls.clear();
    EXPECT_TRUE(UploadAtSpecimenEnd(h));
    EXPECT_TRUE(calls.isEmpty());
    // A failing exporter: told with the way to write it again, and the specimen's end
    // goes on.
    UploadFlag = 1;
    // Registering the same platform and family again replaces the recorder. ULServer is still 16
    // from the last pass of the loop.
    Exporters().Register(16, TestFamily::Tensile, [](const UploadRequest&) -> QString {
        throw AppError(QStringLiteral("数据库已锁定"));
    });
    EXPECT_TRUE(UploadAtSpecimenEnd(h));
    EXPECT_EQ(prompt_.Last()->text, "上传异常。\r数据库已锁定\r排除原因后，在工作台的试件列表中选中该试件，按曲线图上的“上传”重新写入。");
    // Counted over the whole test: the wait display was hidden for the failure only, not for the
    // uploads that succeeded.
    EXPECT_EQ(hidden, 1);
}

} // namespace
