// Template files: the line cipher, reading, writing and the starter template.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <unistd.h>

#include "report/report_error.h"
#include "report/template_file.h"

using namespace rpt;

namespace {

QString Enc(const QString& plain, quint16 seed = 0x1234)
{
    return EncipherLine(plain, kTemplateKey, seed);
}

void WriteRaw(const QString& path, const QStringList& lines)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& l : lines)
        f.write(l.toLatin1() + "\r\n");
}

// Entries as the designer writes them.
const QString kGrid1 = QStringLiteral("grd_1=1(|)94(|)120(|)396(|)180(|)2(|)2(|)4(|)pg_1");
const QString kGrid2 = QStringLiteral("grd_2=2(|)94(|)200(|)396(|)260(|)2(|)2(|)4(|)pg_1");
const QString kCell = QStringLiteral("cel_1_A1=1(|)A1(|)94(|)120(|)245(|)150(|)nil(|)-1(|)1(|)1(|)nil(|)pg_1(|)0(|)0(|)0(|)0");

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ReportCipher, KnownVectors)
{
    EXPECT_EQ(Enc("01grd_1=1"), "12341214122412FD134213CB14451402145314E1");
    EXPECT_EQ(EncipherLine("A", kTemplateKey, 0xFFFF), "FFFF0031");
    EXPECT_EQ(DecipherLine("12341214122412fd134213cb14451402145314e1", kTemplateKey), QString("01grd_1=1"));
    EXPECT_EQ(DecipherLine("FFFF0031", kTemplateKey), QString("A"));
    EXPECT_EQ(Enc("").size(), 4);
    EXPECT_EQ(DecipherLine("", kTemplateKey), QString());
    EXPECT_EQ(DecipherLine("1234", kTemplateKey), QString());
    // Cut short or not hexadecimal: damaged, never read past the end.
    EXPECT_FALSE(DecipherLine("1234121412", kTemplateKey).has_value());
    EXPECT_FALSE(DecipherLine("12341214122G", kTemplateKey).has_value());
}

TEST(ReportCipher, RandomLinesRoundTrip)
{
    QRandomGenerator rng(7);
    for (int i = 0; i < 300; ++i) {
        QString line;
        const int n = rng.bounded(0, 80);
        for (int k = 0; k < n; ++k)
            line += QChar(char16_t(rng.bounded(1, 65535))); // code units 1 … 65534
        const QString a = Encrypkey(line, kTemplateKey);
        ASSERT_EQ(a.size(), 4 * (n + 1));
        ASSERT_EQ(DecipherLine(a, kTemplateKey), line);
        ASSERT_EQ(DecipherLine(a.toLower(), kTemplateKey), line);
    }
    // Seeds differ from call to call; both decipher alike.
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i)
        seen << Encrypkey("01grd_1=1", kTemplateKey);
    EXPECT_GT(seen.size(), 1);
    EXPECT_FALSE(CipherCarries(QString(QChar(u'\0'))));
    EXPECT_FALSE(CipherCarries(QString(QChar(char16_t(0xFFFF)))));
}

TEST(ReportTemplateFile, ListsInAnyOrderAndUnknownNumbersSkipped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.tsr");
    WriteRaw(path, {Enc("07" + kCell), Enc("00grd_9=skip"), Enc("01" + kGrid1), Enc("12x=skip"),
                    Enc("11pg_1=793(|)1122(|)94(|)94(|)94(|)94").toLower(), Enc("01" + kGrid2)});
    ReportModel m;
    m.pagesizelist.put("pg_9", "old");
    readfile(m, path);
    EXPECT_EQ(m.gridslist.lines(), (QStringList{kGrid1, kGrid2}));
    EXPECT_EQ(m.basecells.lines(), QStringList{kCell});
    EXPECT_EQ(m.pagesizelist.lines(), QStringList{"pg_1=793(|)1122(|)94(|)94(|)94(|)94"});
    for (int n = 2; n <= 10; ++n)
        EXPECT_EQ(m.listByNumber(n)->empty(), n != 7) << n;
}

TEST(ReportTemplateFile, DamagedLineStopsWithFileAndLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.tsr");
    const QString cut = Enc("01" + kGrid2).left(14);
    // Lines that do not decipher, and entries whose fields every later step converts
    // but which do not convert (a whole line where a number belongs, fields missing).
    const QString bad[] = {cut,
                           Enc("x1grd=1"),
                           Enc(""),
                           "12ZZ3456",
                           Enc("02cel_1_A1=01grd_1=1"),
                           Enc("07cel_1_A1=1(|)A1(|)94"),
                           Enc("06grd_2=2(|)94(|)x(|)396(|)180(|)2(|)2(|)4(|)pg_1"),
                           Enc("09LD_1_A2=LD_1_A2(|)@最大力(|)宋体(|)大(|)1,2,3,4(|)0(|)0(|)0(|)1(|)1(|)0"),
                           Enc("10hd_m_2=hd_m_2(|)只有两个字段"),
                           Enc("11pg_1=793(|)1122(|)94"),
                           // Pages no printer or PDF takes: at most 200 inches a side.
                           Enc("11pg_1=2000000000(|)100000(|)94(|)94(|)94(|)94"),
                           Enc("11pg_1=793(|)19201(|)94(|)94(|)94(|)94"),
                           Enc("11pg_1=793(|)1122(|)94(|)-2(|)94(|)94"),
                           Enc("04lg_1=a(|)30(|)178(|)84(|)logo.bmp")};
    for (const QString& line : bad) {
        WriteRaw(path, {Enc("01" + kGrid1), line, Enc("01" + kGrid2)});
        ReportModel m;
        try {
            readfile(m, path);
            ADD_FAILURE() << "no error for " << DecipherLine(line, kTemplateKey).value_or(line).toStdString();
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.text().contains(path));
            EXPECT_TRUE(e.text().contains(QStringLiteral("第 2 行已损坏"))) << e.text().toStdString();
        }
        EXPECT_EQ(m.gridslist.lines(), QStringList{kGrid1});
    }
    ReportModel m;
    EXPECT_THROW(readfile(m, dir.filePath("missing.tsr")), ReportError);
}

// The shipped tensile record cut at each of its line ends, and within its last line
// at a group of digits: every line that is there reads, and yet the file is damaged
// (the data labels of the specimen row, the heads or the page size are missing).
TEST(ReportTemplateFile, ATemplateCutShortAnywhereIsDamaged)
{
    QFile shipped(QStringLiteral(XOV_HOME_DIR "/Bin/templet/物理力学试验记录.tsr"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = shipped.readAll().split('\n');
    ASSERT_EQ(lines.size(), 128); // 127 lines and nothing after the last line end
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.tsr");
    const auto write = [&path](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    QByteArray kept;
    for (int n = 1; n <= 127; ++n) {
        kept += lines[n - 1] + '\n';
        write(kept);
        ReportModel m;
        if (n == 127) {
            readfile(m, path); // the whole file
            EXPECT_EQ(m.pagesizelist.size(), 1);
            break;
        }
        try {
            readfile(m, path);
            ADD_FAILURE() << "a template of its first " << n << " lines was read";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.text().contains(path) && e.text().contains(QStringLiteral("已损坏")) &&
                        e.text().contains(QStringLiteral("第 %1 行后中断").arg(n)))
                << e.text().toStdString();
        }
    }
    // The page-size line cut after its "9" of the last "94": it deciphers, but has no line end.
    write(kept.left(kept.size() - 2 - 4));
    ReportModel m;
    EXPECT_THROW(readfile(m, path), ReportError);
    // A page named by a cell with no size of its own: the page list was cut within.
    write(kept + EncipherLine("02cel_9_A1=9(|)A1(|)94(|)120(|)245(|)150(|)nil(|)-1(|)1(|)1(|)nil(|)pg_2(|)0(|)0(|)0(|)0",
                              kTemplateKey, 7)
                     .toLatin1() +
          "\r\n");
    EXPECT_THROW(readfile(m, path), ReportError);
}

TEST(ReportTemplateFile, WriteReadRoundTripWithCrlfInListOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.tsr");
    ReportModel m;
    m.pagesizelist.clear();
    m.lb_datas.put("LD_1_B2", "LD_1_B2(|)@it's(|)宋体(|)10(|)1,2,3,4(|)0(|)0(|)0(|)1(|)1(|)0");
    m.gridslist.put("grd_1", "1(|)0(|)0(|)1(|)1(|)1(|)1(|)1(|)pg_1");
    m.basegrids.put("grd_1", "1(|)0(|)0(|)1(|)1(|)1(|)1(|)1(|)pg_1");
    m.headlist.put("hd_m_1", "hd_m_1(|)报表(|)宋体(|)16(|)0(|)0(|)1(|)0(|)0(|)2(|)2(|)0");
    // The largest page a PDF takes, 200 inches a side; a margin of 0 mm is stored as -1.
    m.pagesizelist.put("pg_1", "19200(|)19200(|)-1(|)94(|)94(|)94");
    writeTemplate(m, path);
    const QByteArray raw = Bytes(path);
    EXPECT_EQ(raw.count("\r\n"), 5);
    EXPECT_EQ(raw.count('\n'), 5);
    const QStringList lines = QString::fromLatin1(raw).split("\r\n", Qt::SkipEmptyParts);
    for (const QString& l : lines)
        EXPECT_EQ(l, l.toUpper());
    EXPECT_TRUE(DecipherLine(lines[0], kTemplateKey)->startsWith("01"));
    EXPECT_TRUE(DecipherLine(lines[1], kTemplateKey)->startsWith("06"));
    EXPECT_TRUE(DecipherLine(lines[2], kTemplateKey)->startsWith("09"));
    EXPECT_TRUE(DecipherLine(lines[3], kTemplateKey)->startsWith("10"));
    EXPECT_TRUE(DecipherLine(lines[4], kTemplateKey)->startsWith("11"));
    ReportModel back;
    readfile(back, path);
    for (int n = 1; n <= 11; ++n)
        EXPECT_EQ(back.listByNumber(n)->lines(), m.listByNumber(n)->lines()) << n;
}

TEST(ReportTemplateFile, RefusedOrFailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.tsr");
    ReportModel m;
    m.gridslist.put("grd_1", "1(|)0(|)0(|)1(|)1(|)1(|)1(|)1(|)pg_1");
    writeTemplate(m, path);
    const QByteArray before = Bytes(path);

    ReportModel nul = m;
    nul.lbs_list.put("lb_1_A1", QStringLiteral("lb_1_A1(|)a") + QChar(u'\0') + "b(|)宋体(|)10(|)1,2,3,4(|)0(|)0(|)0(|)1(|)1(|)0");
    EXPECT_THROW(writeTemplate(nul, path), ReportError);
    EXPECT_EQ(Bytes(path), before);

    // A folder that cannot take the temporary file: the save fails, the file stays
    // (the superuser writes anywhere, so this half needs an ordinary user).
    if (geteuid() == 0)
        return;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    m.gridslist.put("grd_2", "2(|)0(|)0(|)1(|)1(|)1(|)1(|)1(|)pg_1");
    EXPECT_THROW(writeTemplate(m, path), ReportError);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(Bytes(path), before);
}

TEST(ReportTemplateFile, StarterTemplateIsTheEncipheredPlainLines)
{
    const QString plain = QStringLiteral(XOV_SOURCE_DIR "/install/templet/标准格式报表.txt");
    const QString tsr = QStringLiteral(XOV_HOME_DIR "/Bin/templet/标准格式报表.tsr");
    ASSERT_TRUE(QFile::exists(tsr));
    ReportModel m;
    readfile(m, tsr);
    QStringList got;
    for (int n = 1; n <= 11; ++n)
        for (const QString& e : m.listByNumber(n)->lines())
            got << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + e;
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(got, QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts));
    EXPECT_EQ(m.gridslist.size(), 2);
}

TEST(ReportTemplateFile, TsrtoolEncodesAndDecodes)
{
    QTemporaryDir dir;
    const QString tool = QStringLiteral(XOV_BINARY_DIR "/tools/tsrtool");
    QFile in(dir.filePath("p.txt"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(QStringLiteral("01grd_1=1\n03lb_1_A1=lb_1_A1(|)试件's(|)宋体\n").toUtf8());
    in.close();
    EXPECT_EQ(QProcess::execute(tool, {"encode", dir.filePath("p.txt"), dir.filePath("p.tsr")}), 0);
    EXPECT_EQ(QProcess::execute(tool, {"decode", dir.filePath("p.tsr"), dir.filePath("q.txt")}), 0);
    EXPECT_EQ(Bytes(dir.filePath("q.txt")), Bytes(dir.filePath("p.txt")));
    WriteRaw(dir.filePath("bad.tsr"), {"123456"});
    EXPECT_NE(QProcess::execute(tool, {"decode", dir.filePath("bad.tsr"), dir.filePath("x.txt")}), 0);
    EXPECT_NE(QProcess::execute(tool, {"bogus"}), 0);
}
