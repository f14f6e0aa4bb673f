// The shared library as hosts see it: its export table, a C host without Qt, and
// the time limits of its exchanges.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSet>

#include "e2e/window_driver.h"
#include "labiface/vo_library_fixture.h"
#include "labiface/vo_standin.h"

namespace {

QByteArray RunCHost(const QString& home, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KALMORA_HOME"), home);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VO_C_HOST), QStringList{QStringLiteral(VO_LIBRARY)} + args);
    if (!p.waitForFinished(60000))
        return "timeout";
    return p.readAllStandardOutput().trimmed();
}

QString LogOf(const QString& home)
{
    QFile f(home + QStringLiteral("/VoInterface.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(VoLibrary, ExportsExactlyTheTenNames)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(VO_LIBRARY)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QSet<QString> names;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            names << QString::fromUtf8(line.trimmed().split(' ').last());
    const QSet<QString> expected = {"GetSampleData", "GetBackFlag",  "GetLoginGH",  "SetupGH",   "ShowTestData",
                                    "EndTest",       "PutTestCurve", "PutTestData", "StartTest", "LoginReceiveServer"};
    EXPECT_EQ(names, expected);

    // Loading runs the library's own load and no constructor of a namespace-scope
    // object (a QString or QByteArray there would build Qt before the host's
    // application exists).
    QProcess all;
    all.start(QStringLiteral("nm"), {QStringLiteral("-C"), QStringLiteral(VO_LIBRARY)});
    ASSERT_TRUE(all.waitForFinished(30000));
    QStringList initialisers;
    for (const QByteArray& line : all.readAllStandardOutput().split('\n'))
        if (line.contains("_GLOBAL__sub_I"))
            initialisers << QString::fromUtf8(line);
    EXPECT_TRUE(initialisers.isEmpty()) << initialisers.join('\n').toStdString();
}

TEST(VoLibrary, ACHostLoadsItAndReadsTheLoginStamp)
{
    QTemporaryDir home;
    EXPECT_EQ(RunCHost(home.path(), {QStringLiteral("names")}), QByteArray("found 10"));
    // The load did its file work beside the host.
    EXPECT_TRUE(QFileInfo(home.filePath(QStringLiteral("Jcdata"))).isDir());
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("VoInterface.ini"))));

    const QByteArray before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    const QByteArray out = RunCHost(home.path(), {QStringLiteral("stamp"), QStringLiteral("ab")});
    const QByteArray after = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    ASSERT_TRUE(out.startsWith("1 ")) << out.constData();
    const QByteArray stamp = QByteArray::fromHex(out.mid(2));
    ASSERT_EQ(stamp.size(), 50);
    EXPECT_EQ(stamp.left(3), QByteArray("ab\0", 3));
    const QByteArray time = stamp.mid(20, 19);
    EXPECT_TRUE(time >= before && time <= after) << time.constData();
    EXPECT_EQ(stamp.at(39), '\0');

    EXPECT_EQ(RunCHost(home.path(), {QStringLiteral("stamp"), QStringLiteral("  ")}),
              "0 " + QByteArray(50, '\xEE').toHex());
}

TEST(VoLibrary, AHostWithoutQApplicationGetsFalseAndALogLine)
{
    QTemporaryDir home;
    VoStandIn standIn(home.path(), R"({"replies": [{"raw": "07"}]})");
    ASSERT_TRUE(standIn.Ready()) << standIn.Error().toStdString();
    EXPECT_EQ(RunCHost(home.path(), {QStringLiteral("login")}), QByteArray("0"));
    EXPECT_TRUE(LogOf(home.path()).contains(QStringLiteral("LoginReceiveServer"))) << LogOf(home.path()).toStdString();
    EXPECT_TRUE(standIn.Events().isEmpty()) << "no connection without a window to log in with";

    // Messages it cannot show go to the log.
    EXPECT_EQ(RunCHost(home.path(), {QStringLiteral("query")}), QByteArray("0 untouched"));
    EXPECT_TRUE(LogOf(home.path()).contains(QStringLiteral("无法识别的通讯类型<7>")));
}

// The library's own limits: a receiving software that accepts and never answers
// costs one reply limit (15 s), one that never completes the connection one
// connection limit (5 s); then the call returns false.
class VoLibraryLimits : public VoLibraryTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VoLibraryLimits, ASilentPeerCostsOneLimit)
{
    const bool silentConnect = QByteArray(GetParam()) == "connect";
    VoTestApp();
    VoStandIn standIn(Home(), silentConnect ? R"({"command_connect": "silent"})" : R"({"replies": [{"silence": true}]})");
    ASSERT_TRUE(standIn.Ready()) << standIn.Error().toStdString();
    LoadLibrary();
    ModalAnswers answers;
    QString shown;
    answers.On(QStringLiteral("VoMessage"), [&](QWidget* box) {
        shown = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->accept();
    });
    answers.Start();

    SampleList list;
    memset(&list, 0xEE, sizeof list);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(vo.GetSampleData("op", "HN", "", "", "", "", "", "", reinterpret_cast<uint8_t*>(&list)), 0);
    const qint64 ms = clock.elapsed();
    const qint64 limit = silentConnect ? 5000 : 15000;
    EXPECT_GE(ms, limit - 100);
    EXPECT_LT(ms, limit + 10000) << "returned within its limit, with room for a loaded machine";
    EXPECT_EQ(list.count, int32_t(0xEEEEEEEE));
    // A connection that never came is a failed connection; a reply that never came,
    // the time-out it is.
    EXPECT_EQ(shown, silentConnect
                         ? QStringLiteral("TCP方式连接主机 127.0.0.1:%1 失败，请检查网络、防火墙设置，接收软件是否启动等!")
                               .arg(standIn.CommandPort())
                         : QStringLiteral("接收软件（主机 127.0.0.1:%1）在15秒内没有应答（超时），请检查接收软件是否正常运行!")
                               .arg(standIn.CommandPort()));
}

INSTANTIATE_TEST_SUITE_P(Links, VoLibraryLimits, ::testing::Values("reply", "connect"));
