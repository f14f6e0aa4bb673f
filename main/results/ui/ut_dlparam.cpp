#include "main/results/ui/ut_dlparam.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/results/after_break.h"

namespace {

template <class W, class... A>
W* Make(QWidget* parent, const char* name, A&&... args)
{
    auto* w = new W(std::forward<A>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TFrm_DLParam::TFrm_DLParam(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_DLParam"));
    setWindowTitle(QStringLiteral("断后输入参数"));
    auto* grid = new QGridLayout(this);
    auto* gaugeLabel = Make<QLabel>(this, "LB_DHBJ", QStringLiteral("断后标距："));
    Et_DHBJ = Make<QLineEdit>(this, "Et_DHBJ", QStringLiteral("0"));
    grid->addWidget(gaugeLabel, 0, 0);
    grid->addWidget(Et_DHBJ, 0, 1);
    grid->addWidget(Make<QLabel>(this, "Lb_DHBJmm", QStringLiteral("mm")), 0, 2);
    LB_DLWZ = Make<QLabel>(this, "LB_DLWZ", QStringLiteral("断裂位置："));
    MM_DLWZ = Make<QPlainTextEdit>(this, "MM_DLWZ");
    grid->addWidget(LB_DLWZ, 1, 0);
    grid->addWidget(MM_DLWZ, 1, 1, 1, 2);
    LB_DLXT = Make<QLabel>(this, "LB_DLXT", QStringLiteral("断裂性质："));
    CB_DLXZ = Make<QComboBox>(this, "CB_DLXZ");
    grid->addWidget(LB_DLXT, 2, 0);
    grid->addWidget(CB_DLXZ, 2, 1, 1, 2);
    LB_DLHJL = Make<QLabel>(this, "LB_DLHJL", QStringLiteral("断裂后距离："));
    Et_DLHJL = Make<QLineEdit>(this, "Et_DLHJL", QStringLiteral("0"));
    Lb_DLHJL = Make<QLabel>(this, "Lb_DLHJL", QStringLiteral("mm"));
    grid->addWidget(LB_DLHJL, 3, 0);
    grid->addWidget(Et_DLHJL, 3, 1);
    grid->addWidget(Lb_DLHJL, 3, 2);
    LB_LWZT = Make<QLabel>(this, "LB_LWZT", QStringLiteral("冷弯状态："));
    RB_Crack = Make<QRadioButton>(this, "RB_Crack", QStringLiteral("有裂纹"));
    RB_Flawless = Make<QRadioButton>(this, "RB_Flawless", QStringLiteral("无裂纹"));
    grid->addWidget(LB_LWZT, 4, 0);
    grid->addWidget(RB_Crack, 4, 1);
    grid->addWidget(RB_Flawless, 4, 2);
    auto* buttons = new QHBoxLayout;
    Btn_save = Make<QPushButton>(this, "Btn_save", QStringLiteral("保存"));
    Btn_exit = Make<QPushButton>(this, "Btn_exit", QStringLiteral("退出"));
    buttons->addWidget(Btn_save);
    buttons->addWidget(Btn_exit);
    grid->addLayout(buttons, 5, 0, 1, 3);
    Btn_save->setAutoDefault(false);
    Btn_exit->setAutoDefault(false);

    // The cold-bend controls are not asked here; the rest follows the test code.
    for (QWidget* w : {static_cast<QWidget*>(LB_LWZT), static_cast<QWidget*>(RB_Crack),
                       static_cast<QWidget*>(RB_Flawless)})
        w->hide();
    const DLParamLayout l = DLParamLayoutFor(CurExpType.TypeSign1);
    LB_DLWZ->setVisible(l.position);
    MM_DLWZ->setVisible(l.position);
    LB_DLXT->setVisible(l.nature);
    CB_DLXZ->setVisible(l.nature);
    CB_DLXZ->addItems(l.natureChoices);
    if (!l.natureChoices.isEmpty())
        CB_DLXZ->setCurrentIndex(0);
    LB_DLHJL->setVisible(l.distance);
    Et_DLHJL->setVisible(l.distance);
    Lb_DLHJL->setVisible(l.distance);

    Et_DHBJ->installEventFilter(this);
    Et_DLHJL->installEventFilter(this);
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_DLParam::Btn_saveClick);
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_DLParam::Btn_saveClick()
{
    if (!AcceptableGaugeText(Et_DHBJ->text())) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("断后标距不是有效数字，请重新输入。"), 1);
        Et_DHBJ->setFocus();
        Et_DHBJ->selectAll();
        return;
    }
    StoreAfterBreakValues(CurSeries.SampleID, DLParamValues(CurExpType.TypeSign1, Et_DHBJ->text(), Et_DLHJL->text(),
                                                            MM_DLWZ->toPlainText(), CB_DLXZ->currentText()));
    ExchangeItemText = Et_DHBJ->text().trimmed();
    accept();
}

bool TFrm_DLParam::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || (watched != Et_DHBJ && watched != Et_DLHJL))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (CB_DLXZ->isVisible())
            CB_DLXZ->setFocus();
        else if (MM_DLWZ->isVisible())
            MM_DLWZ->setFocus();
        else
            Btn_saveClick();
        return true;
    }
    // Only digits and the decimal point are typed; keys without a character (backspace,
    // arrows, delete) edit as usual.
    const QString text = key->text();
    if (text.isEmpty() || key->key() == Qt::Key_Backspace)
        return false;
    const QChar c = text.at(0);
    if (!c.isPrint())
        return false;
    return !(c.isDigit() || c == QLatin1Char('.'));
}

void ShowAfterBreakDialog(QWidget* parent)
{
    switch (AfterBreakDialogFor(ULServer, CurExpType.TypeSign1)) {
    case AfterBreakDialog::DLParam: {
        TFrm_DLParam dlg(parent);
        dlg.exec();
        break;
    }
    default:
        // The platform dialogs of ULServer 5 and 15 are not offered here.
        break;
    }
}
