/*
 * Ties five button names of the upload settings to their item dialogs, through a template that
 * makes an action from a dialog class. Each run of an action builds its dialog afresh and blocks
 * until it is closed, so no dialog object outlives the call.
 */
#include "main/platforms/ui/item_dialogs.h"

#include "main/platforms/platform_routines.h"
#include "main/platforms/ui/ut_rele.h"
#include "main/platforms/ui/ut_rele_mhdk.h"
#include "main/platforms/ui/ut_setulparam_lv.h"

namespace {

template <class Dialog>
PlatformAction Modal()
{
    return [](QWidget* parent) {
        Dialog dlg(parent);
        dlg.exec();
    };
}

} // namespace

void RegisterPlatformItemDialogs()
{
    RegisterPlatformAction(QStringLiteral("Btn_set.4"), Modal<TFrm_Rele_QNRS>());
    RegisterPlatformAction(QStringLiteral("Btn_set.5"), Modal<TFrm_SetULParam_LV>());
    RegisterPlatformAction(QStringLiteral("Btn_set.32"), Modal<TFrm_Rele_32QMWFKJ>());
    RegisterPlatformAction(QStringLiteral("Btn_set.36"), Modal<TFrm_Rele_MHDK>());
    RegisterPlatformAction(QStringLiteral("Btn_set.37"), Modal<TFrm_Rele_WQH_HTTP>());
}
