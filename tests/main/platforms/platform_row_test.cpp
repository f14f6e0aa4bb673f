// The exporters' row writer on a plain SQLite table: the empty rules, appending, the
// edit of a row a key finds, and values that would change a statement written as text.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "main/core/app_error.h"
#include "main/platforms/platform_row.h"

namespace {

// Each test gets a fresh SQLite file with one table, writes through the row functions and reads
// back with Column. The handle lives in db_ from SetUp to TearDown, under a connection name the
// test must free again.
class PlatformRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        db_ = QSqlDatabase::addDatabase("QSQLITE", "row_writer_test");
        db_.setDatabaseName(dir_.filePath("q.db"));
        ASSERT_TRUE(db_.open());
        QSqlQuery q(db_);
        ASSERT_TRUE(q.exec("create table upLoadData (ID integer primary key autoincrement, YPBH text, BH text, "
                           "GCZJ text, DHBJ text, DLWZ text, CanUL text, SYJG text)"));
    }
    void TearDown() override
    {
        // The handle goes first: Qt warns that a connection is still in use if removeDatabase runs
        // while a QSqlDatabase object holds it.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("row_writer_test");
    }
    // Returns one value per row in order of insertion. NULL comes back as "<null>", so a column
    // left out of the insert can be told from one stored as empty text. The name is pasted in
    // because a column cannot be bound as a value.
    QStringList Column(const QString& column)
    {
        QStringList out;
        QSqlQuery q(db_);
        EXPECT_TRUE(q.exec(QStringLiteral("select %1 from upLoadData order by ID").arg(column)));
        while (q.next())
            out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
        return out;
    }
    QTemporaryDir dir_;
    QSqlDatabase db_;
};

TEST_F(PlatformRowTest, ColumnsFollowTheirEmptyRules)
{
    static constexpr ColumnSpec kColumns[] = {
        {"GCZJ", ValueSource::SampleParam, "直径", EmptyRule::Zero},
        {"DHBJ", ValueSource::SampleParam, "断后标距", EmptyRule::Skip},
        {"DLWZ", ValueSource::SampleParam, "断裂位置", EmptyRule::AsIs},
        {"SYJG", ValueSource::Fixed, ""},
        {"CanUL", ValueSource::Fixed, "1"},
    };
    // Blanks around a value are cut before the rule applies: " 12.0 " is stored as "12.0", and "
    // " counts as empty, giving "0", no value at all, or empty text.
    struct Case {
        const char* value;
        const char* gczj;
        const char* dhbj;
        const char* dlwz;
    } cases[] = {
        {" 12.0 ", "12.0", "12.0", "12.0"},
        {"   ", "0", "<null>", ""},
    };
    for (const Case& c : cases) {
        PlatformRow row;
        // Fixed columns must not come through this lookup; their text stands in the specification.
        FillColumns(row, kColumns, [&](ValueSource s, const QString&) {
            EXPECT_EQ(s, ValueSource::SampleParam);
            return QString::fromUtf8(c.value);
        });
        InsertRow(db_, "upLoadData", row);
    }
    EXPECT_EQ(Column("GCZJ"), (QStringList{"12.0", "0"}));
    EXPECT_EQ(Column("DHBJ"), (QStringList{"12.0", "<null>"}));
    EXPECT_EQ(Column("DLWZ"), (QStringList{"12.0", ""}));
    EXPECT_EQ(Column("SYJG"), (QStringList{"", ""}));
    EXPECT_EQ(Column("CanUL"), (QStringList{"1", "1"}));
}

TEST_F(PlatformRowTest, AnEditRewritesTheRowItsKeyFindsAndValuesNeverReachTheStatement)
{
    const QString hostile = "G'1 or 1=1 --";
    // No row has these keys yet, so both calls insert and return false. Pasted into the statement,
    // the second text would make the condition true for the G-2 row too.
    for (const QString& group : {QString("G-2"), hostile}) {
        PlatformRow row;
        row.Set("YPBH", group);
        row.Set("BH", "1");
        row.Set("CanUL", "0");
        EXPECT_FALSE(UpsertRow(db_, "upLoadData", row, {{"YPBH", group}, {"BH", "1"}}));
    }
    PlatformRow again;
    again.Set("YPBH", hostile);
    again.Set("BH", "1");
    again.Set("GCZJ", "16");
    // True means that a row was found and rewritten: there are still two rows, and only the second
    // has GCZJ.
    EXPECT_TRUE(UpsertRow(db_, "upLoadData", again, {{"YPBH", hostile}, {"BH", "1"}}));
    EXPECT_EQ(Column("YPBH"), (QStringList{"G-2", hostile}));
    EXPECT_EQ(Column("GCZJ"), (QStringList{"<null>", "16"}));

    PlatformRow release;
    release.Set("CanUL", 1);
    // The result is the number of rows changed, so 1 shows that G-2 was not touched.
    EXPECT_EQ(UpdateRows(db_, "upLoadData", release, {{"YPBH", hostile}}), 1);
    EXPECT_EQ(Column("CanUL"), (QStringList{"0", "1"}));
    EXPECT_EQ(CountRows(db_, "upLoadData", {{"YPBH", "G-2"}}), 1);
    EXPECT_EQ(DeleteRows(db_, "upLoadData", {{"YPBH", hostile}}), 1);
    EXPECT_EQ(Column("YPBH"), (QStringList{"G-2"}));

    // A key text nobody set finds the rows stored with the empty text.
    PlatformRow blank;
    blank.SetText("YPBH", "G-3");
    // A null QString would be bound as NULL, and "BH = NULL" matches nothing in SQL. Row and key
    // must both turn it into empty text for the update below to find its row.
    blank.SetText("BH", QString());
    InsertRow(db_, "upLoadData", blank);
    PlatformRow finished;
    finished.Set("CanUL", 1);
    EXPECT_EQ(UpdateRows(db_, "upLoadData", finished, {{"YPBH", "G-3"}, {"BH", QString()}}), 1);
    EXPECT_EQ(DeleteRows(db_, "upLoadData", {{"YPBH", "G-3"}}), 1);

    PlatformRow bad;
    bad.Set("NoSuchColumn", "x");
    // A statement the database refuses must surface as an exception, not as a silently missing
    // row.
    EXPECT_THROW(InsertRow(db_, "upLoadData", bad), AppError);
}

} // namespace
