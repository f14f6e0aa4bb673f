/*
 * Shows the simulation switch as one check box: the constructor loads the stored state into it,
 * and OK writes it back before closing.
 */
#include "main/core/ui/ut_magparam.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>

#include "main/core/system_settings.h"
#include "main/core/ui/form_rows.h"

TFrm_MagParam::TFrm_MagParam(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_MagParam"));
    setWindowTitle(QStringLiteral("参数设置"));
    auto* g = new QGridLayout(this);
    CB_mn = new QCheckBox(QStringLiteral("   打开模拟测试"), this);
    CB_mn->setObjectName(QStringLiteral("CB_mn"));
    g->addWidget(CB_mn, 0, 0, 1, 2);
    std::tie(BitBtn1, BitBtn2) = AddDialogButtons(this, g, 1, 0, "BitBtn1", QStringLiteral("确定"), "BitBtn2",
                                                  QStringLiteral("取消"));
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_MagParam::BitBtn1Click);
    // Read at construction only, so a dialog object shown a second time would carry its last
    // state, not the stored one.
    CB_mn->setChecked(LoadSimulationSwitch()); // FormShow
}

void TFrm_MagParam::BitBtn1Click()
{
    SaveSimulationSwitch(CB_mn->isChecked());
    accept();
}
