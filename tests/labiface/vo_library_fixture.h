// The real libVoInterface.so, loaded the way a host loads it: a fresh copy per
// test in the test's own installation folder ($KALMORA_HOME), opened with dlopen and
// its exports looked up by name. Each copy is a load of its own, with its own state.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "labiface/VoInterface.h"

inline QApplication& VoTestApp()
{
    static int argc = 1;
    static char name[] = "vo_library_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct VoExports {
    decltype(&::GetSampleData) GetSampleData = nullptr;
    decltype(&::GetBackFlag) GetBackFlag = nullptr;
    decltype(&::GetLoginGH) GetLoginGH = nullptr;
    decltype(&::SetupGH) SetupGH = nullptr;
    decltype(&::ShowTestData) ShowTestData = nullptr;
    decltype(&::EndTest) EndTest = nullptr;
    decltype(&::PutTestCurve) PutTestCurve = nullptr;
    decltype(&::PutTestData) PutTestData = nullptr;
    decltype(&::StartTest) StartTest = nullptr;
    decltype(&::LoginReceiveServer) LoginReceiveServer = nullptr;
};

class VoLibraryTest : public ::testing::Test {
protected:
    QString Home() const { return home_.path(); }
    QString PathOf(const char* name) const { return home_.filePath(QString::fromUtf8(name)); }

    // Copies the library beside the "host" and loads it; the load reads $KALMORA_HOME.
    void LoadLibrary()
    {
        const QString copy = PathOf("libVoInterface.so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VO_LIBRARY), copy));
        qputenv("KALMORA_HOME", Home().toUtf8());
        handle_ = dlopen(copy.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        Bind(vo.GetSampleData, "GetSampleData");
        Bind(vo.GetBackFlag, "GetBackFlag");
        Bind(vo.GetLoginGH, "GetLoginGH");
        Bind(vo.SetupGH, "SetupGH");
        Bind(vo.ShowTestData, "ShowTestData");
        Bind(vo.EndTest, "EndTest");
        Bind(vo.PutTestCurve, "PutTestCurve");
        Bind(vo.PutTestData, "PutTestData");
        Bind(vo.StartTest, "StartTest");
        Bind(vo.LoginReceiveServer, "LoginReceiveServer");
    }

    template <class F>
    void Bind(F& f, const char* name)
    {
        f = reinterpret_cast<F>(dlsym(handle_, name));
        ASSERT_NE(f, nullptr) << name;
    }

    VoExports vo;

private:
    QTemporaryDir home_;
    void* handle_ = nullptr; // left loaded: the next test loads a copy of its own
};
