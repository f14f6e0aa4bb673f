/*
 * Runs TDM_xov against real files in the test home: a small catalogue database, data-link files,
 * experiment folders and copied templates. The catalogue tests call MakeCatalogue first, then
 * SetExpsList, which fills the shared list ActiveExpTypes, and then setLastExpsList, which fills
 * RecentExpTypes from the ExpsList table. Other inputs, such as PlatformTestCodes and CurExpType,
 * are shared state that a test assigns just before the call it checks. Failures come back in
 * different ways: an AppError, a return code of -1, or an empty or bare text.
 */
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "core_test_home.h"
#include "main/core/app_error.h"
#include "main/core/dm_xov.h"
#include "main/core/state.h"
#include "platform/db.h"

namespace {

class DmServices : public CoreHome {
protected:
    void TearDown() override
    {
        // Connections are closed before the base class tears down, so no database is still open
        // while CoreHome does its part.
        plat::CloseAllDatabases();
        CoreHome::TearDown();
    }

    // A small expInfo.mdb with just the columns the catalogue lists read.
    void MakeCatalogue()
    {
        QString err;
        QSqlDatabase db = plat::OpenDatabase(dm.TypeListDBPath(), true, &err);
        // A failed ASSERT returns from this helper only; the calling test carries on with whatever
        // was created so far.
        ASSERT_TRUE(db.isOpen()) << err.toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table ExpTypeList (ExpID text, ExpName text, TypeName text, expdesc text,"
                           " IsActive integer, expstand text, DirName text, moduleName text, reserve1 text,"
                           " deletesign integer, showOrder integer)"));
        ASSERT_TRUE(q.exec("create table ExpsList (ExpID text, ExpDate text)"));
        // Each row covers one rule. A and B are inserted against their show order, C is marked
        // deleted and D is inactive. C and D have show order 0, so they would head the list if
        // they slipped through. E has padded texts and NULL columns.
        struct Row {
            const char* id; const char* name; const char* type; const char* desc; int active;
            const char* stand; const char* dir; const char* module; const char* code; int del; int order;
        } rows[] = {
            {"A", "钢筋拉伸", "拉伸试验", "desc A", 1, "GB/T 228", "steel", "默认", "1", 0, 2},
            {"B", "混凝土抗压", "抗压试验", "", 1, "GB 50081", "concrete", "", "61", 0, 1},
            {"C", "回收的", "拉伸试验", "", 1, "", "c", "", "2", 1, 0},
            {"D", "未启用", "抗折试验", "", 0, "", "d", "", "81", 0, 0},
            {" E ", " 砂浆 ", "抗压试验", nullptr, 1, nullptr, " mortar ", nullptr, nullptr, 0, 3},
            {"F", "水泥抗折", "抗折试验", "", 1, "", "f", "", "82", 0, 4},
        };
        q.prepare("insert into ExpTypeList values (?,?,?,?,?,?,?,?,?,?,?)");
        for (const Row& r : rows) {
            // An invalid QVariant binds as SQL NULL, which keeps the null columns of E distinct
            // from the empty strings of the other rows.
            const QVariant nul;
            auto txt = [&](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : nul; };
            // The insert names no columns, so these eleven values must stay in the order of the
            // create table statement.
            for (const QVariant& v : {txt(r.id), txt(r.name), txt(r.type), txt(r.desc), QVariant(r.active),
                                      txt(r.stand), txt(r.dir), txt(r.module), txt(r.code), QVariant(r.del),
                                      QVariant(r.order)})
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }

    // Replaces the whole content of ExpsList, so cases can follow each other on one database.
    // MakeCatalogue must have created the table. The dates are zero-padded texts with the year
    // first, so sorting them as text also sorts them by time.
    void SetRecent(const std::vector<std::pair<const char*, const char*>>& rows)
    {
        QSqlDatabase db = plat::OpenDatabase(dm.TypeListDBPath());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("delete from ExpsList"));
        q.prepare("insert into ExpsList (ExpID, ExpDate) values (?, ?)");
        for (const auto& [id, date] : rows) {
            q.addBindValue(QString::fromUtf8(id));
            q.addBindValue(QString::fromUtf8(date));
            ASSERT_TRUE(q.exec());
        }
    }

    TDM_xov dm;
};

TEST_F(DmServices, ActiveTypesInShowOrderWithTrimmedFields)
{
    MakeCatalogue();
    dm.SetExpsList();
    // The order follows showOrder 1 to 4, not insertion. An entry is the ID, "=", then eight
    // fields joined by "{|}": name, type, description, active flag, standard, folder, module and
    // the reserve1 code. Empty and NULL columns keep their separators, so field positions stay
    // fixed, as in E, which ends in two empty fields.
    EXPECT_EQ(ActiveExpTypes,
              QStringList({"B=混凝土抗压{|}抗压试验{|}{|}1{|}GB 50081{|}concrete{|}{|}61",
                           "A=钢筋拉伸{|}拉伸试验{|}desc A{|}1{|}GB/T 228{|}steel{|}默认{|}1",
                           "E=砂浆{|}抗压试验{|}{|}1{|}{|}mortar{|}{|}",
                           "F=水泥抗折{|}抗折试验{|}{|}1{|}{|}f{|}{|}82"}));
    dm.SetExpsList(); // refilled, not appended
    EXPECT_EQ(ActiveExpTypes.size(), 4);
}

// The limit of five counts rows, not results. In the second case the five newest rows are A, D, A,
// C and E: D is inactive, C is deleted and the second A is a repeat, which leaves A and E. B and F
// are valid types but sit in sixth and seventh place, so they are not reached.
TEST_F(DmServices, RecentTypesFromTheFiveNewestRows)
{
    MakeCatalogue();
    dm.SetExpsList();
    struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> rows;
        QStringList ids;
    } cases[] = {
        {"three rows, newest first",
         {{"A", "2024-03-01 08:00:00"}, {"B", "2024-03-03 08:00:00"}, {"E", "2024-03-02 08:00:00"}},
         {"B", "E", "A"}},
        {"inactive and repeated rows use up looks",
         {{"A", "2024-03-10 00:00:00"}, {"D", "2024-03-09 00:00:00"}, {"A", "2024-03-08 00:00:00"},
          {"C", "2024-03-07 00:00:00"}, {"E", "2024-03-06 00:00:00"}, {"B", "2024-03-05 00:00:00"},
          {"F", "2024-03-04 00:00:00"}},
         {"A", "E"}},
        {"unknown types give nothing", {{"Z", "2024-03-10 00:00:00"}}, {}},
        {"empty table", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetRecent(c.rows);
        // The same dm serves all cases, so the list has to be rebuilt on each call: the second
        // case leaves A and E behind, and the third must end with nothing.
        dm.setLastExpsList();
        QStringList ids;
        for (const QString& e : RecentExpTypes) {
            ids << e.section('=', 0, 0);
            // The whole entry must match, not just the ID, so a recent entry can be looked up in
            // the active list by its text.
            EXPECT_TRUE(ActiveExpTypes.contains(e)) << e.toStdString();
        }
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(DmServices, MissingCatalogueIsReportedNotEmpty)
{
    // No catalogue is made in this test. The list already holds an entry, and the call must throw
    // all the same.
    ActiveExpTypes << "stale";
    EXPECT_THROW(dm.SetExpsList(), AppError);
}

TEST_F(DmServices, PlatformTestCodeOfATestName)
{
    // Entries are "code=name" and the lookup goes from name to code. Spaces are trimmed on both
    // sides of the entry and around the name asked for: " 钢筋原材" finds "GJYC= 钢筋原材 ". An entry
    // without "=" matches nothing, even when asked for by its full text.
    PlatformTestCodes = {"JSLS=钢筋拉伸", "GJYC= 钢筋原材 ", "X1=钢筋拉伸", "no separator", " HNT =混凝土"};
    struct {
        const char* name;
        const char* code;
    } cases[] = {
        {"钢筋拉伸", "JSLS"}, // two codes share the name: the first in list order
        {" 钢筋原材", "GJYC"},
        {"混凝土", "HNT"},
        {"", ""},
        {"   ", ""},
        {"砂浆", ""},
        {"no separator", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dm.GetTestTypeSign(QString::fromUtf8(c.name)), QString::fromUtf8(c.code));
    }
    PlatformTestCodes.clear();
    // The same name gave JSLS above, so the list is consulted on each call.
    EXPECT_EQ(dm.GetTestTypeSign("钢筋拉伸"), QString());
}

TEST_F(DmServices, ProviderTextOfADataLinkFile)
{
    const QString init = "SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Data Source=lab";
    // Data-link files are usually UTF-16 with a byte order mark.
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\nProvider=" + init + "\r\n";
    // Each UTF-16 code unit takes two bytes, hence size() * 2. The units are in host order, which
    // agrees with the FF FE mark on a little-endian machine.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    WriteFile("LinkDB.udl", utf16);
    EXPECT_EQ(dm.GetSQLConnString(Path("LinkDB.udl")), "Provider=" + init);

    WriteFile("plain.udl", "[oledb]\nProvider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb\n");
    EXPECT_EQ(dm.GetSQLConnString(Path("plain.udl")), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb"));
    EXPECT_EQ(dm.GetSQLConnString(Path("missing.udl")), QStringLiteral("Provider="));
}

TEST_F(DmServices, TypeFoldersAreMadeOrReported)
{
    CurExpType.DirName = QStringLiteral("钢筋拉伸");
    EXPECT_TRUE(dm.createmaindir());
    EXPECT_TRUE(QDir(Path("Experiments/钢筋拉伸/ExpParam")).exists());
    EXPECT_TRUE(QDir(Path("Experiments/钢筋拉伸/ExpData")).exists());
    EXPECT_TRUE(dm.createmaindir()); // existing folders are fine

    CurExpType.DirName = QStringLiteral("blocked");
    QDir().mkpath(Path("Experiments/blocked"));
    // A plain file holding the name ExpData keeps a folder of that name from being made, without
    // relying on permissions or disk space.
    WriteFile("Experiments/blocked/ExpData", "a file where the folder belongs");
    try {
        dm.createmaindir();
        FAIL() << "no error for a folder that cannot be made";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("无法创建试验专用目录，请检查磁盘空间是否足够或者该文件夹是否可写？"));
    }
}

TEST_F(DmServices, CopyJoinsFoldersAndNames)
{
    QDir().mkpath(Path("src"));
    QDir().mkpath(Path("dst"));
    WriteFile("src/ExpResult.mdb", "template");
    EXPECT_EQ(dm.copyfile1(Path("src/"), Path("dst/"), "ExpResult.mdb", "G1.mdb"), 1);
    EXPECT_EQ(ReadFile("dst/G1.mdb"), QByteArray("template"));
    // A missing source gives -1 and must not leave an empty target behind.
    EXPECT_EQ(dm.copyfile1(Path("src/"), Path("dst/"), "missing.mdb", "G2.mdb"), -1);
    EXPECT_FALSE(QFile::exists(Path("dst/G2.mdb")));
}

TEST_F(DmServices, GuidTexts)
{
    // The anchors refuse surrounding braces, and the character classes refuse lower-case digits.
    const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QString a = dm.gen_guid(), b = dm.gen_guid();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(form.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
}

} // namespace
