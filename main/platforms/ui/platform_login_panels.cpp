/*
 * Supplies the login window's behaviour for the two platforms that check users themselves. The
 * factory picks a panel from the upload flag and the platform number; the panel fills the window's
 * fields, and its Login asks the platform for a verdict. The current user's name and role are set
 * after a positive verdict, so a failed login leaves them as they were.
 */
#include "main/platforms/ui/platform_login_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/platforms/platform_logins.h"
#include "main/platforms/upload_settings.h"

namespace {


void Tell(const QString& text)
{
    Prompt()->SetTitleStr(kTipCaption, text, 1);
}

// Fills the window in Prepare: the names come from the login history, the preset user from the
// platform's own list.
class JqLoginPanel : public PlatformLoginPanel {
public:
    JqLoginPanel(std::function<void()> openSettings, int intervalMs)
        : openSettings_(std::move(openSettings)), intervalMs_(intervalMs)
    {
    }

    bool Prepare(TFrm_login& w) override
    {
        w.CB_rem->hide();
        w.Btn_DB->show();
        if (UploadSet.DataBasePath.trimmed().isEmpty()) {
            Tell(QStringLiteral("请先设置上传参数。"));
            // The settings function may be empty. After it returns, the user list is still not
            // filled in this pass, even if a path has just been set.
            if (openSettings_)
                openSettings_();
            return true;
        }
        QStringList users;
        QString error;
        // A failed read is reported but does not stop the filling; the history entries are still
        // offered.
        if (!JqLoginUsers(users, &error))
            Tell(QStringLiteral("读取平台数据库错误：") + error);
        for (const QString& entry : JqLoginHistory())
            w.Cb_user->addItem(entry.section(u'=', 1));
        // The platform's last user stands in the box, whatever the list holds.
        if (!users.isEmpty())
            w.Cb_user->setEditText(users.last());
        return true;
    }

    bool Login(TFrm_login& w) override
    {
        const QString user = w.Cb_user->currentText().trimmed();
        // An empty name fails without a message and without asking the platform.
        if (user.isEmpty())
            return false;
        // The wait handles events: no second login may start meanwhile.
        const bool ok = RemoteDbLogin(user, w.Et_pwd->text(), [&w](bool waiting) {
            w.PB_login->setVisible(waiting);
            w.btn_ok->setEnabled(!waiting);
        }, intervalMs_);
        if (!ok) {
            Tell(QStringLiteral("登录失败，请检查上传参数设置是否正确或者用户名和密码是否正确。"));
            return false;
        }
        CurUser.UserName = user;
        CurUser.Power = UploadSet.PlatformLoginPower;
        return true;
    }

private:
    std::function<void()> openSettings_;
    int intervalMs_;
};

// Does its filling in Show; Prepare leaves the window untouched.
class QmwfLoginPanel : public PlatformLoginPanel {
public:
    bool Prepare(TFrm_login&) override { return false; }

    void Show(TFrm_login& w) override
    {
        w.Btn_DB->show();
        // The platform's login is kept unless the operator says otherwise.
        w.CB_rem->setChecked(true);
        const QString user = QmwfLastUser();
        w.Cb_user->setEditText(user);
        w.Et_pwd->setText(QmwfRememberedPassword(user));
    }

    bool Login(TFrm_login& w) override
    {
        const QString user = w.Cb_user->currentText().trimmed();
        const QString password = w.Et_pwd->text();
        QString failure;
        // Verdict -1 brings its own text in failure, while 0 and 9 get fixed messages; a value not
        // listed refuses the login silently.
        switch (RemoteComLogin(user, password, &failure)) {
        case -1:
            Tell(failure);
            return false;
        case 0:
            Tell(QStringLiteral("失败"));
            return false;
        case 1:
            CurUser.UserName = user;
            CurUser.Power = UploadSet.PlatformLoginPower;
            // Reached after an accepted login, so a refused password is not passed on. It is
            // called with the box cleared too, which hands over the operator's choice either way.
            QmwfKeepLogin(user, password, w.CB_rem->isChecked());
            return true;
        case 9:
            Tell(QStringLiteral("远程连接错误"));
            return false;
        default:
            return false;
        }
    }
};

} // namespace

// Null when the upload is off, even if the platform number is 11 or 32.
std::unique_ptr<PlatformLoginPanel> MakeLoginPanelForPlatform(const std::function<void()>& openSettings, int jqIntervalMs)
{
    if (UploadFlag != 1)
        return nullptr;
    if (ULServer == 11)
        return std::make_unique<JqLoginPanel>(openSettings, jqIntervalMs);
    if (ULServer == 32)
        return std::make_unique<QmwfLoginPanel>();
    return nullptr;
}
