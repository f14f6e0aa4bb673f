/*
 * Lets the operator pick serial, network or USB for the controller link and applies the choice at
 * once. The constructor builds the three panels, and the radio handlers leave one of them visible
 * through setLinkStatus. A show from within the program calls UpDateLinkParam and then loads the
 * widgets from the shared LinkStatus. Confirming runs the other way: the fields go into a
 * LinkSettingsChoice, which is written, then copied to LinkStatus, and after that the link is told
 * to switch. The switch calls take no arguments, so the new values must be in place before them.
 */
#include "main/link/ui/setlink_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/link/controller_link.h"
#include "main/link/link_settings.h"
#include "platform/numtext.h"

namespace {

const QString Caption = QStringLiteral("提  示");
// Users below this level may switch the transport and the port, not the tick,
// the rate or the USB ids.
constexpr int ServicePower = 10;

// Makes a greyed, framed label that looks like a locked field. It stands for the parity, stop bits
// and data bits, which the dialog shows but neither loads nor writes.
QLabel* FixedDisplay(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setEnabled(false);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

// Which characters a key filter lets through besides digits, backspace and enter.
enum class Keys { Digits, DigitsAndDot };

} // namespace

// The three build methods must run before the layout, the connections and the event filters, which
// all use the widgets created there. A null link is accepted here, and the handlers test for it
// before using it.
TFrm_setLink::TFrm_setLink(ControllerLink* link, QWidget* parent) : QDialog(parent), link_(link)
{
    setObjectName(QStringLiteral("TFrm_setLink"));
    setWindowTitle(QStringLiteral("联机参数设置"));
    setModal(true);

    // The three buttons share one parent, and Qt radio buttons with the same parent exclude each
    // other, so checking one clears the other two without further code.
    RB_com = new QRadioButton(QStringLiteral("     串口联机设置"), this);
    RB_net = new QRadioButton(QStringLiteral("    网线连接设置"), this);
    RB_USB = new QRadioButton(QStringLiteral("    USB连接设置"), this);
    RB_com->setObjectName(QStringLiteral("RB_com"));
    RB_net->setObjectName(QStringLiteral("RB_net"));
    RB_USB->setObjectName(QStringLiteral("RB_USB"));
    RB_com->setChecked(true);

    buildSerialPanel();
    buildNetPanel();
    buildUsbPanel();

    Btn_ok = new QPushButton(QStringLiteral("确定"), this);
    Btn_cancel = new QPushButton(QStringLiteral("忽略"), this);
    Btn_ok->setObjectName(QStringLiteral("Btn_ok"));
    Btn_cancel->setObjectName(QStringLiteral("Btn_cancel"));
    Btn_ok->setDefault(true);

    auto* radios = new QHBoxLayout;
    radios->addWidget(RB_com);
    radios->addWidget(RB_net);
    radios->addWidget(RB_USB);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn_ok);
    buttons->addWidget(Btn_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(radios);
    layout->addWidget(Pnl_com);
    layout->addWidget(Pnl_net);
    layout->addWidget(Pnl_USB);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // room for one panel at a time

    connect(RB_com, &QRadioButton::clicked, this, &TFrm_setLink::RB_comClick);
    connect(RB_net, &QRadioButton::clicked, this, &TFrm_setLink::RB_netClick);
    connect(RB_USB, &QRadioButton::clicked, this, &TFrm_setLink::RB_USBClick);
    connect(Btn_ok, &QPushButton::clicked, this, &TFrm_setLink::Btn_okClick);
    connect(Btn_cancel, &QPushButton::clicked, this, &TFrm_setLink::Btn_cancelClick);
    connect(Btn_checkcom, &QPushButton::clicked, this, &TFrm_setLink::Btn_checkcomClick);

    // The inner line edits exist only because the combos were made editable in the build methods.
    // cb_com is left out of the list on purpose: device paths need letters and slashes, which the
    // key filter would swallow.
    for (QObject* o : {static_cast<QObject*>(Et_ms), static_cast<QObject*>(Et_Vid), static_cast<QObject*>(Et_Pid),
                       static_cast<QObject*>(CB_bote->lineEdit()), static_cast<QObject*>(CB_EQIP->lineEdit()),
                       static_cast<QObject*>(CB_EQPort->lineEdit())})
        o->installEventFilter(this);

    // RB_com was checked by code, which emits no clicked signal, so the matching panel state has
    // to be set by hand.
    setLinkStatus(0, 1);
    setLinkStatus(1, 0);
    setLinkStatus(2, 0);
}

void TFrm_setLink::buildSerialPanel()
{
    Pnl_com = new QWidget(this);
    Pnl_com->setObjectName(QStringLiteral("Pnl_com"));
    cb_com = new QComboBox(Pnl_com);
    cb_com->setObjectName(QStringLiteral("cb_com"));
    // A port that is in no list (a pseudo-terminal, an adapter plugged in later) is
    // typed as its device path.
    cb_com->setEditable(true);
    // The list holds two kinds of entry, the numbered names from 串口 1 to 串口 30 and the device
    // names returned by SerialDeviceNames. Btn_checkcomClick has to cope with both forms.
    for (int i = 1; i <= 30; ++i)
        cb_com->addItem(QStringLiteral("串口 %1").arg(i));
    cb_com->addItems(SerialDeviceNames());
    CB_bote = new QComboBox(Pnl_com);
    CB_bote->setObjectName(QStringLiteral("CB_bote"));
    CB_bote->setEditable(true);
    CB_bote->addItems({QStringLiteral("9600"), QStringLiteral("19200")});
    // A starting text only; FormShow replaces it with LinkStatus.ms whatever the link type is.
    Et_ms = new QLineEdit(QStringLiteral("100"), Pnl_com);
    Et_ms->setObjectName(QStringLiteral("Et_ms"));
    Lb_unit = new QLabel(QStringLiteral("ms"), Pnl_com);
    Lb_unit->setObjectName(QStringLiteral("Lb_unit"));
    Btn_checkcom = new QPushButton(QStringLiteral("测试连接"), Pnl_com);
    Btn_checkcom->setObjectName(QStringLiteral("Btn_checkcom"));
    Btn_checkcom->hide();

    auto* tick = new QHBoxLayout;
    tick->addWidget(Et_ms);
    tick->addWidget(Lb_unit);
    auto* form = new QFormLayout(Pnl_com);
    form->addRow(QStringLiteral("端口："), cb_com);
    form->addRow(QStringLiteral("波特率："), CB_bote);
    form->addRow(QStringLiteral("校验位："), FixedDisplay(QStringLiteral("无校验"), Pnl_com));
    form->addRow(QStringLiteral("停止位："), FixedDisplay(QStringLiteral("1"), Pnl_com));
    form->addRow(QStringLiteral("数据位："), FixedDisplay(QStringLiteral("8 位"), Pnl_com));
    form->addRow(QStringLiteral("速率：   "), tick);
    form->addRow(QString(), Btn_checkcom);
}

void TFrm_setLink::buildNetPanel()
{
    Pnl_net = new QWidget(this);
    Pnl_net->setObjectName(QStringLiteral("Pnl_net"));
    CB_EQIP = new QComboBox(Pnl_net);
    CB_EQIP->setObjectName(QStringLiteral("CB_EQIP"));
    CB_EQIP->setEditable(true);
    for (int i = 0; i <= 5; ++i)
        CB_EQIP->addItem(QStringLiteral("192.168.%1.100").arg(i));
    CB_EQPort = new QComboBox(Pnl_net);
    CB_EQPort->setObjectName(QStringLiteral("CB_EQPort"));
    // Editable: a controller on another port keeps its port when the dialog is confirmed.
    CB_EQPort->setEditable(true);
    CB_EQPort->addItems({QStringLiteral("8001"), QStringLiteral("8002"), QStringLiteral("8003")});
    auto* port = new QHBoxLayout;
    port->addWidget(CB_EQPort);
    port->addWidget(new QLabel(QStringLiteral("(默认为8001)"), Pnl_net));
    auto* form = new QFormLayout(Pnl_net);
    form->addRow(QStringLiteral("控制器地址："), CB_EQIP);
    form->addRow(QStringLiteral("控制器端口："), port);
}

void TFrm_setLink::buildUsbPanel()
{
    Pnl_USB = new QWidget(this);
    Pnl_USB->setObjectName(QStringLiteral("Pnl_USB"));
    // FormShow replaces these two ids only when the current link type is 3. In a new dialog opened
    // on a serial or network link they are therefore the values that OK writes once USB is chosen.
    Et_Vid = new QLineEdit(QStringLiteral("1155"), Pnl_USB);
    Et_Pid = new QLineEdit(QStringLiteral("22352"), Pnl_USB);
    Et_Vid->setObjectName(QStringLiteral("Et_Vid"));
    Et_Pid->setObjectName(QStringLiteral("Et_Pid"));
    auto* form = new QFormLayout(Pnl_USB);
    form->addRow(QStringLiteral("厂家识别码：   "), Et_Vid);
    form->addRow(QStringLiteral("产品识别码：   "), Et_Pid);
}

// One call touches one panel, so the callers here go through all three to leave a single one
// visible. The service check reads CurUser.Power at each call. With Power 5, setLinkStatus(0, 1)
// shows the serial panel with cb_com enabled, while Et_ms and CB_bote stay grey. A panel number
// outside 0 to 2 does nothing.
void TFrm_setLink::setLinkStatus(int panel, int on)
{
    const bool enable = on != 0;
    const bool service = CurUser.Power >= ServicePower;
    switch (panel) {
    case 0:
        cb_com->setEnabled(enable);
        Btn_checkcom->setEnabled(enable);
        Et_ms->setEnabled(service);
        Lb_unit->setEnabled(service);
        CB_bote->setEnabled(service);
        Pnl_com->setVisible(enable);
        break;
    case 1:
        CB_EQIP->setEnabled(enable);
        CB_EQPort->setEnabled(enable);
        Pnl_net->setVisible(enable);
        break;
    case 2:
        Et_Vid->setEnabled(service);
        Et_Pid->setEnabled(service);
        Pnl_USB->setVisible(enable);
        break;
    default:
        break;
    }
}

// Serves as click slot and as a step of FormShow. The button is already checked after a click but
// not when FormShow calls, hence the setChecked; it emits no clicked signal, so the slot does not
// call itself. The two handlers below work the same way.
void TFrm_setLink::RB_comClick()
{
    RB_com->setChecked(true);
    setLinkStatus(0, 1);
    setLinkStatus(1, 0);
    setLinkStatus(2, 0);
}

void TFrm_setLink::RB_netClick()
{
    RB_net->setChecked(true);
    setLinkStatus(0, 0);
    setLinkStatus(1, 1);
    setLinkStatus(2, 0);
}

void TFrm_setLink::RB_USBClick()
{
    RB_USB->setChecked(true);
    setLinkStatus(0, 0);
    setLinkStatus(1, 0);
    setLinkStatus(2, 1);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Loading then would overwrite what the operator has typed so far.
void TFrm_setLink::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

// The type codes 1, 2 and 3 are the ones Btn_okClick stores. Any other code falls back to the
// serial panel and leaves its port and rate as they are.
void TFrm_setLink::FormShow()
{
    UpDateLinkParam();
    switch (LinkStatus.LinkType) {
    case 1: {
        RB_comClick();
        cb_com->setCurrentText(LinkStatus.ComIdx); // kept as it stands when in no list
        // An editable combo accepts a text outside its list, so a rate of 38400 is shown as it is
        // although the list offers 9600 and 19200.
        CB_bote->setCurrentText(QString::number(LinkStatus.BaudRate));
        break;
    }
    case 2:
        RB_netClick();
        CB_EQIP->setCurrentText(LinkStatus.EQIP);
        CB_EQPort->setCurrentText(LinkStatus.EQPort);
        break;
    case 3:
        RB_USBClick();
        Et_Vid->setText(QString::number(LinkStatus.Vid));
        Et_Pid->setText(QString::number(LinkStatus.Pid));
        break;
    default:
        RB_comClick();
        break;
    }
    Et_ms->setText(LinkStatus.ms);
    Btn_ok->setFocus();
}

// Returning true swallows the event, returning false passes it on to the field. Focus changes of
// the combo editors and events other than key presses go to the base class.
bool TFrm_setLink::eventFilter(QObject* watched, QEvent* event)
{
    const bool tickOrId = watched == Et_ms || watched == Et_Vid || watched == Et_Pid;
    if (event->type() == QEvent::FocusOut && tickOrId) {
        Et_msExit();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // The rate and the port take digits only. The address needs the dot, and the tick and id
    // fields share its wider set.
    const Keys keys = watched == CB_bote->lineEdit() || watched == CB_EQPort->lineEdit() ? Keys::Digits
                                                                                         : Keys::DigitsAndDot;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Only keys that type a character are filtered; backspace and enter type control
    // characters and pass, like the cursor keys.
    if (text.isEmpty() || text.at(0) < QLatin1Char(' '))
        return false;
    const QChar c = text.at(0);
    // A dot typed into CB_EQIP passes, the same dot in CB_EQPort is swallowed, and a letter is
    // swallowed in both.
    const bool allowed = c.isDigit() || (keys == Keys::DigitsAndDot && c == QLatin1Char('.'));
    return !allowed;
}

// An empty tick passes without a message. A text that is no integer is reported but stays in the
// field as typed.
void TFrm_setLink::Et_msExit()
{
    const QString t = Et_ms->text();
    if (!t.isEmpty() && !plat::IsInt(t))
        Prompt()->SetTitleStr(Caption, t + QStringLiteral("的值必须为整数，请确认！"), 1);
}

void TFrm_setLink::Btn_checkcomClick()
{
    if (!link_ || cb_com->currentText().trimmed().isEmpty())
        return;
    QString rest = cb_com->currentText();
    rest.remove(QStringLiteral("串口"), Qt::CaseInsensitive);
    rest.remove(QStringLiteral("com"), Qt::CaseInsensitive);
    // A text starting with a slash is taken as a device path. Otherwise the prefix has been
    // stripped and the number left over is looked up: COM3 becomes 3, and ComPortDevice is asked
    // for 串口 3. Anything else gives an empty device name.
    const QString device = cb_com->currentText().trimmed().startsWith(QLatin1Char('/'))
        ? cb_com->currentText().trimmed()
        : (plat::IsInt(rest) ? ComPortDevice(QStringLiteral("串口 ") + rest.trimmed()) : QString());
    SerialTransport& port = link_->serial();
    // The test uses the link's own serial transport, not a separate one, so whatever that port had
    // open is closed first and the new device stays set afterwards.
    port.close();
    port.setDevice(device);
    Prompt()->PlainMessage(QStringLiteral("提示"), port.open() ? QStringLiteral("测试连接控制器成功！")
                                                                : QStringLiteral("测试连接控制器失败！"));
}

// Keeps a fixed order: check the ids, write the settings, update LinkStatus, switch the link,
// close. Each early return leaves the dialog open so that the operator can correct the fields and
// confirm again.
void TFrm_setLink::Btn_okClick()
{
    LinkSettingsChoice c;
    c.ms = Et_ms->text();
    if (RB_USB->isChecked()) {
        // The ids are written as integers: a text that is none is reported and
        // nothing is written or switched.
        for (QLineEdit* e : {Et_Vid, Et_Pid}) {
            if (!plat::IsInt(e->text())) {
                Prompt()->SetTitleStr(Caption, e->text() + QStringLiteral("的值必须为整数，请确认！"), 1);
                e->setFocus();
                return;
            }
        }
        c.linkType = 3;
        c.vid = plat::StrToIntDef(Et_Vid->text(), 0);
        c.pid = plat::StrToIntDef(Et_Pid->text(), 0);
    } else if (RB_net->isChecked()) {
        c.linkType = 2;
        c.eqIp = CB_EQIP->currentText();
        c.eqPort = CB_EQPort->currentText().trimmed();
    } else {
        c.linkType = 1;
        c.comPort = cb_com->currentText().trimmed();
        // The fallback rate is put into the combo as well, so the field shows the value that is
        // stored.
        if (CB_bote->currentText().trimmed().isEmpty())
            CB_bote->setCurrentText(QStringLiteral("9600"));
        c.baudRate = CB_bote->currentText().trimmed();
    }
    // Written before the switch, so the new settings stay stored even when the serial connection
    // below fails.
    WriteLinkSettings(c);
    LinkStatus.ms = c.ms;

    switch (c.linkType) {
    case 1:
        LinkStatus.LinkType = 1;
        LinkStatus.ComIdx = c.comPort;
        LinkStatus.BaudRate = plat::StrToIntDef(c.baudRate, 0);
        LinkStatus.preBaud = LinkStatus.BaudRate;
        // Of the three switch calls this is the one whose result is tested. Without a link the
        // test is skipped and the dialog closes as after a success.
        if (link_ && !link_->SwitchToSerial()) {
            Prompt()->SetTitleStr(Caption,
                                  QStringLiteral("电脑与控制器连接失败，请检查：\n"
                                                 "1. 控制器电源是否打开；\n"
                                                 "2. 电脑端口配置是否正确；\n"
                                                 "3. 电脑与控制器之间连接线是否脱落；"),
                                  1);
            return;
        }
        break;
    case 2: {
        QString ip = c.eqIp;
        ip.remove(QLatin1Char(' '));
        LinkStatus.LinkType = 2;
        LinkStatus.EQIP = ip;
        LinkStatus.EQPort = c.eqPort;
        if (link_)
            link_->SwitchToTcp();
        break;
    }
    // linkType was set to 1, 2 or 3 above, so this branch is reached for USB alone.
    default:
        LinkStatus.LinkType = 3;
        LinkStatus.Vid = c.vid;
        LinkStatus.Pid = c.pid;
        if (link_)
            link_->SwitchToUsb();
        break;
    }
    accept();
}

// Drops the fields, but does not undo an earlier OK whose serial connection failed; those settings
// are already written and in LinkStatus.
void TFrm_setLink::Btn_cancelClick()
{
    reject();
}
