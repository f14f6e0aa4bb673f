#include "installation_fixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>

#include "main/core/admin/installation.h"
#include "main/core/datapoints.h"
#include "main/core/exptype.h"
#include "main/core/neighbour_services.h"
#include "main/core/series.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/db.h"
#include "platform/system.h"

namespace {

// The build's untouched starter installation; made here when the build has none.
QString StarterCopy()
{
    static QTemporaryDir dir;
    static QString source;
    if (source.isEmpty()) {
        const QString built = QStringLiteral(XOV_STARTER_DIR);
        if (QFile::exists(built + "/DataBase/SystemInfo.mdb")) {
            source = built;
        } else {
            CreateInstallation(dir.path());
            source = dir.path();
        }
    }
    return source;
}

void CopyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
    }
    QDirIterator dirs(from, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        QDir().mkpath(to + dirs.next().mid(from.size()));
}

} // namespace

void InstallationTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    CopyTree(StarterCopy(), dir_.path());
    qputenv("KALMORA_HOME", dir_.path().toUtf8());
    ResetProgramState();
    FillPathInfo(dir_.path());
    TypeDb = {};
    Neighbours = {};
    QNRSTableName.clear();
    dm_.Clock = ProgramClock{[this] { return now_; }, [] { return plat::TickMs(); }};
    DM_xov = &dm_;
    CurUser.UserName = QStringLiteral("tester");
    CurUser.Power = 1;
    promptScope_ = std::make_unique<PromptScope>(&prompt_);
}

void InstallationTest::TearDown()
{
    CloseDataPointWriter();
    plat::CloseAllDatabases();
    promptScope_.reset();
    DM_xov = nullptr;
    Neighbours = {};
    TypeDb = {};
}

void InstallationTest::OpenType(const char* expID)
{
    CurExpType.ExpID = QString::fromLatin1(expID);
    OpenExpType();
    ASSERT_EQ(CurExpType.ExpID, QString::fromLatin1(expID));
}

void InstallationTest::NewGroup(const QString& number, int count, const QString& shape)
{
    CurSeries.SeriesID = DM_xov->gen_guid();
    CurSeries.SeriesName = number;
    CurSeries.SampleCount = count;
    CurSeries.shape = shape;
    CurSeries.SampleID.clear();
    RunSql(TypeDb.ExpsList,
           "insert into SeriesInfo(seriesID, seriesName, Username, expdate, SampleTotal, Shape, status) "
           "values(?, ?, ?, ?, ?, ?, 0)",
           {CurSeries.SeriesID, number, CurUser.UserName, DbDateText(DbNow()), count, shape});
    ASSERT_EQ(DM_xov->copyfile1(TypeParamFolder(CurExpType.DirName), TypeDataFolder(CurExpType.DirName),
                                "ExpResult.mdb", CurSeries.SeriesID + ".mdb"),
              1);
    CreateSeries();
    now_ = now_.addSecs(60); // every group is newer than the one before
}

QString InstallationTest::StartSpecimen(int n)
{
    CurSeries.SampleIndex = n;
    CurSeries.SampleID = DM_xov->gen_guid();
    CreateSampleParams();
    now_ = now_.addSecs(1);
    return CurSeries.SampleID;
}

QString InstallationTest::Value(const QString& db, const QString& sql, std::initializer_list<QVariant> binds)
{
    QSqlQuery q = RunSql(db, sql, binds);
    return q.next() ? q.value(0).toString() : QString();
}

int InstallationTest::Count(const QString& db, const QString& sql, std::initializer_list<QVariant> binds)
{
    return Value(db, sql, binds).toInt();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
