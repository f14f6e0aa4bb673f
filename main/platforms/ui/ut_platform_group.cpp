/*
 * Runs the new-group dialog for platforms that supply the specimen numbers themselves. The dialog
 * owns the widgets, a PlatformGroupSource decides what a click, a button or OK means, and list_
 * carries the data between them: the form is read into list_.form, the source changes list_, and
 * ShowList or SetForm writes it back. The functions at the end check what a platform needs before
 * its dialog opens, and hook the dialogs to the main window's buttons.
 */
#include "main/platforms/ui/ut_platform_group.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include "main/core/ui/page_host.h"
#include "main/core/prompt.h"
#include "main/platforms/platform_routines.h"
#include "main/records/ui/workbench_page.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/platforms/krtm.h"
#include "main/platforms/torvi_toolbar.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/upload_settings.h"
#include "platform/ini.h"
#include "platform/system.h"

namespace {


} // namespace

TFrm_PlatformGroup::TFrm_PlatformGroup(std::unique_ptr<PlatformGroupSource> source, NewGroupHost& host, QWidget* parent)
    : TFrm_newgroup(host, parent)
    , source_(std::move(source))
{
    setObjectName(source_->FormName());
    setWindowTitle(source_->Caption());
    Grid = new QTableWidget(Pnl_std);
    Grid->setObjectName(source_->GridName());
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    Grid->setMinimumSize(560, 180);
    // The grid becomes item 0 and the button row, if there is one, item 1. The inherited form
    // layout therefore follows at 1 or 2, which the lookup for the hidden rows below counts on.
    Lay_main->insertWidget(0, Grid);
    connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int) { GridClick(row); });
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { GridDblClick(row); });

    const auto buttons = source_->Buttons();
    if (!buttons.isEmpty()) {
        auto* row = new QHBoxLayout;
        for (const auto& [name, caption] : buttons) {
            auto* b = new QPushButton(caption, Pnl_std);
            b->setObjectName(name);
            // The name is copied into the handler because the list of buttons ends with the
            // constructor.
            connect(b, &QPushButton::clicked, this, [this, n = name] { ExtraClick(n); });
            row->addWidget(b);
        }
        row->addStretch();
        Lay_main->insertLayout(1, row);
    }
    Et_series->installEventFilter(this);

    source_->Load(list_);
    if (!list_.formShown) {
        // The list is the whole choice: the row gives number, count and shape.
        if (auto* top = qobject_cast<QFormLayout*>(Lay_main->itemAt(Lay_main->indexOf(Grid) + (buttons.isEmpty() ? 1 : 2))->layout()))
            top->setRowVisible(Et_series, false), top->setRowVisible(UpDown1, false);
        Pnl_LS->hide();
        Btn_module->hide();
        Btn_ok->setObjectName(QStringLiteral("Btn_select"));
        Btn_ok->setText(QStringLiteral("选择"));
        Btn_ok->setDefault(true);
        Btn_cancel->setObjectName(QStringLiteral("Btn_quit"));
    }
    if (QPushButton* read = Extra(QStringLiteral("Btn_Read")))
        read->setVisible(plat::IniFile(PzSetIniPath()).readBool(QStringLiteral("SC_Param"), QStringLiteral("VLQP_use_SMSB"), false));
    if (QPushButton* input = Extra(QStringLiteral("Btn_input")))
        input->setVisible(UploadFlag == 1 && ULServer == 1 && UploadSet.VLQP_use_SMSB);
    ShowList();
}

// Null when the source defines no such button. ScanLocked and done use the presence of Btn_input
// to tell whether this source can work with the reader.
QPushButton* TFrm_PlatformGroup::Extra(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

// Puts the whole of list_ on the screen. Clearing the grid drops its header labels too, so they
// are set again each time.
void TFrm_PlatformGroup::ShowList()
{
    Grid->setVisible(!list_.headers.isEmpty());
    Grid->clear();
    Grid->setColumnCount(list_.headers.size());
    Grid->setHorizontalHeaderLabels(list_.headers);
    // As the platform grids show it: an empty row stands for an empty list.
    Grid->setRowCount(qMax<int>(1, list_.rows.size()));
    for (int r = 0; r < list_.rows.size(); ++r)
        for (int c = 0; c < list_.rows[r].size() && c < list_.headers.size(); ++c)
            Grid->setItem(r, c, new QTableWidgetItem(list_.rows[r][c]));
    // Selecting from code does not emit cellClicked, so the source's Click does not run and the
    // form in list_ is shown as it stands.
    if (list_.current >= 0 && list_.current < list_.rows.size())
        Grid->selectRow(list_.current);
    Grid->resizeColumnsToContents();
    SetForm(list_.form);
    Et_series->setReadOnly(!list_.seriesEditable || list_.form.seriesReadOnly);
    Et_series->setEnabled(list_.seriesEditable);
    UpDown1->setReadOnly(!list_.countEditable);
    // The count as the platform gives it, also where the up-down would bound it.
    if (Et_count)
        Et_count->setText(list_.form.count);
}

// The source's Show runs only the first time, starting from what the widgets hold; later calls
// only set the focus. In scan mode the focus must be on Et_series, since the event filter sees
// only the keys sent there.
void TFrm_PlatformGroup::FormShow()
{
    if (!shownOnce_) {
        shownOnce_ = true;
        list_.form = Form();
        source_->Show(list_);
        ShowList();
    }
    if (ScanLocked() || (list_.seriesEditable && Et_series->isEnabled() && list_.formShown))
        Et_series->setFocus();
    else
        Btn_ok->setFocus();
}

// An empty list still shows one blank row: with no rows in list_, a click on row 0 fails the range
// check and changes nothing. Otherwise the typed values are read first, so that those the source
// leaves alone survive SetForm.
void TFrm_PlatformGroup::GridClick(int row)
{
    if (row < 0 || row >= list_.rows.size())
        return;
    list_.form = Form();
    list_.current = row;
    source_->Click(list_, row);
    SetForm(list_.form);
    if (Et_count)
        Et_count->setText(list_.form.count);
}

void TFrm_PlatformGroup::GridDblClick(int row)
{
    if (row < 0 || row >= list_.rows.size() || list_.Cell(row, 1).isEmpty())
        return;
    // The row's values must be in the form before OK reads it.
    GridClick(row);
    if (source_->DoubleClickRunsOk())
        Btn_okClick();
}

void TFrm_PlatformGroup::ExtraClick(const QString& name)
{
    QPushButton* b = Extra(name);
    // Disabled while the source works, so a second click cannot start the same action again.
    if (b)
        b->setEnabled(false);
    list_.form = Form();
    const bool changed = source_->Button(name, list_);
    if (b)
        b->setEnabled(true);
    // Checked after the source has run: once manual entry is on, ScanLocked is false and typed
    // keys reach the edit, so the button has no more to do.
    if (name == QStringLiteral("Btn_input") && UploadSet.VlqpManualEntry && b)
        b->hide();
    if (changed)
        ShowList();
    Et_series->setFocus();
}

// The form comes from the widgets, but where the count may not be edited the platform's own count
// replaces it before the source creates the group.
NewGroupResult TFrm_PlatformGroup::RunCreate(const NewGroupForm& form)
{
    const QString keptCount = list_.form.count;
    list_.form = form;
    if (Et_count && !list_.countEditable)
        list_.form.count = keptCount;
    return source_->Ok(list_, Host());
}

bool TFrm_PlatformGroup::ScanLocked() const
{
    return UploadFlag == 1 && ULServer == 1 && Extra(QStringLiteral("Btn_input")) && !UploadSet.VlqpManualEntry;
}

bool TFrm_PlatformGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Et_series && event->type() == QEvent::KeyPress && ScanLocked()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QString text = key->text();
        // Both Enter keys are passed on as the same end mark.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            text = QStringLiteral("\r");
        // Keys without text, such as the arrows, go on to the edit.
        if (text.isEmpty())
            return false;
        QString shown;
        // The edit changes only when VlqpScanKey returns true; until then the keys are swallowed
        // without a trace on the screen.
        if (VlqpScanKey(text.at(0), shown))
            Et_series->setText(shown);
        return true; // the reader's keys never reach the edit themselves
    }
    return TFrm_newgroup::eventFilter(watched, event);
}

// Escape and the window's close button also end here in a QDialog, so the source hears of those
// cancels too.
void TFrm_PlatformGroup::reject()
{
    source_->Cancel(list_);
    TFrm_newgroup::reject();
}

// With VLQP_use_SMSB on, manual entry goes back to false and the next dialog starts locked; with
// it off, manual entry becomes true and typing stays free.
void TFrm_PlatformGroup::done(int r)
{
    // Typing is locked again for the next opening in scan mode.
    if (Extra(QStringLiteral("Btn_input")))
        UploadSet.VlqpManualEntry = !UploadSet.VLQP_use_SMSB;
    TFrm_newgroup::done(r);
}

namespace {

// True means that the dialog was shown, not that a group was created: cancelling gives true as
// well.
bool RunDialog(std::unique_ptr<PlatformGroupSource> source, QWidget* parent, NewGroupHost& host)
{
    TFrm_PlatformGroup dlg(std::move(source), host, parent);
    dlg.exec();
    return true;
}

} // namespace

// False only when no platform has a number dialog. A refusal already told to the operator returns
// true.
bool OpenPlatformNumberDialog(QWidget* parent, NewGroupHost& host)
{
    const int platform = NumberDialogPlatform();
    if (platform == 0)
        return false;
    if (platform == 11) {
        if (UploadSet.GetIDPath.isEmpty()) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("请在软件左上角系统设置的上传设置中设置上传参数。"), 1);
            return true;
        }
        const int code = StartPlatformProgram(UploadSet.GetIDPath);
        // By the shell's convention, results up to 32 are errors and larger ones mean the program
        // started.
        if (code <= 32) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("Error: ") + plat::ShellErrorText(code), 1);
            return true;
        }
        // The source loads its list in the dialog's constructor, so the wait has to come before
        // RunDialog.
        plat::PumpWait(11 * 50);
    }
    return RunDialog(MakePlatformGroupSource(platform), parent, host);
}

void OpenTorviNumberDialog(QWidget* parent, NewGroupHost& host)
{
    const QString refused = QStringLiteral("用户未登录，不能获取试验编号，请先登录！");
    if (UploadFlag != 1) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("请在系统设置——上传设置中打开数据上传功能。"), 1);
        return;
    }
    const QString link = QStringLiteral("TorviTransfer");
    // The named connection stays open while the dialog runs and is closed on both ways out. A
    // database that does not open is treated like a missing login.
    QSqlDatabase db = OpenPlatformDb(UploadSet.DataBasePath, link);
    bool loggedIn = false;
    if (db.isOpen()) {
        QSqlQuery q(db);
        loggedIn = q.exec(QStringLiteral("select * from Login where loginok = 1")) && q.next();
    }
    if (!loggedIn) {
        ClosePlatformDb(link);
        Prompt()->SetTitleStr(kTipCaption, refused, 1);
        return;
    }
    RunDialog(MakeTorviSource(), parent, host);
    ClosePlatformDb(link);
}

// The handlers keep plain pointers to the host and the workbench, so both must outlive the
// registrations. Btn_login and Btn_SelType act only if SaveSG_Param succeeds first.
void RegisterPlatformGroupDialogs(PageHost& main, WorkbenchPage* workbench)
{
    PageHost* w = &main;
    main.Services().PlatformNumberDialog = [w](NewGroupHost& host) { return OpenPlatformNumberDialog(w->Window(), host); };
    RegisterPlatformAction(QStringLiteral("Btn_GetSID"), [w, workbench](QWidget*) {
        if (workbench)
            workbench->OpenGroupDialog([w](NewGroupHost& host) { OpenTorviNumberDialog(w->Window(), host); });
    });
    RegisterPlatformAction(QStringLiteral("Btn_login"), [](QWidget*) {
        if (Workbench().SaveSG_Param(-1, -1))
            TorviLoginClick();
    });
    RegisterPlatformAction(QStringLiteral("Btn_SelType"), [](QWidget*) {
        if (Workbench().SaveSG_Param(-1, -1))
            TorviSelTypeClick();
    });
    RegisterKrtm();
    RegisterPlatformAction(QStringLiteral("Btn_VO_getID"), [w](QWidget*) {
        // With samples the number button opens the KRTM dialog over them.
        if (KrtmDownload() > 0)
            if (auto* add1 = w->Window()->findChild<QPushButton*>(QStringLiteral("Btn_Exp_add1")))
                add1->click();
    });
}
