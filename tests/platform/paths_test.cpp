/*
 * Checks path joining, the installation folder, the time scale and file lookup without regard to
 * case, using real temporary folders and environment variables. Two tests change variables of the
 * whole process, so they save the old value first and put it back at the end for the tests that
 * follow. A null saved value means the variable was not set, which differs from set but empty.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

TEST(Paths, JoinAndSlash)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // Exactly one slash ends up between the two parts, whichever of them brings it, and a slash at
    // the end of the name is kept. An empty folder adds none, since that would turn the relative
    // c.ini into a path at the root.
    const Case cases[] = {
        {"/a/b", "c.ini", "/a/b/c.ini"},
        {"/a/b/", "c.ini", "/a/b/c.ini"},
        {"/a/b/", "/c.ini", "/a/b/c.ini"},
        {"/a", "DataBase/", "/a/DataBase/"},
        {"", "c.ini", "c.ini"},
        {"/", "tmp", "/tmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::JoinPath(c.folder, c.name), QString::fromUtf8(c.joined)) << c.folder << " + " << c.name;
    EXPECT_EQ(plat::WithSlash("/a"), "/a/");
    EXPECT_EQ(plat::WithSlash("/a/"), "/a/");
    // Empty stays empty: a lone slash would mean the root folder.
    EXPECT_EQ(plat::WithSlash(""), "");
}

TEST(Paths, InstallationFolder)
{
    const QByteArray saved = qgetenv(plat::names::HomeEnv);
    QTemporaryDir home;
    qputenv(plat::names::HomeEnv, QFile::encodeName(home.path()));
    // The variable holds the path without a final slash, and the result still ends with one.
    EXPECT_EQ(plat::InstallationFolder(), home.path() + "/");
    qunsetenv(plat::names::HomeEnv);
    // Without the variable and without an application object: the test program's folder.
    const QString exeDir = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    EXPECT_EQ(plat::InstallationFolder(), exeDir + "/");
    if (!saved.isNull())
        qputenv(plat::names::HomeEnv, saved);
}

// The simulator's pace: a number from 0.1 to 100; anything else is refused with a
// reason and leaves the computer's time. No variable, or an empty one, is scale 1
// without a word.
TEST(Paths, TimeScale)
{
    // Each refused row expects scale 1 as well as an error, so a caller that only reads the scale
    // still runs at normal speed.
    struct Case {
        const char* text;
        double scale;
        bool refused;
    };
    const Case cases[] = {
        {"", 1, false},     {"  ", 1, false},    {"20", 20, false},  {" 10 ", 10, false}, {"0.5", 0.5, false},
        {"1e1", 10, false}, {"0", 1, true},      {"-20", 1, true},   {"abc", 1, true},    {"20x", 1, true},
        {"inf", 1, true},   {"nan", 1, true},    {"1e400", 1, true}, {"1e7", 1, true},    {"20,5", 1, true},
        // The bounds: a slower pace leaves the machine standing and the timers past
        // their counter, a faster one the sampling tick below a millisecond.
        {"0.1", 0.1, false}, {"100", 100, false}, {"1e2", 100, false}, {"0.09", 1, true}, {"100.5", 1, true},
        {"1e-7", 1, true},  {"1e-9", 1, true},   {"1e9", 1, true},
    };
    for (const Case& c : cases) {
        const plat::TimeScale t = plat::ParseTimeScale(QString::fromLatin1(c.text));
        // Exact comparison is fine here: correctly rounded parsing of 0.1 gives the same double as
        // the literal.
        EXPECT_EQ(t.scale, c.scale) << c.text;
        EXPECT_EQ(!t.error.isEmpty(), c.refused) << c.text;
    }

    const QByteArray saved = qgetenv(plat::names::TimeScaleEnv);
    qunsetenv(plat::names::TimeScaleEnv);
    // The variable has to be read anew on each call. A value kept from this first call would fail
    // the steps below, which change it to 20 and then to a word.
    EXPECT_EQ(plat::EnvironmentTimeScale().scale, 1);
    EXPECT_TRUE(plat::EnvironmentTimeScale().error.isEmpty());
    qputenv(plat::names::TimeScaleEnv, "20");
    EXPECT_EQ(plat::EnvironmentTimeScale().scale, 20);
    qputenv(plat::names::TimeScaleEnv, "fast");
    const plat::TimeScale refused = plat::EnvironmentTimeScale();
    EXPECT_EQ(refused.scale, 1);
    // The reason must name the variable and quote the refused value, so that the user can find
    // what to correct.
    EXPECT_TRUE(refused.error.startsWith("KALMORA_TIME_SCALE: \"fast\"")) << refused.error.toStdString();
    EXPECT_TRUE(refused.error.contains("from 0.1 to 100")) << refused.error.toStdString();
    if (saved.isNull())
        qunsetenv(plat::names::TimeScaleEnv);
    else
        qputenv(plat::names::TimeScaleEnv, saved);
}

TEST(Paths, FindNoCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Exp1/ExpParam"));
    QFile f(dir.filePath("Exp1/ExpParam/ExpParam.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString root = dir.path();
    const QString real = root + "/Exp1/ExpParam/ExpParam.mdb";
    EXPECT_EQ(plat::FindNoCase(root, "Exp1/ExpParam/ExpParam.mdb"), real);
    EXPECT_EQ(plat::FindNoCase(root, "exp1/EXPPARAM/expparam.MDB"), real);
    // Backslashes count as separators, and a slash at the end of the root is not doubled.
    EXPECT_EQ(plat::FindNoCase(root + "/", "EXP1\\expparam\\ExpParam.mdb"), real);
    // Only the relative part is matched without regard to case. The root is taken as given, and on
    // a case-sensitive file system exp1 is not the folder Exp1.
    EXPECT_EQ(plat::FindNoCase(root + "/exp1", "x.mdb"), root + "/exp1/x.mdb"); // nothing matches
    // A miss returns the path as asked, for instance for a file about to be created. Even the
    // folder keeps the asked spelling exp1, although Exp1 would match.
    EXPECT_EQ(plat::FindNoCase(root, "exp1/missing.mdb"), root + "/exp1/missing.mdb");
}

} // namespace
