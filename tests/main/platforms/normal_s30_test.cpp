// Platform 30: a header per group and test in Test_Collect_Info, a row per specimen
// with its chart picture in Press_Collect_Detail.
#include "main/platforms/normal_fixture.h"
#include "main/platforms/ui/normal_exporters.h"

namespace {

// Drives one specimen after another through ending and upload on platform 30, then reads the
// written rows back with Rows. The tests index those rows by position, so they count on oldest
// first.
class S30Test : public NormalFixture {
protected:
    void SetUp() override
    {
        NormalFixture::SetUp();
        ULServer = 30;
        RegisterNormalExporters();
    }
    // Every value follows from n, so a row can be traced to its specimen: n = 1 gives yield 81,
    // maximum 111 and a curve ending at 40000; n = 3 gives 83, 113 and 120000. The id is returned
    // for tests that change the specimen and end it again.
    QString EndTensile(int n)
    {
        const QString id = AddSpecimen(n, {QStringLiteral("直径=16"), QStringLiteral("下屈服力=%1").arg(80 + n),
                                           QStringLiteral("最大力=%1").arg(110 + n)});
        // The curve grows with n so that two specimens draw different pictures; the comparison of
        // Image1 between rows relies on it.
        AddCurve(id, {{0.5, 20000.0 * n}, {1.0, 40000.0 * n}});
        EndSpecimen(id, n, 40000.0 * n, 2, 1);
        UploadResults();
        return id;
    }
    // A JPEG starts with FF D8 and ends with FF D9, so a picture cut short fails on its tail. A
    // null value becomes an empty array and fails on the size.
    static bool IsJpeg(const QVariant& blob)
    {
        const QByteArray b = blob.toByteArray();
        return b.size() > 1000 && b.startsWith("\xFF\xD8") && b.endsWith("\xFF\xD9");
    }
};

TEST_F(S30Test, HeaderStaysOpenUntilTheLastSpecimenAndAFinishedGroupGetsANewOne)
{
    // Three specimens belong to the group, so two endings must leave the header open and the third
    // must close it.
    MakeRebarGroup(QStringLiteral("GJ-30"), 3);
    EndTensile(1);
    EndTensile(2);
    auto headers = Rows("Test_Collect_Info");
    auto details = Rows("Press_Collect_Detail");
    // Stops here on a wrong count, because the lines below index into the vector.
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].value("Is_End").toInt(), 0);
    EXPECT_EQ(headers[0].value("Test_Code").toString(), "GJ-30");
    EXPECT_EQ(headers[0].value("Table_Name").toString(), "Press_Collect_Detail");
    EXPECT_EQ(headers[0].value("Diam").toString(), "16");
    EXPECT_TRUE(headers[0].value("Num").isNull());
    // The specimen that opened the header gives its times; the clock the creation.
    EXPECT_EQ(headers[0].value("Test_Begin_Date").toString(), "2024-03-05 09:11:05");
    EXPECT_EQ(headers[0].value("Test_End_Date").toString(), "2024-03-05 09:12:07");
    EXPECT_EQ(headers[0].value("Upload_Date").toString(), "2024-03-05 09:30:00");
    EXPECT_EQ(headers[0].value("Upload").toInt(), 0);
    ASSERT_EQ(details.size(), 2u);

    // Moving the clock shows where the closing time comes from: Test_End_Date goes from the first
    // specimen's 09:12:07 to 09:45:00, the time of the closing upload.
    now_ = QDateTime(QDate(2024, 3, 5), QTime(9, 45, 0));
    EndTensile(3);
    headers = Rows("Test_Collect_Info");
    details = Rows("Press_Collect_Detail");
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].value("Is_End").toInt(), 1);
    EXPECT_EQ(headers[0].value("Test_End_Date").toString(), "2024-03-05 09:45:00");
    ASSERT_EQ(details.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QVariantMap& d = details[size_t(i)];
        // The rows of all three specimens hang on the one header through its Id, including the two
        // written while it was still open.
        EXPECT_EQ(d.value("Test_Collect_Id").toLongLong(), headers[0].value("Id").toLongLong());
        EXPECT_EQ(d.value("Group_No").toInt(), i + 1);
        EXPECT_EQ(d.value("Samp_No").toInt(), i + 1);
        EXPECT_EQ(d.value("Yield_Load").toString(), QString::number(81 + i));
        EXPECT_EQ(d.value("Max_Load").toString(), QString::number(111 + i));
        EXPECT_TRUE(IsJpeg(d.value("Image1"))) << i;
    }
    // Each row holds its own specimen's picture.
    EXPECT_NE(details[0].value("Image1").toByteArray(), details[2].value("Image1").toByteArray());

    // The finished group tested again: a new header.
    EndTensile(1);
    headers = Rows("Test_Collect_Info");
    ASSERT_EQ(headers.size(), 2u);
    // One of three specimens is in again, so the second header is open like the first one was.
    EXPECT_EQ(headers[1].value("Is_End").toInt(), 0);
    EXPECT_EQ(Rows("Press_Collect_Detail").back().value("Test_Collect_Id").toLongLong(), headers[1].value("Id").toLongLong());
}

TEST_F(S30Test, SpecimenAgainOverwritesItsRowUnderTheOpenHeader)
{
    MakeRebarGroup(QStringLiteral("GJ-31"), 3);
    EndTensile(1);
    const QString second = EndTensile(2);
    // Ending the specimen again passes the same force of 80000, so the change from 112 to 99 can
    // come only from the stored parameter being read anew.
    RunSql(CurGroupDbPath(), QStringLiteral("update sampleParam set ParamValue = '99' where sampleID = ? and ParamName = '最大力'"),
           {second});
    EndSpecimen(second, 2, 80000, 2, 1);
    UploadResults();
    const auto details = Rows("Press_Collect_Detail");
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[1].value("Max_Load").toString(), "99");
    EXPECT_EQ(Rows("Test_Collect_Info").size(), 1u);
}

TEST_F(S30Test, OneGroupNumberInTwoTestsGetsTwoHeaders)
{
    MakeRebarGroup(QStringLiteral("P-7"), 2);
    // One of two specimens is ended, so the header of the rebar group is still open when the
    // concrete group uploads. Matching on the number P-7 alone would hang the cube's row under it.
    EndTensile(1);
    MakeGroup(kConcreteID, QStringLiteral("P-7"), 3);
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"试件规格(mm)", "150×150×150"}, {"强度等级", "C30"}, {"修正系数", "1.0"}, {"试件品种", "普通混凝土"}})
        AddGroupParam(QString::fromUtf8(name), QString::fromUtf8(value));
    const QString id = AddSpecimen(1, {QStringLiteral("最大力=812.5")});
    EndSpecimen(id, 1, 812500, 0, 0);
    UploadResults();

    const auto headers = Rows("Test_Collect_Info");
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[1].value("Test_Code").toString(), "P-7");
    EXPECT_EQ(headers[1].value("Num").toString(), "3");
    EXPECT_EQ(headers[1].value("Size").toString(), "150×150×150");
    EXPECT_EQ(headers[1].value("Streng").toString(), "C30");
    EXPECT_EQ(headers[1].value("MLvl").toString(), "C30");
    EXPECT_EQ(headers[1].value("Fix").toString(), "1.0");
    EXPECT_EQ(headers[1].value("Mtype").toString(), "普通混凝土");
    EXPECT_TRUE(headers[1].value("Diam").isNull());
    const auto details = Rows("Press_Collect_Detail");
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[1].value("Test_Collect_Id").toLongLong(), headers[1].value("Id").toLongLong());
    EXPECT_EQ(details[1].value("Max_Load").toString(), "812.5");
    // No curve: no picture, rather than the one the previous specimen left.
    EXPECT_TRUE(details[1].value("Image1").isNull());
}

TEST_F(S30Test, FlexuralMaximumInKilonewtons)
{
    MakeGroup(kBeamID, QStringLiteral("KZ-30"), 3);
    const QString id = AddSpecimen(1, {QStringLiteral("最大力=99")});
    // The force of 41234.5 N becomes 41.2345 kN and is written as 41.23; the stored parameter 99
    // must not appear.
    EndSpecimen(id, 1, 41234.5, 0, 0);
    UploadResults();
    EXPECT_EQ(Rows("Press_Collect_Detail")[0].value("Max_Load").toString(), "41.23");
}

} // namespace
