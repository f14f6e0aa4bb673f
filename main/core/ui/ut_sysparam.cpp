/*
 * A form for two texts, loaded once in the constructor and written back together on save. Nothing
 * is stored before Btn_saveClick, so leaving the dialog in another way keeps the old values.
 */
#include "main/core/ui/ut_sysparam.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/core/system_settings.h"
#include "main/core/ui/form_rows.h"

TFrm_SysParam::TFrm_SysParam(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_SysParam"));
    setWindowTitle(QStringLiteral("系统参数"));
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("量程显示： "), this), 0, 0);
    Et_s1 = new QLineEdit(this);
    Et_s1->setObjectName(QStringLiteral("Et_s1"));
    g->addWidget(Et_s1, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("厂家名称： "), this), 1, 0);
    Et_s2 = new QLineEdit(this);
    Et_s2->setObjectName(QStringLiteral("Et_s2"));
    g->addWidget(Et_s2, 1, 1, 1, 2);
    // The returned pair is unpacked in order, the save button first.
    std::tie(Btn_save, Btn_close) = AddDialogButtons(this, g, 2, 1, "Btn_save", QStringLiteral("保存"), "Btn_close",
                                                     QStringLiteral("退出"));
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_SysParam::Btn_saveClick);
    // FormCreate
    const CaptionValues v = LoadCaptionValues();
    Et_s1->setText(v.caption);
    Et_s2->setText(v.factory);
}

void TFrm_SysParam::Btn_saveClick()
{
    // The texts go by position, caption before maker, exactly as typed and without trimming.
    SaveCaptionValues({Et_s1->text(), Et_s2->text()});
    accept();
}
