// A throw-away installation folder for the core's tests: KALMORA_HOME points at it,
// PathInfo is filled from it, and files are written into it by relative path.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "main/core/startup_settings.h"
#include "main/core/state.h"

inline void EnsureCoreApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "kal_core_tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: tearing it down among the exit-time statics is not safe.
        new QCoreApplication(argc, argv);
    }
}

class CoreHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureCoreApp();
        ASSERT_TRUE(dir.isValid());
        qputenv("KALMORA_HOME", dir.path().toUtf8());
        ResetProgramState();
        FillPathInfo(dir.path());
        QDir d(dir.path());
        d.mkpath(QStringLiteral("SystemSet"));
        d.mkpath(QStringLiteral("DataBase"));
        d.mkpath(QStringLiteral("Bin"));
    }
    void TearDown() override { qunsetenv("KALMORA_HOME"); }

    QString Path(const QString& rel) const { return dir.path() + QLatin1Char('/') + rel; }

    void WriteFile(const QString& rel, const QByteArray& bytes) const
    {
        QFile f(Path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QByteArray ReadFile(const QString& rel) const
    {
        QFile f(Path(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};
