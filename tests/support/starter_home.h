// A fresh starter installation in a temporary folder for every test (copied from the
// build's pristine one, or made once per run when the build has none), with the
// program-wide state pointing at it, a scripted prompt, a fixed clock and a logged-in
// tester. Test folders derive their fixtures from it.
#pragma once

#include <initializer_list>
#include <memory>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QVariant>

#include "main/core/dm_xov.h"
#include "main/core/scripted_prompt.h"
#include "main/core/type_databases.h"

// Starter type IDs as the catalogue holds them.
inline const char* kRebarID = "AA0A87CA-AB7E-459A-BB50-53EA32DB8459";
inline const char* kConcreteID = "D6CE2BF7-1530-4852-B265-66D4A09C7BA4";
inline const char* kMortarID = "E70C1554-484F-496A-B5B7-80334B0A7AA4";
inline const char* kBeamID = "D55B4996-57A0-4E22-9C44-E36E98A3C30F";

// The build's untouched starter installation.
QString StarterInstallation();
// Copies a folder tree (folders first, then files), leaving out the report program.
void CopyTree(const QString& from, const QString& to);
// Writes an owner-only shell program at `path` that runs `body` in its own folder, as
// the stand-in of an outside program; returns `path`.
QString WriteShellProgram(const QString& path, const QString& body);

class StarterHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Root() const { return dir_.path(); }
    QString Path(const QString& rel) const { return dir_.path() + QLatin1Char('/') + rel; }
    // Opens a starter type by its ID (OpenExpType).
    void OpenType(const char* expID);
    // Single value of a query on a database file ("" when there is no row).
    QString Value(const QString& db, const QString& sql, std::initializer_list<QVariant> binds = {});
    int Count(const QString& db, const QString& sql, std::initializer_list<QVariant> binds = {});

    QDateTime now_ = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0));
    ScriptedPrompt prompt_;

private:
    QTemporaryDir dir_;
    TDM_xov dm_;
    std::unique_ptr<PromptScope> promptScope_;
};
