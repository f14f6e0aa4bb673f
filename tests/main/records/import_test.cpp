// The import from another installation between two fixture installations: new groups
// whole with their specimens and files, groups deleted here brought back, existing
// ones left alone, hostile ids and folders refused, a stop between groups leaving
// nothing half-made, and nothing written outside the target's Experiments/ folder.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/import_data.h"
#include "platform/db.h"
#include "platform/system.h"
#include "records_home.h"
#include "stored_groups.h"

namespace {

// "path md5" of every file below `root`, sorted.
QStringList Snapshot(const QString& root, const QString& skip = QString())
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(root.size() + 1);
        if (!skip.isEmpty() && rel.startsWith(skip))
            continue;
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out << rel + " " + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
    }
    out.sort();
    return out;
}

// What differs between two snapshots, as text ("" when nothing does).
std::string Changes(const QStringList& before, const QStringList& after)
{
    QStringList out;
    for (const QString& s : before)
        if (!after.contains(s))
            out << "- " + s;
    for (const QString& s : after)
        if (!before.contains(s))
            out << "+ " + s;
    return out.join("\n").toStdString();
}

class ImportTest : public RecordsHome {
protected:
    void SetUp() override
    {
        RecordsHome::SetUp();
        OpenType(kRebarID);
        dir_ = CurExpType.DirName;
        CopyTree(StarterInstallation(), src_.path());
        srcExp_ = src_.path() + "/Experiments/";
    }
    // The source as an older installation spells it: folders in other letter cases.
    void RespellSource()
    {
        plat::CloseAllDatabases();
        const QString t = src_.path() + "/Experiments/" + dir_;
        ASSERT_TRUE(QDir().rename(t + "/ExpParam", t + "/expParam"));
        ASSERT_TRUE(QDir().rename(t + "/ExpData", t + "/expdata"));
        ASSERT_TRUE(QDir().rename(src_.path() + "/Experiments", src_.path() + "/experiments"));
        ASSERT_TRUE(QDir().rename(src_.path() + "/DataBase", src_.path() + "/database"));
    }
    bool Import(std::function<bool()> stop = [] { return false; })
    {
        ImportFeedback fb;
        fb.log = [this](const QString& t) { log_ << t; };
        fb.advance = [](int) {};
        fb.stopRequested = std::move(stop);
        const bool done = ImportTestType(src_.path(), SourceTypeFolder(src_.path(), CurExpType.ExpName, dir_), dir_, fb, 95);
        plat::CloseAllDatabases();
        return done;
    }
    QString Index() { return ExpsListPath(dir_); }
    int Specimens(const QString& id, const char* extra = "")
    {
        return Count(Index(), QString("select count(*) from SampleInfo where SeriesID = ?") + extra, {id});
    }
    bool Logged(const QString& text) const { return log_.contains(text); }

    QTemporaryDir src_;
    QString srcExp_, dir_;
    QStringList log_;
};

TEST_F(ImportTest, NewGroupsComeWholeDeletedOnesComeBackExistingOnesStay)
{
    // Here: an existing group and a group deleted here with its marks (and no file).
    const QString existing = StoreGroup(PathInfo.sExpPath, dir_, {"EX", "", 0, 0, true, {{1, 1, 0, 3, ""}, {2, 1, 0, 3, ""}}});
    const QString deleted = StoreGroup(PathInfo.sExpPath, dir_, {"DL", "", 9, 0, false, {{1, 1, 9, 3, ""}, {2, 1, 0, 3, ""}}});
    // There: the same two, a new group of save count 3 with specimens 1, 2 and 5, a
    // group deleted there, and rows whose ids would lead out of the folder.
    StoreGroup(srcExp_, dir_, {"EX", existing, 0, 0, true, {{1, 1, 0, 5, ""}, {2, 1, 0, 5, ""}}});
    StoreGroup(srcExp_, dir_, {"DL", deleted, 0, 0, true, {{1, 1, 0, 3, ""}, {2, 1, 0, 3, ""}, {3, 1, 0, 3, ""}}});
    const QString fresh =
        StoreGroup(srcExp_, dir_, {"NW", "", 0, 3, true, {{1, 1, 0, 4, ""}, {2, 1, 0, 2, ""}, {2, 2, 9, 3, ""}, {5, 3, 0, 3, ""}}});
    StoreGroup(srcExp_, dir_, {"GONE", "", 9, 0, true, {{1, 1, 0, 3, ""}}});
    const QString srcIndex = srcExp_ + dir_ + "/ExpParam/ExpsList.mdb";
    RunSql(srcIndex, "insert into SeriesInfo(seriesID, seriesName, DelTotal) values('../../DataBase/expInfo', 'EVIL', 0)");
    RunSql(srcIndex, "insert into SampleInfo(SeriesID, SampleID, SampleNo) values(?, '../../x', 9)", {fresh});
    plat::CloseAllDatabases();
    RespellSource();
    const auto sourceBefore = Snapshot(src_.path());
    const auto outsideBefore = Snapshot(Root(), "Experiments/");
    const QString existingFile = GroupDbPath(dir_, existing);
    const QStringList existingBytes = Snapshot(PathInfo.sExpPath + dir_ + "/ExpData").filter(existing);

    ASSERT_TRUE(Import());

    EXPECT_TRUE(Logged("————————> 试验编号：EX已存在")) << log_.join("\n").toStdString();
    EXPECT_EQ(Specimens(existing), 2);
    EXPECT_EQ(Snapshot(PathInfo.sExpPath + dir_ + "/ExpData").filter(existing), existingBytes);

    EXPECT_TRUE(Logged("正在恢复已删除的试验编号：DL"));
    EXPECT_EQ(Count(Index(), "select DelTotal from SeriesInfo where seriesID = ?", {deleted}), 0);
    EXPECT_EQ(Specimens(deleted, " and DelTotal = 9"), 1); // its specimens keep their marks
    EXPECT_EQ(Specimens(deleted), 2);
    EXPECT_FALSE(QFile::exists(GroupDbPath(dir_, deleted)));

    // Specimens 1, 2 and 5, each by its highest save (specimen 2's arrives marked).
    EXPECT_EQ(Specimens(fresh), 3);
    EXPECT_EQ(Count(Index(), "select SaveTotal from SampleInfo where SeriesID = ? and SampleNo = 2", {fresh}), 2);
    EXPECT_EQ(Count(Index(), "select DelTotal from SampleInfo where SeriesID = ? and SampleNo = 2", {fresh}), 9);
    EXPECT_EQ(Count(Index(), "select SaveTotal from SeriesInfo where seriesID = ?", {fresh}), 3);
    EXPECT_EQ(Count(GroupDbPath(dir_, fresh), "select count(*) from DataList"), 12);
    EXPECT_TRUE(Logged("拷贝 " + fresh + ".mdb 成功。"));

    EXPECT_EQ(Count(Index(), "select count(*) from SeriesInfo where seriesName in ('GONE', 'EVIL')"), 0);
    EXPECT_EQ(Count(Index(), "select count(*) from SampleInfo where SampleID like '%..%'"), 0);
    EXPECT_TRUE(Logged("————————> 试验编号：EVIL 的标识无效，未导入"));

    // The source is only read; outside Experiments/ nothing changed here.
    EXPECT_EQ(Changes(sourceBefore, Snapshot(src_.path())), "");
    EXPECT_EQ(Changes(outsideBefore, Snapshot(Root(), "Experiments/")), "");
    QStringList leftovers = QDir(PathInfo.sExpPath + dir_ + "/ExpData").entryList({"*.import"}, QDir::Files);
    EXPECT_TRUE(leftovers.isEmpty());
    (void)existingFile;
}

TEST_F(ImportTest, AStopBetweenGroupsLeavesNothingHalfMadeAndALaterImportCompletes)
{
    const QString a = StoreGroup(srcExp_, dir_, {"A", "", 0, 0, true, {{1, 1, 0, 3, ""}}});
    const QString b = StoreGroup(srcExp_, dir_, {"B", "", 0, 0, true, {{1, 1, 0, 3, ""}, {2, 1, 0, 3, ""}}});
    const QString c = StoreGroup(srcExp_, dir_, {"C", "", 0, 0, true, {{1, 1, 0, 3, ""}}});
    // A group an earlier program left half-imported here: its index row only.
    RunSql(Index(), "insert into SeriesInfo(seriesID, seriesName, DelTotal) values(?, 'C', 0)", {c});
    plat::CloseAllDatabases();

    int asked = 0;
    // One ask per group while they are counted, then one before each group: stop
    // before the second.
    EXPECT_FALSE(Import([&asked] { return ++asked > 4; }));
    // Newest first: C was completed, nothing of B or A arrived.
    EXPECT_EQ(Specimens(c), 1);
    EXPECT_TRUE(QFile::exists(GroupDbPath(dir_, c)));
    EXPECT_TRUE(Logged("正在补全试验编号：C 的试验数据"));
    for (const QString& id : {a, b}) {
        EXPECT_EQ(Count(Index(), "select count(*) from SeriesInfo where seriesID = ?", {id}), 0);
        EXPECT_EQ(Specimens(id), 0);
        EXPECT_FALSE(QFile::exists(GroupDbPath(dir_, id)));
    }

    log_.clear();
    EXPECT_TRUE(Import());
    EXPECT_EQ(Specimens(a), 1);
    EXPECT_EQ(Specimens(b), 2);
    EXPECT_TRUE(QFile::exists(GroupDbPath(dir_, b)));
    EXPECT_TRUE(Logged("————————> 试验编号：C已存在"));
}

TEST_F(ImportTest, SourceChecksRefuseTheOwnFolderAndWhatIsNoInstallation)
{
    struct Case {
        QString root;
        const char* message;
    } cases[] = {
        {"  ", "请先选择要导入的数据目录"},
        {Root(), "选择的目录就是当前软件的目录，无法导入"},
        {Root() + "\\", "选择的目录就是当前软件的目录，无法导入"},
        {Root() + "/DataBase/..", "选择的目录就是当前软件的目录，无法导入"},
        {Root() + "/Experiments", "选择的目录有误，请选择要导入的软件安装根目录"},
        {src_.path() + "\\", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ImportSourceProblem(k.root), QString::fromUtf8(k.message)) << k.root.toStdString();
    EXPECT_EQ(TrimImportRoot(" /a/b\\ "), "/a/b");
    // The menu command's code: the day of the month unless the settings name one.
    EXPECT_TRUE(ImportAccessCodeMatches(" 5 ", QDate(2024, 3, 5)));
    EXPECT_FALSE(ImportAccessCodeMatches("6", QDate(2024, 3, 5)));

    // A source type whose folder name leads elsewhere is not imported from.
    RunSql(src_.path() + "/DataBase/expInfo.mdb", "update ExpTypeList set DirName = '../../etc' where ExpName = ?",
           {CurExpType.ExpName});
    plat::CloseAllDatabases();
    EXPECT_EQ(SourceTypeFolder(src_.path(), CurExpType.ExpName, dir_), "");
    for (const char* name : {"", ".", "..", "a/b", "a\\b"})
        EXPECT_FALSE(IsPlainFolderName(name)) << name;
    EXPECT_TRUE(IsGuidText("AA0A87CA-AB7E-459A-BB50-53EA32DB8459"));
    for (const char* id : {"AA0A87CA-AB7E-459A-BB50-53EA32DB845/", "AA0A87CA-AB7E-459A-BB50-53EA32DB8459\n",
                           "AA0A87CA-AB7E-459A-BB50-53EA32DB8459\r\n", " AA0A87CA-AB7E-459A-BB50-53EA32DB8459"})
        EXPECT_FALSE(IsGuidText(id)) << id;
}

// A group that is whole here is this installation's: what was deleted or purged here
// does not come back, whatever the source still holds.
TEST_F(ImportTest, AGroupWholeHereGetsNothingBackThatWasPurgedHere)
{
    const QString id = plat::NewGuid();
    const QString one = plat::NewGuid(), two = plat::NewGuid();
    StoreGroup(PathInfo.sExpPath, dir_, {"P", id, 0, 0, true, {{1, 1, 0, 3, one}, {2, 1, 0, 3, two}}});
    StoreGroup(srcExp_, dir_, {"P", id, 0, 0, true, {{1, 1, 0, 3, one}, {2, 1, 0, 3, two}, {3, 1, 0, 3, ""}}});
    // Specimen 2 deleted and purged here (the recycle bin drops its index rows).
    RunSql(Index(), "delete from SampleInfo where SeriesID = ? and SampleNo = 2", {id});
    plat::CloseAllDatabases();

    ASSERT_TRUE(Import());
    EXPECT_EQ(Specimens(id), 1) << log_.join("\n").toStdString();
    EXPECT_TRUE(Logged("————————> 试验编号：P已存在"));
}

// Specimens come with their data or not at all: a group here listed without any
// specimen (what an earlier program's stop left) is completed from the file it has,
// and a new group only with what its copied file holds.
TEST_F(ImportTest, SpecimensAreListedOnlyWithTheirData)
{
    const QString half = plat::NewGuid(), fresh = plat::NewGuid();
    const QString h1 = plat::NewGuid(), h2 = plat::NewGuid(), f1 = plat::NewGuid(), f2 = plat::NewGuid();
    // Here: the half-imported group's index row and a file holding specimen 1 only.
    StoreGroup(PathInfo.sExpPath, dir_, {"H", half, 0, 0, true, {{1, 1, 0, 3, h1}}});
    RunSql(Index(), "delete from SampleInfo where SeriesID = ?", {half});
    // There: both groups with two specimens; the new group's file lost specimen 2.
    StoreGroup(srcExp_, dir_, {"H", half, 0, 0, true, {{1, 1, 0, 3, h1}, {2, 1, 0, 3, h2}}});
    StoreGroup(srcExp_, dir_, {"F", fresh, 0, 0, true, {{1, 1, 0, 3, f1}, {2, 1, 0, 3, f2}}});
    RunSql(srcExp_ + dir_ + "/ExpData/" + fresh + ".mdb", "delete from SampleInfo where SampleID = ?", {f2});
    plat::CloseAllDatabases();

    ASSERT_TRUE(Import());
    const std::string log = log_.join("\n").toStdString();
    EXPECT_EQ(Count(Index(), "select count(*) from SampleInfo where SeriesID = ? and SampleID = ?", {half, h1}), 1) << log;
    EXPECT_EQ(Specimens(half), 1) << log;
    EXPECT_TRUE(Logged("正在补全试验编号：H 的试验数据"));
    EXPECT_EQ(Count(Index(), "select count(*) from SampleInfo where SeriesID = ? and SampleID = ?", {fresh, f1}), 1) << log;
    EXPECT_EQ(Specimens(fresh), 1) << log;
    EXPECT_TRUE(Logged("导入组号F中第2个试件的试验数据错误：试验数据文件中没有该试件的数据"));
}

// Only regular files inside the source installation are copied: a group file that
// is a link to a database elsewhere is not, and neither is a source index that is one.
TEST_F(ImportTest, LinksInTheSourceBringNothingIn)
{
    QTemporaryDir outside;
    const QString foreign = StoreGroup(srcExp_, dir_, {"L", "", 0, 0, true, {{1, 1, 0, 3, ""}}});
    const QString file = srcExp_ + dir_ + "/ExpData/" + foreign + ".mdb";
    plat::CloseAllDatabases();
    ASSERT_TRUE(QFile::rename(file, outside.path() + "/outside.mdb"));
    ASSERT_TRUE(QFile::link(outside.path() + "/outside.mdb", file));
    // A second group whose file is a link to another group's file inside the source.
    const QString inner = StoreGroup(srcExp_, dir_, {"M", "", 0, 0, true, {{1, 1, 0, 3, ""}}});
    const QString real = StoreGroup(srcExp_, dir_, {"R", "", 0, 0, true, {{1, 1, 0, 3, ""}}});
    plat::CloseAllDatabases();
    const QString innerFile = srcExp_ + dir_ + "/ExpData/" + inner + ".mdb";
    ASSERT_TRUE(QFile::remove(innerFile));
    ASSERT_TRUE(QFile::link(srcExp_ + dir_ + "/ExpData/" + real + ".mdb", innerFile));

    ASSERT_TRUE(Import());
    for (const QString& id : {foreign, inner}) {
        EXPECT_FALSE(QFile::exists(GroupDbPath(dir_, id)));
        EXPECT_EQ(Count(Index(), "select count(*) from SeriesInfo where seriesID = ?", {id}), 0);
    }
    EXPECT_TRUE(Logged("————————> 试验编号：L 的数据文件不在源软件目录中，未导入")) << log_.join("\n").toStdString();
    EXPECT_TRUE(QFile::exists(GroupDbPath(dir_, real)));

    // The source's group index as a link: the type is not imported.
    log_.clear();
    const QString index = srcExp_ + dir_ + "/ExpParam/ExpsList.mdb";
    ASSERT_TRUE(QFile::rename(index, outside.path() + "/ExpsList.mdb"));
    ASSERT_TRUE(QFile::link(outside.path() + "/ExpsList.mdb", index));
    ASSERT_TRUE(Import());
    EXPECT_TRUE(std::any_of(log_.begin(), log_.end(), [this](const QString& l) {
        return l.startsWith(dir_ + "导入异常：无法读取文件：");
    })) << log_.join("\n").toStdString();
}

// A source table that lists without end (a view over an endless sequence) is refused
// before it is read, a long one is counted with the stop asked between its rows, and
// copies a killed import left are removed by the next one.
TEST_F(ImportTest, TheSourceIsReadWithinBoundsAndTheStopIsHeardWhileCounting)
{
    const QString srcIndex = srcExp_ + dir_ + "/ExpParam/ExpsList.mdb";
    for (int i = 0; i < 50; ++i)
        RunSql(srcIndex, "insert into SeriesInfo(seriesID, seriesName, DelTotal) values(?, ?, 0)",
               {plat::NewGuid(), QString("N-%1").arg(i)});
    plat::CloseAllDatabases();
    int asked = 0;
    EXPECT_FALSE(Import([&] {
        ++asked;
        return asked == 10; // within the count, before any group is read
    }));
    EXPECT_TRUE(log_.filter("读取试验编号").isEmpty()) << log_.join("\n").toStdString();
    EXPECT_EQ(Count(Index(), "select count(*) from SeriesInfo"), 0);

    const QString leftover = GroupDbPath(dir_, plat::NewGuid()) + ".import";
    QDir().mkpath(QFileInfo(leftover).absolutePath());
    QFile f(leftover);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    log_.clear();
    RunSql(srcIndex, "alter table SeriesInfo rename to SeriesRows");
    RunSql(srcIndex, "create view SeriesInfo as with recursive n(i) as (select 1 union all select i + 1 from n) "
                     "select printf('%08X-0000-0000-0000-000000000000', i) as seriesID, 'V' as seriesName, "
                     "0 as DelTotal, '' as ExpDate from n");
    plat::CloseAllDatabases();
    ASSERT_TRUE(Import([] { return false; }));
    EXPECT_EQ(log_.join("\n"), dir_ + "导入异常：源数据库中的表SeriesInfo无效");
    EXPECT_FALSE(QFile::exists(leftover));
}

} // namespace
