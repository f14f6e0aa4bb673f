/*
 * Creates the test-management page and gives it the callbacks that open its dialogs. The dialogs
 * are local objects run with exec, so each callback returns only after its dialog has closed. The
 * page and the dialogs meet through CurExpType and the page's own refresh methods.
 */
#include "main/testtypes/ui/testmag_binding.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

#include "main/core/ui/page_host.h"
#include "main/core/app_error.h"
#include "main/core/exptype.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/testtypes/type_config.h"
#include "main/testtypes/ui/ts_testmag.h"
#include "main/testtypes/ui/ut_addtest.h"
#include "main/testtypes/ui/ut_mdl.h"
#include "main/testtypes/ui/ut_modifydata.h"
#include "main/testtypes/ui/ut_setexpparam.h"
#include "main/testtypes/ui/ut_typelists.h"

namespace {

// While the main window is hidden the dialogs get no parent and stand as windows of their own.
QWidget* Parent(PageHost& main)
{
    return main.Window()->isVisible() ? main.Window() : nullptr;
}

} // namespace

TTestMagPage* InstallTestMagPage(PageHost& main)
{
    auto* page = new TTestMagPage(main);
    // The page goes first in the tab's box layout with stretch 1, so it takes the spare room.
    if (auto* lay = qobject_cast<QBoxLayout*>(main.TS_testmag->layout()))
        lay->insertWidget(0, page, 1);
    PageHost* w = &main;
    page->OpenAddTest = [w, page] {
        TFrm_addtest dlg(Parent(*w));
        dlg.Created = [w, page](const QString& id) {
            // The ID must be set first, as OpenExpType takes no argument and works on CurExpType.
            CurExpType.ExpID = id;
            try {
                OpenExpType();
            } catch (const AppError& e) {
                Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
            }
            // Runs after a failed opening too, so the title and the page follow CurExpType in
            // either case.
            w->LB_Title->setText(CurExpType.ExpName);
            page->TS_testmagShow();
        };
        dlg.exec();
    };
    page->OpenRecycleBox = [w] {
        TFrm_recyMag dlg(Parent(*w));
        dlg.exec();
    };
    page->OpenTypeList = [w] {
        TFrm_ExpMag dlg(Parent(*w));
        dlg.OpenStdParams = [w] { OpenStdParamsDialog(*w); };
        dlg.exec();
    };
    page->OpenTemplates = [w, page] {
        // The dialog receives the template now chosen in the page's box.
        TFrm_mdl dlg(Parent(*w), page->CB_ExpMag_DefModule->currentText());
        dlg.exec();
        // Templates made, renamed or deleted in the dialog show in the box at once.
        page->CB_ExpMag_DefModuleDropDown();
    };
    page->OpenModifyData = [w] { OpenModifyDataDialog(*w); };
    return page;
}

void OpenModifyDataDialog(PageHost& main)
{
    TFrm_modifyData dlg(Parent(main));
    dlg.exec();
}

void OpenStdParamsDialog(PageHost& main)
{
    TFrm_SetExpParam dlg(Parent(main));
    dlg.exec();
}

void OpenSelShowTestDialog(PageHost& main)
{
    TFrm_SelShowTest dlg(Parent(main));
    dlg.exec();
}

bool OpenSetShowParamDialog(PageHost& main)
{
    TFrm_SetShowParam dlg(Parent(main));
    // True only when the dialog was accepted; closing or cancelling it gives false.
    return dlg.exec() == QDialog::Accepted;
}
