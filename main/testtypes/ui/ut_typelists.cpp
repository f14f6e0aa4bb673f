/*
 * Holds four dialogs: a recycle box that restores or deletes test types, a tick list of the active
 * types, a grid editor for the type catalogue and a tick list of the displayed parameters. Each
 * fills its list while it is constructed, keeps the user's changes in the widgets and writes them
 * only from a button handler. Database errors arrive as AppError and end in a prompt or a status
 * label. The grid editor reaches furthest, since it also updates the ini file and the parameter
 * database in each type's folder.
 */
#include "main/testtypes/ui/ut_typelists.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "main/core/app_error.h"
#include "main/core/folders.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/testtypes/type_catalogue.h"
#include "platform/ini.h"
#include "platform/system.h"
#include "main/core/ui/named.h"

namespace {


// Takes buttons created without a parent and gives them to the dialog, which then owns them.
// Auto-default is switched off so that Enter in a list or table does not press one.
QHBoxLayout* ButtonRow(QDialog* d, QVBoxLayout* lay, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons) {
        b->setParent(d);
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    lay->addLayout(row);
    return row;
}

// Changes only the ticks on screen; nothing is stored until the dialog's save handler reads them.
void CheckAll(QListWidget* list, bool on)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// ---------------------------------------------------------------- recycle box

TFrm_recyMag::TFrm_recyMag(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_recyMag"));
    setWindowTitle(QStringLiteral("试验类型回收箱"));
    auto* lay = new QVBoxLayout(this);
    LV_list = Named(new QTreeWidget(this), "LV_list");
    LV_list->setHeaderLabels({QStringLiteral("试验名称"), QStringLiteral("试验类型"), QStringLiteral("执行标准"),
                              QStringLiteral("类型描述")});
    LV_list->setRootIsDecorated(false);
    lay->addWidget(LV_list);
    Btn_restore = Named(new QPushButton(QStringLiteral("还原试验类型")), "Btn_restore");
    Btn_delete = Named(new QPushButton(QStringLiteral("删除试验类型")), "Btn_delete");
    Btn_exit = Named(new QPushButton(QStringLiteral("退    出")), "Btn_exit");
    ButtonRow(this, lay, {Btn_restore, Btn_delete, Btn_exit});
    connect(Btn_restore, &QPushButton::clicked, this, &TFrm_recyMag::RestoreClick);
    connect(Btn_delete, &QPushButton::clicked, this, &TFrm_recyMag::DeleteClick);
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
    Refill();
}

// Rows come back unticked, so a refill does not carry over an earlier choice. The name in column 0
// and the type in column 1 are what the two handlers pass on, so their order matters.
void TFrm_recyMag::Refill()
{
    LV_list->clear();
    try {
        for (const CatalogueRow& r : RecycledRows()) {
            auto* it = new QTreeWidgetItem(LV_list, {r.expName, r.typeName, r.standard, r.desc});
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(0, Qt::Unchecked);
        }
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
}

// Walks from the last row to the first because deleting an item moves the later ones up. Going
// forward with rows 1 and 2 ticked, deleting row 1 would put the old row 2 at index 1 while the
// loop moved on to 2.
void TFrm_recyMag::RestoreClick()
{
    for (int i = LV_list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* it = LV_list->topLevelItem(i);
        if (it->checkState(0) != Qt::Checked)
            continue;
        try {
            RestoreType(it->text(1), it->text(0));
            // Deleting the item takes it out of the tree. It comes after RestoreType has returned,
            // so a type that could not be restored stays in the list.
            delete it;
        } catch (const AppError& e) {
            Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
            // Stops at the first failure. Ticked rows below this one are already restored and gone
            // from the list; those above keep their ticks.
            return;
        }
    }
}

// Asks once for all ticked types, then handles them one at a time. Unlike RestoreClick, a failure
// is reported and the loop goes on with the remaining rows.
void TFrm_recyMag::DeleteClick()
{
    QStringList names;
    for (int i = 0; i < LV_list->topLevelItemCount(); ++i)
        if (LV_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            names << LV_list->topLevelItem(i)->text(0);
    if (names.isEmpty())
        return;
    // The folder goes with every group recorded in it: the operator says so first.
    if (Prompt()->SetTitleStr(kTipCaption,
                              QStringLiteral("删除后试验类型及其全部试验数据将无法恢复，确认要删除以下试验类型吗？\r") +
                                  names.join(QStringLiteral("、")),
                              2) != 6)
        return;
    // Runs backwards for the same reason as in RestoreClick: each deleted item shifts the rows
    // after it.
    for (int i = LV_list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* it = LV_list->topLevelItem(i);
        if (it->checkState(0) != Qt::Checked)
            continue;
        try {
            DeleteRecycledType(it->text(1), it->text(0));
            delete it;
        } catch (const AppError& e) {
            Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
        }
    }
}

// ---------------------------------------------------------------- active selection

TFrm_SelShowTest::TFrm_SelShowTest(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_SelShowTest"));
    setWindowTitle(QStringLiteral("选择试验项目"));
    auto* lay = new QVBoxLayout(this);
    LV_test = Named(new QListWidget(this), "LV_test");
    lay->addWidget(LV_test);
    CB_all = Named(new QCheckBox(QStringLiteral("  全部"), this), "CB_all");
    lay->addWidget(CB_all);
    Btn_save = Named(new QPushButton(QStringLiteral("保存")), "Btn_save");
    Btn_exit = Named(new QPushButton(QStringLiteral("退出")), "Btn_exit");
    ButtonRow(this, lay, {Btn_save, Btn_exit});
    connect(CB_all, &QCheckBox::clicked, this, [this](bool on) { CheckAll(LV_test, on); });
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_SelShowTest::SaveClick);
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
    try {
        for (const CatalogueRow& r : CatalogueRows(QStringLiteral("showorder"))) {
            auto* it = new QListWidgetItem(r.expName, LV_test);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            // Only the value 1 counts as active; any other value shows the type unticked.
            it->setCheckState(r.isActive == 1 ? Qt::Checked : Qt::Unchecked);
        }
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
}

// Collects two parallel lists in which index i is the same type. Unticked types are passed as
// well, so that they can be switched off. On failure the dialog stays open with its ticks as they
// were.
void TFrm_SelShowTest::SaveClick()
{
    QStringList names;
    std::vector<bool> ticked;
    for (int i = 0; i < LV_test->count(); ++i) {
        names << LV_test->item(i)->text();
        ticked.push_back(LV_test->item(i)->checkState() == Qt::Checked);
    }
    try {
        SaveActiveSelection(names, ticked);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("保存失败。\r") + e.text(), 1);
        return;
    }
    accept();
}

// ---------------------------------------------------------------- type list editor

TFrm_ExpMag::TFrm_ExpMag(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_ExpMag"));
    setWindowTitle(QStringLiteral("试验管理"));
    auto* lay = new QVBoxLayout(this);
    SG_List = Named(new QTableWidget(this), "SG_List");
    const QStringList headers{QStringLiteral("序号"),     QStringLiteral("试验编号"), QStringLiteral("试验名称"),
                              QStringLiteral("试验类型"), QStringLiteral("删除"),     QStringLiteral("启用"),
                              QStringLiteral("试验目录"), QStringLiteral("试验序列"), QStringLiteral("显示序列"),
                              QStringLiteral("保留1"),    QStringLiteral("保留2")};
    SG_List->setColumnCount(headers.size());
    SG_List->setHorizontalHeaderLabels(headers);
    SG_List->verticalHeader()->hide();
    lay->addWidget(SG_List);
    auto* status = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        Status[i] = new QLabel(this);
        Status[i]->setObjectName(QStringLiteral("Pnl_status%1").arg(i + 1));
        status->addWidget(Status[i], 1);
    }
    lay->addLayout(status);
    Btn_save = Named(new QPushButton(QStringLiteral("保存试验类型")), "Btn_save");
    Btn_params = Named(new QPushButton(QStringLiteral("修改试验参数")), "Btn_params");
    Btn_exit = Named(new QPushButton(QStringLiteral("退  出")), "Btn_exit");
    ButtonRow(this, lay, {Btn_save, Btn_params, Btn_exit});
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_ExpMag::SaveClick);
    // OpenStdParams may be unset, in which case the button does nothing, just as when no row is
    // current.
    connect(Btn_params, &QPushButton::clicked, this, [this] {
        if (SG_List->currentRow() >= 0 && OpenStdParams)
            OpenStdParams();
    });
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
    // The folder names are read before the rows are built, because they become the choices of
    // column 6.
    ListSubDirs(PathInfo.sExpPath, dirs_);
    try {
        const std::vector<CatalogueRow> rows = CatalogueRows();
        SG_List->setRowCount(int(rows.size()));
        const QStringList yesNo{QStringLiteral("是"), QStringLiteral("否")};
        const QStringList kinds{QStringLiteral("拉伸试验"), QStringLiteral("抗压试验"), QStringLiteral("抗折试验")};
        for (int r = 0; r < int(rows.size()); ++r) {
            const CatalogueRow& c = rows[r];
            // The order must match the headers above and the column numbers that SaveClick uses,
            // such as 4 for deleted, 5 for active and 6 for the folder.
            const QString cells[] = {QString::number(r + 1), c.expID, c.expName, c.typeName,
                                     c.deleteSign == 1 ? yesNo[0] : yesNo[1], c.isActive == 1 ? yesNo[0] : yesNo[1],
                                     c.dirName, c.code, c.showOrder, c.reserve2, c.reserve3};
            for (int col = 0; col < 11; ++col) {
                auto* it = new QTableWidgetItem(cells[col]);
                // Column 2 is the name that the update in SaveClick searches by, so an edited name
                // would no longer find its own row. Column 0 is only the row number.
                if (col == 0 || col == 2)
                    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
                SG_List->setItem(r, col, it);
            }
            // Puts a drop-down over a cell while the item beneath stays the value that SaveClick
            // reads. The box starts from the item's text and copies each later choice back into
            // it.
            auto pick = [this, r](int col, const QStringList& items) {
                auto* box = new QComboBox(SG_List);
                box->addItems(items);
                box->setCurrentText(SG_List->item(r, col)->text());
                // Connected only after the box is filled: addItems selects the first entry, and an
                // earlier connection would write that entry over the stored text.
                connect(box, &QComboBox::currentTextChanged, SG_List,
                        [this, r, col](const QString& t) { SG_List->item(r, col)->setText(t); });
                SG_List->setCellWidget(r, col, box);
            };
            pick(3, kinds);
            pick(4, yesNo);
            pick(5, yesNo);
            pick(6, dirs_);
        }
        Status[0]->setText(QStringLiteral("试验总数：") + QString::number(rows.size()));
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
}

void TFrm_ExpMag::SaveClick()
{
    // The grid counts its header row: with one type there is nothing to save.
    if (SG_List->rowCount() + 1 <= 2)
        return;
    auto cell = [this](int r, int c) { return SG_List->item(r, c) ? SG_List->item(r, c)->text().trimmed() : QString(); };
    // Counts over the whole grid before anything is written. A row that says 是 for both active and
    // deleted does not count, so a grid with only such rows is refused.
    int active = 0;
    for (int r = 0; r < SG_List->rowCount(); ++r)
        if (cell(r, 5) == QStringLiteral("是") && cell(r, 4) != QStringLiteral("是"))
            ++active;
    if (active == 0) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("至少要保留一个启用的试验类型，不能全部删除或停用！"), 1);
        return;
    }
    for (int r = 0; r < SG_List->rowCount(); ++r) {
        const QString name = cell(r, 2);
        bool complete = true;
        for (int c = 1; c <= 8; ++c)
            complete = complete && !cell(r, c).isEmpty();
        // Columns 1 to 8 must be filled, while 9 and 10 may stay empty. An incomplete row is not
        // written: answer 6 moves on to the next type, and another answer ends the save with the
        // earlier rows already stored.
        if (!complete) {
            if (Prompt()->SetTitleStr(kTipCaption, name + QStringLiteral("：参数不全，是否继续下面的保存？"), 2) != 6)
                return;
            continue;
        }
        try {
            const QString dir = cell(r, 6);
            // An empty result turns the folder down. The exception is caught below, so the type's
            // name goes to the third status label and nothing is written for this row.
            if (TypeFolderUnderExperiments(dir).isEmpty())
                throw AppError(dir);
            QSqlDatabase db = OpenDb(TypeListDbPath());
            // Each type is updated by its own statement, so an error in one row does not undo the
            // rows before it. The texts 是 and 否 become 1 and 0 for the two flags.
            RunSql(db,
                   QStringLiteral("update ExpTypeList set ExpID = ?, TypeName = ?, deletesign = ?, IsActive = ?, DirName = ?, "
                                  "reserve1 = ?, showOrder = ?, reserve2 = ?, reserve3 = ? where ExpName = ?"),
                   {cell(r, 1), cell(r, 3), cell(r, 4) == QStringLiteral("是") ? 1 : 0,
                    cell(r, 5) == QStringLiteral("是") ? 1 : 0, dir, cell(r, 7), cell(r, 8), cell(r, 9), cell(r, 10), name});
            // Without both files only the catalogue is updated. With them the type's ID is stored
            // in three places that have to agree: the catalogue row, the ini file and TestStdName,
            // which is set in every row of this type's parameter table.
            if (QFileInfo::exists(ExpParamIniPath(dir)) && QFileInfo::exists(ExpParamDbPath(dir))) {
                plat::IniFile ini(ExpParamIniPath(dir));
                ini.writeString(QStringLiteral("BaseParam"), QStringLiteral("ExpID"), cell(r, 1));
                ini.writeString(QStringLiteral("BaseParam"), QStringLiteral("ExpName"), name);
                RunSql(ExpParamDbPath(dir), QStringLiteral("update Exp_Std_Params set TestStdName = ?"), {cell(r, 1)});
            }
            Status[1]->setText(QStringLiteral("已保存试验数：") + QString::number(r + 1));
        } catch (const AppError&) {
            // The loop continues with the next type, and a further failure replaces this name in
            // the label.
            Status[2]->setText(QStringLiteral("发生错误：试验名称为") + name);
        }
    }
    Status[1]->setText(QStringLiteral("保存完成"));
}

// ---------------------------------------------------------------- displayed parameters

TFrm_SetShowParam::TFrm_SetShowParam(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_SetShowParam"));
    setWindowTitle(QStringLiteral("选择显示参数"));
    auto* lay = new QVBoxLayout(this);
    LV_param = Named(new QListWidget(this), "LV_param");
    lay->addWidget(LV_param);
    CB_all = Named(new QCheckBox(QStringLiteral("  全部"), this), "CB_all");
    lay->addWidget(CB_all);
    Btn_save = Named(new QPushButton(QStringLiteral("保存")), "Btn_save");
    Btn_exit = Named(new QPushButton(QStringLiteral("退出")), "Btn_exit");
    ButtonRow(this, lay, {Btn_save, Btn_exit});
    connect(CB_all, &QCheckBox::clicked, this, [this](bool on) { CheckAll(LV_param, on); });
    connect(Btn_save, &QPushButton::clicked, this, [this] {
        if (SaveClick())
            accept();
    });
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
    try {
        QSqlQuery q = RunSql(TypeDb.ExpParam, QStringLiteral("select * from Exp_Std_Params where ParamType = '用户参数' or "
                                                             "ParamType = '结果参数' order by ParamName"));
        while (q.next()) {
            const QString shape = FieldText(q, QStringLiteral("Shape"));
            const QString name = FieldText(q, QStringLiteral("ParamName"));
            // The shape is added only when it matters: a parameter X with shape 圆形 is listed as
            // X-----圆形, with shape 无关 simply as X.
            const QString caption = shape == QStringLiteral("无关") ? name : name + QStringLiteral("-----") + shape;
            auto* it = new QListWidgetItem(caption, LV_param);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            // ShowSign is 0 for a displayed parameter, the reverse of a usual flag. SaveClick
            // writes it the same way round, 0 for a tick and -1 for none.
            it->setCheckState(FieldInt(q, QStringLiteral("ShowSign"), 0) == 0 ? Qt::Checked : Qt::Unchecked);
            // The caption is the key by which SaveClick finds the ID again, so an item's text must
            // not change once the list is filled.
            ids_.insert(caption, FieldText(q, QStringLiteral("ID")));
        }
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
}

// Returns true only after the commit, and the save button closes the dialog only on true. An error
// leaves the try block before Commit is reached, and the ticks remain for another attempt.
bool TFrm_SetShowParam::SaveClick()
{
    try {
        QSqlDatabase db = OpenDb(TypeDb.ExpParam);
        DbTransaction tx(db);
        for (int i = 0; i < LV_param->count(); ++i) {
            const QString id = ids_.value(LV_param->item(i)->text());
            QSqlQuery q = RunSql(db, QStringLiteral("select ParamType, ParamName, Shape from Exp_Std_Params where ID = ?"), {id});
            // An ID that is no longer in the table is passed over without a message.
            if (!q.next())
                continue;
            const QString type = q.value(0).toString(), name = q.value(1).toString(), shape = q.value(2).toString();
            // Ends the select before the same connection changes the table, since an open result
            // can hold a lock on it. The three values were copied out first because they cannot be
            // read afterwards.
            q.finish();
            // One row per kind, name and shape: duplicates give way to the listed one.
            RunSql(db, QStringLiteral("delete from Exp_Std_Params where ParamType = ? and ParamName = ? and shape = ? and "
                                      "ID <> ?"),
                   {type, name, shape, id});
            RunSql(db, QStringLiteral("update Exp_Std_Params set ShowSign = ? where ID = ?"),
                   {LV_param->item(i)->checkState() == Qt::Checked ? 0 : -1, id});
        }
        tx.Commit();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
        return false;
    }
    return true;
}
