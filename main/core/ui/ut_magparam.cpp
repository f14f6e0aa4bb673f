#include "main/core/ui/ut_magparam.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>

#include "main/core/system_settings.h"

TFrm_MagParam::TFrm_MagParam(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_MagParam"));
    setWindowTitle(QStringLiteral("管理参数"));
    auto* g = new QGridLayout(this);
    CB_mn = new QCheckBox(QStringLiteral("   打开模拟测试"), this);
    CB_mn->setObjectName(QStringLiteral("CB_mn"));
    g->addWidget(CB_mn, 0, 0, 1, 2);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    g->addWidget(BitBtn1, 1, 0);
    g->addWidget(BitBtn2, 1, 1);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_MagParam::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    CB_mn->setChecked(LoadSimulationSwitch()); // FormShow
}

void TFrm_MagParam::BitBtn1Click()
{
    SaveSimulationSwitch(CB_mn->isChecked());
    accept();
}
