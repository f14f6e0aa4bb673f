/*
 * Edits the upload parameters of the current platform. FormCreate reads the stored fields, lets
 * the platform's layout adjust them and decide which groups are visible or enabled, and fills the
 * widgets; Fields collects them again for OK. Btn_okClick checks everything before writing,
 * reloads the shared settings and then tells the main program through the optional effects
 * callbacks. OpenULParamDialog decides who may open the dialog.
 */
#include "main/platforms/ui/ut_ulparam.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/core/access_gates.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/probes.h"
#include "main/platforms/upload_settings.h"

namespace {


// Returns the pointer with its own type, so naming fits into the assignment. The names matter:
// Btn_okClick finds the faulty edit by its object name.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Entering or clicking a path edit selects its whole text.
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the event before the edit does. Selecting at once would be undone when
        // the edit then places its cursor, so selectAll is queued to run afterwards.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease)
            if (auto* e = qobject_cast<QLineEdit*>(watched))
                QMetaObject::invokeMethod(e, &QLineEdit::selectAll, Qt::QueuedConnection);
        // False passes the event on, so the edit still handles focus and mouse as usual.
        return false;
    }
};

} // namespace

TFrm_ULParam::TFrm_ULParam(ULParamEffects effects, QWidget* parent) : QDialog(parent), effects_(std::move(effects))
{
    setObjectName(QStringLiteral("TFrm_ULParam"));
    setWindowTitle(QStringLiteral("设置上传参数"));
    setFixedSize(660, 470);
    auto* lay = new QVBoxLayout(this);
    auto edit = [this](const char* name) { return Named(new QLineEdit(this), name); };
    auto grid = [](QGroupBox* box) { return new QGridLayout(box); };

    GroupBox1 = Named(new QGroupBox(QStringLiteral("客户端参数"), this), "GroupBox1");
    QGridLayout* g1 = grid(GroupBox1);
    Et_userid = edit("Et_userid");
    Et_username = edit("Et_username");
    Et_Appid = edit("Et_Appid");
    CB_SMSB = Named(new QCheckBox(QStringLiteral("  使用扫描设备"), this), "CB_SMSB");
    CB_point = Named(new QCheckBox(QStringLiteral("导出点数据"), this), "CB_point");
    g1->addWidget(new QLabel(QStringLiteral("试验室编号："), this), 0, 0);
    g1->addWidget(Et_userid, 0, 1);
    g1->addWidget(new QLabel(QStringLiteral("试验室名称："), this), 0, 2);
    g1->addWidget(Et_username, 0, 3);
    g1->addWidget(new QLabel(QStringLiteral("APPID："), this), 1, 0);
    g1->addWidget(Et_Appid, 1, 1);
    g1->addWidget(CB_SMSB, 1, 2);
    g1->addWidget(CB_point, 1, 3);
    lay->addWidget(GroupBox1);

    GroupBox2 = Named(new QGroupBox(QStringLiteral("设备参数"), this), "GroupBox2");
    QGridLayout* g2 = grid(GroupBox2);
    Et_ccbh = edit("Et_ccbh");
    Et_sbbh = edit("Et_sbbh");
    Et_sbmc = edit("Et_sbmc");
    Et_SBLC = edit("Et_SBLC");
    Et_SBBM = edit("Et_SBBM");
    CB_upload = Named(new QCheckBox(QStringLiteral("  将试验数据上传到指定服务器中"), this), "CB_upload");
    CB_Title = Named(new QCheckBox(QStringLiteral("  提示下一个试件"), this), "CB_Title");
    g2->addWidget(new QLabel(QStringLiteral("设备出厂编号："), this), 0, 0);
    g2->addWidget(Et_ccbh, 0, 1);
    g2->addWidget(new QLabel(QStringLiteral("设备编号："), this), 0, 2);
    g2->addWidget(Et_sbbh, 0, 3);
    g2->addWidget(new QLabel(QStringLiteral("设备名称："), this), 1, 0);
    g2->addWidget(Et_sbmc, 1, 1);
    g2->addWidget(new QLabel(QStringLiteral("设备量程："), this), 1, 2);
    g2->addWidget(Et_SBLC, 1, 3);
    g2->addWidget(new QLabel(QStringLiteral("设备编码："), this), 2, 0);
    g2->addWidget(Et_SBBM, 2, 1);
    g2->addWidget(CB_upload, 2, 2);
    g2->addWidget(CB_Title, 2, 3);
    lay->addWidget(GroupBox2);

    GroupBox3 = Named(new QGroupBox(QStringLiteral("上传参数设置"), this), "GroupBox3");
    QGridLayout* g3 = grid(GroupBox3);
    // Makes one row of caption, edit and browse button and stores them through the references, so
    // each member is set by its own call. The chart row passes no label because FormCreate never
    // enables or disables that row.
    auto pathRow = [&](int row, const QString& caption, const char* editName, const char* buttonName, QLineEdit*& e,
                       QPushButton*& b, QLabel** label) {
        auto* l = new QLabel(caption, this);
        if (label)
            *label = l;
        e = edit(editName);
        b = Named(new QPushButton(QStringLiteral("..."), this), buttonName);
        b->setFixedWidth(32);
        g3->addWidget(l, row, 0);
        g3->addWidget(e, row, 1);
        g3->addWidget(b, row, 2);
    };
    pathRow(0, QStringLiteral("上传程序名："), "Et_UpExe", "Btn_openUp", Et_UpExe, Btn_openUp, &Lb_UpExe);
    pathRow(1, QStringLiteral("登录程序名："), "Et_LogExe", "Btn_OpenLog", Et_LogExe, Btn_OpenLog, &Lb_LogExe);
    pathRow(2, QStringLiteral("数据库路径："), "Et_datapath", "Btn_dataPath", Et_datapath, Btn_dataPath, &Lb_datapath);
    pathRow(3, QStringLiteral("获取编号程序名："), "Et_IDExe", "Btn_OpenID", Et_IDExe, Btn_OpenID, &Lb_IDExe);
    pathRow(4, QStringLiteral("图表导出路径："), "Et_jpg", "Btn_jpg", Et_jpg, Btn_jpg, nullptr);
    lay->addWidget(GroupBox3);

    GB_FWQ = Named(new QGroupBox(QStringLiteral("服务器参数设置"), this), "GB_FWQ");
    QGridLayout* g4 = grid(GB_FWQ);
    Et_Url = edit("Et_Url");
    Et_key = edit("Et_key");
    // The platform's key is a secret: not shown, like a password.
    Et_key->setEchoMode(QLineEdit::Password);
    g4->addWidget(new QLabel(QStringLiteral("服务器地址："), this), 0, 0);
    g4->addWidget(Et_Url, 0, 1);
    g4->addWidget(new QLabel(QStringLiteral("key："), this), 0, 2);
    g4->addWidget(Et_key, 0, 3);
    // Hidden at first; FormCreate shows it when the platform's layout asks for the server group.
    GB_FWQ->hide();
    lay->addWidget(GB_FWQ);
    lay->addStretch(1);

    auto* buttons = new QHBoxLayout;
    Btn_set = Named(new QPushButton(QStringLiteral("试验项目设置"), this), "Btn_set");
    Btn_set->hide();
    Btn_UploadSQL = Named(new QPushButton(QStringLiteral("设置上传数据库路径"), this), "Btn_UploadSQL");
    Btn_ReadSQL = Named(new QPushButton(QStringLiteral("设置读取数据库路径"), this), "Btn_ReadSQL");
    Btn_ok = Named(new QPushButton(QStringLiteral("OK"), this), "Btn_ok");
    Btn_ok->setDefault(true);
    Btn_cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "Btn_cancel");
    buttons->addWidget(Btn_set);
    buttons->addWidget(Btn_UploadSQL);
    buttons->addWidget(Btn_ReadSQL);
    buttons->addStretch(1);
    buttons->addWidget(Btn_ok);
    buttons->addWidget(Btn_cancel);
    lay->addLayout(buttons);

    // The dialog owns the filter, which therefore stays alive as long as the edits that use it are
    // in use.
    auto* selectAll = new SelectAllOnFocus(this);
    for (QLineEdit* e : {Et_LogExe, Et_UpExe, Et_datapath, Et_IDExe, Et_jpg, Et_Url})
        e->installEventFilter(selectAll);
    connect(Btn_ok, &QPushButton::clicked, this, &TFrm_ULParam::Btn_okClick);
    connect(Btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_set, &QPushButton::clicked, this, &TFrm_ULParam::Btn_setClick);
    connect(Btn_UploadSQL, &QPushButton::clicked, this, &TFrm_ULParam::Btn_UploadSQLClick);
    connect(Btn_ReadSQL, &QPushButton::clicked, this, &TFrm_ULParam::Btn_ReadSQLClick);
    connect(Btn_openUp, &QPushButton::clicked, this, [this] { ChooseProgram(Et_UpExe); });
    connect(Btn_OpenLog, &QPushButton::clicked, this, [this] { ChooseProgram(Et_LogExe); });
    connect(Btn_OpenID, &QPushButton::clicked, this, [this] { ChooseProgram(Et_IDExe); });
    connect(Btn_dataPath, &QPushButton::clicked, this, [this] {
        const QString chosen = Prompt()->OpenFileName(QStringLiteral("数据库路径"), PathInfo.sRootPath, QStringLiteral("*.mdb"));
        if (!chosen.trimmed().isEmpty())
            Et_datapath->setText(chosen.trimmed());
    });
    connect(Btn_jpg, &QPushButton::clicked, this, [this] {
        // Browsing starts in the folder already entered, or in the upload folder when the edit is
        // blank.
        const QString start = Et_jpg->text().trimmed().isEmpty() ? UploadFolder() : Et_jpg->text().trimmed();
        // The stored folder ends in a slash: "D:/charts" becomes "D:/charts/", and one that
        // already has it is kept. A blank answer changes nothing.
        const QString chosen = Prompt()->ExistingFolder(QStringLiteral("选择图表文件保存目录"), start);
        if (!chosen.trimmed().isEmpty())
            Et_jpg->setText(chosen.trimmed().endsWith(u'/') ? chosen.trimmed() : chosen.trimmed() + u'/');
    });
    // Comes last because it sets widgets from all the groups and the button row.
    FormCreate();
}

void TFrm_ULParam::FormCreate()
{
    ULParamFields f = ReadULParamFields();
    const ULParamLayout l = ULParamLayoutFor(UploadFlag, ULServer);
    // Runs before the fields go into the widgets, so that whatever the layout changes in them is
    // what the operator sees.
    ApplyLayout(l, f);
    Et_userid->setText(f.clientID);
    Et_username->setText(f.clientName);
    Et_Appid->setText(f.appID);
    CB_SMSB->setChecked(f.scanner);
    CB_point->setChecked(f.exportPoints);
    Et_ccbh->setText(f.ccbh);
    Et_sbbh->setText(f.sbbh);
    Et_sbmc->setText(f.sbmc);
    Et_SBLC->setText(f.sblc);
    Et_SBBM->setText(f.sbbm);
    Et_UpExe->setText(f.upExe);
    Et_LogExe->setText(f.logExe);
    Et_datapath->setText(f.dataPath);
    Et_IDExe->setText(f.idExe);
    Et_jpg->setText(f.chartFolder);
    Et_Url->setText(f.url);
    Et_key->setText(f.key);
    CB_Title->show();
    CB_Title->setChecked(f.askNext);
    // The tick comes from the layout and not from the stored fields, unlike the other check boxes.
    CB_upload->setChecked(l.uploadChecked);
    // The loader forces the switch on for these platforms: clearing it would not last.
    CB_upload->setEnabled(l.uploadEnabled);
    if (!l.uploadEnabled)
        CB_upload->setToolTip(QStringLiteral("该上传平台的数据上传总是开启。"));
    // The constructor's initial hiding is settled here: each group or button appears only if this
    // platform's layout asks for it.
    GB_FWQ->setVisible(l.serverGroup);
    Btn_set->setVisible(l.itemButton);
    Btn_UploadSQL->setVisible(l.linkButtons);
    Btn_ReadSQL->setVisible(l.linkButtons);
    GroupBox3->setVisible(l.pathGroup);
    // Edit, label and browse button are switched together, so a path that does not apply cannot be
    // changed through its button either. The text stays in the edit and is still collected by
    // Fields.
    for (QWidget* w : std::initializer_list<QWidget*>{Et_LogExe, Et_IDExe, Et_UpExe, Lb_LogExe, Lb_IDExe, Lb_UpExe,
                                                      Btn_OpenLog, Btn_OpenID, Btn_openUp})
        w->setEnabled(l.programPathsEnabled);
    for (QWidget* w : std::initializer_list<QWidget*>{Et_datapath, Lb_datapath, Btn_dataPath})
        w->setEnabled(l.databasePathEnabled);
}

// The counterpart of FormCreate. It reads hidden and disabled widgets too, so values the platform
// does not show are carried through OK instead of being blanked. A new field has to be added in
// both methods.
ULParamFields TFrm_ULParam::Fields() const
{
    ULParamFields f;
    f.clientID = Et_userid->text();
    f.clientName = Et_username->text();
    f.appID = Et_Appid->text();
    f.scanner = CB_SMSB->isChecked();
    f.exportPoints = CB_point->isChecked();
    f.ccbh = Et_ccbh->text();
    f.sbbh = Et_sbbh->text();
    f.sbmc = Et_sbmc->text();
    f.sblc = Et_SBLC->text();
    f.sbbm = Et_SBBM->text();
    f.upload = CB_upload->isChecked();
    f.askNext = CB_Title->isChecked();
    f.upExe = Et_UpExe->text();
    f.logExe = Et_LogExe->text();
    f.dataPath = Et_datapath->text();
    f.idExe = Et_IDExe->text();
    f.chartFolder = Et_jpg->text();
    f.url = Et_Url->text();
    f.key = Et_key->text();
    return f;
}

// Works on one snapshot of the widgets. A failed check shows its message, moves the focus and
// leaves the dialog open with nothing written; accept is reached only after the writes.
void TFrm_ULParam::Btn_okClick()
{
    const ULParamFields f = Fields();
    // Every field first: nothing is written while one of them cannot be.
    const ULParamCheck check = CheckULParam(f, ULServer);
    if (!check.ok()) {
        Prompt()->SetTitleStr(kTipCaption, check.message, 1);
        // With a bad database path the upload tick is taken off, if the platform allows that, so
        // the next OK is checked with the upload switched off.
        if (check.control == QLatin1String("Et_datapath") && CB_upload->isEnabled())
            CB_upload->setChecked(false);
        // check.control is an object name. If no line edit has it, the message alone is shown and
        // the focus stays where it was.
        if (auto* e = findChild<QLineEdit*>(check.control)) {
            e->setFocus();
            e->selectAll();
        }
        return;
    }
    // The write must come before LoadUploadSettings, which would otherwise bring the old values
    // back into the running program.
    WriteULParam(f);
    LoadUploadSettings();
    // UploadFlag is set before the callback, so code run from there already finds the upload on.
    // Either callback may be empty and is then skipped.
    if (f.upload) {
        UploadFlag = 1;
        if (effects_.InitialUploadState)
            effects_.InitialUploadState();
    } else if (effects_.HidePlatformPanels) {
        effects_.HidePlatformPanels();
    }
    WriteULParamSwitch(f);
    // Called whether the upload is on or off, after the settings have been written and reloaded.
    if (effects_.ChartButtons)
        effects_.ChartButtons();
    accept();
}

void TFrm_ULParam::Btn_setClick()
{
    // The action name is made from the platform number: 37 runs "Btn_set.37". For a number not
    // listed here the button does nothing.
    switch (ULServer) {
    case 4: case 5: case 32: case 36: case 37:
        RunPlatformAction(QStringLiteral("Btn_set.%1").arg(ULServer), this);
        break;
    default:
        break;
    }
}

// isFile is false for a folder as well, so a folder gets the "does not exist" message too. For an
// existing file the dialog only shows the notice with the path and does not open the file.
void TFrm_ULParam::OpenLinkFile(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        Prompt()->SetTitleStr(kTipCaption, path + QStringLiteral("不存在，请确认！"), 1);
        return;
    }
    Prompt()->SetTitleStr(kTipCaption, DataLinkEditorUnavailableText() + QStringLiteral("\r") + path, 1);
}

// Differs from Btn_ReadSQLClick only in the path: this one takes the upload link, the other the
// read link.
void TFrm_ULParam::Btn_UploadSQLClick()
{
    OpenLinkFile(UploadLinkPath());
}

void TFrm_ULParam::Btn_ReadSQLClick()
{
    OpenLinkFile(ReadLinkPath());
}

// Serves the three program rows; the caller passes the edit to fill. A cancelled or blank choice
// keeps its text.
void TFrm_ULParam::ChooseProgram(QLineEdit* edit)
{
    const QString chosen = Prompt()->OpenFileName(QStringLiteral("选择程序"), PathInfo.sRootPath, QStringLiteral("*"));
    if (!chosen.trimmed().isEmpty())
        edit->setText(chosen.trimmed());
}

// There are two ways in. Without a user name the access code has to be typed; with one, the user's
// power decides, so 8 is refused and 9 gets in without a code.
void OpenULParamDialog(QWidget* parent, const ULParamEffects& effects)
{
    if (CurUser.UserName.trimmed().isEmpty()) {
        QString typed;
        // Cancelling the question ends quietly, while a wrong code gets a message.
        if (!Prompt()->InputSecret(QStringLiteral("提示"), QStringLiteral("请输入密码："), typed))
            return;
        if (!AccessCodeMatches(typed.trimmed())) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("密码错误！"), 1);
            return;
        }
    } else if (CurUser.Power < 9) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("只有管理员才能设置上传参数。"), 1);
        return;
    }
    // The dialog is filled by its constructor and keeps its own copy of the effects. exec returns
    // only when it is closed, so it can live on the stack.
    TFrm_ULParam dlg(effects, parent);
    dlg.exec();
}
