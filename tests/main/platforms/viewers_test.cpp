// The status viewer, the queue viewer and the table browser of the queue database.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/ui/ut_mdltable.h"
#include "main/platforms/ui/ut_runinfo.h"
#include "main/platforms/ui/ut_sctemp.h"
#include "main/platforms/upload_tables.h"

namespace {

// Fills the queue database with three groups and checks the windows that show it and the upload
// status. The viewers read UploadFlag and ULServer when they are built, so a test sets these
// globals first and constructs a new viewer after each change. Deletes are started by the real
// buttons with prepared answers, and the rows are then counted in the database, not just in the
// grid.
class ViewersTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        UploadFlag = 1;
        ULServer = 2;
        for (const char* group : {"G-1", "G-2", "G-3"})
            RunSql(UploadQueueDbPath(),
                   "insert into Normal (TestNo, TestTypeCode, TestBTime, CurOrder, SampleCount, End_Flag) "
                   "values (?, '金属室温拉伸', '2024-03-05 08:09:10', '1', '3', 'No')",
                   {QString::fromLatin1(group)});
    }
    // A table name cannot be bound as a query parameter, so it is put into the text; the callers
    // pass literals only.
    int Rows(const char* table) { return Count(UploadQueueDbPath(), QStringLiteral("select count(*) from %1").arg(table)); }
};

TEST_F(ViewersTest, QueueViewerShowsTheRowsOfThePlatformsTable)
{
    TFrm_sctemp v;
    ASSERT_EQ(v.SG_List->rowCount(), 3);
    ASSERT_EQ(v.SG_List->columnCount(), 7);
    EXPECT_EQ(v.SG_List->horizontalHeaderItem(6)->text(), "是否可以上传");
    EXPECT_EQ(v.SG_List->item(1, 1)->text(), "G-2");
    EXPECT_EQ(v.SG_List->item(2, 2)->text(), "金属室温拉伸");
    EXPECT_EQ(v.SG_List->columnWidth(3), 120);

    // This table names its columns differently from Normal, yet the viewer puts them into the same
    // grid positions: the number in column 1, the end flag in column 6.
    RunSql(UploadQueueDbPath(), "insert into test_nu (SYBH, SYMC, SYSJ, SJBH, ZDGS, end_flag) values ('Q-1', '钢筋原材', "
                                "'2024-03-05 08:09:10', '1', '3', 'no')");
    ULServer = 4;
    TFrm_sctemp q;
    ASSERT_EQ(q.SG_List->rowCount(), 1);
    EXPECT_EQ(q.SG_List->item(0, 1)->text(), "Q-1");
    EXPECT_EQ(q.SG_List->item(0, 6)->text(), "no");
    // Another platform, or the exchange off: nothing shown.
    for (auto [flag, server] : {std::pair{1, 16}, std::pair{0, 2}}) {
        UploadFlag = flag;
        ULServer = server;
        TFrm_sctemp none;
        EXPECT_EQ(none.SG_List->rowCount(), 0);
    }
}

// A delete asks first, needs the service role, and takes the ID cell as a number:
// text typed into the cell deletes nothing.
TEST_F(ViewersTest, QueueViewerDeletesOneRowByItsId)
{
    TFrm_sctemp v;
    v.SG_List->setCurrentCell(1, 0);
    v.Btn_clear->click();
    EXPECT_EQ(prompt_.Last()->text, "删除上传队列中的数据需要调试员权限。");
    EXPECT_EQ(Rows("Normal"), 3);

    CurUser = {"service", 10};
    // Answer 7 declines and 6 confirms: the count stays at 3 here and falls to 2 after the valid
    // delete below.
    prompt_.AnswerBox(7);
    v.Btn_clear->click();
    EXPECT_EQ(prompt_.Last()->caption, "删除提示");
    EXPECT_EQ(prompt_.Last()->text, "该记录删除后将无法恢复，请确认？");
    EXPECT_EQ(Rows("Normal"), 3);

    // Joined into the statement as text, "2 or 1=1" would match every row. Because the cell must
    // be a whole number, each of these ends in the error message instead.
    for (const char* typed : {"2 or 1=1", "0; delete from Normal", "1'--", "x"}) {
        v.SG_List->item(1, 0)->setText(QString::fromLatin1(typed));
        prompt_.AnswerBox(6);
        v.Btn_clear->click();
        EXPECT_EQ(Rows("Normal"), 3) << typed;
        EXPECT_TRUE(prompt_.Last()->text.startsWith("删除操作未能正常进行。")) << typed;
    }
    // Reloading puts the real ID back into the overwritten cell; the row is then selected again
    // before the delete.
    v.LoadRows();
    v.SG_List->setCurrentCell(1, 0);
    prompt_.AnswerBox(6);
    v.Btn_clear->click();
    EXPECT_EQ(Rows("Normal"), 2);
    EXPECT_EQ(Value(UploadQueueDbPath(), "select count(*) from Normal where TestNo = 'G-2'"), "0");
    EXPECT_EQ(v.SG_List->rowCount(), 2) << "shown again";
}

TEST_F(ViewersTest, TableBrowserDeletesByTheIntegerKeyOnly)
{
    CurUser = {"service", 10};
    // The queue viewer is empty for this platform, but the browser still lists the tables and
    // opens Normal.
    ULServer = 16;
    TFrm_MdlTable b;
    EXPECT_EQ(b.CB_Table->currentText(), "Normal");
    QStringList listed;
    for (int i = 0; i < b.CB_Table->count(); ++i)
        listed << b.CB_Table->itemText(i);
    EXPECT_TRUE(listed.contains("upLoadData"));
    EXPECT_TRUE(listed.filter("sqlite_").isEmpty()) << "the database's own tables are no queue tables";
    ASSERT_EQ(b.SG_table->rowCount(), 3);
    EXPECT_EQ(b.SG_table->horizontalHeaderItem(0)->text(), "序号");
    EXPECT_EQ(b.SG_table->horizontalHeaderItem(1)->text(), "ID");
    // Column 0 is a running number added by the grid, so the key to delete by sits in column 1.
    EXPECT_EQ(b.SG_table->item(2, 0)->text(), "3");
    b.SG_table->item(0, 1)->setText("1 or 1=1");
    b.SG_table->setCurrentCell(0, 1);
    prompt_.AnswerBox(6);
    b.Btn_Del->click();
    EXPECT_EQ(Rows("Normal"), 3);
    EXPECT_TRUE(prompt_.Last()->text.startsWith("删除操作未能正常进行。\r原因："));

    // Reads the table again, which discards the text typed into the ID cell.
    b.CB_TableChange();
    b.SG_table->setCurrentCell(2, 1);
    prompt_.AnswerBox(6);
    b.Btn_Del->click();
    EXPECT_EQ(Rows("Normal"), 2);

    // The tester may look, not delete.
    CurUser = {"tester", 1};
    b.SG_table->setCurrentCell(0, 1);
    b.Btn_Del->click();
    EXPECT_EQ(Rows("Normal"), 2);
}

TEST_F(ViewersTest, StatusViewerListsAndEmptiesRunInfo)
{
    PzSet().writeString("RunInfo", "Upload_Status", "连接本地数据库成功！");
    PzSet().writeString("RunInfo", "Upload_Code", "1");
    // What an outside uploader wrote, password and all.
    PzSet().writeString("RunInfo", "Conn", "DSN=lab;PWD=Up-9pw");
    PzSet().writeString("SC_Flag", "Link_Flag", "1");
    TFrm_RunInfo v;
    // Only the value after PWD= is masked; the rest of the line stays readable, and Link_Flag from
    // the other section is not listed.
    EXPECT_EQ(v.Memo1->toPlainText(), "Upload_Status=连接本地数据库成功！\nUpload_Code=1\nConn=DSN=lab;PWD=***");
    v.Btn_clear->click();
    EXPECT_EQ(v.Memo1->toPlainText(), "");
    // The whole section is removed, not just its values, while SC_Flag in the same file must
    // survive.
    EXPECT_FALSE(PzSet().sectionExists("RunInfo"));
    EXPECT_EQ(PzSet().readString("SC_Flag", "Link_Flag"), "1");
    v.Btn_clear->click(); // on a file without the section
    EXPECT_EQ(v.Memo1->toPlainText(), "");
}

} // namespace
