#include "main/testtypes/ui/testmag_binding.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

#include "main/app/ui/ut_main.h"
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

QWidget* Parent(TFrm_main& main)
{
    return main.isVisible() ? &main : nullptr;
}

} // namespace

TTestMagPage* InstallTestMagPage(TFrm_main& main)
{
    auto* page = new TTestMagPage(main);
    if (auto* lay = qobject_cast<QBoxLayout*>(main.TS_testmag->layout()))
        lay->insertWidget(0, page, 1);
    TFrm_main* w = &main;
    page->OpenAddTest = [w, page] {
        TFrm_addtest dlg(Parent(*w));
        dlg.Created = [w, page](const QString& id) {
            CurExpType.ExpID = id;
            try {
                OpenExpType();
            } catch (const AppError& e) {
                Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
            }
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
        TFrm_mdl dlg(Parent(*w), page->CB_ExpMag_DefModule->currentText());
        dlg.exec();
        // Templates made, renamed or deleted in the dialog show in the box at once.
        page->CB_ExpMag_DefModuleDropDown();
    };
    page->OpenModifyData = [w] { OpenModifyDataDialog(*w); };
    return page;
}

void OpenModifyDataDialog(TFrm_main& main)
{
    TFrm_modifyData dlg(Parent(main));
    dlg.exec();
}

void OpenStdParamsDialog(TFrm_main& main)
{
    TFrm_SetExpParam dlg(Parent(main));
    dlg.exec();
}

void OpenSelShowTestDialog(TFrm_main& main)
{
    TFrm_SelShowTest dlg(Parent(main));
    dlg.exec();
}

bool OpenSetShowParamDialog(TFrm_main& main)
{
    TFrm_SetShowParam dlg(Parent(main));
    return dlg.exec() == QDialog::Accepted;
}
