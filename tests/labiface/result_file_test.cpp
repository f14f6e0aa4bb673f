// The result table a test builds and the result file written from it, byte by byte.
#include <gtest/gtest.h>

#include <QDir>

#include "labiface/result_table.h"
#include "labiface/vo_test_support.h"

using namespace vo;
namespace tr = vo::test_result;

namespace {

// The twelve columns of the result file: name, width, the offset the file declares.
const struct {
    const char* name;
    int width;
    int offset;
} kColumns[] = {{"SYXH", 6, 1}, {"XMBH", 11, 7}, {"LBDH", 3, 18}, {"XH", 3, 21},  {"GGXH", 14, 24}, {"ZDL", 6, 38},
                {"QFL", 6, 44}, {"SC", 11, 50},  {"GH", 7, 61},   {"LQ", 4, 68}, {"RQ", 11, 72},   {"SJ", 9, 83}};

// Header and descriptors of a result file written on 2024-03-05 with `count`
// records, and the line feed that ends the header.
QByteArray ExpectedHeader(int count)
{
    QByteArray h(34, '\0');
    h[0] = 0x03;
    h[1] = 24; // 2024 - 2000
    h[2] = 3;
    h[3] = 5;
    h[4] = char(count);
    h[8] = char(0xA3); // 419
    h[9] = 0x01;
    h[10] = 92;
    for (const auto& c : kColumns) {
        QByteArray d(32, '\0');
        d.replace(0, int(strlen(c.name)), c.name);
        d[11] = 'C';
        d[12] = char(c.offset);
        d[16] = char(c.width);
        h += d;
    }
    h += '\n';
    return h;
}

// One field's bytes in a record: the value, blanks up to width - 1, a zero.
QByteArray Value(const std::string& v, int width)
{
    QByteArray b = QByteArray::fromStdString(v).leftJustified(width - 1, ' ', true);
    return b + '\0';
}

ResultRecord Specimen(const char* kindAndNumber, const char* xh)
{
    ResultRecord r;
    r.Set(tr::KindAndXMBH, kindAndNumber).Set(tr::XH, xh);
    return r;
}

} // namespace

class VoResultTable : public VoModuleTest {
protected:
    void SetUp() override
    {
        Load();
        dm_->StartTest("T1");
    }
    const std::vector<ResultRow>& Rows() { return dm_->Table().Rows(); }
};

TEST_F(VoResultTable, KindLettersGiveTheKindNumber)
{
    const struct {
        const char* s;
        std::string sc;
        const char* lbdh;
        std::string keptSc;
    } cases[] = {
        {"sn001", "kz", "05", ""},
        {"sn002", Gbk("抗折"), "05", ""},
        {"sn003", Gbk("抗压"), "04", ""},
        {"yj004", "Kz", "18", ""},
        {"yj005", "", "17", ""},
        {"hn006", Gbk("抗压"), "01", Gbk("抗压")},
        {"gj007", "lashen", "07", "lashen"},
        {"zq008", "", "10", ""},
        {"jx009", "x", "13", "x"}, // a kind the table does not hold
    };
    for (const auto& c : cases) {
        ResultRecord r = Specimen(c.s, "1");
        r.Set(tr::SC, c.sc);
        ASSERT_TRUE(dm_->PutTestData(r.bytes.data())) << c.s;
        const ResultRow& row = Rows().back();
        EXPECT_EQ(row.LBDH, c.lbdh) << c.s;
        EXPECT_EQ(row.SC, c.keptSc) << c.s;
        EXPECT_EQ(row.XMBH, std::string(c.s + 2)) << c.s;
    }
    EXPECT_EQ(Rows().size(), std::size(cases));
}

TEST_F(VoResultTable, ASpecimenReportedAgainReplacesItsRow)
{
    dm_->SetupGH("op1");
    ResultRecord first = Specimen("sn2024-1", "1");
    first.Set(tr::ZDL, "40.1").Set(tr::SC, "kz");
    ASSERT_TRUE(dm_->PutTestData(first.bytes.data()));
    ASSERT_TRUE(dm_->PutTestData(Specimen("sn2024-1", "2").bytes.data()));

    dm_->SetupGH("op2");
    ResultRecord again = Specimen("sn2024-1", "1");
    again.Set(tr::ZDL, "41.7").Set(tr::SC, "kz");
    ASSERT_TRUE(dm_->PutTestData(again.bytes.data()));
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(Rows()[0].ZDL, "41.7");
    EXPECT_EQ(Rows()[0].GH, "op2");

    // Kind letters in upper case are the same kind: the row is updated, not doubled.
    ResultRecord upper = Specimen("SN2024-1", "1");
    upper.Set(tr::ZDL, "42.0").Set(tr::SC, "KZ");
    ASSERT_TRUE(dm_->PutTestData(upper.bytes.data()));
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(Rows()[0].ZDL, "42.0");
    EXPECT_EQ(Rows()[0].LBDH, "05");

    // The sample number after the letters still compares exactly.
    ASSERT_TRUE(dm_->PutTestData(Specimen("snABC", "1").bytes.data()));
    ASSERT_TRUE(dm_->PutTestData(Specimen("snabc", "1").bytes.data()));
    EXPECT_EQ(Rows().size(), 4u);

    // A kind outside the table is stored under number 13, whose letters are "xx":
    // its second report is not recognised as the same specimen.
    ASSERT_TRUE(dm_->PutTestData(Specimen("jx77", "1").bytes.data()));
    ASSERT_TRUE(dm_->PutTestData(Specimen("jx77", "1").bytes.data()));
    EXPECT_EQ(Rows().size(), 6u);

    // A new test starts with an empty table.
    dm_->StartTest("T2");
    EXPECT_TRUE(Rows().empty());
}

TEST_F(VoResultTable, NothingIsStoredOrWrittenBeforeStartTest)
{
    Load(); // a fresh load: no StartTest yet
    EXPECT_FALSE(dm_->PutTestData(Specimen("hn1", "1").bytes.data()));
    EXPECT_FALSE(dm_->EndTest());
    EXPECT_TRUE(dm_->Table().Rows().empty());
    EXPECT_EQ(Log().count(QStringLiteral("请先执行函数StartTest!")), 2) << Log().toStdString();
    EXPECT_FALSE(QFile::exists(PathOf("votemp.dbf")));
}

TEST(VoResultFile, EmptyTableGivesHeaderAndTwoLineFeeds)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("votemp.dbf").toStdString();
    RxMemoryData table;
    table.Open();
    std::string reason;
    ASSERT_TRUE(WriteResultFile(table, path, FixedNow(), &reason)) << reason;
    const QByteArray file = FileBytes(QString::fromStdString(path));
    ASSERT_EQ(file.size(), 420);
    EXPECT_EQ(file, ExpectedHeader(0) + '\n');
}

TEST(VoResultFile, RowsAreWrittenInTextOrderOfTheirSpecimenNumber)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("votemp.dbf").toStdString();
    RxMemoryData table;
    table.Open();
    const char* order[] = {"2", "10", "1"};
    for (const char* xh : order) {
        ResultRecord r = Specimen("hnAbC01", xh);
        r.Set(tr::GGXH, "150*150").Set(tr::ZDL, "512.3").Set(tr::SC, Gbk("抗压"));
        r.Set(tr::LQ, "28").Set(tr::RQ, "2024-03-05").Set(tr::SJ, "09:30:00");
        ASSERT_TRUE(table.Put(r.bytes.data(), "0123456789"));
    }
    std::string reason;
    ASSERT_TRUE(WriteResultFile(table, path, FixedNow(), &reason)) << reason;
    const QByteArray file = FileBytes(QString::fromStdString(path));
    ASSERT_EQ(file.size(), 419 + 3 * 92 + 1);
    EXPECT_EQ(file.left(419), ExpectedHeader(3));
    EXPECT_EQ(uint8_t(file.back()), 0x1A);

    const char* written[] = {"1", "10", "2"};
    for (int n = 0; n < 3; ++n) {
        QByteArray record;
        record += Value(std::to_string(n + 1), 6);
        record += Value("abc01", 11); // sample numbers go out in lower case
        record += Value("01", 3);
        record += Value(written[n], 3);
        record += Value("150*150", 14);
        record += Value("512.3", 6);
        record += Value("", 6);
        record += Value(Gbk("抗压"), 11);
        record += Value("012345", 7); // a 10-character number keeps 6
        record += Value("28", 4);
        record += Value("2024-03-05", 11);
        record += Value("09:30:00", 9);
        record += '\0';
        ASSERT_EQ(record.size(), 92);
        EXPECT_EQ(file.mid(419 + n * 92, 92).toHex(' '), record.toHex(' ')) << "record " << n + 1;
    }
}

TEST(VoResultFile, AFileThatCannotBeWrittenSaysWhy)
{
    QTemporaryDir dir;
    // A folder where the file should be: no user, root included, can write it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("votemp.dbf")));
    RxMemoryData table;
    table.Open();
    std::string reason;
    EXPECT_FALSE(WriteResultFile(table, dir.filePath("votemp.dbf").toStdString(), FixedNow(), &reason));
    EXPECT_NE(reason.find("Is a directory"), std::string::npos) << reason;
}
