// The import from another installation between two fixture installations: new groups
// whole with their specimens and files, groups deleted here brought back, existing
// ones left alone, hostile ids and folders refused, a stop between groups leaving
// nothing half-made, and nothing written outside the target's Experiments/ folder.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/import_data.h"
#include "platform/db.h"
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
    EXPECT_FALSE(Import([&asked] { return ++asked > 1; })); // stop before the second group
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
    EXPECT_FALSE(IsGuidText("AA0A87CA-AB7E-459A-BB50-53EA32DB845/"));
}

} // namespace
