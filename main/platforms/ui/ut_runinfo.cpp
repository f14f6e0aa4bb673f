/*
 * Shows the upload status lines in a read-only text box and lets the operator refresh them, clear
 * them or open the queue viewer. No lines are kept here: FormShow fetches them anew at
 * construction, on refresh and after a clear.
 */
#include "main/platforms/ui/ut_runinfo.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/platforms/ui/ut_sctemp.h"
#include "main/platforms/upload_tables.h"

TFrm_RunInfo::TFrm_RunInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_RunInfo"));
    setWindowTitle(QStringLiteral("上传信息查询"));
    resize(620, 420);
    auto* lay = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    lay->addWidget(Memo1, 1);
    auto* row = new QHBoxLayout;
    // Buttons join the row in the order of the calls, so the stretch added before Btn_exit pushes
    // that one to the right.
    auto button = [this, row](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
        return b;
    };
    Btn_refresh = button("Btn_refresh", QStringLiteral("刷新"));
    Btn_clear = button("Btn_clear", QStringLiteral("清空"));
    BitBtn1 = button("BitBtn1", QStringLiteral("查看数据库"));
    row->addStretch(1);
    Btn_exit = button("Btn_exit", QStringLiteral("退出"));
    lay->addLayout(row);
    connect(Btn_refresh, &QPushButton::clicked, this, &TFrm_RunInfo::FormShow);
    connect(Btn_clear, &QPushButton::clicked, this, &TFrm_RunInfo::Btn_clearClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_RunInfo::BitBtn1Click);
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::accept);
    // Needs Memo1, so it comes after the widgets are built.
    FormShow();
}

void TFrm_RunInfo::FormShow()
{
    Memo1->setPlainText(RunInfoLines().join(u'\n'));
}

void TFrm_RunInfo::Btn_clearClick()
{
    ClearRunInfo();
    // Reading again shows what is really left after the clear.
    FormShow();
}

void TFrm_RunInfo::BitBtn1Click()
{
    // exec blocks until the viewer is closed, so it can live on the stack.
    TFrm_sctemp viewer(this);
    viewer.exec();
}
