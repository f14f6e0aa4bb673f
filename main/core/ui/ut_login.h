// The login window (TFrm_login): the user box lists the users below the service
// level, the remembered user is preselected (with the password from the keyring when
// one was kept), and OK runs the local check. Opened by the main window at start-up
// and for a switch of users.
#pragma once

#include <functional>
#include <memory>
#include <QDialog>
#include "main/core/hook.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TFrm_login;

// A platform that logs its users in itself, in place of the local check (JQ, QMWF).
class PlatformLoginPanel {
public:
    virtual ~PlatformLoginPanel() = default;
    // The window's set-up for the platform; false when the local user list and the
    // remembered login are to follow as without a platform.
    virtual bool Prepare(TFrm_login& w) = 0;
    // Each time the window shows.
    virtual void Show(TFrm_login&) {}
    // OK: true when the platform logged the typed user in (CurUser set); a failure has
    // been told and the window stays open.
    virtual bool Login(TFrm_login& w) = 0;
};
// The current platform's own login for a new login window, or none (the program binds
// it once the exchange settings are read).
extern Hook<std::unique_ptr<PlatformLoginPanel>()> MakePlatformLoginPanel;

class TFrm_login : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_login(QWidget* parent = nullptr);

    // Runs after a successful login, before the window closes (the main window shows
    // the user and lets its menus follow the role).
    Hook<void()> OnLoggedIn{"TFrm_login.OnLoggedIn"};
    // The upload settings dialog (platforms 4, 11 and 32); empty when not available.
    Hook<void()> OpenUploadSettings{"TFrm_login.OpenUploadSettings"};

    void btn_okClick();
    void Btn_exitClick();
    void Btn_DBClick();

    bool IsSwitchingUser() const { return switching_; }
    bool LoggedIn() const { return loggedIn_; }

    QComboBox* Cb_user = nullptr;
    QLineEdit* Et_pwd = nullptr;
    QCheckBox* CB_rem = nullptr;
    QPushButton* btn_ok = nullptr;
    QPushButton* Btn_exit = nullptr;
    QPushButton* Btn_DB = nullptr;
    QLabel* LB_ver = nullptr;
    QProgressBar* PB_login = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormCreate();

    bool switching_ = false;
    bool loggedIn_ = false;
    std::unique_ptr<PlatformLoginPanel> platform_;
};
