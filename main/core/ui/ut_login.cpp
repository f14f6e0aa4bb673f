/*
 * Builds the login window and decides who checks the typed user: a platform panel when one is
 * bound, otherwise the local check. The constructor lays out the controls and ends in FormCreate,
 * which notes whether a user is already logged in and fills the user box. OK then takes one of the
 * two routes, and a success sets loggedIn_, runs OnLoggedIn and accepts the dialog, in that order.
 * The event filter steers Enter and the text selection in the two inputs.
 */
#include "main/core/ui/ut_login.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "main/core/app_error.h"
#include "main/core/caption_settings.h"
#include "main/core/login.h"
#include "main/core/prompt.h"
#include "main/core/state.h"

Hook<std::unique_ptr<PlatformLoginPanel>()> MakePlatformLoginPanel{"MakePlatformLoginPanel"};

TFrm_login::TFrm_login(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The style sheet below selects the window by this object name, so the two must change
    // together.
    setObjectName(QStringLiteral("TFrm_login"));
    setFixedSize(600, 310);
    setStyleSheet(QStringLiteral("QDialog#TFrm_login { background: #eaf1fb; border: 1px solid #7a8ca8; }"));
    auto* g = new QGridLayout(this);
    g->setContentsMargins(60, 30, 60, 20);

    LB_ver = new QLabel(this);
    LB_ver->setObjectName(QStringLiteral("LB_ver"));
    LB_ver->setAlignment(Qt::AlignCenter);
    LB_ver->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px; color: navy;"));
    g->addWidget(LB_ver, 0, 0, 1, 3);

    g->addWidget(new QLabel(QStringLiteral("用户名："), this), 1, 0);
    Cb_user = new QComboBox(this);
    Cb_user->setObjectName(QStringLiteral("Cb_user"));
    Cb_user->setEditable(true);
    // The inner line edit of an editable combo box hands its focus to the box, so the filter sits
    // on the box and eventFilter compares with Cb_user.
    Cb_user->installEventFilter(this);
    g->addWidget(Cb_user, 1, 1, 1, 2);

    g->addWidget(new QLabel(QStringLiteral("密  码："), this), 2, 0);
    Et_pwd = new QLineEdit(this);
    Et_pwd->setObjectName(QStringLiteral("Et_pwd"));
    Et_pwd->setEchoMode(QLineEdit::Password);
    Et_pwd->installEventFilter(this);
    g->addWidget(Et_pwd, 2, 1, 1, 2);

    CB_rem = new QCheckBox(QStringLiteral(" 记住密码"), this);
    CB_rem->setObjectName(QStringLiteral("CB_rem"));
    CB_rem->setChecked(true);
    g->addWidget(CB_rem, 3, 1);
    Btn_DB = new QPushButton(QStringLiteral("上传参数设置"), this);
    Btn_DB->setObjectName(QStringLiteral("Btn_DB"));
    Btn_DB->setFlat(true);
    g->addWidget(Btn_DB, 3, 2);

    btn_ok = new QPushButton(QStringLiteral("登录"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one; for the two inputs eventFilter decides what Enter does.
    btn_ok->setAutoDefault(false);
    Btn_exit = new QPushButton(QStringLiteral("取消"), this);
    Btn_exit->setObjectName(QStringLiteral("Btn_exit"));
    Btn_exit->setAutoDefault(false);
    g->addWidget(btn_ok, 4, 1);
    g->addWidget(Btn_exit, 4, 2);

    PB_login = new QProgressBar(this);
    PB_login->setObjectName(QStringLiteral("PB_login"));
    // A range of 0 to 0 makes Qt draw a busy bar without a percentage.
    PB_login->setRange(0, 0);
    PB_login->hide();
    g->addWidget(PB_login, 5, 0, 1, 3);

    connect(btn_ok, &QPushButton::clicked, this, &TFrm_login::btn_okClick);
    connect(Btn_exit, &QPushButton::clicked, this, &TFrm_login::Btn_exitClick);
    connect(Btn_DB, &QPushButton::clicked, this, &TFrm_login::Btn_DBClick);
    FormCreate();
}

void TFrm_login::FormCreate()
{
    LB_ver->setText(QStringLiteral("【") + LoadCaptionSettings() + QStringLiteral("】"));
    Cb_user->clear();
    Btn_DB->setVisible(UploadFlag == 1 && ULServer == 4);
    // Read once here: a user name already in CurUser means the window was opened to change users,
    // and the exit button is then hidden.
    switching_ = !CurUser.UserName.isEmpty();
    Btn_exit->setVisible(!switching_);
    if (MakePlatformLoginPanel)
        platform_ = MakePlatformLoginPanel();
    // Runs after the widgets exist, because Prepare gets the window to work on. True ends the
    // set-up here, so neither the user list nor the remembered login is loaded.
    if (platform_ && platform_->Prepare(*this))
        return;

    QStringList users;
    int listed = 0;
    try {
        // If the load throws, listed stays 0: the message is shown and the box simply gets no
        // names.
        listed = LoadSystemSet(&users);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
    }
    if (listed > 0)
        Cb_user->addItems(users);
    // Without stored settings the first user is chosen and CB_rem keeps its checked state; an
    // empty list gets -1, no selection.
    if (SystemSetList.isEmpty()) {
        Cb_user->setCurrentIndex(Cb_user->count() > 0 ? 0 : -1);
    } else {
        const QString last = SystemSetValue(QStringLiteral("LoginUser"));
        // MatchFixedString ignores case, so a stored "Admin" finds "admin" in the list, while the
        // password is looked up under the stored spelling.
        const int idx = last.isEmpty() ? -1 : Cb_user->findText(last, Qt::MatchFixedString);
        if (idx >= 0) {
            Cb_user->setCurrentIndex(idx);
            Et_pwd->setText(RememberedPassword(last));
        } else {
            Cb_user->setCurrentIndex(Cb_user->count() > 0 ? 0 : -1);
        }
        CB_rem->setChecked(SystemSetValue(QStringLiteral("RemPassword")) == QLatin1String("1"));
    }
}

void TFrm_login::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    btn_ok->setFocus();
    if (platform_)
        platform_->Show(*this);
}

void TFrm_login::btn_okClick()
{
    // With a platform panel its answer is final: a refusal returns without trying the local check.
    if (platform_) {
        bool ok = false;
        try {
            ok = platform_->Login(*this);
        } catch (const AppError& e) {
            Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        }
        if (ok) {
            loggedIn_ = true;
            if (OnLoggedIn)
                OnLoggedIn();
            accept();
        }
        return;
    }
    int r = -1;
    try {
        r = LocalLoginOk(Cb_user->currentText(), Et_pwd->text(), CB_rem->isChecked());
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        return;
    }
    // A result of 1 points back at the user name, 2 at the password, and 0 lets the user in;
    // another value leaves the window open as it is.
    if (r == 1) {
        Cb_user->setFocus();
        Cb_user->lineEdit()->selectAll();
    } else if (r == 2) {
        // With LoginFailCount at 3 or more the window is rejected; at 0 to 2 the password is
        // selected for another try.
        if (LoginFailCount > 2) {
            reject(); // the program ends
            return;
        }
        Et_pwd->setFocus();
        Et_pwd->selectAll();
    } else if (r == 0) {
        loggedIn_ = true;
        if (OnLoggedIn)
            OnLoggedIn();
        accept();
    }
}

void TFrm_login::Btn_exitClick()
{
    // The button is hidden while switching, but the slot is public, so the rule is kept here too.
    if (switching_) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("切换用户时只能点击登录按钮！"), 1);
        return;
    }
    if (RequestProgramEnd)
        RequestProgramEnd();
    reject();
}

void TFrm_login::Btn_DBClick()
{
    if (OpenUploadSettings)
        OpenUploadSettings();
}

void TFrm_login::keyPressEvent(QKeyEvent* e)
{
    // Escape must not close the window past the login.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

bool TFrm_login::eventFilter(QObject* watched, QEvent* event)
{
    // Enter goes from the user to the password and from there presses OK. Returning true consumes
    // the key, so the dialog does not act on it as well. A FocusIn is only watched: the text is
    // selected so that typing replaces it, and the event still reaches the base class.
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            if (watched == Cb_user) {
                Et_pwd->setFocus();
                Et_pwd->selectAll();
                return true;
            }
            if (watched == Et_pwd) {
                btn_ok->click();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == Et_pwd)
            Et_pwd->selectAll();
        else if (watched == Cb_user && Cb_user->lineEdit())
            Cb_user->lineEdit()->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}
