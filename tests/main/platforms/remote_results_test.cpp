// The results of the remote-control mode in the record the controlling program reads.
#include <cstring>
#include <vector>
#include <QJsonDocument>
#include <QJsonObject>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "main/core/unattended_prompt.h"
#include "main/link/linkruntime.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/remote_results.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"

namespace {

class RemoteResultsTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        bytes.assign(remote::RecordSize, 0);
        ForgetRemoteText();
        ActiveRemoteRecord = bytes.data();
        UploadFlag = 1;
        ULServer = 10;
        MakeRebarGroup("R-1", 1);
    }
    void TearDown() override
    {
        ForgetRemoteText();
        ActiveRemoteRecord = nullptr;
        PlatformHome::TearDown();
    }
    float F(int at) const
    {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    // The text as the other program reads it once the display tick is over.
    QJsonObject Json() const
    {
        FlushRemoteText();
        return QJsonDocument::fromJson(plat::DecodeGbk(RemoteRecord(const_cast<unsigned char*>(bytes.data())).ResultBytes())
                                           .toUtf8())
            .object();
    }
    std::vector<unsigned char> bytes;
};

// Area 100 mm², FeL 30, FeH 32, Fm 45 kN: ReL 30 × 1000 / 100 = 300 MPa, ReH 320 MPa.
TEST_F(RemoteResultsTest, ForcesAndStrengthsGoToTheirOffsetsAndTheJsonText)
{
    CurSeries.area = 100;
    AddSpecimen(1, {"下屈服力=30", "上屈服力=32", "最大力=45"});
    QString line;
    Dispatch.ShowRemoteResults = [&](const QString& text) { line = text; };
    UploadResults();
    EXPECT_FLOAT_EQ(F(344), 300);
    EXPECT_FLOAT_EQ(F(340), 320);
    EXPECT_FLOAT_EQ(F(336), 30);
    EXPECT_FLOAT_EQ(F(332), 32);
    EXPECT_FLOAT_EQ(F(64), 45);
    const QJsonObject o = Json();
    EXPECT_EQ(o.value("FeL").toString(), "30");
    EXPECT_EQ(o.value("FeH").toString(), "32");
    EXPECT_EQ(o.value("Fm").toString(), "45");
    // Rounded by the type's rules for every shape (the rebar's strengths: whole MPa
    // in steps of 5).
    EXPECT_EQ(o.value("ReL").toString().toDouble(), 300);
    EXPECT_EQ(o.value("ReH").toString().toDouble(), 320);
    EXPECT_EQ(o.value("Rm").toString().toDouble(), 450);
    EXPECT_EQ(o.value("results").toString(), "成功");
    EXPECT_EQ(bytes[676], RemoteRecord(bytes.data()).ResultBytes().size());
    EXPECT_EQ(line, "上屈服力：32.00_上屈服强度：320.00_下屈服力：30.00_下屈服强度：300.00_最大力：45.00");
}

// A yield force the specimen has no row for (a type that measures none) is not told:
// as "0" it would read as a yield at no load. Its fields stay 0.
TEST_F(RemoteResultsTest, AYieldForceWithoutARowIsNotTold)
{
    CurSeries.area = 78.5f;
    AddSpecimen(1, {"最大力=36.1"});
    UploadResults();
    const QJsonObject o = Json();
    for (const char* key : {"FeL", "FeH", "ReL", "ReH"})
        EXPECT_FALSE(o.contains(key)) << key;
    for (int at : {332, 336, 340, 344})
        EXPECT_FLOAT_EQ(F(at), 0) << at;
    EXPECT_EQ(o.value("Fm").toString(), "36.1");
    EXPECT_EQ(o.value("results").toString(), "成功");
}

// A cross-section of 0 (or not a number) and a force that is no number are errors:
// the results of the previous specimen are gone and no JSON is written.
TEST_F(RemoteResultsTest, ABadAreaOrForceWritesNoJsonAndLeavesNoOldResult)
{
    CurSeries.area = 100;
    AddSpecimen(1, {"下屈服力=30", "上屈服力=32", "最大力=45"});
    UploadResults();
    FlushRemoteText();
    ASSERT_GT(bytes[676], 0);
    for (float area : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        CurSeries.area = area;
        EXPECT_THROW(UploadResults(), AppError) << area;
        FlushRemoteText();
        EXPECT_EQ(bytes[676], 0) << area;
        for (int at : {64, 332, 336, 340, 344})
            EXPECT_FLOAT_EQ(F(at), 0) << at;
    }
    CurSeries.area = 100;
    AddSpecimen(1, {"下屈服力=断", "最大力=45"});
    EXPECT_THROW(UploadResults(), AppError);
    FlushRemoteText();
    EXPECT_EQ(bytes[676], 0);
}

// A force the run stored empty (no lower yield found) is left out of the text and its
// fields stay 0; the specimen's other results still reach the other program.
TEST_F(RemoteResultsTest, AnEmptyForceIsLeftOutAndTheOthersArePassedOn)
{
    CurSeries.area = 100;
    AddSpecimen(1, {"下屈服力=", "上屈服力=32", "最大力=45"});
    UploadResults();
    const QJsonObject o = Json();
    EXPECT_FALSE(o.contains("FeL"));
    EXPECT_FALSE(o.contains("ReL"));
    EXPECT_EQ(o.value("FeH").toString(), "32");
    EXPECT_EQ(o.value("ReH").toString().toDouble(), 320); // 32 kN × 1000 / 100 mm²
    EXPECT_EQ(o.value("Fm").toString(), "45");
    EXPECT_EQ(o.value("results").toString(), "成功");
    EXPECT_FLOAT_EQ(F(336), 0); // FeL
    EXPECT_FLOAT_EQ(F(344), 0); // ReL
    EXPECT_FLOAT_EQ(F(340), 320);
}

// What the other program reads is what the run stored: the strengths over the
// cross-section the run was divided by, whatever the record's area field holds now,
// and the strength texts as stored. A lower yield of 140.553 kN over 314.16 mm² is
// 447.4 MPa, stored as 445 in steps of 5; its force stored to 0.1 kN, 140.6, would
// give 447.55 and round to 450.
TEST_F(RemoteResultsTest, TheRunsAreaAndStoredStrengthsAreTold)
{
    RemoteRecord rec(bytes.data());
    rec.SetFloat(remote::Area, 2e6f);
    CurSeries.area = 314.16f;
    AddSpecimen(1, {"下屈服力=140.6", "上屈服力=143.3", "最大力=191.6", "下屈服强度=445", "上屈服强度=455",
                    "抗拉强度=610"});
    UploadResults();
    const QJsonObject o = Json();
    EXPECT_EQ(o.value("FeL").toString(), "140.6");
    EXPECT_EQ(o.value("ReL").toString(), "445");
    EXPECT_EQ(o.value("ReH").toString(), "455");
    EXPECT_EQ(o.value("Rm").toString(), "610");
    EXPECT_FLOAT_EQ(F(remote::ReL), 140.6f * 1000 / 314.16f);
    EXPECT_FLOAT_EQ(F(remote::ReH), 143.3f * 1000 / 314.16f);
    EXPECT_FLOAT_EQ(F(remote::Area), 2e6f) << "the caller's field is left as written";
}

// Every type tells the strength of its own as stored, never the force over the
// caller's area: a beam its flexural strength (its force, stored in N, told in kN),
// a cube of which the run could not determine the strength none at all.
TEST_F(RemoteResultsTest, EachTypeTellsItsOwnStoredStrength)
{
    RemoteRecord rec(bytes.data());
    MakeGroup(kBeamID, "B-1", 1);
    CurSeries.area = 22500;
    const QString beam = AddSpecimen(1, {"最大力=32735", "抗折强度=4.36"});
    RunSql(CurGroupDbPath(), "update sampleParam set ParamUnit = 'N' where sampleID = ? and ParamName = '最大力'", {beam});
    UploadResults();
    QJsonObject o = Json();
    EXPECT_EQ(o.value("Rm").toString(), "4.36"); // not 32735 × 1000 / 22500 = 1454.89
    EXPECT_EQ(o.value("Fm").toString(), "32.735");
    EXPECT_FLOAT_EQ(F(remote::Fm), 32.735f);
    EXPECT_EQ(o.value("results").toString(), "成功");

    MakeGroup(kConcreteID, "C-1", 1);
    CurSeries.area = 10000;
    AddSpecimen(1, {"最大力=300.5", "抗压强度="});
    UploadResults();
    o = Json();
    EXPECT_FALSE(o.contains("Rm")) << "a strength not determined is not told";
    EXPECT_EQ(o.value("Fm").toString(), "300.5");
    // Without a strength row (as a cover test stores none) a compressive specimen is
    // told none either.
    AddSpecimen(1, {"最大力=400"});
    UploadResults();
    EXPECT_FALSE(Json().contains("Rm"));
}

// A type whose result is not the row "最大力" tells its own: metal compression its
// maximum compressive force and strength and its compressive yields (the template's
// "0" in 最大力 is no force), the slip test its slip load and no strength, the
// displacement test no force at all; a yield the run did not determine (stored empty,
// or left at "0") is not told.
TEST_F(RemoteResultsTest, EachTypeTellsTheForceItStoresAsItsResult)
{
    const struct {
        const char* expID;
        QStringList stored;
        const char *fm, *rm, *feH, *reH;
    } cases[] = {
        {"2050234F-42A4-55D4-B38A-761154B7C91F",
         {"最大力=0", "最大压缩力=47.1", "最大抗压强度=600", "上屈服压缩力=23.56", "上压缩屈服强度=300",
          "下屈服压缩力=", "下压缩屈服强度="},
         "47.1", "600", "23.56", "300"},
        {"CF09599C-755D-59E9-B5C9-7A23D1BD9362",
         {"最大力=0", "最大压缩力=25.6", "最大抗压强度=326", "上屈服压缩力=0", "上压缩屈服强度=0"}, "25.6", "326",
         nullptr, nullptr},
        {"53D99576-94F8-52E5-B84D-E0B9EB7302F9", {"最大力=0", "滑移载荷=119.77"}, "119.77", nullptr, nullptr, nullptr},
        {"AF11EFD2-BBFB-5168-B283-062AC0130B17", {"最大力=0", "位移值1=0.50", "位移值2=1.00"}, nullptr, nullptr,
         nullptr, nullptr},
        {"DD069C79-AE1F-51D6-AE4E-48D061DFC0E1", {"最大力=400.12", "残留变形=0.31"}, "400.12", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expID);
        MakeGroup(c.expID, "T-1", 1);
        CurSeries.area = 78.54f;
        AddSpecimen(1, c.stored);
        UploadResults();
        const QJsonObject o = Json();
        EXPECT_EQ(o.value("results").toString(), "成功");
        auto expect = [&](const char* key, const char* value) {
            if (value)
                EXPECT_EQ(o.value(key).toString().toStdString(), value) << key;
            else
                EXPECT_FALSE(o.contains(key)) << key << " told " << o.value(key).toString().toStdString();
        };
        expect("Fm", c.fm);
        expect("Rm", c.rm);
        expect("FeH", c.feH);
        expect("ReH", c.reH);
        expect("FeL", nullptr);
        expect("ReL", nullptr);
        EXPECT_FLOAT_EQ(F(remote::Fm), c.fm ? QString::fromLatin1(c.fm).toFloat() : 0.0f);
        EXPECT_FLOAT_EQ(F(remote::FeL), 0);
    }
}

// The digits stay those stored; only the decimal point moves.
TEST(RemoteForceUnit, NewtonsAreToldAsKilonewtons)
{
    const struct {
        const char* n;
        const char* kN;
    } cases[] = {{"32735", "32.735"}, {"32735.03", "32.73503"}, {"500", "0.5"},   {"7", "0.007"},
                 {"0", "0"},          {"1000", "1"},            {"-1500.5", "-1.5005"}, {".5", "0.0005"},
                 {"2.5E4", "25"},     {" 2980 ", "2.98"}};
    for (const auto& c : cases)
        EXPECT_EQ(NewtonsAsKilonewtons(c.n), c.kN) << c.n;
}

// A specimen run while no link guard held the controller's wire: its results are
// told as ever, and the message beside them says that the machine is unguarded; the
// next specimen's, once a guard holds the wire again, come without it.
TEST_F(RemoteResultsTest, AnUnguardedLinkIsSaidBesideTheResults)
{
    CurSeries.area = 314.16f;
    AddSpecimen(1, {"下屈服力=140.6", "上屈服力=143.3", "最大力=191.6"});
    LinkRuntime.Unguarded = QStringLiteral("/opt/kalmora/xovguard: Permission denied");
    UploadResults();
    QJsonObject o = Json();
    LinkRuntime.Unguarded.clear();
    EXPECT_EQ(o.value("results").toString(), QStringLiteral("成功"));
    EXPECT_EQ(o.value("Fm").toString(), "191.6");
    EXPECT_TRUE(o.value("message").toString().startsWith(QStringLiteral("链路守护程序未能启动"))) << o.value("message").toString().toStdString();

    UploadResults();
    o = Json();
    EXPECT_EQ(o.value("results").toString(), QStringLiteral("成功"));
    EXPECT_FALSE(o.contains("message"));
}

TEST_F(RemoteResultsTest, NothingWithoutARecord)
{
    ActiveRemoteRecord = nullptr;
    AddSpecimen(1, {"最大力=45"});
    bool shown = false;
    Dispatch.ShowRemoteResults = [&](const QString&) { shown = true; };
    EXPECT_NO_THROW(UploadResults());
    EXPECT_FALSE(shown);
}

TEST_F(RemoteResultsTest, LongTextsAreCutAt255Bytes)
{
    RemoteRecord rec(bytes.data());
    RemoteForces f;
    f.area = 1;
    f.FeL = QString(200, u'1');
    f.FeH = "2";
    f.Fm = "3";
    WriteRemoteResults(rec, f);
    FlushRemoteText();
    EXPECT_EQ(bytes[676], 255);
    EXPECT_EQ(bytes[676 + 256], 0);
}

// The results and what is said beside them are one text, written once: a caller that
// reads the record between two writes must never find the results without the
// message, nor a message cut into invalid JSON when it is too long for the record.
TEST_F(RemoteResultsTest, TheResultsAndTheirMessageAreWrittenAsOneText)
{
    for (const int length : {10, 60, 400}) {
        RemoteRecord rec(bytes.data());
        RemoteForces f;
        f.area = 314.16f;
        f.FeL = "140.6";
        f.FeH = "143.3";
        f.Fm = "191.6";
        f.message = QStringLiteral("链路守护程序未能启动") + QString(length, u'x');
        WriteRemoteResults(rec, f);
        FlushRemoteText();
        const QByteArray text = rec.ResultBytes();
        ASSERT_LE(text.size(), 255) << length;
        const QJsonObject o = QJsonDocument::fromJson(plat::DecodeGbk(text).toUtf8()).object();
        EXPECT_EQ(o.value("results").toString(), QStringLiteral("成功")) << length;
        EXPECT_EQ(o.value("Fm").toString(), "191.6") << length;
        const QString said = o.value("message").toString();
        EXPECT_TRUE(said.startsWith(QStringLiteral("链路守护程序未能启动"))) << length;
        // Whole, or as much of it as fits, said to be cut.
        EXPECT_TRUE(said == f.message || (said.endsWith(u'…') && f.message.startsWith(said.chopped(1)))) << length;
    }
}

} // namespace

namespace {

// At the end of a specimen in remote-control mode nobody is at the screen: a result
// that cannot be written is told to the other program in the record, not in a box.
TEST_F(RemoteResultsTest, AFailedResultAtTheSpecimensEndIsToldToTheOtherProgram)
{
    RemoteRecord rec(bytes.data());
    CurSeries.area = 100;
    AddSpecimen(1, {"下屈服力=断", "最大力=45"});
    const size_t boxes = prompt_.Shown().size();
    EXPECT_TRUE(UploadAtSpecimenEnd({}));
    EXPECT_EQ(prompt_.Shown().size(), boxes) << "no box for nobody";
    const QJsonObject o = Json();
    EXPECT_EQ(o.value("results").toString(), "失败");
    EXPECT_TRUE(o.value("message").toString().contains("断")) << plat::DecodeGbk(rec.ResultBytes()).toStdString();
}

// The question before an upload (TY_UploadFlag) has nobody to answer it in
// remote-control mode: the results are told without it, not the question as a
// failure.
TEST_F(RemoteResultsTest, WithNobodyToAskTheResultsAreToldWithoutTheQuestion)
{
    PzSet().writeString("SC_Param", "TY_UploadFlag", "1");
    UnattendedPrompt nobody([](const QString&, const QString& text) { TellRemote(text); }, nullptr);
    PromptScope scope(&nobody);
    CurSeries.area = 100;
    AddSpecimen(1, {"最大力=45"});
    EXPECT_TRUE(UploadAtSpecimenEnd({}));
    const QJsonObject o = Json();
    EXPECT_EQ(o.value("results").toString(), "成功") << plat::DecodeGbk(RemoteRecord(bytes.data()).ResultBytes()).toStdString();
    EXPECT_EQ(o.value("Fm").toString(), "45");
}

} // namespace
