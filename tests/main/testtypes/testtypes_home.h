// A fresh starter installation in a temporary folder for each test (copied from the
// build's pristine one), with the program-wide state pointing at it, a scripted
// prompt and a fixed clock. The test-type loaders are installed in the core's seams.
#pragma once

#include <memory>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "main/core/dm_xov.h"
#include "main/core/scripted_prompt.h"
#include "main/core/type_databases.h"

inline const char* kRebarID = "AA0A87CA-AB7E-459A-BB50-53EA32DB8459";
inline const char* kConcreteID = "D6CE2BF7-1530-4852-B265-66D4A09C7BA4";
inline const char* kMortarID = "E70C1554-484F-496A-B5B7-80334B0A7AA4";
inline const char* kBeamID = "D55B4996-57A0-4E22-9C44-E36E98A3C30F";

class TestTypesHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Root() const { return dir_.path(); }
    QString Path(const QString& rel) const { return dir_.path() + QLatin1Char('/') + rel; }
    void OpenType(const char* expID);
    QString Value(const QString& db, const QString& sql, std::initializer_list<QVariant> binds = {});
    int Count(const QString& db, const QString& sql, std::initializer_list<QVariant> binds = {});
    // Sets one key of the current type's ExpParam.ini; `deleteKey` removes it instead.
    void SetKey(const QString& section, const QString& key, const QString& value, bool deleteKey = false);

    QDateTime now_ = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0));
    ScriptedPrompt prompt_;

private:
    QTemporaryDir dir_;
    TDM_xov dm_;
    std::unique_ptr<PromptScope> promptScope_;
};
