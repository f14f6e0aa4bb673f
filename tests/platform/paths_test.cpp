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
    EXPECT_EQ(plat::WithSlash(""), "");
}

TEST(Paths, InstallationFolder)
{
    const QByteArray saved = qgetenv(plat::names::HomeEnv);
    QTemporaryDir home;
    qputenv(plat::names::HomeEnv, QFile::encodeName(home.path()));
    EXPECT_EQ(plat::InstallationFolder(), home.path() + "/");
    qunsetenv(plat::names::HomeEnv);
    // Without the variable and without an application object: the test program's folder.
    const QString exeDir = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    EXPECT_EQ(plat::InstallationFolder(), exeDir + "/");
    if (!saved.isNull())
        qputenv(plat::names::HomeEnv, saved);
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
    EXPECT_EQ(plat::FindNoCase(root + "/", "EXP1\\expparam\\ExpParam.mdb"), real);
    EXPECT_EQ(plat::FindNoCase(root + "/exp1", "x.mdb"), root + "/exp1/x.mdb"); // nothing matches
    EXPECT_EQ(plat::FindNoCase(root, "exp1/missing.mdb"), root + "/exp1/missing.mdb");
}

} // namespace
