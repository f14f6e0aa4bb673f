// The VLQP queue rows: tensile rows released at once, compression and flexural rows
// held until their group's last specimen, the re-uploads that edit the rows an earlier
// export wrote, and the queue table as the platform's uploader reads it.
#include <QSqlQuery>
#include <QSqlRecord>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/ui/exporters_vlqp.h"

namespace {

using Row = QVariantMap;

class VlqpTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        PzSet().writeString("SC_Param", "upload", "1");
        PzSet().writeInteger("SC_Flag", "ULServer", 1);
        PzSet().writeString("SC_Param", "ClientID", "");
        PzSet().writeString("SC_Param", "ClientName", "检测中心");
        PzSet().writeString("SC_Param", "CCBH", "CC-9");
        PzSet().writeString("SC_Param", "SBBH", "SB-3");
        PzSet().writeString("SC_Param", "SBMC", "万能机");
        LoadUploadSettings();
        CurUser.UserName = "tester";
        PressGroupCanCalc = 0;
        RegisterVlqpExporters();
    }
    QString Queue() const { return Path("shangchuan/sctemp.mdb"); }
    std::vector<Row> Rows(const QString& group = QString()) const
    {
        std::vector<Row> out;
        QSqlQuery q = group.isNull() ? RunSql(Queue(), "select * from upLoadData order by ID")
                                     : RunSql(Queue(), "select * from upLoadData where YPBH = ? order by ID", {group});
        while (q.next()) {
            Row r;
            for (int i = 0; i < q.record().count(); ++i)
                r[q.record().fieldName(i)] = q.value(i);
            out.push_back(r);
        }
        return out;
    }
    static QString Text(const Row& r, const char* column)
    {
        const QVariant v = r.value(QString::fromLatin1(column));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // The specimen `n` of the current group ended: it is the current one.
    void End(const QString& id, int n)
    {
        CurSeries.SampleID = id;
        CurSeries.SampleIndex = n;
        UploadResults();
    }
    void StoreDate(const QString& id, const QString& date)
    {
        RunSql(CurGroupDbPath(), "update sampleInfo set ExpDate = ?, SaveTotal = 1 where SampleID = ?", {date, id});
    }
    FSltSeries Record(const QString& id, int n, int count) const
    {
        FSltSeries r;
        r.SeriesName = CurSeries.SeriesName;
        r.SeriesID = CurSeries.SeriesID;
        r.sampleID = id;
        r.sampleNo = QString::number(n);
        r.ZYS = "2099-01-01 00:00:00"; // not the stored time
        r.sCount = count;
        return r;
    }
    static void ExpectColumns(const Row& r, const std::vector<std::pair<const char*, const char*>>& expected,
                              const char* where)
    {
        for (const auto& [column, value] : expected)
            EXPECT_EQ(Text(r, column), QString::fromUtf8(value)) << column << " (" << where << ")";
    }
    static bool IsJpeg(const QVariant& v)
    {
        const QByteArray b = v.toByteArray();
        return b.size() > 100 && b.startsWith("\xFF\xD8") && b.endsWith("\xFF\xD9");
    }
};

// ---- tensile ----

TEST_F(VlqpTest, TensileRowsCarryTheSpecimensResultsAndAreReleasedAtOnce)
{
    MakeRebarGroup("G-7", 3);
    AddGroupParam("牌号", " HRB400 ");
    QStringList ids;
    for (int n = 1; n <= 3; ++n) {
        ids << AddSpecimen(n, {"直径=20", "原始横截面积=314.2", "原始标距=100", "下屈服力=" + QString::number(130 + n),
                               "下屈服强度=420", "最大力=175.62", "抗拉强度=560", "断后标距="});
        if (n != 2) // the second specimen stored no curve
            AddCurve(ids.back(), {{0.1, 12.5}, {0.2, 31.1}, {0.3, 28.0}});
    }
    ASSERT_EQ(CurExpType.ExpType, "拉伸试验");
    for (int n = 1; n <= 3; ++n)
        End(ids[n - 1], n);

    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    ExpectColumns(rows[0],
                  {{"UserID", "无"}, {"UName", "检测中心"}, {"YPBH", "G-7"}, {"SJZH", "G-7"}, {"PH", "HRB400"},
                   {"SBCCBH", "CC-9"}, {"RJBBH", "XOV-9100 R190910.11"}, {"SBBH", "SB-3"}, {"SBMC", "万能机"},
                   {"Operator", "tester"}, {"BH", "1"}, {"SYMC", "钢筋原材试验"}, {"GCZJ", "20"},
                   {"GCJMMJ", "314.2"}, {"YSBJ", "100"}, {"QFHZ", "131"}, {"QFQD", "420"}, {"JXHZ", "175.62"},
                   {"JXQD", "560"},
                   // Empty: left unset; not stored at all: "0".
                   {"DHBJ", "<null>"}, {"DHSCL", "0"},
                   {"WQJD", "0"}, {"WQZJ", "0"}, {"SYJG", ""}, {"CanUL", "1"},
                   {"pData", "0.10,0.0125;0.20,0.0311;0.30,0.0280;"},
                   // Compression columns stay empty.
                   {"SYSJ", "<null>"}, {"SJBH", "<null>"}, {"SYBH", "<null>"}},
                  "specimen 1");
    EXPECT_EQ(Text(rows[0], "sampleID"), ids[0]);
    EXPECT_TRUE(QDateTime::fromString(Text(rows[0], "SYRQ"), "yyyy-MM-dd HH:mm:ss").isValid());
    EXPECT_EQ(Text(rows[2], "BH"), "3");
    EXPECT_EQ(Text(rows[2], "QFHZ"), "133");
    EXPECT_TRUE(IsJpeg(rows[0]["ACSData"]));
    EXPECT_TRUE(IsJpeg(rows[2]["ACSData"]));
    // No curve: an empty picture and text, never the picture of specimen 1 left in
    // the folder.
    EXPECT_FALSE(rows[1]["ACSData"].isNull());
    EXPECT_TRUE(rows[1]["ACSData"].toByteArray().isEmpty());
    EXPECT_EQ(Text(rows[1], "pData"), "");
}

TEST_F(VlqpTest, EachTensileCodeWritesItsOwnColumns)
{
    MakeRebarGroup("G-8", 1);
    AddGroupParam("接头形式", "");
    const QString id = AddSpecimen(1, {"直径=25", "接头长度=", "最大力=301.2", "抗拉强度=615", "断裂位置=",
                                       "断裂性质=延性断裂", "宽度=20", "厚度=3", "断后标距=", "原始横截面积=60"});
    const struct {
        int code;
        const char* name; // "<null>": no name
        std::vector<std::pair<const char*, const char*>> columns;
    } cases[] = {
        {2, "钢筋接头试验",
         {{"JTXS", ""}, {"GCZJ", "25"}, {"YYJSMJZJ", "25"}, {"JTCD", "0"}, {"JXHZ", "301.2"}, {"JXQD", "615"},
          {"DLWZ", ""}, {"DLXZ", "延性断裂"}, {"YSBJ", "<null>"}}},
        {3, "钢筋接头试验", {{"JTXS", ""}, {"DLWZ", ""}, {"JXHZ", "301.2"}}},
        {6, "板状材料试验",
         {{"SJKD", "20"}, {"SJHD", "3"}, {"YSBJ", "0"}, {"HZ", "301.2"}, {"QD", "615"}, {"DHBJ", "<null>"},
          {"DHSCL", "0"}, {"DLWZ", "0"}, {"DHTZ", ""}, {"GCZJ", "<null>"}}},
        {7, "不规则材料试验", {{"JMS", "60"}, {"HZ", "301.2"}, {"QD", "615"}, {"PHTZ", ""}}},
        {21, "<null>", {{"GCZJ", "<null>"}, {"JXHZ", "<null>"}, {"HZ", "<null>"}, {"CanUL", "1"}, {"BH", "1"}}},
    };
    for (const auto& c : cases) {
        RunSql(Queue(), "delete from upLoadData");
        CurExpType.TypeSign1 = c.code;
        End(id, 1);
        const std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), 1u) << c.code;
        EXPECT_EQ(Text(rows[0], "SYMC"), QString::fromUtf8(c.name)) << c.code;
        ExpectColumns(rows[0], c.columns, std::to_string(c.code).c_str());
        EXPECT_EQ(Text(rows[0], "PH"), "0") << "a group without 牌号";
    }
}

TEST_F(VlqpTest, ATensileReuploadEditsItsRowsAndReleasesTheGroupAtItsLastSpecimen)
{
    const QString hostile = "G'1 or 1=1 --";
    MakeRebarGroup(hostile, 3);
    const QString seriesID = CurSeries.SeriesID;
    QStringList ids;
    for (int n = 1; n <= 3; ++n) {
        ids << AddSpecimen(n, {"直径=16", "最大力=" + QString::number(100 + n), "断后标距="});
        AddCurve(ids.back(), {{0.1, 1000.0 * n}, {0.2, 2000.0 * n}});
        StoreDate(ids.back(), QString("2024-03-05 08:0%1:10").arg(n));
    }
    // The first specimen went to the queue at its end; another group is held there.
    End(ids[0], 1);
    RunSql(Queue(), "insert into upLoadData (YPBH, UserID, BH, CanUL) values ('G-2', '无', '1', 0)");
    // The workbench holds another group now: the re-upload reads the chosen one.
    const FSltSeries r1 = Record(ids[0], 1, 3), r2 = Record(ids[1], 2, 3), r3 = Record(ids[2], 3, 3);
    MakeRebarGroup("W-1", 1);
    CurExpType.TypeSign1 = 3;

    UploadS1TensileAgain(r1);
    UploadS1TensileAgain(r2);
    UploadS1TensileAgain(r2);
    std::vector<Row> rows = Rows(hostile);
    ASSERT_EQ(rows.size(), 2u) << "the earlier row of specimen 1 is edited, specimen 2 once";
    for (const Row& r : rows) {
        EXPECT_EQ(Text(r, "CanUL"), "0");
        EXPECT_EQ(Text(r, "UserID"), "无");
        EXPECT_EQ(Text(r, "SYMC"), "钢筋机械连接");
        EXPECT_EQ(Text(r, "PH"), "") << "牌号 absent from the chosen group";
        EXPECT_TRUE(IsJpeg(r["ACSData"]));
    }
    EXPECT_EQ(Text(rows[0], "SYRQ"), "2024-03-05 08:01:10");
    EXPECT_EQ(Text(rows[1], "SYRQ"), "2024-03-05 08:02:10");
    EXPECT_EQ(Text(rows[1], "JXHZ"), "102");
    EXPECT_EQ(Text(rows[0], "pData"), "0.10,1.0000;0.20,2.0000;") << "kept from the first export";
    EXPECT_EQ(Text(rows[1], "pData"), "<null>");

    UploadS1TensileAgain(r3);
    rows = Rows(hostile);
    ASSERT_EQ(rows.size(), 3u);
    for (const Row& r : rows)
        EXPECT_EQ(Text(r, "CanUL"), "1");
    EXPECT_EQ(Text(rows[2], "YPBH"), hostile);
    EXPECT_EQ(Text(Rows("G-2")[0], "CanUL"), "0") << "another group stays held";
    // Code 1 on a re-upload: the elongation columns follow the "0" rule.
    CurExpType.TypeSign1 = 1;
    UploadS1TensileAgain(r3);
    EXPECT_EQ(Text(Rows(hostile)[2], "DHBJ"), "0");
    EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(VlqpTest, AClientIDIsTheUserOfRowLookupAndRelease)
{
    PzSet().writeString("SC_Param", "ClientID", " LAB-3 ");
    LoadUploadSettings();
    MakeRebarGroup("G-9", 2);
    const QString a = AddSpecimen(1, {}), b = AddSpecimen(2, {});
    RunSql(Queue(), "insert into upLoadData (YPBH, UserID, BH, CanUL) values ('G-9', 'LAB-4', '1', 0)");
    UploadS1TensileAgain(Record(a, 1, 2));
    UploadS1TensileAgain(Record(b, 2, 2));
    const std::vector<Row> rows = Rows("G-9");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Text(rows[0], "CanUL"), "0") << "another laboratory's row";
    EXPECT_EQ(Text(rows[1], "UserID"), "LAB-3");
    EXPECT_EQ(Text(rows[1], "CanUL"), "1");
    EXPECT_EQ(Text(rows[2], "CanUL"), "1");
}

// ---- compression ----

class VlqpGroupTest : public VlqpTest {
protected:
    // A concrete group of three: forces and strengths as the group rule leaves them
    // ("*" marks a specimen it left out), the group's result `result`.
    QStringList ConcreteGroup(const QString& name, const QString& result, bool age = true)
    {
        MakeGroup(kConcreteID, name, 3);
        AddGroupParam("试件规格(mm)", "150*150*150");
        if (age)
            AddGroupParam("试件龄期(天)", " 28 ");
        AddGroupParam("强度等级", "C30");
        AddGroupParam("试件品种", "");
        const char* forces[] = {"675.3", "*712.0", "690.4"};
        const char* strengths[] = {"30.0", "*31.6", "30.7"};
        QStringList ids;
        for (int n = 1; n <= 3; ++n) {
            AddGroupParam(QString("试件%1力值(kN)").arg(n), forces[n - 1]);
            AddGroupParam(QString("试件%1强度(MPa)").arg(n), strengths[n - 1]);
            ids << AddSpecimen(n, {});
            AddCurve(ids.back(), {{0.5, 100000.0 * n}, {1.0, 200000.0 * n}});
            StoreDate(ids.back(), QString("2024-04-0%1 09:00:00").arg(n));
        }
        AddGroupParam("有效强度(MPa)", result);
        return ids;
    }
    // The queue holds `count` rows, all released with the group's result in `column`.
    void ExpectReleased(size_t count, const char* column, const char* result) const
    {
        const std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), count);
        for (const Row& r : rows) {
            EXPECT_EQ(Text(r, "CanUL"), "1");
            EXPECT_EQ(Text(r, column), QString::fromUtf8(result));
        }
    }
};

TEST_F(VlqpGroupTest, ConcreteRowsAreHeldUntilTheThirdAndAnInvalidGroupIsReleasedWithZero)
{
    const QStringList ids = ConcreteGroup("C-1", "无效");
    ASSERT_EQ(CurExpType.ExpType, "抗压试验");
    ASSERT_EQ(CurExpType.TypeSign1, 61);
    End(ids[0], 1);
    End(ids[1], 2);
    std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    ExpectColumns(rows[1],
                  {{"UserID", "无"}, {"YPBH", "C-1"}, {"SJZH", "C-1"}, {"SYBH", "C-1"}, {"SJBH", "2"}, {"BH", "<null>"},
                   {"PH", ""}, {"SYMC", "普通混凝土抗压"}, {"SCCCLX", "1"}, {"SCCC", "150*150*150"}, {"LQ", "28"},
                   {"SJQD", "C30"}, {"PHHZ", "712.0"}, {"KYQD", "31.6"}, {"SJPZ", "<null>"}, {"WQJD", "0"},
                   {"SYJG", ""}, {"CanUL", "0"}, {"PJKYQD", "<null>"}, {"pData", "0.50,200.0000;1.00,400.0000;"}},
                  "specimen 2");
    EXPECT_EQ(Text(rows[1], "SYSJ"), Text(rows[1], "SYRQ"));
    EXPECT_TRUE(IsJpeg(rows[1]["ACSData"]));

    End(ids[2], 3);
    ExpectReleased(3, "PJKYQD", "0");
}

TEST_F(VlqpGroupTest, AGroupWithoutAgeIsReleasedUnderAgeZero)
{
    const QStringList ids = ConcreteGroup("C-2", "30.4", false);
    for (int n = 1; n <= 3; ++n)
        End(ids[n - 1], n);
    ExpectReleased(3, "PJKYQD", "30.4");
    for (const Row& r : Rows())
        EXPECT_EQ(Text(r, "LQ"), "0");
}

TEST_F(VlqpGroupTest, AGroupResultThatIsNoNumberIsRefusedBeforeTheLastRow)
{
    const QStringList ids = ConcreteGroup("C-3", "30.4 MPa");
    End(ids[0], 1);
    End(ids[1], 2);
    try {
        End(ids[2], 3);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("30.4 MPa")) << e.text().toStdString();
    }
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows)
        EXPECT_EQ(Text(r, "CanUL"), "0");
}

TEST_F(VlqpGroupTest, EveryCompressionCodeIsNamedAndReleasedIntoItsColumn)
{
    const QStringList ids = ConcreteGroup("K-1", "31.2");
    CurSeries.SampleCount = 1;
    CurSeries.area = 5000;
    const struct {
        int code;
        const char* name;
        const char* column;
        std::vector<std::pair<const char*, const char*>> columns;
    } cases[] = {
        {61, "普通混凝土抗压", "PJKYQD", {{"SCCCLX", "1"}, {"SJQD", "C30"}, {"PHHZ", "675.3"}}},
        {62, "水泥胶砂抗压", "KYQDPJZ", {{"SJPZ", "0"}, {"SJQD", "C30"}, {"SCCCLX", "<null>"}}},
        {63, "建筑砂浆抗压", "KYQDPJZ", {{"SJType", "JZSJ"}, {"DJQD", "C30"}, {"SJQD", "<null>"}}},
        {69, "水泥净浆抗压", "KYQDCDZ", {{"SJKYQD", "30"}, {"SNPZ", "0"}, {"KYHZ", "675.3"}, {"PHHZ", "<null>"}}},
        {70, "公路岩体抗压", "KYQDCDZ", {{"GCJMMJ", "5.00"}, {"SCCCLX", "0"}, {"SJKYQD", "30"}, {"KYQD", "30.0"}}},
        {75, "水泥砂浆抗压", "KYQDPJZ", {{"SJType", "SNJS"}, {"DJQD", "C30"}}},
        {140, "喷射混凝土抗压", "PJKYQD", {{"SCCCLX", "1"}, {"SJQD", "C30"}}},
    };
    for (const auto& c : cases) {
        RunSql(Queue(), "delete from upLoadData");
        CurExpType.TypeSign1 = c.code;
        End(ids[0], 1);
        const std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), 1u) << c.code;
        EXPECT_EQ(Text(rows[0], "SYMC"), QString::fromUtf8(c.name)) << c.code;
        EXPECT_EQ(Text(rows[0], c.column), "31.2") << c.code;
        EXPECT_EQ(Text(rows[0], "CanUL"), "1") << c.code;
        ExpectColumns(rows[0], c.columns, std::to_string(c.code).c_str());
    }
    // A code without a layout: a row without name or results, never released.
    RunSql(Queue(), "delete from upLoadData");
    CurExpType.TypeSign1 = 64;
    End(ids[0], 1);
    ExpectColumns(Rows()[0], {{"SYMC", "<null>"}, {"PHHZ", "<null>"}, {"CanUL", "0"}, {"SJBH", "1"}}, "64");
}

TEST_F(VlqpGroupTest, ACompressionReuploadEditsTheRowOfItsSpecimenNumber)
{
    const QStringList ids = ConcreteGroup("C-4", "30.4");
    PressGroupCanCalc = 1; // the group was evaluated: every further end releases it
    End(ids[1], 2);
    ASSERT_EQ(Text(Rows()[0], "CanUL"), "1");
    UploadS1CompressAgain(Record(ids[0], 1, 3));
    UploadS1CompressAgain(Record(ids[1], 2, 3));
    std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Text(rows[0], "SJBH"), "2");
    EXPECT_EQ(Text(rows[0], "SYRQ"), "2024-04-02 09:00:00");
    EXPECT_EQ(Text(rows[0], "SYSJ"), "2024-04-02 09:00:00");
    EXPECT_EQ(Text(rows[0], "CanUL"), "0") << "held again until the group's last specimen";
    EXPECT_EQ(Text(rows[0], "pData"), "0.50,200.0000;1.00,400.0000;");
    EXPECT_EQ(Text(rows[1], "pData"), "<null>");
    UploadS1CompressAgain(Record(ids[2], 3, 3));
    ExpectReleased(3, "PJKYQD", "30.4");
}

// ---- flexure ----

TEST_F(VlqpGroupTest, BeamRowsTakeTheForceInKilonewtonsAndAreReleasedTogether)
{
    MakeGroup(kBeamID, "B-1", 3);
    ASSERT_EQ(CurExpType.ExpType, "抗折试验");
    ASSERT_EQ(CurExpType.TypeSign1, 81);
    AddGroupParam("试件规格(mm)", "150*150*550");
    AddGroupParam("试件龄期(天)", "28");
    AddGroupParam("修正系数", "");
    AddGroupParam("跨距(mm)", "450");
    AddGroupParam("宽度(mm)", "150");
    const char* forces[] = {"12340", "*abc", "13005"};
    QStringList ids;
    for (int n = 1; n <= 3; ++n) {
        AddGroupParam(QString("试件%1力值(N)").arg(n), forces[n - 1]);
        AddGroupParam(QString("试件%1强度(MPa)").arg(n), n == 2 ? "*4.5" : "4.6");
        ids << AddSpecimen(n, {});
        StoreDate(ids.back(), "2024-05-01 10:00:00");
    }
    AddGroupParam("有效强度(MPa)", "4.6");
    for (int n = 1; n <= 3; ++n)
        End(ids[n - 1], n);
    std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    ExpectColumns(rows[0],
                  {{"SYMC", "普通混凝土抗折"}, {"SCCCLX", "0"}, {"SCCC", "150*150*550"}, {"LQ", "28"}, {"SJQD", "0"},
                   {"PHHZ", "12.34"}, {"KYQD", "4.6"}, {"KWLQDZ", "4.6"}, {"KWLQDCDZ", "4.6"}, {"BZSJKWLQD", "4.6"},
                   {"ZZJKD", "450"}, {"JMKD", "150"}, {"JMGD", "0"}, {"DLMSFWYJHDWC", ""}, {"SJBH", "1"},
                   {"pData", "<null>"}, {"CanUL", "1"}, {"KZQDPJZ", "4.6"}},
                  "specimen 1");
    EXPECT_EQ(Text(rows[1], "PHHZ"), "0");
    EXPECT_EQ(Text(rows[1], "KYQD"), "4.5");
    EXPECT_EQ(Text(rows[2], "PHHZ"), "13.01");
    EXPECT_NE(Text(rows[0], "SYRQ"), "2024-05-01 10:00:00") << "the end of a specimen is dated now";

    // The re-upload of specimen 2 finds its row by its number.
    UploadS1Flexure(Record(ids[1], 2, 3));
    rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Text(rows[1], "SYRQ"), "2024-05-01 10:00:00");
    EXPECT_EQ(Text(rows[1], "CanUL"), "0");
}

// The end of a beam tested again once its group was released (the specimen number
// below the count): its row is edited and the whole group released again with the
// group's new value. Another age of the same number stays as it was.
TEST_F(VlqpGroupTest, ABeamTestedAgainInAReleasedGroupReleasesTheGroupAgain)
{
    MakeGroup(kBeamID, "B-2", 3);
    AddGroupParam("试件龄期(天)", "28");
    QStringList ids;
    for (int n = 1; n <= 3; ++n) {
        AddGroupParam(QString("试件%1强度(MPa)").arg(n), "4.6");
        ids << AddSpecimen(n, {});
    }
    AddGroupParam("有效强度(MPa)", "4.6");
    RunSql(Queue(), "insert into upLoadData (SYBH, SYMC, LQ, SJBH, CanUL, KZQDPJZ) "
                    "values ('B-2', '普通混凝土抗折', '7', '1', 0, '3.9')");
    for (int n = 1; n <= 3; ++n)
        End(ids[n - 1], n);
    for (const char* sql : {"update SeriesParam set pValue = '5.2' where pName = '试件2强度(MPa)'",
                            "update SeriesParam set pValue = '4.8' where pName = '有效强度(MPa)'"})
        RunSql(CurGroupDbPath(), sql);
    End(ids[1], 2);
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    for (const Row& r : rows) {
        const bool otherAge = Text(r, "LQ") == "7";
        EXPECT_EQ(Text(r, "CanUL"), otherAge ? "0" : "1") << Text(r, "SJBH").toStdString();
        EXPECT_EQ(Text(r, "KZQDPJZ"), otherAge ? "3.9" : "4.8") << Text(r, "SJBH").toStdString();
        if (!otherAge)
            EXPECT_EQ(Text(r, "KYQD"), Text(r, "SJBH") == "2" ? "5.2" : "4.6");
    }
}

// ---- helpers ----

TEST_F(VlqpTest, GroupParameterOrZeroAndTheNumberOfAStrengthClass)
{
    MakeRebarGroup("H-1", 1);
    AddGroupParam("牌号", " HRB500E ");
    AddGroupParam("接头形式", "");
    EXPECT_EQ(GetSeriesParamValueOrZero("牌号"), "HRB500E");
    EXPECT_EQ(GetSeriesParamValueOrZero("接头形式"), "");
    EXPECT_EQ(GetSeriesParamValueOrZero("直径'--"), "0");
    const std::pair<const char*, const char*> cases[] = {
        {"C30", "30"}, {"M7.5", "7.5"}, {"", "0"}, {"  ", "0"}, {"无", ""}, {" MU 15 ", "15"}, {"C25/30", "2530"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ExtractNumberChars(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

} // namespace
