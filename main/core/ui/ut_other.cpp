/*
 * Edits a group of test parameters that travel as one OtherParamValues. FormShow fills the
 * controls from the loaded values, and BitBtn1Click reads them all back, saves them and closes.
 * The yield method chosen in CB_QFFS decides, through StageControlsFor, which stage fields and
 * radio buttons can be used. The edits are passed on as text, with no conversion here.
 */
#include "main/core/ui/ut_other.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "main/core/system_settings.h"
#include "main/core/ui/form_rows.h"

TFrm_Other::TFrm_Other(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_Other"));
    setWindowTitle(QStringLiteral("其他参数"));
    auto* g = new QGridLayout(this);
    // Puts the label at col and its edit at col + 1. lb hands the label back where it is needed
    // later, as for the three stages.
    auto edit = [this, g](const char* name, const QString& label, int row, int col, QLabel** lb = nullptr) {
        auto* l = new QLabel(label, this);
        g->addWidget(l, row, col);
        if (lb)
            *lb = l;
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        g->addWidget(e, row, col + 1);
        return e;
    };
    g->addWidget(new QLabel(QStringLiteral("屈服方式："), this), 0, 0);
    CB_QFFS = new QComboBox(this);
    CB_QFFS->setObjectName(QStringLiteral("CB_QFFS"));
    CB_QFFS->addItems(YieldMethodItems());
    g->addWidget(CB_QFFS, 0, 1, 1, 3);
    Et_Stage1 = edit("Et_Stage1", QStringLiteral("设置一："), 1, 0, &LB_Stage1);
    Et_Stage2 = edit("Et_Stage2", QStringLiteral("设置二："), 2, 0, &LB_Stage2);
    Et_Stage3 = edit("Et_Stage3", QStringLiteral("设置三："), 3, 0, &LB_Stage3);
    // Digits only (backspace and Enter pass as they always do).
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // One validator serves all three edits. It accepts an empty field and restrains typing only:
    // the setText calls in FormShow bypass it.
    for (QLineEdit* e : {Et_Stage1, Et_Stage2, Et_Stage3})
        e->setValidator(digits);
    RB_Max = new QRadioButton(QStringLiteral("  1"), this);
    RB_Max->setObjectName(QStringLiteral("RB_Max"));
    RB_mid = new QRadioButton(QStringLiteral("  2"), this);
    RB_mid->setObjectName(QStringLiteral("RB_mid"));
    RB_min = new QRadioButton(QStringLiteral(" 3"), this);
    RB_min->setObjectName(QStringLiteral("RB_min"));
    g->addWidget(RB_Max, 1, 2);
    g->addWidget(RB_mid, 2, 2);
    g->addWidget(RB_min, 3, 2);
    Et_Spd_Mod = edit("Et_Spd_Mod", QStringLiteral("速率更新间隔："), 4, 0);
    Et_FilterCnt = edit("Et_FilterCnt", QStringLiteral("总数："), 5, 0);
    Et_FilterRemove = edit("Et_FilterRemove", QStringLiteral("去除："), 5, 2);
    Et_xe = edit("Et_xe", QStringLiteral("限额："), 6, 0);
    Et_GSFM = edit("Et_GSFM", QStringLiteral("跟随分母："), 6, 2);
    Et_XLJG = edit("Et_XLJG", QStringLiteral("斜率间隔："), 7, 0);
    std::tie(BitBtn1, BitBtn2) = AddDialogButtons(this, g, 8, 1, "BitBtn1", QStringLiteral("保存"), "BitBtn2",
                                                  QStringLiteral("退出"));
    // activated fires for a choice by the user, not for setCurrentIndex, which is why FormShow
    // calls CB_QFFSCloseUp itself.
    connect(CB_QFFS, &QComboBox::activated, this, &TFrm_Other::CB_QFFSCloseUp);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Other::BitBtn1Click);
    FormShow();
}

void TFrm_Other::FormShow()
{
    const OtherParamValues v = LoadOtherParamValues();
    // An index outside the list selects nothing: with n items, 0 to n - 1 are kept and n becomes
    // -1.
    CB_QFFS->setCurrentIndex(v.qffs >= 0 && v.qffs < CB_QFFS->count() ? v.qffs : -1);
    Et_Stage1->setText(v.stage1);
    Et_Stage2->setText(v.stage2);
    Et_Stage3->setText(v.stage3);
    (v.qfGet == 1 ? RB_Max : v.qfGet == 3 ? RB_min : RB_mid)->setChecked(true);
    Et_Spd_Mod->setText(v.spdModCount);
    Et_FilterCnt->setText(v.filterCount);
    Et_FilterRemove->setText(v.filterRemoveCount);
    Et_xe->setText(v.xe);
    Et_GSFM->setText(v.gsfm);
    Et_XLJG->setText(v.xljg);
    CB_QFFSCloseUp();
}

void TFrm_Other::CB_QFFSCloseUp()
{
    const StageControlState s = StageControlsFor(CB_QFFS->currentIndex());
    // Without a change to make, the controls keep the state the previous method gave them.
    if (!s.changes)
        return;
    LB_Stage1->setEnabled(s.stage1);
    Et_Stage1->setEnabled(s.stage1);
    LB_Stage2->setEnabled(s.stage2);
    Et_Stage2->setEnabled(s.stage2);
    LB_Stage3->setEnabled(s.stage3);
    Et_Stage3->setEnabled(s.stage3);
    for (QRadioButton* r : {RB_Max, RB_mid, RB_min})
        r->setEnabled(s.radios);
    // An empty label means that the caption stays as it is.
    if (!s.stage3Label.isEmpty())
        LB_Stage3->setText(s.stage3Label);
}

void TFrm_Other::BitBtn1Click()
{
    OtherParamValues v;
    v.qffs = CB_QFFS->currentIndex();
    // Disabled stage fields are read as well, so values the chosen method does not use are saved
    // along with the rest.
    v.stage1 = Et_Stage1->text();
    v.stage2 = Et_Stage2->text();
    v.stage3 = Et_Stage3->text();
    // The reverse of the choice in FormShow: 1 for RB_Max, 3 for RB_min, otherwise 2. A loaded 7
    // checks RB_mid and is therefore saved as 2.
    v.qfGet = RB_Max->isChecked() ? 1 : RB_min->isChecked() ? 3 : 2;
    v.spdModCount = Et_Spd_Mod->text();
    v.filterCount = Et_FilterCnt->text();
    v.filterRemoveCount = Et_FilterRemove->text();
    v.xe = Et_xe->text();
    v.gsfm = Et_GSFM->text();
    v.xljg = Et_XLJG->text();
    SaveOtherParamValues(v);
    accept();
}
