/*
 * Shows calibration points and controller parameters for editing, and stored calibrations for
 * sending back to the controller. In TFrm_AD and TFrm_CtrlParam the values live in model_ and the
 * tables are views of it: an edit is read from the table into the model, button actions change the
 * model, and Sync paints the result. syncing_ is set while painting so that the item signals this
 * causes are not taken for edits. TFrm_History keeps no model; it looks up dates and rows from the
 * stored history and writes a chosen set through the ControllerWriter.
 */
#include "main/link/ui/ut_calibwindows.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/ui/drop_down_combo.h"
#include "main/core/ui/key_filter_delegate.h"
#include "main/link/calib.h"
#include "main/link/calib_run.h"
#include "main/link/calib_store.h"
#include "main/link/ui/calib_grid_view.h"
#include "platform/system.h"

namespace {


// The parent owns the button, and the object name makes it possible to find it with findChild.
QPushButton* Button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QTableWidget* Table(QWidget* parent, const QString& name)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(name);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Fits NumberBoxKey to the signature the FilterDelegate is given; the text already in the cell
// plays no part in the decision.
bool NumberKey(const QString&, QChar key)
{
    return NumberBoxKey(key);
}

} // namespace

// Tells the user itself when it refuses, so callers simply skip their action on false. Power 10
// passes, 9 does not.
bool FactoryRestoreAllowed()
{
    if (CurUser.Power >= 10)
        return true;
    Prompt()->SetTitleStr(kTipCaption, QStringLiteral("只有调试员才能恢复出厂参数！"), 1);
    return false;
}

// Returns an empty string when the user cancels, which the callers test before they touch a file.
QString ChooseCalibFile(QWidget* parent, bool forSaving)
{
    const QString dir = PathInfo.sSysPath;
    const QString filter = QStringLiteral("*.ini");
    QString path = forSaving ? QFileDialog::getSaveFileName(parent, QString(), dir, filter)
                             : QFileDialog::getOpenFileName(parent, QString(), dir, filter);
    // Only the last part of the path is searched for a dot, so a dot in a folder name does not
    // count. A save name "points" becomes "points.ini", while "points.bak" stays as typed.
    if (forSaving && !path.isEmpty() && !QFileInfo(path).fileName().contains(u'.'))
        path += QStringLiteral(".ini");
    return path;
}

// ------------------------------------------------------------------- TFrm_AD

TFrm_AD::TFrm_AD(ControllerWriter* writer, QWidget* parent, WaitWindowHooks wait) : QDialog(parent), writer_(writer)
{
    // The model holds the only copy of the hooks, and Btn_RefreshClick borrows them from there.
    // Each hook may be empty and is tested before it is called.
    model_.wait = std::move(wait);
    setObjectName(QStringLiteral("TFrm_AD"));
    setWindowTitle(QStringLiteral("标定点参数"));
    // Btn_RefreshClick does nothing unless this flag is 1; the destructor sets it back to 0.
    CalibScreenOpen = 1;
    auto* root = new QVBoxLayout(this);
    PC_AD = new QTabWidget(this);
    PC_AD->setObjectName(QStringLiteral("PC_AD"));
    // The channel number ch indexes these arrays, the tabs, the widget arrays and the model lists
    // alike, so their order must stay the same everywhere. The page titles hold Chinese text and
    // need fromUtf8; the widget names are plain ASCII.
    static const char* const pages[] = {"力值标定点", "位移标定点", "引伸计1标定点", "引伸计2标定点"};
    static const char* const locNames[] = {"SG_LLoc", "SG_pLoc", "SG_ELoc", "SG_ELoc2"};
    static const char* const equNames[] = {"SG_LEqu", "SG_PEqu", "SG_EEqu", "SG_EEqu2"};
    static const char* const equBtn[] = {"Btn_LMdEqu", "Btn_PMdEqu", "Btn_EMdEqu", "Btn_EMdEqu2"};
    static const char* const locBtn[] = {"Btn_LMdLoc", "Btn_PMdLoc", "Btn_EMdLoc", "Btn_EMdLoc2"};
    for (int ch = 0; ch < 4; ++ch) {
        auto* page = new QWidget(PC_AD);
        auto* g = new QGridLayout(page);
        g->addWidget(new QLabel(QStringLiteral("软件标定值"), page), 0, 0);
        g->addWidget(new QLabel(QStringLiteral("控制箱标定值"), page), 0, 1);
        Loc[ch] = Table(page, QLatin1String(locNames[ch]));
        Equ[ch] = Table(page, QLatin1String(equNames[ch]));
        g->addWidget(Loc[ch], 1, 0);
        g->addWidget(Equ[ch], 1, 1);
        MdEqu[ch] = Button(page, QLatin1String(equBtn[ch]), QStringLiteral("覆盖控制箱"));
        MdLoc[ch] = Button(page, QLatin1String(locBtn[ch]), QStringLiteral("覆盖软件"));
        g->addWidget(MdEqu[ch], 2, 0);
        g->addWidget(MdLoc[ch], 2, 1);
        PC_AD->addTab(page, QString::fromUtf8(pages[ch]));
        // ch is captured by value because the loop variable is gone by the time the button is
        // clicked.
        connect(MdEqu[ch], &QPushButton::clicked, this, [this, ch] {
            model_.CopyToCtrl(ch);
            Sync();
        });
        connect(MdLoc[ch], &QPushButton::clicked, this, [this, ch] {
            model_.CopyToSoft(ch);
            Sync();
        });
        for (int side = 0; side < 2; ++side) {
            QTableWidget* t = side ? Equ[ch] : Loc[ch];
            t->setItemDelegate(new FilterDelegate(t, NumberKey));
            // Side 0 is the software table, side 1 the controller table. The signal also fires
            // when code fills a cell, hence the syncing_ test, and column 0 is not treated as an
            // edit. The whole table is read back, not just the changed cell. Btn_Save is created
            // after this loop, so no table may get items before the Sync at the end of the
            // constructor.
            connect(t, &QTableWidget::itemChanged, this, [this, ch, side, t](QTableWidgetItem* item) {
                if (syncing_ || item->column() == 0)
                    return;
                ReadGridModel(t, side ? model_.equ[ch] : model_.loc[ch]);
                model_.Edited(ch, side == 1);
                Btn_Save->setEnabled(true);
            });
        }
    }
    root->addWidget(PC_AD);
    auto* bar = new QHBoxLayout;
    Btn_Save = Button(this, QStringLiteral("Btn_Save"), QStringLiteral("保     存"));
    Btn_exit = Button(this, QStringLiteral("Btn_exit"), QStringLiteral("退    出"));
    Btn_MdyAllLoc = Button(this, QStringLiteral("Btn_MdyAllLoc"), QStringLiteral("更正所有软件"));
    Btn_MdyAllEqu = Button(this, QStringLiteral("Btn_MdyAllEqu"), QStringLiteral("更正所有控制箱"));
    Btn_Refresh = Button(this, QStringLiteral("Btn_Refresh"), QStringLiteral("读控制箱值"));
    Btn_default = Button(this, QStringLiteral("Btn_default"), QStringLiteral("恢复当前页出厂参数"));
    Btn_backup = Button(this, QStringLiteral("Btn_backup"), QStringLiteral("备份所有控制箱参数"));
    Btn_restore = Button(this, QStringLiteral("Btn_restore"), QStringLiteral("还原所有控制箱参数"));
    for (QPushButton* b : {Btn_Save, Btn_exit, Btn_MdyAllLoc, Btn_MdyAllEqu, Btn_Refresh, Btn_default, Btn_backup, Btn_restore})
        bar->addWidget(b);
    // The buttons call ChooseFile at click time, so another chooser assigned after construction
    // takes effect.
    ChooseFile = [this](bool forSaving) { return ChooseCalibFile(this, forSaving); };
    connect(Btn_backup, &QPushButton::clicked, this, [this] {
        // The controller tables are read into the model first, so that the backup holds what is on
        // the screen.
        for (int ch = 0; ch < 4; ++ch)
            ReadGridModel(Equ[ch], model_.equ[ch]);
        const QString path = ChooseFile(true);
        if (!path.isEmpty() && !model_.BackupTo(path))
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("备份文件写入失败：") + path, 1);
    });
    connect(Btn_restore, &QPushButton::clicked, this, [this] {
        const QString path = ChooseFile(false);
        if (path.isEmpty())
            return;
        // The flag has to be put back before Sync, because Sync copies it to the button.
        const bool save = model_.saveEnabled;
        model_.RestoreFrom(path);
        model_.saveEnabled = save; // the save button stays as it was
        Sync();
    });
    root->addLayout(bar);
    root->addWidget(new QLabel(QStringLiteral("请仔细核对标定的软件值和控制箱值，如有差异，请确认是【更正软件】 还是 "
                                              "【更正控制箱】！如有异议，请联系经销商！"),
                               this));
    connect(Btn_Save, &QPushButton::clicked, this, [this] { Btn_SaveClick(); });
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_MdyAllLoc, &QPushButton::clicked, this, [this] {
        model_.CorrectAllSoft();
        Sync();
    });
    connect(Btn_MdyAllEqu, &QPushButton::clicked, this, [this] {
        model_.CorrectAllCtrl();
        Sync();
    });
    connect(Btn_Refresh, &QPushButton::clicked, this, [this] { Btn_RefreshClick(); });
    connect(Btn_default, &QPushButton::clicked, this, [this] { Btn_defaultClick(); });
    // Comes last because Sync uses all eight tables and Btn_Save. Fill loads the model, and Sync
    // then shows it.
    model_.Fill();
    Sync();
    PC_AD->setCurrentIndex(0);
}

TFrm_AD::~TFrm_AD()
{
    CalibScreenOpen = 0;
}

// Copies from the model to the widgets, never back. Text that was not read into the model
// beforehand is overwritten, which is why the edit handler and the save read the tables first.
void TFrm_AD::Sync()
{
    syncing_ = true;
    for (int ch = 0; ch < 4; ++ch) {
        ShowGridModel(Loc[ch], model_.loc[ch]);
        ShowGridModel(Equ[ch], model_.equ[ch]);
    }
    Btn_Save->setEnabled(model_.saveEnabled);
    syncing_ = false;
}

// Reads all eight tables before saving. The dialog closes as accepted only when Save returns true;
// otherwise it stays open and shows the state the model is left in.
void TFrm_AD::Btn_SaveClick()
{
    for (int ch = 0; ch < 4; ++ch) {
        ReadGridModel(Loc[ch], model_.loc[ch]);
        ReadGridModel(Equ[ch], model_.equ[ch]);
    }
    if (model_.Save(writer_)) {
        Sync();
        accept();
        return;
    }
    Sync();
}

void TFrm_AD::Btn_RefreshClick()
{
    if (CalibScreenOpen != 1)
        return;
    // Starts the read-back. What follows is a wait of fixed length that does not look at whether
    // the values have come in.
    ReadCtrlBiaoDing();
    // The read-back takes about five seconds on the slowest wire.
    const WaitWindowHooks& wait = model_.wait;
    if (wait.ShowWait)
        wait.ShowWait(QStringLiteral("读取控制箱参数中，请稍候。。。。。。"));
    // 51 rounds of 100 ms make 5.1 seconds. The progress runs 2, 4 and so on up to 100 in round
    // 50; round 51 would give 102 and is capped at 100.
    for (int i = 0; i < 51; ++i) {
        plat::PumpWait(100);
        if (wait.SetWaitProgress)
            wait.SetWaitProgress(std::min(100, 2 * (i + 1)));
    }
    if (wait.HideWait)
        wait.HideWait();
    // Has to follow the wait; loaded earlier, the controller side would show the values from
    // before the read-back.
    model_.FillController();
    Sync();
}

void TFrm_AD::Btn_defaultClick()
{
    if (!FactoryRestoreAllowed())
        return;
    // The tabs were added in channel order, so the index of the current tab is also the channel
    // number.
    model_.LoadFactory(PC_AD->currentIndex());
    Sync();
}

// ------------------------------------------------------------ TFrm_CtrlParam

TFrm_CtrlParam::TFrm_CtrlParam(ControllerWriter* writer, QWidget* parent, WaitWindowHooks wait)
    : QDialog(parent), writer_(writer)
{
    model_.wait = std::move(wait);
    setObjectName(QStringLiteral("TFrm_CtrlParam"));
    setWindowTitle(QStringLiteral("控制器参数"));
    CalibScreenOpen = 1;
    auto* root = new QVBoxLayout(this);
    auto* ctrlType = new DropDownCombo(this);
    // The hook deals with pending edits when the list drops down, while the model still holds the
    // page they belong to. Once CB_CtrlTypeChange has run, the grid has been refilled for the new
    // page.
    ctrlType->DropDown = [this] { CB_CtrlTypeDropDown(); };
    CB_CtrlType = ctrlType;
    CB_CtrlType->setObjectName(QStringLiteral("CB_CtrlType"));
    CB_CtrlType->addItems({QStringLiteral("力值"), QStringLiteral("位移1"), QStringLiteral("引伸计1"), QStringLiteral("引伸计2")});
    root->addWidget(CB_CtrlType);
    SG_Ctrl = Table(this, QStringLiteral("SG_Ctrl"));
    SG_Ctrl->setItemDelegate(new FilterDelegate(SG_Ctrl, NumberKey, 2));
    root->addWidget(SG_Ctrl);
    auto* bar = new QGridLayout;
    Btn_LMdEqu = Button(this, QStringLiteral("Btn_LMdEqu"), QStringLiteral("覆盖以下参数到控制箱"));
    Btn_LMdLoc = Button(this, QStringLiteral("Btn_LMdLoc"), QStringLiteral("覆盖以下参数到软件"));
    Btn_MdyAllEqu = Button(this, QStringLiteral("Btn_MdyAllEqu"), QStringLiteral("更正所有控制箱"));
    Btn_MdyAllLoc = Button(this, QStringLiteral("Btn_MdyAllLoc"), QStringLiteral("更正所有软件"));
    Btn_repaint = Button(this, QStringLiteral("Btn_repaint"), QStringLiteral("读取控制箱"));
    Btn_Default0 = Button(this, QStringLiteral("Btn_Default0"), QStringLiteral("出厂参数0"));
    Btn_Default1 = Button(this, QStringLiteral("Btn_Default1"), QStringLiteral("出厂参数1"));
    Btn_Default3 = Button(this, QStringLiteral("Btn_Default3"), QStringLiteral("出厂参数3"));
    Btn_Default4 = Button(this, QStringLiteral("Btn_Default4"), QStringLiteral("出厂参数4"));
    Btn_save = Button(this, QStringLiteral("Btn_save"), QStringLiteral("保     存"));
    Btn_close = Button(this, QStringLiteral("Btn_close"), QStringLiteral("返   回"));
    Btn_backup = Button(this, QStringLiteral("Btn_backup"), QStringLiteral("备份控制器参数"));
    Btn_restore = Button(this, QStringLiteral("Btn_restore"), QStringLiteral("还原软件参考值"));
    ChooseFile = [this](bool forSaving) { return ChooseCalibFile(this, forSaving); };
    int i = 0;
    for (QPushButton* b : {Btn_LMdEqu, Btn_LMdLoc, Btn_MdyAllEqu, Btn_MdyAllLoc, Btn_repaint, Btn_Default0, Btn_Default1,
                           Btn_Default3, Btn_Default4, Btn_backup, Btn_restore, Btn_save, Btn_close}) {
        // Six buttons to a row: the thirteen fill rows 0 and 1, and Btn_close with i = 12 lands in
        // row 2, column 0.
        bar->addWidget(b, i / 6, i % 6);
        ++i;
    }
    root->addLayout(bar);
    root->addWidget(new QLabel(QStringLiteral("操作提示：只需修改控制箱参数值，保存后软件参考值会自动修正；"), this));

    // activated is emitted for a choice by the user and not for setCurrentIndex, so the call in
    // Sync does not start another fill.
    connect(CB_CtrlType, &QComboBox::activated, this, [this](int p) { CB_CtrlTypeChange(p); });
    // Only column 2 counts as an edit. The model is given row numbers from 1, so a change in the
    // first table row is reported as row 1.
    connect(SG_Ctrl, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (syncing_ || item->column() != 2)
            return;
        ReadGridModel(SG_Ctrl, model_.grid);
        model_.Edited(item->row() + 1);
        Btn_save->setEnabled(true);
    });
    // Wraps an action so that the widgets are repainted after it. The inner lambda keeps its own
    // copy of f, since act and its argument end with the constructor. Btn_save and Btn_close are
    // connected directly: the save calls Sync itself, and closing needs none.
    auto act = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [this, f] {
            f();
            Sync();
        });
    };
    act(Btn_LMdEqu, [this] { model_.CopyToCtrl(); });
    act(Btn_LMdLoc, [this] { model_.CopyToSoft(); });
    act(Btn_MdyAllEqu, [this] { model_.CorrectAllCtrl(); });
    act(Btn_MdyAllLoc, [this] { model_.CorrectAllSoft(); });
    act(Btn_repaint, [this] { model_.Fill(model_.page); });
    act(Btn_Default0, [this] { Factory(0); });
    act(Btn_Default1, [this] { Factory(1); });
    act(Btn_Default3, [this] { Factory(3); });
    act(Btn_Default4, [this] { Factory(4); });
    act(Btn_backup, [this] {
        // Takes the table into the model first, so the backup includes what is on the screen and
        // the Sync that follows does not overwrite it.
        ReadGridModel(SG_Ctrl, model_.grid);
        const QString path = ChooseFile(true);
        if (!path.isEmpty() && !model_.BackupTo(path))
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("备份文件写入失败：") + path, 1);
    });
    act(Btn_restore, [this] {
        const QString path = ChooseFile(false);
        if (!path.isEmpty())
            model_.RestoreFrom(path);
    });
    connect(Btn_save, &QPushButton::clicked, this, [this] { Btn_saveClick(); });
    connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
    model_.Fill(0);
    Sync();
}

TFrm_CtrlParam::~TFrm_CtrlParam()
{
    CalibScreenOpen = 0;
}

// Besides copying the model to the table, this brings the channel list and the buttons in line
// with model_.page. Factory sets 1 and 3 can be chosen on page 0 only.
void TFrm_CtrlParam::Sync()
{
    syncing_ = true;
    ShowGridModel(SG_Ctrl, model_.grid);
    // The edit flag belongs to the single item, so it is cleared again after each fill in case new
    // items were made. Changing flags also raises itemChanged, so this must stay inside the
    // syncing_ section. A cell without an item gives null and is skipped.
    for (int r = 0; r < SG_Ctrl->rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            if (QTableWidgetItem* item = SG_Ctrl->item(r, c))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    CB_CtrlType->setCurrentIndex(model_.page);
    Btn_save->setEnabled(model_.saveEnabled);
    Btn_Default1->setEnabled(model_.page == 0);
    Btn_Default3->setEnabled(model_.page == 0);
    syncing_ = false;
}

void TFrm_CtrlParam::CB_CtrlTypeDropDown()
{
    // Edits of the shown channel are saved or forgotten before another one is chosen.
    if (!model_.changedRows.isEmpty()) {
        // An answer of 6 means yes. Saving here still works on the old page, because the new one
        // has not been chosen yet. With any other answer the changed rows are no longer marked as
        // changed.
        if (Prompt()->SetTitleStr(kTipCaption, QStringLiteral("该列表参数已经修改过，是否需要保存到控制器中？"), 2) == 6)
            Btn_saveClick();
        else
            model_.changedRows.clear();
    }
    model_.markCtrl = model_.markSoft = false;
}

void TFrm_CtrlParam::CB_CtrlTypeChange(int page)
{
    model_.Fill(page);
    Sync();
}

// Unlike the save in TFrm_AD this one leaves the dialog open, as it also runs from the drop-down
// while the user is changing channel. Saved is an optional hook, called once Save has returned.
void TFrm_CtrlParam::Btn_saveClick()
{
    ReadGridModel(SG_Ctrl, model_.grid);
    model_.Save(writer_);
    if (Saved)
        Saved();
    Sync();
}

// Needs no Sync of its own because the factory buttons call it through act. When the user may not
// restore, the model is left untouched.
void TFrm_CtrlParam::Factory(int set)
{
    if (FactoryRestoreAllowed())
        model_.FactorySet(set);
}

// -------------------------------------------------------------- TFrm_History

TFrm_History::TFrm_History(ControllerWriter* writer, QWidget* parent, WaitWindowHooks wait)
    : QDialog(parent), writer_(writer), wait_(std::move(wait))
{
    setObjectName(QStringLiteral("TFrm_History"));
    setWindowTitle(QStringLiteral("标定历史数据查询"));
    auto* root = new QVBoxLayout(this);
    CB_Select = new QComboBox(this);
    CB_Select->setObjectName(QStringLiteral("CB_Select"));
    CB_Select->addItems({QStringLiteral("力值标定参数"), QStringLiteral("位移标定参数"), QStringLiteral("引伸计1标定参数"),
                         QStringLiteral("引伸计2标定参数")});
    root->addWidget(CB_Select);
    auto* grids = new QHBoxLayout;
    SG_BDDate = Table(this, QStringLiteral("SG_BDDate"));
    SG_BDList = Table(this, QStringLiteral("SG_BDList"));
    for (QTableWidget* t : {SG_BDDate, SG_BDList}) {
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->verticalHeader()->setVisible(false);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        grids->addWidget(t);
    }
    root->addLayout(grids);
    auto* bar = new QHBoxLayout;
    Btn_Restore = Button(this, QStringLiteral("Btn_Restore"), QStringLiteral("将当前选中标定日期的参数重新写入到控制器中"));
    Btn_return = Button(this, QStringLiteral("Btn_return"), QStringLiteral("返回标定界面"));
    bar->addWidget(Btn_Restore);
    bar->addWidget(Btn_return);
    root->addLayout(bar);
    // Users with Power 0 or 1 do not see the button at all. For the others it stays disabled until
    // SG_BDDateSelect has found rows for a date.
    Btn_Restore->setVisible(CurUser.Power > 1);
    Btn_Restore->setEnabled(false);
    connect(CB_Select, &QComboBox::activated, this, [this](int ch) { CB_SelectChange(ch); });
    connect(SG_BDDate, &QTableWidget::cellClicked, this, [this](int row, int) { SG_BDDateSelect(row); });
    connect(Btn_Restore, &QPushButton::clicked, this, [this] { Btn_ReStoreClick(); });
    // Room for the dates and the five columns of a channel's points.
    resize(900, 480);
    connect(Btn_return, &QPushButton::clicked, this, &QDialog::reject);
    // Needs both tables and Btn_Restore, so it comes after they are created. It fills the window
    // for the first channel.
    CB_SelectChange(0);
}

// Sets the combo itself because the constructor calls it without a choice by the user. clear()
// also removes the header texts, so these are set anew each time.
void TFrm_History::CB_SelectChange(int ch)
{
    CB_Select->setCurrentIndex(ch);
    const QStringList dates = CalibHistoryDates(ch);
    SG_BDDate->clear();
    SG_BDDate->setColumnCount(2);
    SG_BDDate->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("标定日期")});
    SG_BDDate->setRowCount(dates.size());
    for (int i = 0; i < dates.size(); ++i) {
        SG_BDDate->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        SG_BDDate->setItem(i, 1, new QTableWidgetItem(dates[i]));
    }
    // Without dates there is nothing to select, so the points of the channel shown before are
    // removed and writing is blocked.
    if (dates.isEmpty()) {
        SG_BDList->setRowCount(0);
        Btn_Restore->setEnabled(false);
        return;
    }
    // setCurrentCell does not emit cellClicked, so the points are loaded by a direct call. The
    // current row set here is also the one Btn_ReStoreClick reads its date from.
    SG_BDDate->setCurrentCell(0, 1);
    SG_BDDateSelect(0);
}

// Shows the points stored under the date in the given row. A row without an item gives an empty
// list, which empties the table and disables Btn_Restore.
void TFrm_History::SG_BDDateSelect(int row)
{
    const int ch = CB_Select->currentIndex();
    const QTableWidgetItem* item = SG_BDDate->item(row, 1);
    const QList<QStringList> rows = item ? CalibHistoryRows(ch, item->text()) : QList<QStringList>();
    const CalibRunEngine titles; // the run window's column titles of the channel
    // cell takes the column first and the row second, so these are the titles in row 0. The
    // reference comes from titles, which must therefore stay a named object until the headers are
    // set.
    const GridModel& heads = titles.Grid(ch);
    SG_BDList->setColumnCount(5);
    SG_BDList->setHorizontalHeaderLabels({QStringLiteral("序号"), heads.cell(1, 0), heads.cell(2, 0), heads.cell(3, 0),
                                          QStringLiteral("误差(%)")});
    SG_BDList->setRowCount(rows.size());
    // value(c) returns an empty text for a column the stored row does not have, where indexing
    // would go out of range.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 5; ++c)
            SG_BDList->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
    Btn_Restore->setEnabled(!rows.isEmpty());
}

// Returns true only when the outcome of the write is Arrived. No date, a refused confirmation, a
// missing or offline writer and a failed write all return false.
bool TFrm_History::Btn_ReStoreClick()
{
    const int ch = CB_Select->currentIndex();
    // With no current row the row number is -1; item then returns null and the date stays empty.
    const QTableWidgetItem* item = SG_BDDate->item(SG_BDDate->currentRow(), 1);
    const QString date = item ? item->text().trimmed() : QString();
    if (date.isEmpty())
        return false;
    if (Prompt()->SetTitleStr(QStringLiteral("写入提示"),
                              QStringLiteral("请确定是否要将选中日期：【") + date + QStringLiteral("】的标定参数写入到控制器中？"),
                              2)
        != 6)
        return false;
    // A null writer is treated like an offline controller, and the test comes before the wait
    // window opens.
    if (!writer_ || !writer_->Online()) {
        Prompt()->SetTitleStr(QStringLiteral("保存错误"),
                              QStringLiteral("脱机状态无法保存标定数据，请确认电脑与控制箱联机是否正常！"), 1);
        return false;
    }
    static const char* const waitText[] = {"正在保存力值标定参数，请稍候。。。。。。", "正在保存位移标定参数，请稍候。。。。。。",
                                           "正在保存引伸计标定参数，请稍候。。。。。。", "正在保存引伸计标定参数，请稍候。。。。。。"};
    if (wait_.ShowWait)
        wait_.ShowWait(QString::fromUtf8(waitText[ch]));
    // The controller first; setup.ini keeps only the points it took.
    WriteOutcome outcome = WriteOutcome::Arrived;
    // The points are looked up again by channel and date instead of being taken from the table.
    // Success or failure comes back through outcome.
    WriteCalibPoints(*writer_, ch, HistoryToPoints(ch, CalibHistoryRows(ch, date)), wait_.SetWaitProgress, &outcome);
    // Hidden before any result message, so that the wait window is gone when the prompt appears.
    if (wait_.HideWait)
        wait_.HideWait();
    // Disabled after success and failure alike; a date has to be selected again before the next
    // write.
    Btn_Restore->setEnabled(false);
    if (outcome != WriteOutcome::Arrived) {
        // After a timeout it is not known what the controller has taken, so its values are
        // requested again.
        if (outcome == WriteOutcome::TimedOut)
            ReadCtrlBiaoDing();
        Prompt()->SetTitleStr(QStringLiteral("保存错误"), WriteOutcomeText(outcome), 1);
        return false;
    }
    return true;
}
