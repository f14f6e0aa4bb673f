// The recycle bin window on the current type's index: the three lists, restore and
// removal for good, each acting on its own group even when two share a number.
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/ui/ut_recycle.h"
#include "records_home.h"
#include "stored_groups.h"

namespace {

class RecycleBinTest : public RecordsHome {
protected:
    void SetUp() override
    {
        RecordsHome::SetUp();
        OpenType(kRebarID);
        index_ = ExpsListPath(CurExpType.DirName);
        // Two groups numbered "G1". In the first, specimen 1 was saved twice and its
        // latest save is deleted; specimen 2 stays. In the second, the only specimen
        // is deleted, and its run had not finished.
        first_ = StoreGroup(PathInfo.sExpPath, CurExpType.DirName,
                            {"G1", "", 0, 0, true, {{1, 1, 0, 3, ""}, {1, 2, 9, 3, ""}, {2, 1, 0, 3, ""}}});
        second_ = StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {"G1", "", 9, 0, true, {{1, 1, 9, 3, "", 1}}});
        // Specimen rows without a group row, one with its file and one without.
        lostWithFile_ = StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {"L1", "", 0, 0, true, {{1, 1, 0, 3, ""}}});
        RunSql(index_, "delete from SeriesInfo where seriesID = ?", {lostWithFile_});
        lostNoFile_ = StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {"L2", "", 0, 0, false, {{1, 1, 0, 3, ""}}});
        RunSql(index_, "delete from SeriesInfo where seriesID = ?", {lostNoFile_});
        // Group rows without any specimen row.
        emptyWithFile_ = StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {"E1", "", 0, 0, true, {}});
        emptyNoFile_ = StoreGroup(PathInfo.sExpPath, CurExpType.DirName, {"E2", "", 0, 0, false, {}});
        win_ = std::make_unique<TFrm_recycle>();
        win_->show();
    }
    void TearDown() override
    {
        win_.reset();
        RecordsHome::TearDown();
    }
    QString File(const QString& id) { return GroupDbPath(CurExpType.DirName, id); }
    QStringList Captions()
    {
        QStringList out;
        for (int i = 0; i < win_->LV_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = win_->LV_list->topLevelItem(i);
            out << it->text(0) + "/" + it->text(1);
        }
        return out;
    }
    // Checks the row of the list whose hidden group id is `id` (and specimen `no`).
    void Check(const QString& caption, int occurrence = 0)
    {
        for (int i = 0; i < win_->LV_list->topLevelItemCount(); ++i)
            if (Captions().at(i) == caption && occurrence-- == 0)
                win_->LV_list->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    int Rows(const QString& sql, const QString& id) { return Count(index_, sql, {id}); }

    QString index_, first_, second_, lostWithFile_, lostNoFile_, emptyWithFile_, emptyNoFile_;
    std::unique_ptr<TFrm_recycle> win_;
};

TEST_F(RecycleBinTest, ListsWhatIsDeletedOrInconsistent)
{
    EXPECT_EQ(win_->SelectedNode(), 0);
    QStringList deleted = Captions();
    deleted.sort();
    EXPECT_EQ(deleted, QStringList({"G1/1", "G1/1"}));
    // The maximum force of a finished run as the index holds it; none of one that did
    // not finish.
    QStringList forces;
    for (int i = 0; i < win_->LV_list->topLevelItemCount(); ++i)
        forces << win_->LV_list->topLevelItem(i)->text(3);
    forces.sort();
    EXPECT_EQ(forces, QStringList({"1234.57", "未完成"}));
    EXPECT_TRUE(win_->Btn_restore->isEnabled());
    win_->SelectNode(1);
    QStringList lost = Captions();
    lost.sort();
    QStringList want{lostWithFile_ + "/1", lostNoFile_ + "/1"};
    want.sort();
    EXPECT_EQ(lost, want);
    EXPECT_FALSE(win_->Btn_restore->isEnabled());
    win_->SelectNode(2);
    QStringList empty = Captions();
    empty.sort();
    want = QStringList{emptyWithFile_ + "/E1", emptyNoFile_ + "/E2"};
    want.sort();
    EXPECT_EQ(empty, want);
}

TEST_F(RecycleBinTest, RestoreActsOnTheCheckedGroupOnly)
{
    // Newest group first: the second group's row is the first.
    const int secondRow = 0;
    prompt_.AnswerBox(7); // cancelled: nothing
    win_->LV_list->topLevelItem(secondRow)->setCheckState(0, Qt::Checked);
    win_->Btn_restoreClick();
    EXPECT_EQ(Rows("select count(*) from SampleInfo where SeriesID = ? and DelTotal = 9", second_), 1);

    prompt_.AnswerBox(6);
    win_->Btn_restoreClick();
    EXPECT_EQ(Rows("select count(*) from SampleInfo where SeriesID = ? and DelTotal = 9", second_), 0);
    EXPECT_EQ(Rows("select DelTotal from SeriesInfo where seriesID = ?", second_), 0);
    // The other group of that number keeps its deleted specimen.
    EXPECT_EQ(Rows("select count(*) from SampleInfo where SeriesID = ? and DelTotal = 9", first_), 1);
    EXPECT_EQ(Captions(), QStringList({"G1/1"}));

    // Restoring clears the mark on every save of that number.
    prompt_.AnswerBox(6);
    win_->LV_list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    win_->Btn_restoreClick();
    EXPECT_EQ(Rows("select count(*) from SampleInfo where SeriesID = ? and DelTotal = 9", first_), 0);
    EXPECT_EQ(Rows("select count(*) from SampleInfo where SeriesID = ?", first_), 3);
}

TEST_F(RecycleBinTest, PurgeRemovesForGoodAtEachLevel)
{
    // Node 0, both rows: the first group keeps specimen 2 and its file; the second
    // group loses its last specimen, its row and its file.
    prompt_.AnswerBox(6);
    win_->CB_all->click();
    win_->Btn_deleteClick();
    EXPECT_TRUE(Captions().isEmpty());
    // Only the marked save goes; the unmarked older save and specimen 2 stay.
    EXPECT_EQ(Rows("select count(*) from SampleInfo where SeriesID = ?", first_), 2);
    EXPECT_EQ(Rows("select count(*) from SampleInfo where SeriesID = ? and DelTotal = 9", first_), 0);
    EXPECT_EQ(Rows("select count(*) from SeriesInfo where seriesID = ?", first_), 1);
    EXPECT_TRUE(QFile::exists(File(first_)));
    EXPECT_EQ(Rows("select count(*) from SampleInfo where SeriesID = ?", second_), 0);
    EXPECT_EQ(Rows("select count(*) from SeriesInfo where seriesID = ?", second_), 0);
    EXPECT_FALSE(QFile::exists(File(second_)));

    // Node 1: with and without a file, both go.
    win_->SelectNode(1);
    prompt_.AnswerBox(6);
    win_->CB_all->click();
    win_->Btn_deleteClick();
    EXPECT_TRUE(Captions().isEmpty());
    EXPECT_FALSE(QFile::exists(File(lostWithFile_)));
    EXPECT_EQ(Rows("select count(*) from SampleInfo where SeriesID = ?", lostWithFile_), 0);
    EXPECT_EQ(Rows("select count(*) from SampleInfo where SeriesID = ?", lostNoFile_), 0);

    // Node 2: a file that cannot be deleted keeps its row, and says so; the other goes.
    QFile::remove(File(emptyWithFile_));
    QDir().mkpath(File(emptyWithFile_) + "/busy"); // a folder in its place cannot be removed as a file
    win_->SelectNode(2);
    prompt_.AnswerBox(6);
    win_->CB_all->click();
    win_->Btn_deleteClick();
    EXPECT_EQ(Captions(), QStringList({emptyWithFile_ + "/E1"}));
    EXPECT_TRUE(prompt_.Last()->text.startsWith("无法删除文件："));
    EXPECT_EQ(Rows("select count(*) from SeriesInfo where seriesID = ?", emptyWithFile_), 1);
    EXPECT_EQ(Rows("select count(*) from SeriesInfo where seriesID = ?", emptyNoFile_), 0);
}

TEST_F(RecycleBinTest, UncheckedRowsAreNeverTouched)
{
    prompt_.AnswerBox(6);
    win_->Btn_deleteClick();
    prompt_.AnswerBox(6);
    win_->Btn_restoreClick();
    EXPECT_EQ(Captions().size(), 2);
    EXPECT_EQ(Count(index_, "select count(*) from SampleInfo where DelTotal = 9"), 2);
}

} // namespace
