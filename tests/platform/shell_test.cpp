/*
 * Runs plat::ShellExecute on scripts and files made in a temporary folder and checks the returned
 * code and the message text for it. The fixture saves PATH before each test and restores it
 * afterwards, because the document test replaces it. Programs that start leave a trace file, and
 * awaitFile polls for it since nobody waits for the process itself.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the assertions: TearDown runs even when one of them fails, and would
        // otherwise set an empty PATH.
        oldPath_ = qgetenv("PATH");
        ASSERT_TRUE(QDir(dir_.path()).mkpath("bin"));
        ASSERT_TRUE(QDir(dir_.path()).mkpath("work"));
    }
    void TearDown() override { qputenv("PATH", oldPath_); }

    QString writeFile(const QString& name, const QByteArray& content, bool executable)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        // Not an ASSERT, because a fatal assertion can only be used in a function that returns
        // void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Linux refuses to execute a file that is still open for writing, so it is closed before a
        // test starts it.
        f.close();
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            p |= QFile::ExeOwner;
        f.setPermissions(p);
        return path;
    }

    // The started programs run detached, so their traces are awaited (bounded).
    static QByteArray awaitFile(const QString& path)
    {
        // At most 1000 rounds of 5 ms, about 5 seconds plus the reads. After that the empty result
        // fails the comparison instead of hanging the run.
        for (int i = 0; i < 1000; ++i) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray data = f.readAll();
                // The shell creates the output file before the command writes to it, so an early
                // read may find it empty or cut short. The final newline marks it complete, and
                // each script must therefore end its output with one.
                if (data.endsWith('\n'))
                    return data;
            }
            usleep(5000);
        }
        return QByteArray();
    }

    QTemporaryDir dir_;
    QByteArray oldPath_;
};

TEST_F(ShellTest, ErrorTexts)
{
    struct Case {
        int code;
        const char* text;
    };
    // The texts are compared exactly, including the blank at the end and the run of blanks in the
    // row for 28. Codes without a message give an empty string.
    const Case cases[] = {
        {0, "操作系统资源溢出! "},
        {2, "指定的文件没有找到. "},
        {3, "指定的文件路径没有找到. "},
        {5, "操作系统拒绝访问指定的文件. "},
        {8, "没有足够的内存来完成此操作 "},
        {11, "指定的.EXE文件非法(不是一个有效的Win32程序) "},
        {26, "发生了一个访问共享冲突 "},
        {27, "文件名的关联不完整或是一个非法关联 "},
        {28, "由于请求时间超期,DDE   事务无法完成 "},
        {29, "事务失败 "},
        {30, "其它DDE事务正在处理无法响应当前请求事务. "},
        {31, "没有与当前文件扩展名相关联的服务程序 "},
        {32, "指定的动态连接库没有找到 "},
        {1, ""}, {4, ""}, {33, ""}, {42, ""}, {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ShellErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
}

TEST_F(ShellTest, FailuresGiveTheShellCodes)
{
    const QString doc = writeFile("notes.txt", "text\n", false);
    const QString winExe = writeFile("Upload.exe", "MZ\x90\0", false);
    // It may be executed, but has neither a binary header nor a "#!" line, so the system cannot
    // run it.
    const QString junk = writeFile("junk", "not a program\n", true);
    const QString root = dir_.path();
    struct Case {
        const char* what;
        QString verb;
        QString file;
        QString dir;
        int code;
    };
    // Code 2 means the folder exists but the file does not, and code 3 that a folder is missing.
    // The row with the missing working folder uses junk, which alone gives 11, so its 3 shows that
    // the folder problem takes precedence. Upload.exe lacks execute permission and still has to
    // give 11, not 5.
    const Case cases[] = {
        {"missing program", "open", root + "/XovReport.exe", {}, 2},
        {"backslash path", "open", root + "\\bin\\missing.exe", {}, 2},
        {"missing folder", "open", root + "/nofolder/XovReport.exe", {}, 3},
        {"missing folder, backslashes", "open", root + "\\nofolder\\a.exe", {}, 3},
        {"empty name", "open", "", {}, 2},
        {"missing working folder", "open", junk, root + "/nowhere", 3},
        {"executable without a program format", "open", junk, {}, 11},
        {"Windows program file", "open", winExe, {}, 11},
        {"verb without handler", "print", doc, {}, 31},
    };
    for (const Case& c : cases) {
        const plat::ShellResult r = plat::ShellExecute(c.verb, c.file, {}, c.dir);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_FALSE(r.ok()) << c.what;
    }
    EXPECT_EQ(plat::ShellErrorText(plat::ShellExecute("open", root + "/XovReport.exe").code),
              QStringLiteral("指定的文件没有找到. "));
}

TEST_F(ShellTest, StartsAProgramWithItsArgumentsAndFolder)
{
    const QString out = dir_.filePath("out.txt");
    // The script reports its working folder, its first two arguments and their count, which shows
    // how the argument string was split.
    const QString script = writeFile(
        "bin/Reporter", "#!/bin/sh\nprintf '%s|%s|%s|%s\\n' \"$PWD\" \"$1\" \"$2\" \"$#\" > '" + out.toUtf8() + "'\n",
        true);
    // Found as the Windows caller names it: other case, ".exe" ending, "\" separators.
    const QString asCalled = QString(dir_.path() + "/bin/REPORTER.exe").replace(u'/', u'\\');
    const plat::ShellResult r = plat::ShellExecute("open", asCalled, "first \"two words\"");
    EXPECT_TRUE(r.ok()) << r.code;
    EXPECT_EQ(plat::ShellErrorText(r.code), QString());
    // The quoted words arrive as one argument, so the count is 2. With no folder given, the
    // program runs in its own folder. The canonical path is compared in case the temporary folder
    // is reached through a link.
    EXPECT_EQ(awaitFile(out), (QDir(dir_.filePath("bin")).canonicalPath() + "|first|two words|2\n").toUtf8());

    // Without this, awaitFile would return at once with the first run's output.
    QFile::remove(out);
    const QString work = dir_.filePath("work");
    // An empty verb acts like open, and the given folder replaces the program's own. Without
    // arguments both fields are empty and the count is 0, hence "|||0".
    EXPECT_TRUE(plat::ShellExecute(QString(), script, QString(), work).ok());
    EXPECT_EQ(awaitFile(out), (QDir(work).canonicalPath() + "|||0\n").toUtf8());
}

TEST_F(ShellTest, DocumentsGoToTheDesktopHandler)
{
    const QString doc = writeFile("manual.pdf", "%PDF\n", false);
    // No handler on PATH: no association.
    qputenv("PATH", QFile::encodeName(dir_.filePath("work")));
    EXPECT_EQ(plat::ShellExecute("open", doc).code, 31);

    const QString out = dir_.filePath("opened.txt");
    writeFile("bin/xdg-open", "#!/bin/sh\necho \"$1\" > '" + out.toUtf8() + "'\n", true);
    // PATH now holds this folder only. The script still runs because it names /bin/sh in full and
    // echo is built into the shell.
    qputenv("PATH", QFile::encodeName(dir_.filePath("bin")));
    const plat::ShellResult r = plat::ShellExecute("open", doc);
    EXPECT_TRUE(r.ok()) << r.code;
    EXPECT_EQ(awaitFile(out), (doc + "\n").toUtf8());
}

} // namespace
