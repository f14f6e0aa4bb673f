// A test of the program against xovsim whose specimen follows the type in use
// (--specimen auto), both on the bench's time scale: types are chosen in the test
// chooser and groups made through the new-group dialog, as the operator does, and the
// start button is pressed on the main window.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/dm_timers.h"
#include "main/core/grids.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/run/test_run.h"

class TypeGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error, QStringLiteral("auto"))) << error.toStdString();
        main = bench.App().MainWindow();
        ASSERT_NE(main, nullptr);
        bench.Run()->SetTimeScale(SteelBench::kScale);
        bench.App().Timers()->SetTimeScale(SteelBench::kScale);
        answers.Start();
        answers.On(QStringLiteral("Frm_newgroup"), [this](QWidget* w) {
            Child<QLineEdit>(w, "Et_series")->setText(series);
            Child<QPushButton>(w, "Btn_ok")->click();
        });
    }

    // The type chosen in the test chooser and a new group `name` made from its template.
    void OpenGroup(const char* type, int code, const QString& name)
    {
        ASSERT_TRUE(ChooseTestType(main, QString::fromUtf8(type))) << type;
        ASSERT_EQ(CurExpType.TypeSign1, code);
        series = name;
        Child<QPushButton>(main, "Btn_Exp_add")->click();
        ASSERT_EQ(CurSeries.SeriesName, name);
    }
    // A programme value of the group (the model behind SG_Exp_series1).
    void SetGroup(const char* row, const char* value)
    {
        SetGridParam(&Workbench().seriesGrid, QString::fromUtf8(row), QString::fromUtf8(value));
    }
    // The start pressed; the frames the simulator receives from here on are Frames().
    void PressStart()
    {
        framesBefore = int(bench.ReceivedFrames().size());
        Child<QPushButton>(main, "Btn_start1")->click();
        sampleID = CurSeries.SampleID;
    }
    QStringList Frames() const { return bench.ReceivedFrames().mid(framesBefore); }
    // sampleInfo.status of the specimen started last ("2": finished).
    QString Status() const
    {
        QSqlQuery q = RunSql(TypeDb.ExpsList, "select status from sampleInfo where SampleID = ?", {sampleID});
        return q.next() ? q.value(0).toString() : QString();
    }

    SteelBench bench;
    TFrm_main* main = nullptr;
    ModalAnswers answers;
    QString series;
    QString sampleID;
    int framesBefore = 0;
};
