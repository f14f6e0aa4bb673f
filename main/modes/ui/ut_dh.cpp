/*
 * Builds the hold dialog in code and passes the operator's entries to ProcessModes::StartHold. The
 * constructor creates and wires the widgets, then FormCreate selects the force mode and loads the
 * three entries from the setup ini. Clicking a radio button changes only the two captions with
 * their units; the numbers already entered stay. The start button closes the dialog as accepted
 * unless StartHold answers Stay.
 */
#include "main/modes/ui/ut_dh.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "main/core/setup_files.h"
#include "main/modes/process_modes.h"
#include "platform/ini.h"
#include "main/core/ui/named.h"

namespace {

} // namespace

TFrm_DH::TFrm_DH(ProcessModes& modes, QWidget* parent)
    : QDialog(parent)
    , modes_(modes)
{
    setObjectName(QStringLiteral("TFrm_DH"));
    setWindowTitle(QStringLiteral("定荷设置"));
    auto* grid = new QGridLayout(this);
    // Both radio buttons have the dialog as parent, so Qt makes them exclusive: checking one
    // unchecks the other, and BitBtn1Click need only read CB_load.
    CB_load = Named(new QRadioButton(QStringLiteral("  力值定荷"), this), "CB_load");
    CB_posi = Named(new QRadioButton(QStringLiteral("  位移定荷"), this), "CB_posi");
    Label1 = Named(new QLabel(this), "Label1");
    Label2 = Named(new QLabel(this), "Label2");
    auto* label3 = new QLabel(QStringLiteral("定荷的时间(s)： "), this);
    Et_DHLZ = Named(new QLineEdit(this), "Et_DHLZ");
    Et_DHSL = Named(new QLineEdit(this), "Et_DHSL");
    Et_DHSJ = Named(new QLineEdit(this), "Et_DHSJ");
    // Digits and the point for the value and the rate, digits only for the time.
    const QRegularExpression real(QStringLiteral("[0-9.]*")), whole(QStringLiteral("[0-9]*"));
    // A validator filters typing but not setText, so the texts FormCreate loads bypass it. The
    // patterns also match an empty text, hence the separate isEmpty test in BitBtn1Click.
    Et_DHLZ->setValidator(new QRegularExpressionValidator(real, Et_DHLZ));
    Et_DHSL->setValidator(new QRegularExpressionValidator(real, Et_DHSL));
    Et_DHSJ->setValidator(new QRegularExpressionValidator(whole, Et_DHSJ));
    BitBtn1 = Named(new QPushButton(QStringLiteral("开 始"), this), "BitBtn1");
    BitBtn2 = Named(new QPushButton(QStringLiteral("退 出"), this), "BitBtn2");
    grid->addWidget(CB_load, 0, 0);
    grid->addWidget(CB_posi, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Et_DHLZ, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(Et_DHSL, 2, 1);
    grid->addWidget(label3, 3, 0);
    grid->addWidget(Et_DHSJ, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(CB_load, &QRadioButton::clicked, this, &TFrm_DH::CB_loadClick);
    connect(CB_posi, &QRadioButton::clicked, this, &TFrm_DH::CB_posiClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_DH::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Has to come last: it writes to the button, labels and fields created above.
    FormCreate();
}

void TFrm_DH::FormCreate()
{
    CB_load->setChecked(true);
    // setChecked does not emit clicked, so the captions need this direct call.
    CB_loadClick();
    plat::IniFile setup(SetupIniPath());
    const QString dh = QStringLiteral("DHParam");
    Et_DHLZ->setText(setup.readString(dh, QStringLiteral("DHLZ"), QStringLiteral("100")));
    Et_DHSL->setText(setup.readString(dh, QStringLiteral("DHSL"), QStringLiteral("2.4")));
    Et_DHSJ->setText(setup.readString(dh, QStringLiteral("DHSJ"), QStringLiteral("100")));
}

void TFrm_DH::CB_loadClick()
{
    Label1->setText(QStringLiteral("定荷的力值(kN)： "));
    Label2->setText(QStringLiteral("定荷加载速率(kN / s)： "));
}

void TFrm_DH::CB_posiClick()
{
    Label1->setText(QStringLiteral("定荷的位移(mm)： "));
    Label2->setText(QStringLiteral("定荷加载速率(mm / s)： "));
}

void TFrm_DH::BitBtn1Click()
{
    const ProcessModes::HoldStart r = modes_.StartHold(CB_load->isChecked(), Et_DHLZ->text(), Et_DHSL->text(),
                                                       Et_DHSJ->text());
    if (r == ProcessModes::HoldStart::Stay) {
        // The field at fault gets the focus.
        QLineEdit* edits[] = {Et_DHLZ, Et_DHSJ, Et_DHSL};
        // Tried in the order value, time, rate, which differs from the screen: with rate and time
        // both blank, the time gets the focus. If all three pass, the focus stays where it was.
        for (QLineEdit* e : edits)
            if (e->text().trimmed().isEmpty() || !e->hasAcceptableInput()) {
                e->setFocus();
                break;
            }
        return;
    }
    accept();
}
