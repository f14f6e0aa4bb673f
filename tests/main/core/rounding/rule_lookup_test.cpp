// Looking rules up in a test type's parameter database.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include "main/core/app_error.h"
#include "main/core/rounding/rounding.h"
#include "platform/db.h"

namespace {

// Gives each test its own database file with a small parameter table, whose rows are chosen so
// that every branch of the lookup has a match or a near miss.
class RuleLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("ExpParam.mdb");
        QString err;
        QSqlDatabase db = plat::OpenDatabase(path_, true, &err);
        ASSERT_TRUE(db.isOpen()) << err.toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table Exp_Std_Params(ID integer primary key autoincrement, "
                           "ParamType text collate nocase, ParamName text collate nocase, "
                           "Shape text collate nocase, ModifyValue text collate nocase)"));
        // 抗拉强度 has a general rule (无关) and one for 圆形, to test precedence. 最大力 is a basic
        // parameter, to test that its rule is passed over. 断后标距 appears twice with the same empty
        // rule, to test that duplicates merge.
        const char* rows[][4] = {
            {"用户参数", "直径", "圆形", "(~)0.1"},
            {"结果参数", "抗拉强度", "无关", "(~200]1;(200~)5;"},
            {"结果参数", "抗拉强度", "圆形", "(~)10"},
            {"基本参数", "最大力", "无关", "(~)1"},
            {"结果参数", "断后标距", "无关", ""},
            {"结果参数", "断后标距", "无关", ""},
        };
        q.prepare("insert into Exp_Std_Params(ParamType, ParamName, Shape, ModifyValue) values(?, ?, ?, ?)");
        for (const auto& r : rows) {
            for (int i = 0; i < 4; ++i)
                q.bindValue(i, QString::fromUtf8(r[i]));
            ASSERT_TRUE(q.exec());
        }
    }
    // Runs before the members are destroyed, so the connection is closed by the time the temporary
    // directory removes the file.
    void TearDown() override { plat::CloseDatabase(path_); }

    QTemporaryDir dir_;
    QString path_;
};

TEST_F(RuleLookupTest, FindsTheRuleOfAParameterForAShape)
{
    EXPECT_EQ(GetRoundRule(path_, "抗拉强度", "圆形"), "(~)10");          // the shape's own rule wins
    EXPECT_EQ(GetRoundRule(path_, " 抗拉强度 ", "矩形"), "(~200]1;(200~)5;"); // the rule of every shape
    EXPECT_EQ(GetRoundRule(path_, "最大力", "无关"), "(~)0.01");            // basic parameters carry no rule
    EXPECT_EQ(GetRoundRule(path_, "未知", "圆形"), "(~)0.01");
    EXPECT_EQ(GetRoundRule(path_, "", "圆形"), "(~)0.01");
    EXPECT_EQ(GetRoundRule(path_, "断后标距", "圆形"), "");                 // an empty rule stays empty
    // An empty rule rounds like the default (~)0.01, so 7.45 comes back with its two decimals
    // unchanged.
    EXPECT_EQ(RoundByRule("7.45", GetRoundRule(path_, "断后标距", "圆形")), "7.45");
}

TEST_F(RuleLookupTest, ListHoldsOneEntryPerDistinctRule)
{
    // Six rows give four entries: the two equal 断后标距 rows merge and the basic parameter 最大力 is
    // left out. The shape is appended only when it is not 无关.
    const auto list = ReadModifyList(path_);
    QStringList entries;
    for (const auto& r : list)
        entries << ModifyListEntry(r);
    // ordered by name and shape as the database compares their text
    EXPECT_EQ(entries, (QStringList{"抗拉强度-----圆形=(~)10", "抗拉强度=(~200]1;(200~)5;", "断后标距=",
                                    "直径-----圆形=(~)0.1"}));
    // Stops the test before the index below could run past the end. The closing ";" of the rule
    // must not count as a third interval.
    ASSERT_EQ(list[1].Intervals.size(), 2u);
    EXPECT_EQ(list[1].Intervals[1].sDownValue, "200");
    EXPECT_TRUE(list[1].Intervals[1].IsVaild);
}

TEST(RuleLookupErrors, MissingDatabaseIsAnError)
{
    // The directory exists but the file does not. A missing database must throw, so that it cannot
    // be mistaken for a parameter without a rule, which quietly yields (~)0.01.
    QTemporaryDir dir;
    EXPECT_THROW(GetRoundRule(dir.filePath("none.mdb"), "a", "b"), AppError);
    EXPECT_THROW(ReadModifyList(dir.filePath("none.mdb")), AppError);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs an application object to find its SQL driver plugins, so it is created before the
    // tests run and lives until they end.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
