// xovadmin: administration of installations without the main program.
//
//   xovadmin create PATH [--replace] [--databases-only]
//   xovadmin adduser PATH NAME ROLE        (password read from standard input)
//   xovadmin types PATH
//   xovadmin setcode PATH KEY              (code read from standard input)
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>

#include "tools/admin/installation.h"
#include "main/core/app_error.h"

namespace {

// Turns a command line into one call on an installation: create it, add a user, list its test
// types or set a code. The main function picks the branch by the first argument and checks the
// argument count before anything is read or changed. Secrets come from standard input through one
// shared reader, so they never stand on the command line. Results go to standard output, while
// prompts, usage and errors go to standard error. The exit status is 0 for success, 1 for a failed
// operation and 2 for wrong usage.
const char* kUsage =
    "usage:\n"
    "  xovadmin create PATH [--replace] [--databases-only]\n"
    "      make a fresh installation at PATH (starter users, settings, test types and\n"
    "      the report program)\n"
    "  xovadmin adduser PATH NAME ROLE\n"
    "      add a user; ROLE 1 tester, 9 administrator, 10 service; the password is\n"
    "      read from standard input (one line)\n"
    "  xovadmin types PATH\n"
    "      list the test types: code, name, kind, state, folder\n"
    "  xovadmin setcode PATH KEY\n"
    "      set a service or access code of [LoginCodes] in SystemSet/setup.ini\n"
    "      (KEY one of Updater1 Updater2 Debug1 Debug2 SuperDebug ServicePassword\n"
    "      AccessCode); the code is read from standard input (one line) and kept\n"
    "      as a salted hash\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// One line of standard input; without echo when it is a terminal.
QString ReadPassword(const char* prompt = "密码：")
{
    // Piped input skips the prompt and the terminal calls, so scripts can feed the line directly.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fputs(prompt, stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Only echo is cleared; line editing such as backspace keeps working while the user types.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        // The terminal settings outlive the process, so without this the user's shell would stay
        // without echo.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's own Enter was not echoed, so later output would otherwise continue on the
        // prompt line.
        std::fputs("\n", stderr);
    }
    // Input with CRLF line ends leaves "abc\r" after getline; this makes it "abc". The empty test
    // must come first, since back() needs at least one character. End of input gives an empty
    // string, which is passed on to the caller.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before arguments() and applicationDirPath() are used below.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return Usage();
    const QString command = args[0];
    const QString path = args[1];
    try {
        if (command == QLatin1String("create")) {
            CreateOptions options;
            // The report program of the installation this command belongs to.
            options.reportProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/Bin/xovreport");
            // Options may come in any order; an unknown one ends here, before anything is created.
            for (const QString& a : args.mid(2)) {
                if (a == QLatin1String("--replace"))
                    options.replace = true;
                else if (a == QLatin1String("--databases-only"))
                    options.databasesOnly = true;
                else
                    return Usage();
            }
            const InstallationCodes codes = CreateInstallation(path, options);
            if (!codes.lines.isEmpty()) {
                // Shown this once: the installation keeps only their hashes.
                std::cout << "[LoginCodes] of " << path.toStdString()
                          << "/SystemSet/setup.ini (kept there as salted hashes; note the codes now, they are "
                             "not shown again; `xovadmin setcode` changes one):\n";
                for (const QString& line : codes.lines)
                    std::cout << line.toStdString() << '\n';
            }
            return 0;
        }
        if (command == QLatin1String("setcode")) {
            if (args.size() != 3)
                return Usage();
            SetServiceCode(path, args[2], ReadPassword("代码："));
            return 0;
        }
        if (command == QLatin1String("adduser")) {
            if (args.size() != 4)
                return Usage();
            bool ok = false;
            const int role = args[3].toInt(&ok);
            // A role such as "admin" is refused before the password is asked for; any integer goes
            // on to AddUser.
            if (!ok)
                return Usage();
            AddUser(path, args[2], role, ReadPassword());
            return 0;
        }
        if (command == QLatin1String("types")) {
            if (args.size() != 2)
                return Usage();
            for (const QString& line : ListTestTypes(path))
                std::cout << line.toStdString() << '\n';
            return 0;
        }
    } catch (const AppError& e) {
        std::cerr << "xovadmin: " << e.text().toStdString() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "xovadmin: " << e.what() << '\n';
        return 1;
    }
    // Reached only by an unknown command, since every branch above returns or throws.
    return Usage();
}
