/*
 * Logs users in through external platforms and hands the JQ platform the selected test item. At
 * start-up PlatformStartupLogin chooses the way by ULServer, and its result tells the caller to
 * end, go on or show the login window. The JQ functions exchange data with another program through
 * tables of the platform database, each opening the connection and closing it again on leaving.
 * RemoteDbLogin writes the typed login there, polls for the verdict and then blanks the password.
 * The QMWF functions pass the login to a component and split what is remembered between an ini
 * file and the keyring.
 */
#include "main/platforms/platform_logins.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include "main/core/app_error.h"
#include "main/core/login.h"
#include "main/core/prompt.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/mhxc_upload.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_groups.h"
#include "main/platforms/platform_groups_detail.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/upload_settings.h"
#include "platform/ini.h"
#include "platform/system.h"

namespace {

const QString kLoginFailed = QStringLiteral("登录失败");
const QString kQmwfSection = QStringLiteral("TestType_CS_QMWFKJ_server");
const QString kUserTableConnection = QStringLiteral("PlatformUserLogin");
// JqLoginUsers, JqHandOverSelectedItem and RemoteDbLogin share this connection name, so they have
// to run one after another, not nested: the inner one would close the connection of the outer.
const QString kJqConnection = QStringLiteral("adoJQ");

QString FirstLine(QIODevice& in)
{
    // Both line end characters are cut, so a file with CR LF gives the same text as one with LF.
    // The trim also removes blanks at either end: " abc \r\n" gives "abc". Empty input gives "".
    QByteArray line = in.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line).trimmed();
}

// The file's first line, when only its owner (this user) may read or write it.
bool ReadOwnerOnlyFile(const QString& path, QString& text, QString& error)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // stat follows a symbolic link, so type, owner and mode are those of its target. A directory
    // or pipe is refused here like a missing file.
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = QStringLiteral("密码文件不存在：") + path;
        return false;
    }
    // Modes 600 and 400 pass; 640 fails because the group read bit lies in S_IRWXG. The owner is
    // compared with the effective user, not the real one.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = QStringLiteral("密码文件必须属于本用户且只有本用户可以读写（权限 600）：") + path;
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("密码文件不能读取：") + path;
        return false;
    }
    text = FirstLine(f);
    return true;
}

plat::IniFile LoginSetupIni()
{
    // The name is appended without a separator, so sSysPath has to end with one.
    return plat::IniFile(PathInfo.sSysPath + QStringLiteral("setup.ini"));
}

} // namespace

// ---------------------------------------------------------------- ULServer 7

CommandLineCredentials ReadCommandLineCredentials(const QStringList& args, QIODevice& input)
{
    CommandLineCredentials c;
    QStringList positional;
    QString passwordFile;
    // Keeps an option with an empty path apart from no option: "--password-file=" is then refused
    // as a missing file instead of falling back to the input.
    bool fileGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // As the last argument the option has no value and counts as positional; after a user name
        // that makes two, and the command line is refused.
        if (a == QLatin1String("--password-file") && i + 1 < args.size()) {
            passwordFile = args[++i];
            fileGiven = true;
        } else if (a.startsWith(QLatin1String("--password-file="))) {
            // 16 is the length of "--password-file=", so what remains is the path.
            passwordFile = a.mid(16);
            fileGiven = true;
        } else {
            positional << a;
        }
    }
    c.user = positional.value(0).trimmed();
    if (positional.size() > 1) {
        // Refused rather than used: the password would stand in the process list.
        c.error = QStringLiteral("密码不能写在命令行上，请从标准输入或用 --password-file 指定只有本用户可读的文件传入。");
        return c;
    }
    // Returns before the input is read, so a start without a user name does not block waiting for
    // a password line.
    if (c.user.isEmpty())
        return c;
    if (fileGiven)
        ReadOwnerOnlyFile(passwordFile.trimmed(), c.password, c.error);
    else
        c.password = FirstLine(input);
    return c;
}

int CommandLineLogin(const QStringList& args, QIODevice& input)
{
    // The error is tested before the user name, because a refused command line may still carry a
    // valid name.
    const CommandLineCredentials c = ReadCommandLineCredentials(args, input);
    if (!c.error.isEmpty()) {
        Prompt()->SetTitleStr(kLoginFailed, c.error, 1);
        return 0;
    }
    if (c.user.isEmpty()) {
        Prompt()->SetTitleStr(kLoginFailed, QStringLiteral("用户名为空，请确认！"), 1);
        return 0;
    }
    // -1 stands for a failed check. An AppError from CheckLogin ends there too, and so gets the
    // database message below, like any code other than 0, 1 and 2.
    int r = -1;
    try {
        r = CheckLogin(c.user, c.password, false);
    } catch (const AppError&) {
        r = -1;
    }
    if (r == 0)
        return 1;
    if (r == 1)
        Prompt()->SetTitleStr(kLoginFailed, QStringLiteral("用户名输入错误，请确认！"), 1);
    else if (r == 2)
        Prompt()->SetTitleStr(kLoginFailed, QStringLiteral("密码输入错误，请确认！"), 1);
    else
        Prompt()->SetTitleStr(QStringLiteral("提示"),
                              QStringLiteral("数据库读取错误，请检查数据库文件是否存在，软件自动关闭 ！"), 1);
    return 0;
}

// ---------------------------------------------------------------- ULServer 15

int UserTableLogin(const std::function<void()>& openSettings)
{
    // The path is tested again below because openSettings may have changed it, or the operator may
    // have left it wrong.
    if (!QFileInfo(UploadSet.DataBasePath).isFile() && openSettings)
        openSettings();
    QString name;
    int rows = 0;
    bool loginOk = false;
    // A path that still names no file is not opened: that would make an empty database.
    if (QFileInfo(UploadSet.DataBasePath).isFile()) {
        QSqlDatabase db = OpenPlatformDb(UploadSet.DataBasePath, kUserTableConnection);
        if (db.isOpen()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("Select * from UserLogin"))) {
                while (q.next()) {
                    // The fields come from the first row, but the loop counts on to the end,
                    // because a table with two users does not say which one is logged in.
                    if (++rows == 1) {
                        loginOk = FieldInt(q, QStringLiteral("LoginOk")) == 1;
                        name = FieldText(q, QStringLiteral("LoginName")).trimmed();
                    }
                }
            }
        }
        ClosePlatformDb(kUserTableConnection);
    }
    // rows stays 0 when the file is missing, the connection does not open or the query fails, so
    // these cases end in the same refusal as an empty table.
    if (rows != 1 || !loginOk || name.isEmpty()) {
        Prompt()->PlainMessage(QStringLiteral("提示"), QStringLiteral("登陆失败"));
        return 0;
    }
    // CurUser is changed only after the checks above, so a refused login leaves it as it was.
    CurUser.UserName = name;
    CurUser.Power = UploadSet.PlatformLoginPower;
    return 1;
}

int PlatformStartupLogin(const QStringList& args, QIODevice& input, const std::function<void()>& openSettings)
{
    switch (ULServer) {
    case 2:
        return MhxcPlatformLogin();
    case 7:
        return CommandLineLogin(args, input);
    case 15:
        return UserTableLogin(openSettings);
    default:
        return 2;
    }
}

// ---------------------------------------------------------------- JQ

QStringList JqLoginHistory()
{
    return LoginSetupIni().readSectionValues(QStringLiteral("Login"));
}

bool JqLoginUsers(QStringList& users, QString* error)
{
    users.clear();
    QSqlDatabase db = OpenPlatformDb(UploadSet.DataBasePath, kJqConnection, error);
    bool ok = db.isOpen();
    if (ok) {
        QSqlQuery q(db);
        // A failed query skips the loop, and users, cleared at the start, stays empty.
        ok = pgroups::Exec(q, QStringLiteral("select * from sys_login order by LoginID"), {}, error);
        while (ok && q.next())
            users << FieldText(q, QStringLiteral("username"));
    }
    ClosePlatformDb(kJqConnection);
    return ok;
}

bool JqHandOverSelectedItem(QString* error)
{
    const QString item = CurExpType.ExpName.trimmed();
    if (UploadFlag != 1 || ULServer != 11 || item.isEmpty() || UploadSet.DataBasePath.trimmed().isEmpty())
        return true;
    QString why;
    // Declared before db and q, so it runs after both are destroyed, and the connection is closed
    // with no local handle left on it.
    const auto close = qScopeGuard([] { ClosePlatformDb(kJqConnection); });
    QSqlDatabase db = OpenPlatformDb(UploadSet.DataBasePath, kJqConnection, &why);
    bool ok = db.isOpen() && db.transaction();
    if (ok) {
        QSqlQuery q(db);
        // These zeros are written when sys_testitem has no row for the item; that case is no
        // error.
        int id = 0, count = 0, type = 0;
        ok = pgroups::Exec(q, QStringLiteral("delete from sys_testselecteditem"), {}, &why) &&
             pgroups::Exec(q, QStringLiteral("select Id, TestCount, Type from sys_testitem where ItemName = ?"), {item},
                           &why);
        if (ok && q.next()) {
            id = q.value(0).toInt();
            count = q.value(1).toInt();
            type = q.value(2).toInt();
        }
        // Ends the select before q is used for the insert; the second finish does the same for the
        // insert, so q has no active statement at the commit.
        q.finish();
        ok = ok && pgroups::Exec(q,
                                 QStringLiteral("insert into sys_testselecteditem (Id, ItemName, TestCount, Type) "
                                                "values (?, ?, ?, ?)"),
                                 {id, item, count, type}, &why);
        q.finish();
        // A failed commit goes on to the rollback as well, which also undoes the delete, so the
        // earlier selection stays.
        if (ok && !db.commit()) {
            why = db.lastError().text();
            ok = false;
        }
        if (!ok)
            db.rollback();
    } else if (db.isOpen()) {
        // The database is open but no transaction could be started; when opening itself failed,
        // OpenPlatformDb was given why to fill.
        why = db.lastError().text();
    }
    if (!ok && error)
        *error = why;
    return ok;
}

bool RemoteDbLogin(const QString& user, const QString& password, const std::function<void(bool)>& busy,
                   int intervalMs)
{
    // Emptied before anything can fail, so no menus of an earlier login remain after a refused
    // one.
    ServiceMenus = {};
    if (busy)
        busy(true);
    // Its destructor runs on each way out, the AppError included. As done is declared before db
    // and the queries, those are gone when it closes the connection, and busy(false) comes last.
    struct Done {
        const std::function<void(bool)>& busy;
        ~Done()
        {
            ClosePlatformDb(kJqConnection);
            if (busy)
                busy(false);
        }
    } done{busy};
    QString error;
    QSqlDatabase db = OpenPlatformDb(UploadSet.DataBasePath, kJqConnection, &error);
    QSqlQuery q(db);
    // The table is emptied first, so the login program finds just this one row. The || chain stops
    // at the first failure, and error then holds its reason.
    if (!db.isOpen() || !pgroups::Exec(q, QStringLiteral("delete from sys_login"), {}, &error) ||
        !pgroups::Exec(q, QStringLiteral("insert into sys_login (username, password) values (?, ?)"), {user, password},
                       &error))
        throw AppError(QStringLiteral("平台数据库写入错误：") + error);
    q.finish();
    // The login program reads the password from the table; it is taken out again
    // however the wait ends, so it does not stay in the file.
    auto forgetPassword = [&] {
        QSqlQuery clear(db);
        pgroups::Exec(clear, QStringLiteral("update sys_login set password = '' where username = ?"), {user});
    };
    // With no program to start, no verdict can come, so the login fails at once instead of waiting
    // out the attempts.
    if (UploadSet.LogExePath.trimmed().isEmpty()) {
        forgetPassword();
        return false;
    }
    const int started = StartPlatformProgram(UploadSet.LogExePath);
    // Values up to 32 are error codes for ShellErrorText; from 33 on the program counts as
    // started.
    if (started <= 32) {
        forgetPassword();
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("Error: ") + plat::ShellErrorText(started), 1);
        return false;
    }
    // With the defaults, 51 attempts have 50 waits of 500 ms between them, so about 25 seconds
    // pass before the login is given up.
    for (int attempt = 1; attempt <= kJqLoginAttempts; ++attempt) {
        bool accepted = false;
        {
            // A new query each round reads the row afresh. A failed read counts as not accepted
            // yet, and the block ends the query before forgetPassword updates the same row.
            QSqlQuery r(db);
            if (pgroups::Exec(r, QStringLiteral("select loginresult from sys_login where username = ?"), {user}) &&
                r.next())
                accepted = r.value(0).toInt() == 1;
        }
        if (accepted) {
            forgetPassword();
            const QStringList history = JqLoginHistory();
            bool known = false;
            // The part after the first "=" is compared: "3=li" gives "li", and a user name that
            // itself contains "=" stays whole.
            for (const QString& entry : history)
                known = known || entry.section(u'=', 1) == user;
            // The new key is the entry count plus one, so after two entries the user is written
            // under "3".
            if (!known)
                LoginSetupIni().writeString(QStringLiteral("Login"), QString::number(history.size() + 1), user);
            return true;
        }
        if (attempt < kJqLoginAttempts)
            plat::PumpWait(intervalMs);
    }
    forgetPassword();
    return false;
}

// ---------------------------------------------------------------- QMWF

int RemoteComLogin(const QString& user, const QString& password, QString* failure)
{
    const plat::IniFile ini(PzSetIniPath());
    const QString ip = ini.readString(kQmwfSection, QStringLiteral("serverIP"));
    const QString port = ini.readString(kQmwfSection, QStringLiteral("port"));
    try {
        // The component's result is passed on unchanged; -1 is returned just for exceptions, with
        // the text in failure when the caller gave one.
        return QmwfTasks().Login(ip, port, user, password);
    } catch (const AppError& e) {
        if (failure)
            *failure = e.text();
    } catch (const std::exception& e) {
        if (failure)
            *failure = QString::fromLocal8Bit(e.what());
    }
    return -1;
}

QString QmwfKeyringName(const QString& user)
{
    return QStringLiteral("QMWF:") + user;
}

QString QmwfLastUser()
{
    return plat::IniFile(PzSetIniPath()).readString(kQmwfSection, QStringLiteral("userCode"));
}

QString QmwfRememberedPassword(const QString& user)
{
    // No keyring, an empty user and no stored entry give the same "", so a caller cannot tell them
    // apart.
    PasswordKeyring* keyring = CurrentPasswordKeyring();
    if (!keyring || user.isEmpty())
        return {};
    return keyring->Read(QmwfKeyringName(user)).value_or(QString());
}

void QmwfKeepLogin(const QString& user, const QString& password, bool remember)
{
    plat::IniFile ini(PzSetIniPath());
    ini.writeString(kQmwfSection, QStringLiteral("userCode"), user);
    // Deleted whatever remember says and even without a keyring, so the ini file keeps no password
    // in any case.
    ini.deleteKey(kQmwfSection, QStringLiteral("userPwd"));
    // Without a keyring the password is not kept at all. With one, remember false also removes a
    // password stored by an earlier login.
    if (PasswordKeyring* keyring = CurrentPasswordKeyring()) {
        if (remember)
            keyring->Store(QmwfKeyringName(user), password);
        else
            keyring->Remove(QmwfKeyringName(user));
    }
}
