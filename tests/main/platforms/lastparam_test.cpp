// Platform 15's fracture forms, read from its own database for the after-break dialog.
#include <QDir>

#include "main/core/app_error.h"
#include "main/core/type_databases.h"
#include "main/platforms/rwpz_bend_results.h"
#include "platform/db.h"
#include "main/platforms/platform_home.h"

namespace {

class BendResultsTest : public PlatformHome {
protected:
    // Runs the statements in the given order and returns the path the tests put in
    // UploadSet.DataBasePath. The inner block ends the life of the handle before CloseDatabase,
    // since Qt wants no QSqlDatabase copy alive when its connection is removed.
    QString MakePlatformDb(std::initializer_list<const char*> sql)
    {
        QDir().mkpath(Root() + "/rwpz");
        const QString path = Root() + "/rwpz/RWPZ.mdb";
        {
            QSqlDatabase db = plat::OpenDatabase(path, true);
            for (const char* s : sql)
                RunSql(db, QString::fromUtf8(s));
        }
        plat::CloseDatabase(path);
        return path;
    }
};

TEST_F(BendResultsTest, FormsComeInTheOrderOfTheirIdTrimmed)
{
    // The IDs go in as 3, 1, 2 and must come back as 1, 2, 3, with the spaces around the text of
    // ID 1 gone.
    UploadSet.DataBasePath =
        MakePlatformDb({"create table BendResult (ID integer primary key, BendResult text, Remark text)",
                        "insert into BendResult (ID, BendResult) values (3, '完好')",
                        "insert into BendResult (ID, BendResult) values (1, ' 塑性断裂 ')",
                        "insert into BendResult (ID, BendResult) values (2, '脆性断裂')"});
    EXPECT_EQ(ReadBendResults(), QStringList({"塑性断裂", "脆性断裂", "完好"}));
    // An existing table without rows is a valid answer: an empty list, no error.
    RunSql(UploadSet.DataBasePath, "delete from BendResult");
    EXPECT_TRUE(ReadBendResults().isEmpty());
}

TEST_F(BendResultsTest, AnUnreadableDatabaseIsAnErrorWithItsReason)
{
    // This database opens but has another table, so the failure comes from the query.
    UploadSet.DataBasePath = MakePlatformDb({"create table OutputData (ID integer primary key)"});
    try {
        ReadBendResults();
        ADD_FAILURE() << "no BendResult table";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("BendResult")) << e.text().toStdString();
    }
    // Here the folder exists and the file does not.
    UploadSet.DataBasePath = Root() + "/rwpz/missing.mdb";
    EXPECT_THROW(ReadBendResults(), AppError);
}

} // namespace
