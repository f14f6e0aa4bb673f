// A fresh starter installation in a temporary folder for the shell's tests, with a
// scripted prompt and an in-memory keyring installed.
#pragma once

#include <map>
#include <memory>
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tools/admin/installation.h"
#include "main/core/login.h"
#include "main/core/prompt.h"
#include "main/core/scripted_prompt.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "platform/db.h"

inline QApplication& ShellApp()
{
    static int argc = 1;
    static char name[] = "kal_shell_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing it down among the exit-time statics is not safe.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The keyring of a desktop session, or of one whose keyring does not answer.
class MemoryKeyring : public PasswordKeyring {
public:
    bool answers = true;
    std::map<QString, QString> kept;
    bool Store(const QString& user, const QString& password) override
    {
        if (!answers)
            return false;
        kept[user] = password;
        return true;
    }
    std::optional<QString> Read(const QString& user) override
    {
        if (!answers || !kept.count(user))
            return std::nullopt;
        return kept[user];
    }
    void Remove(const QString& user) override
    {
        if (answers)
            kept.erase(user);
    }
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellApp();
        ASSERT_TRUE(dir.isValid());
        codes = CreateInstallation(dir.path());
        qputenv("KALMORA_HOME", dir.path().toUtf8());
        ResetProgramState();
        FillPathInfo(dir.path());
        LoginFailCount = 0;
        ServiceMenus = {};
        ends = 0;
        RequestProgramEnd = [this] { ++ends; };
        SetPasswordKeyring(&keyring);
        scope = std::make_unique<PromptScope>(&prompt);
    }
    void TearDown() override
    {
        scope.reset();
        SetPasswordKeyring(nullptr);
        RequestProgramEnd = nullptr;
        plat::CloseAllDatabases();
        qunsetenv("KALMORA_HOME");
    }

    QTemporaryDir dir;
    InstallationCodes codes; // the service and access codes the installation was made with
    ScriptedPrompt prompt;
    MemoryKeyring keyring;
    std::unique_ptr<PromptScope> scope;
    int ends = 0;
};
