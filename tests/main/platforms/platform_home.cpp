/*
 * Prepares the shared state, files and database rows that the exchange's tests start from. SetUp
 * and TearDown both reset upload settings, routines and exporters, so nothing a test registers
 * there reaches the next one. MakeGroup comes before the other group helpers: it fills CurSeries
 * and creates the group's database, and AddSpecimen, AddGroupParam and AddCurve then write to the
 * path CurGroupDbPath returns. The free functions stand apart from the fixture, writing data-link
 * files, building link texts and reading back queue columns.
 */
#include "main/platforms/platform_home.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/upload_tables.h"
#include "platform/db.h"
#include "platform/system.h"

void WriteUdl(const QString& path, const QString& link)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n") + link +
                         QStringLiteral("\r\n");
    // These two bytes are the little-endian mark; the literal's closing zero is not written.
    f.write("\xFF\xFE");
    // size() counts 16-bit units, so the byte count is twice that: the 7 characters of [oledb]
    // take 14 bytes.
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QStringList QueueColumn(const QString& table, const QString& column, const QString& orderBy)
{
    QStringList out;
    // Table and column names cannot be bound as SQL values, so they are pasted in as given and
    // must be valid identifiers.
    QSqlQuery q = RunSql(UploadQueueDbPath(), QStringLiteral("select %1 from %2 order by %3").arg(column, table, orderBy));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QString MsdasqlLink(const QString& odbc, const QString& user, const QString& password)
{
    // The quotes around the ODBC text keep its own semicolons inside Extended Properties.
    return QStringLiteral("Provider=MSDASQL.1;Password=%1;Persist Security Info=True;User ID=%2;"
                          "Extended Properties=\"%3\"")
        .arg(password, user, odbc);
}

void PlatformHome::SetUp()
{
    ShellApp();
    StarterHomeTest::SetUp();
    ResetUploadSettings();
    ClearPlatformRoutines();
    Exporters().Clear();
    MhxcChosenGroupNo.clear();
    MhxcGroupListJson.clear();
    QDir().mkpath(Path("shangchuan"));
}

void PlatformHome::TearDown()
{
    CloseAllPlatformDbs();
    ClearPlatformRoutines();
    Exporters().Clear();
    Dispatch = {};
    ResetUploadSettings();
    StarterHomeTest::TearDown();
}

QString PlatformHome::PzSetText() const
{
    QFile f(PzSetIniPath());
    // A file that cannot be opened reads as an empty text, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QSet<QString> PlatformHome::PzSetKeys() const
{
    // Key ULServer in section SC_Flag becomes "SC_Flag/ULServer".
    QSet<QString> out;
    const plat::IniFile ini = PzSet();
    for (const QString& s : ini.readSections())
        for (const QString& k : ini.readSection(s))
            out << s + u'/' + k;
    return out;
}

QString PlatformHome::StubProgram(const QString& rel, const QString& body)
{
    return WriteShellProgram(Path(rel), body);
}

void PlatformHome::MakeRebarGroup(const QString& seriesName, int count)
{
    MakeGroup(kRebarID, seriesName, count);
}

void PlatformHome::MakeGroup(const char* expID, const QString& seriesName, int count)
{
    OpenType(expID);
    CurSeries.SeriesID = plat::NewGuid();
    CurSeries.SeriesName = seriesName;
    CurSeries.SampleCount = count;
    const QString db = CurGroupDbPath();
    // The copied template brings the tables that the inserts here and in the other helpers rely
    // on.
    QFile::copy(TypeParamFolder(CurExpType.DirName) + "ExpResult.mdb", db);
    TypeDb.Series = db;
    // The count is only recorded; specimen rows come from AddSpecimen.
    RunSql(db, "insert into SeriesInfo (SeriesID, SeriesName, SampleTotal) values (?, ?, ?)",
           {CurSeries.SeriesID, seriesName, count});
}

QString PlatformHome::AddSpecimen(int number, const QStringList& params)
{
    const QString id = plat::NewGuid();
    const QString db = CurGroupDbPath();
    RunSql(db, "insert into sampleInfo (SeriesID, SampleID, SampleNo) values (?, ?, ?)",
           {CurSeries.SeriesID, id, number});
    for (const QString& p : params) {
        // Splits at the first equals sign, so "a=b=c" gives name "a" and value "b=c". Each entry
        // needs one.
        const int eq = p.indexOf(u'=');
        RunSql(db, "insert into sampleParam (sampleID, ParamType, ParamName, ParamValue, shape) values (?, '结果参数', ?, ?, '无关')",
               {id, p.left(eq), p.mid(eq + 1)});
    }
    // The specimen added last stays the current one.
    CurSeries.SampleID = id;
    CurSeries.SampleIndex = number;
    return id;
}

void PlatformHome::AddGroupParam(const QString& name, const QString& value)
{
    RunSql(CurGroupDbPath(), "insert into SeriesParam (SeriesID, pName, pValue) values (?, ?, ?)",
           {CurSeries.SeriesID, name, value});
}

void PlatformHome::AddCurve(const QString& sampleID, const std::vector<Point>& points)
{
    QSqlDatabase db = OpenDb(CurGroupDbPath());
    DbTransaction tx(db);
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare("insert into DataList (SampleID, DataNo, TickCount, PosiValue, LoadValue, ExtnValue) "
                          "values (?, ?, ?, ?, ?, ?)"));
    int no = 0;
    for (const Point& p : points) {
        // Values bind by position, so this order must follow the column list: posi goes before
        // load, unlike in Point.
        q.addBindValue(sampleID);
        q.addBindValue(++no);
        q.addBindValue(p.t);
        q.addBindValue(p.posi);
        q.addBindValue(p.load);
        q.addBindValue(p.extn);
        ASSERT_TRUE(q.exec());
    }
    tx.Commit();
}
