// The calibration run engine without a window or a controller: the codes computed
// for points not taken, the recorded measured value and error of a load point, how
// set values are shown, and where a history's rows go back to.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link_state_fixture.h"
#include "main/core/prompt.h"
#include "main/core/scripted_prompt.h"
#include "main/link/calib.h"
#include "main/link/regmap.h"
#include "main/core/state.h"
#include "main/link/calib_run.h"
#include "main/link/calib_store.h"
#include "main/link/linkruntime.h"
#include "main/link/regimage.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "main/link/controller_writes.h"
#include "main/link/ctrl_params.h"
#include "main/link/calib_compare.h"

namespace {

class CalibRunTest : public LinkStateTest {
protected:
    void SetUp() override
    {
        LinkStateTest::SetUp();
        RegImage.fill(0);
        CommandQueue.clear();
    }
    ScriptedPrompt prompt;
    PromptScope scope{&prompt};
    CalibRunEngine engine;
};

void SetRows(GridModel& g, const std::vector<std::array<const char*, 3>>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 3; ++c)
            g.setCell(c + 1, int(i) + 1, QString::fromLatin1(rows[i][c]));
}

} // namespace

TEST_F(CalibRunTest, MissingCodesFollowTheSlopeOfTheLastTwoPointsTaken)
{
    engine.runChannel = CalibLoad; // point 1 of the controller: 0 kN at code 0
    GridModel& g = engine.Grid(CalibLoad);
    SetRows(g, {{"10", "10", "12000"}, {"20", "20", "24000"}, {"30", "0", "0"}, {"40", "0", "0"}, {"0", "0", "0"}});
    ASSERT_TRUE(engine.CalcAD());
    EXPECT_EQ(g.cell(3, 3), "36000");
    EXPECT_EQ(g.cell(3, 4), "48000");
    EXPECT_EQ(g.cell(2, 3), "30");
    EXPECT_EQ(g.cell(3, 5), "0");

    // Without a first point taken the channel's message, and nothing computed.
    CalibRunEngine empty;
    empty.runChannel = CalibPosi;
    EXPECT_FALSE(empty.CalcAD());
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_EQ(prompt.Last()->text, QStringLiteral("位移至少标定一个点后才能计算标定点AD值！"));

    // Two points at one set value give no slope: said, and no code invented.
    CalibRunEngine flat;
    flat.runChannel = CalibLoad;
    SetRows(flat.Grid(CalibLoad), {{"10", "10", "12000"}, {"10", "10", "12500"}, {"30", "0", "0"}});
    EXPECT_FALSE(flat.CalcAD());
    EXPECT_EQ(flat.Grid(CalibLoad).cell(3, 3), "0");
}

TEST_F(CalibRunTest, LoadPointErrorIsShrunkBelow80kNOnlyWithinTheToleratedBand)
{
    struct Case {
        const char* set;
        double measuredKN;
        double xe;
        const char* recorded;
        const char* error;
    } cases[] = {
        {"50", 50.9, 2, "50.30", "0.60"},   // e = 1.8: divided by 1 + xe
        {"80", 80.9, 2, "80.90", "1.13"},   // 80 kN and above: as measured
        {"50", 49.0, 2, "49.67", "-0.67"},  // a negative error below -1 %: divided too
        {"50", 51.6, 2, "51.60", "3.20"},   // 1 + xe % or more: as measured
        {"50", 50.9, 0, "50.90", "1.80"},   // xe 0: as measured
    };
    for (const Case& c : cases) {
        CalibRunEngine e;
        e.xe = c.xe;
        e.mode = 2;
        e.activePage = CalibLoad;
        e.Grid(CalibLoad).setCell(1, 1, QLatin1String(c.set));
        e.Grid(CalibLoad).setCell(1, 2, QStringLiteral("60"));
        LoadRaw = Single(c.measuredKN * 1000);
        SetRegValue(16, 123456);
        e.TakePoint();
        EXPECT_EQ(e.Grid(CalibLoad).cell(2, 1), QLatin1String(c.recorded)) << c.set << " " << c.measuredKN;
        EXPECT_EQ(e.Grid(CalibLoad).cell(4, 1), QLatin1String(c.error)) << c.set << " " << c.measuredKN;
        EXPECT_EQ(e.Grid(CalibLoad).cell(3, 1), "123456");
        EXPECT_EQ(e.pointRow, 2);
    }
}

TEST_F(CalibRunTest, GearButtonsStepFromTheFastToTheSlowRate)
{
    engine.fastRate = 5;
    engine.slowRate = 1;
    EXPECT_EQ(engine.GearCaptions(CalibLoad, 0),
              (QStringList{"5.00", "4.30", "3.70", "3.00", "2.30", "1.70", "1.00", "0", "0", "0", "0"}));
    EXPECT_EQ(engine.GearCaptions(CalibLoad, 2).value(10), "1.00");
    // No rate yet: the defaults of the channel.
    CalibRunEngine fresh;
    EXPECT_EQ(fresh.GearCaptions(CalibPosi, 1).value(0), "3.00");
    EXPECT_EQ(fresh.GearCaptions(CalibPosi, 1).value(8), "0.10");
}

TEST_F(CalibRunTest, SetValuesAreShownWithoutLoss)
{
    EXPECT_EQ(plat::SingleFixedLossless(0.025f, 2), "0.025");
    EXPECT_EQ(plat::SingleFixedLossless(0.025f, 1), "0.025");
    EXPECT_EQ(plat::SingleFixedLossless(10.0f, 2), "10.00");
    EXPECT_EQ(plat::SingleFixedLossless(12.5f, 1), "12.5");
    EXPECT_EQ(plat::SingleFixedLossless(0.1f, 1), "0.1");
    EXPECT_EQ(plat::SingleRoundTrip(0.1f), "0.1");
    EXPECT_EQ(plat::SingleRoundTrip(16777217.0f), "16777216");

    // The run window's page shows the controller's 0.025 mm as it is.
    SetRegValue(CalibSetRegister(CalibExtn1, 1), 0.025f);
    engine.RefreshPage(CalibExtn1);
    EXPECT_EQ(engine.Grid(CalibExtn1).cell(1, 1), "0.025");
}

TEST_F(CalibRunTest, HistoryRowsGoBackToThePointsTheirSaveWroteThemFrom)
{
    QList<QStringList> rows;
    for (int i = 1; i <= 15; ++i)
        rows.append({QString::number(i), QString::number(i), "0", QString::number(100 * i), "0"});
    const QList<StoredCalibPoint> load = HistoryToPoints(CalibLoad, rows);
    ASSERT_EQ(load.size(), 14); // a 15th load row has no point
    EXPECT_EQ(load.first().point, 2);
    EXPECT_EQ(load.last().point, 15);
    const QList<StoredCalibPoint> extn = HistoryToPoints(CalibExtn2, rows);
    ASSERT_EQ(extn.size(), 15);
    EXPECT_EQ(extn.first().point, 1);
    EXPECT_EQ(extn.first().set, "1"); // row 1 on point 1, whatever its set value
    EXPECT_EQ(extn.last().point, 15);
}

namespace {

// A controller that takes every write at once, or only the first `arriving` of them.
struct FakeWriter : ControllerWriter {
    bool online = true;
    WriteOutcome outcome = WriteOutcome::Arrived;
    int arriving = 0; // writes that arrive when the outcome is not Arrived
    RegisterWrites got;
    bool Online() const override { return online; }
    WriteOutcome WriteAndWait(const RegisterWrites& writes, const std::function<void(int)>&,
                              QVector<bool>* arrived) override
    {
        got = writes;
        if (arrived) {
            arrived->fill(outcome == WriteOutcome::Arrived, writes.size());
            for (int i = 0; outcome != WriteOutcome::Arrived && i < arriving && i < writes.size(); ++i)
                (*arrived)[i] = true;
        }
        return outcome;
    }
};

class CalibSaveTest : public CalibRunTest {
protected:
    void SetUp() override
    {
        CalibRunTest::SetUp();
        ASSERT_TRUE(home.isValid());
        const QString root = home.path() + "/";
        PathInfo.sRootPath = root;
        PathInfo.sSysPath = root + "SystemSet/";
        PathInfo.sDBPath = root + "DataBase/";
        QDir(root).mkpath("SystemSet");
        QDir(root).mkpath("DataBase");
        engine.writer = &writer;
        engine.activePage = CalibExtn1;
        for (int r = 1; r <= 15; ++r) {
            engine.Grid(CalibExtn1).setCell(1, r, r <= 3 ? QString::number(0.025 * r) : QStringLiteral("0"));
            engine.Grid(CalibExtn1).setCell(3, r, r <= 3 ? QString::number(1000 * r) : QStringLiteral("0"));
        }
    }
    QTemporaryDir home;
    FakeWriter writer;
};

} // namespace

// The history database is made when it is missing; a history that cannot be written
// is reported while the points stay saved; a save that did not reach the controller
// is never reported as done.
TEST_F(CalibSaveTest, HistoryIsCreatedAndItsFailureIsReported)
{
    ASSERT_TRUE(engine.Save());
    EXPECT_EQ(writer.got.size(), 30);
    EXPECT_EQ(writer.got.first().first, CalibSetRegister(CalibExtn1, 1));
    EXPECT_EQ(plat::IniFile(PathInfo.sSysPath + "setup.ini").readString("ExtnSetPoint", "1"), "0.025");
    EXPECT_EQ(CalibHistoryDates(CalibExtn1).size(), 1);
    EXPECT_EQ(CalibHistoryRows(CalibExtn1, CalibHistoryDates(CalibExtn1).first()).size(), 15);
    EXPECT_EQ(prompt.Shown().size(), 0u);

    // The history file is not a database: said, the points saved all the same.
    plat::CloseAllDatabases();
    ASSERT_TRUE(QFile::remove(PathInfo.sDBPath + "Normal.mdb"));
    QDir(PathInfo.sDBPath).mkpath("Normal.mdb");
    engine.saveEnabled = true;
    engine.Grid(CalibExtn1).setCell(1, 2, "0.06");
    EXPECT_TRUE(engine.Save());
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_TRUE(prompt.Last()->text.startsWith(QStringLiteral("标定点已保存，但标定历史记录写入失败"))) << prompt.Last()->text.toStdString();
    EXPECT_EQ(plat::IniFile(PathInfo.sSysPath + "setup.ini").readString("ExtnSetPoint", "2"), "0.06");

    // The controller never confirmed: no success, and the save stays possible.
    writer.outcome = WriteOutcome::LinkLost;
    EXPECT_FALSE(engine.Save());
    EXPECT_EQ(prompt.Last()->text, WriteOutcomeText(WriteOutcome::LinkLost));
    EXPECT_TRUE(engine.saveEnabled);

    // Offline: nothing written at all.
    writer.online = false;
    writer.got.clear();
    engine.Grid(CalibExtn1).setCell(1, 2, "0.07");
    EXPECT_FALSE(engine.Save());
    EXPECT_TRUE(writer.got.isEmpty());
    EXPECT_EQ(plat::IniFile(PathInfo.sSysPath + "setup.ini").readString("ExtnSetPoint", "2"), "0.06");
}

// A save that the controller took only in part: setup.ini and CalibTable get the
// points whose set value and code both arrived, the history nothing; a set value
// beyond the range of a Single is refused before anything is sent.
TEST_F(CalibSaveTest, OnlyThePointsTheControllerTookAreKept)
{
    const QString ini = PathInfo.sSysPath + "setup.ini";
    CalibTable.Point(CalibExtn1, 2) = {9, 99};
    writer.outcome = WriteOutcome::TimedOut;
    writer.arriving = 3; // point 1 whole, point 2's set value only
    EXPECT_FALSE(engine.Save());
    EXPECT_EQ(writer.got.size(), 30);
    EXPECT_EQ(plat::IniFile(ini).readString("ExtnSetPoint", "1"), "0.025");
    EXPECT_EQ(plat::IniFile(ini).readString("ExtnADPoint", "1"), "1000");
    EXPECT_FALSE(plat::IniFile(ini).valueExists("ExtnSetPoint", "2"));
    EXPECT_FALSE(plat::IniFile(ini).valueExists("ExtnACTPoint", "2"));
    EXPECT_EQ(CalibTable.Point(CalibExtn1, 1).Code, 1000.0f);
    EXPECT_EQ(CalibTable.Point(CalibExtn1, 2).SetValue, 9.0f);
    EXPECT_TRUE(CalibHistoryDates(CalibExtn1).isEmpty());
    EXPECT_TRUE(engine.saveEnabled);

    writer.got.clear();
    engine.Grid(CalibExtn1).setCell(1, 2, "1e39");
    EXPECT_FALSE(engine.Save());
    EXPECT_TRUE(writer.got.isEmpty());
    EXPECT_EQ(prompt.Last()->text, QStringLiteral("该数值必须为整型数值，请确认！"));
}

// A factory set shows what its save writes: set 1's valve opening of 51001 is the
// value that reaches the file and the controller for all three valves.
TEST_F(CalibSaveTest, FactorySetWritesWhatItShows)
{
    auto write = [](const QString& path, const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    };
    write(PathInfo.sSysPath + "ControlParam.ini",
          QStringLiteral("[LoadCtrlParam]\n压力阀口开度=29000\n压力kp1=800\n额定力值=300\n[PosiCtrlParam]\n位移1阀口开度=29000\n"
                         "[ExtnCtrlParam]\n引伸计1阀口开度=29000\n[ExtnCtrlParam2]\n[CtrlParamList]\n压力阀口开度=264\n"
                         "压力kp1=280\n额定力值=340\n位移1阀口开度=508\n引伸计1阀口开度=1000\n"));
    write(PathInfo.sSysPath + "DefaultControlParam.ini",
          QStringLiteral("[LoadCtrlParam]\n压力阀口开度=29000\n压力kp1=800\n额定力值=300\n"));
    CtrlParamModel model;
    model.Fill(0);
    model.FactorySet(1);
    ASSERT_EQ(model.grid.rowCount(), 4);
    EXPECT_EQ(model.grid.row(1), (QStringList{QStringLiteral("压力阀口开度"), "51001", "51001"}));
    EXPECT_EQ(model.grid.row(2), (QStringList{QStringLiteral("压力kp1"), "600", "600"}));
    EXPECT_EQ(model.grid.row(3), (QStringList{QStringLiteral("额定力值"), "300", "300"}));
    ASSERT_TRUE(model.Save(&writer));
    const RegisterWrites expected = {{132, 51001}, {140, 600}, {170, 300}, {132, 51001}, {254, 51001}, {500, 51001}, {32, 0}};
    EXPECT_EQ(writer.got, expected);
    const plat::IniFile ini(PathInfo.sSysPath + "ControlParam.ini");
    EXPECT_EQ(ini.readString("LoadCtrlParam", QStringLiteral("压力阀口开度")), "51001");
    EXPECT_EQ(ini.readString("PosiCtrlParam", QStringLiteral("位移1阀口开度")), "51001");
    EXPECT_EQ(ini.readString("ExtnCtrlParam", QStringLiteral("引伸计1阀口开度")), "51001");
}

// The comparison window's model: the first correct-all pressed decides the direction;
// a backup restored without its extensometer-1 section leaves that grid empty and
// the save stops at its mismatch before anything is written.
TEST_F(CalibSaveTest, ComparisonRestoreAndCorrectAll)
{
    CalibCompareModel model;
    model.Fill();
    model.CorrectAllSoft();
    model.CorrectAllCtrl();
    EXPECT_EQ(model.direction, 1);

    model.equ[CalibLoad].setCell(1, 2, "12.5");
    const QString backup = PathInfo.sSysPath + "backup.ini";
    ASSERT_TRUE(model.BackupTo(backup));
    EXPECT_EQ(plat::IniFile(backup).readString("LoadSetPoint", "2"), "12.5");
    ASSERT_TRUE(plat::IniFile(backup).eraseSection("ExtnSetPoint"));

    CalibCompareModel restored;
    restored.Fill();
    restored.RestoreFrom(backup);
    EXPECT_EQ(restored.equ[CalibLoad].cell(1, 2), "12.5");
    EXPECT_EQ(restored.equ[CalibExtn1].cell(1, 1), "");
    EXPECT_TRUE(restored.equMark[CalibExtn1]);
    restored.CopyToSoft(CalibLoad);
    writer.got.clear();
    EXPECT_FALSE(restored.Save(&writer));
    EXPECT_EQ(prompt.Shown().back().text, QStringLiteral("引伸计1标定点参数不一致，请确认！"));
    EXPECT_TRUE(writer.got.isEmpty());
    EXPECT_FALSE(plat::IniFile(PathInfo.sSysPath + "setup.ini").valueExists("LoadSetPoint", "2"));
}

// The live frames of the run window: the load's dead band and decimals, the
// extensometers only when the test type uses them, and the load zero button that the
// break watch takes away under load.
TEST_F(CalibRunTest, LiveFramesFollowTheTestTypesSettings)
{
    const FUIValue keepLoad = UIValueLoad, keepExtn1 = UIValueExtn1;
    const Single keepZero1 = ExtnZero1, keepLoadValue = LoadValue;
    UIValueLoad.iCntXS = 1000;
    UIValueExtn1.iCntXS = 1;
    ExtnZero1 = -0.25f; // a zero taken below the rest position reads as +0.25 mm
    struct Case {
        const char* name;
        Single load;      // N
        Single breakWatch; // kN, register 182
        bool extn1;
        const char* loadDigits; // "" = not set
        const char* loadText;
        const char* extnText;
        const char* zeroCaption;
    } cases[] = {
        {"within_dead_band_reads_zero", 40, 0, false, "", "0.000", "0.00", "清 零"},
        {"at_the_dead_band_reads_zero", 50, 0, false, "", "0.000", "0.00", "清 零"},
        {"past_the_dead_band_in_kN", 1234, 0, false, "", "1.234", "0.00", "清 零"},
        {"negative_past_the_band", -60, 0, false, "", "-0.060", "0.00", "清 零"},
        {"operator_decimals", 1234, 0, true, "1", "1.2", "0.250", "清 零"},
        {"break_watch_below_it", 1234, 2, true, "2", "1.23", "0.250", "清 零"},
        {"break_watch_reached_no_zero", 2000, 2, false, "2", "2.00", "0.00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalibFrames frames;
        CalibFrameSettings s;
        s.zeroValue = 50;
        s.extn1 = c.extn1;
        if (*c.loadDigits)
            s.digits.insert(QStringLiteral("力值"), QString::fromLatin1(c.loadDigits));
        LoadValue = c.load;
        SetRegValue(Reg::BreakWatch, c.breakWatch);
        frames.Update(s, 0);
        EXPECT_EQ(frames.text[0], QString::fromLatin1(c.loadText));
        EXPECT_EQ(frames.text[4], QString::fromLatin1(c.extnText));
        EXPECT_EQ(frames.text[5], "0.00") << "extensometer 2 is not used";
        EXPECT_EQ(frames.loadZeroCaption, QString::fromUtf8(c.zeroCaption));
    }
    UIValueLoad = keepLoad;
    UIValueExtn1 = keepExtn1;
    ExtnZero1 = keepZero1;
    LoadValue = keepLoadValue;
}

// The load rate eases from the commanded rate towards the measured one and changes
// only on every SpdModCount-th tick.
TEST_F(CalibRunTest, LoadRateFrameEasesOnEveryNthTick)
{
    CalibFrames frames;
    CalibFrameSettings s;
    s.spdModCount = 3;
    s.digits.insert(QStringLiteral("力值速率"), QStringLiteral("2"));
    SetRegValue(Reg::LoadRate, 5500); // 5.5 kN/s measured, 5 commanded
    frames.Update(s, 5);
    frames.Update(s, 5);
    EXPECT_EQ(frames.text[1], "0.00") << "not yet the third tick";
    frames.Update(s, 5);
    EXPECT_EQ(frames.text[1], EaseDisplayValue("2", 5, 5.5f));
    EXPECT_NE(frames.text[1], "5.50") << "eased, not the raw measured rate";
}
