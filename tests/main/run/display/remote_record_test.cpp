// The remote-control record served on a display tick: live values, the command word
// with its order and reset rules, the step and cross-section presets, and the results.
#include <gtest/gtest.h>

#include <limits>
#include <vector>
#include <QStringList>

#include <QJsonDocument>
#include <QJsonObject>

#include "main/core/prompt.h"
#include "main/core/scripted_prompt.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"

namespace {

class RemoteRecordTest : public ::testing::Test {
protected:
    // Each test is a program of its own, which logs the first refused preset of each
    // kind (SetUp runs again for each case of a test, which is still that program).
    RemoteRecordTest() { ForgetRefusedPresets(); }
    void SetUp() override
    {
        ResetProgramState();
        Workbench().steps[0] = {StepForce, "1", "kN/s"};
        Workbench().steps[1] = {StepDisplacement, "10", "mm/min"};
        Workbench().steps[2] = {StepDisplacement, "25", "mm/min"};
        CurSeries = FSeriesInfo();
        CurSeries.area = 1;
        ForgetRemoteText();
        PresetRemoteRecord(bytes.data());
        hooks.Start = [this] {
            calls.push_back("start");
            return true;
        };
        hooks.Stop = [this] { calls.push_back("stop"); };
        hooks.CylinderUp = [this] { calls.push_back("up"); };
        hooks.CylinderDown = [this] { calls.push_back("down"); };
        hooks.CylinderPause = [this] { calls.push_back("pause"); };
        hooks.CylinderReturn = [this] { calls.push_back("return"); };
        hooks.SimulatedEnd = [this] { calls.push_back("simend"); };
        hooks.ZeroAll = [this] { calls.push_back("zero"); };
        hooks.Quit = [this] { calls.push_back("quit"); };
    }
    void TearDown() override
    {
        ForgetRemoteText();
        ActiveRemoteRecord = nullptr;
        RunState = 0;
    }
    // The display tick: the record served, and what the tick said written at its end.
    void Tick(Single L = 0, Single P = 0, Single E1 = 0)
    {
        ServeRemoteRecord(rec, L, P, E1, hooks);
        FlushRemoteText();
    }
    QJsonObject Told() const { return QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object(); }
    static QByteArray Text(const QJsonObject& o) { return plat::EncodeGbk(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))); }

    std::vector<unsigned char> bytes = std::vector<unsigned char>(remote::RecordSize, 0);
    RemoteRecord rec{bytes.data()};
    RemoteCommandHooks hooks;
    std::vector<std::string> calls;
};

} // namespace

TEST_F(RemoteRecordTest, LiveValuesAreWrittenAtTheirOffsetsLittleEndian)
{
    Tick(49.9f, 12.5f, 0.75f);
    EXPECT_FLOAT_EQ(rec.Float(remote::Load), 0.0499f); // before any dead band
    EXPECT_FLOAT_EQ(rec.Float(remote::Position), 12.5f);
    EXPECT_FLOAT_EQ(rec.Float(remote::Extension), 0.75f);
    // 12.5f is 0x41480000: the low byte comes first.
    EXPECT_EQ(bytes[24], 0x00);
    EXPECT_EQ(bytes[26], 0x48);
    EXPECT_EQ(bytes[27], 0x41);
}

TEST_F(RemoteRecordTest, CommandsRunTheirButtonAndResetTheWord)
{
    struct Case {
        int code, runState;
        const char* call; // nullptr: nothing runs
        int wordAfter;
    } cases[] = {
        {1, 0, "up", 0},       {2, 0, "down", 0},    {3, 0, "pause", 0}, {4, 0, "return", 0},
        {1, 3, nullptr, 0},    {4, 5, nullptr, 0},   // cylinders ignored while a specimen runs
        {8, 4, "zero", 0},     {9, 4, "stop", 0},    {11, 4, "simend", 0}, {40, 4, "quit", 0},
        {10, 0, "start", 0},   {10, 2, nullptr, 0},  // a start while running is dropped
        {7, 0, nullptr, 7},    {0, 0, nullptr, 0},   {-3, 0, nullptr, -3},
    };
    for (const Case& c : cases) {
        SetUp();
        calls.clear();
        RunState = c.runState;
        rec.SetInt(remote::Command, c.code);
        Tick();
        SCOPED_TRACE(testing::Message() << "code " << c.code << " run " << c.runState);
        EXPECT_EQ(rec.Int(remote::Command), c.wordAfter);
        if (c.call)
            EXPECT_EQ(calls, std::vector<std::string>{c.call});
        else
            EXPECT_TRUE(calls.empty());
    }
}

TEST_F(RemoteRecordTest, StartSetsTheRunStateFirstAndEmptiesTheResultText)
{
    rec.SetResultBytes("{\"Fm\":\"1\"}");
    int runStateSeen = -1;
    hooks.Start = [&] {
        runStateSeen = RunState;
        return true;
    };
    rec.SetInt(remote::Command, remote::Start);
    Tick();
    EXPECT_EQ(runStateSeen, 1);
    EXPECT_EQ(RunState, 1);
    EXPECT_EQ(bytes[remote::ResultText], 0);
    // The second start arrives while the specimen runs: reset, no second start, text emptied again.
    rec.SetResultBytes("x");
    runStateSeen = -1;
    rec.SetInt(remote::Command, remote::Start);
    Tick();
    EXPECT_EQ(runStateSeen, -1);
    EXPECT_EQ(rec.Int(remote::Command), 0);
    EXPECT_EQ(bytes[remote::ResultText], 0);
}

// While the controller's points are still being read back after a connect, a start
// waits: its word stays, nothing runs and nothing is said; the first tick after the
// read-back serves it.
TEST_F(RemoteRecordTest, AStartWaitsForTheReadBackOfTheControllersPoints)
{
    bool readingBack = true;
    hooks.StartWaits = [&] { return readingBack; };
    rec.SetResultBytes("{\"Fm\":\"1\"}");
    rec.SetInt(remote::Command, remote::Start);
    for (int tick = 0; tick < 3; ++tick)
        Tick();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(rec.Int(remote::Command), remote::Start);
    EXPECT_EQ(rec.ResultBytes(), QByteArray("{\"Fm\":\"1\"}"));
    readingBack = false;
    Tick();
    EXPECT_EQ(calls, std::vector<std::string>{"start"});
    EXPECT_EQ(rec.Int(remote::Command), 0);
    EXPECT_EQ(RunState, 1);
}

// A start the run refuses (its checks failed, or nothing could start it) leaves the
// program idle, so the next start command is taken.
TEST_F(RemoteRecordTest, RefusedStartLeavesTheRunStateIdle)
{
    for (const bool bound : {true, false}) {
        SetUp();
        if (bound)
            hooks.Start = [] { return false; };
        else
            hooks.Start = nullptr;
        rec.SetInt(remote::Command, remote::Start);
        Tick();
        EXPECT_EQ(RunState, 0) << "start bound: " << bound;
        EXPECT_EQ(rec.Int(remote::Command), 0);
    }
    int starts = 0;
    hooks.Start = [&] { return ++starts == 2; };
    rec.SetInt(remote::Command, remote::Start);
    Tick();
    rec.SetInt(remote::Command, remote::Start);
    Tick();
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(RunState, 1);
}

// Nobody at the screen answers a box in remote-control mode: what a command's click
// says goes to the result text (the refusal as JSON, the word reset), and a question
// it asks is declined. A click that says nothing leaves the text as it was.
TEST_F(RemoteRecordTest, RefusalGoesToTheResultTextInsteadOfABox)
{
    const QString noGroup = QStringLiteral("试验编号不能为空，请先点击“新建试验编号”按钮创建试验组！");
    const QString offline = QStringLiteral("当前软件与控制器连接异常，油缸无法正常上升！");
    struct Case {
        int code;
        std::function<bool()> click; // says something (or not) and tells whether it went ahead
        QString message;             // "" : the result text stays "kept"
    } cases[] = {
        {remote::Start, [&] { return Prompt()->SetTitleStr("提  示", noGroup, 1) != -1; }, noGroup},
        {remote::Start, [] { return false; }, QStringLiteral("试验未能开始")},
        {remote::Start, [] { return Prompt()->SetTitleStr("提  示", "是否继续？", 2) == 6; }, QStringLiteral("是否继续？")},
        {remote::CylinderUp, [&] { return Prompt()->SetTitleStr("提  示", offline, 1) != -1; }, offline},
        {remote::ZeroAll, [] { return true; }, QString()},
    };
    for (const Case& c : cases) {
        SetUp();
        ScriptedPrompt prompt; // a box would be recorded here (and a question abort)
        PromptScope scope(&prompt);
        hooks.Start = c.click;
        hooks.CylinderUp = [&] { c.click(); };
        hooks.ZeroAll = [&] { c.click(); };
        rec.SetResultBytes("kept");
        rec.SetInt(remote::Command, c.code);
        Tick();
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_TRUE(prompt.Shown().empty()) << prompt.ShownTexts().join('|').toStdString();
        EXPECT_EQ(rec.Int(remote::Command), 0);
        EXPECT_EQ(RunState, 0);
        if (c.message.isEmpty()) {
            EXPECT_EQ(rec.ResultBytes(), QByteArray("kept"));
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
        EXPECT_EQ(o.value("results").toString(), QStringLiteral("失败"));
        EXPECT_EQ(o.value("message").toString(), c.message);
    }
    // Outside a command the boxes are shown again.
    ScriptedPrompt prompt;
    PromptScope scope(&prompt);
    Prompt()->SetTitleStr("提  示", noGroup, 1);
    EXPECT_EQ(prompt.ShownTexts(), QStringList{noGroup});
}

TEST_F(RemoteRecordTest, LongRefusalIsShortenedToWholeJson)
{
    const QString json = RemoteRefusalJson(QString(300, QChar(0x6D4B)));
    const QByteArray gbk = plat::EncodeGbk(json);
    EXPECT_LE(gbk.size(), remote::ResultTextMax);
    EXPECT_GT(gbk.size(), remote::ResultTextMax - 3);
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    EXPECT_EQ(o.value("results").toString(), QStringLiteral("失败"));
    EXPECT_TRUE(o.value("message").toString().startsWith(QString(50, QChar(0x6D4B))));
}

// The texts a specimen's end tells the other program, as the program puts them
// together, in the record as that program reads it (GBK, one JSON object): within the
// field, whole sentences only. The first (what happened) and the last (the force read,
// with its unit and how far past its set load) stay whole; what was kept on this
// computer gives way first. A text that fits is told whole.
TEST_F(RemoteRecordTest, ALongEndTextKeepsItsCauseAndItsFigureWhole)
{
    const QString longGroup = QStringLiteral("WT2024-0815-0032（高强度大六角头螺栓连接副 M20×80）");
    const auto kept = [](const QString& group) {
        return QStringList{QStringLiteral("已保存：试验组 %1 试件 3 的 1234 个曲线点；").arg(group),
                           QStringLiteral("该试件未完成，没有试验结果。")};
    };
    const QString boltHole = QStringLiteral("程序未能跟踪试验过程（保证载荷处采样中断约1.5秒），这段时间内试件的情况无从得知，试验已停止。\n");
    const QString boltSpent = QStringLiteral("读到的最大力为223.42 kN，超过保证载荷48.90 kN的356.9%。");
    const QString holdHole = QStringLiteral("程序未能跟踪试验过程（定荷处采样中断约4.0秒），这段时间内试件的情况无从得知，试验已停止。\n");
    const QString linkLost =
        QStringLiteral("与控制器的连接中断，试验机未收到停止命令，正在重新连接，联机后先发送停止命令。\n");
    const QString holdSpent = QStringLiteral("读到的最大力为100.05 kN，已达到定荷总载荷100.00 kN。");
    const struct {
        const char* name;
        QStringList sentences;
        bool whole;
    } cases[] = {
        {"bolt, a hole at its proof load", QStringList{boltHole} + kept(longGroup) + QStringList{boltSpent}, false},
        {"152, a hole in its hold", QStringList{holdHole} + kept(longGroup) + QStringList{holdSpent}, false},
        {"152, its link lost", QStringList{linkLost} + kept(longGroup + longGroup) + QStringList{holdSpent}, false},
        {"bolt, a short group name", QStringList{boltHole} + kept(QStringLiteral("F-1")) + QStringList{boltSpent}, true},
    };
    ActiveRemoteRecord = bytes.data();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ActiveRemoteRecord = bytes.data();
        const QString said = c.sentences.join(QString());
        ASSERT_TRUE(TellRemote(said));
        FlushRemoteText();
        const QByteArray read = rec.ResultBytes();
        EXPECT_LE(read.size(), remote::ResultTextMax);
        EXPECT_EQ(int(bytes[remote::ResultText]), read.size());
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(plat::DecodeGbk(read).toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << plat::DecodeGbk(read).toStdString();
        EXPECT_EQ(o.value("results").toString(), QStringLiteral("失败"));
        const QString told = o.value("message").toString();
        if (c.whole) {
            EXPECT_EQ(told, said) << "a text that fits is told whole";
            continue;
        }
        const auto fits = [](const QString& message) {
            const QJsonObject whole{{"results", QStringLiteral("失败")}, {"message", message}};
            return plat::EncodeGbk(QString::fromUtf8(QJsonDocument(whole).toJson(QJsonDocument::Compact))).size()
                   <= remote::ResultTextMax;
        };
        ASSERT_FALSE(fits(said)) << "the case does not need shortening";
        // The first and the last sentence whole, and between them those that fit, each
        // whole: what was kept on this computer gives way before "no result".
        const QStringList between = c.sentences.mid(1, c.sentences.size() - 2);
        const auto withFrom = [&](int from) {
            return c.sentences.first() + between.mid(from).join(QString()) + c.sentences.last();
        };
        int dropped = 0;
        while (dropped <= between.size() && withFrom(dropped) != told)
            ++dropped;
        ASSERT_LE(dropped, between.size()) << told.toStdString();
        EXPECT_TRUE(told.endsWith(c.sentences.last())) << told.toStdString();
        // No more was given up than the field needs.
        if (dropped > 0) {
            EXPECT_FALSE(fits(withFrom(dropped - 1)));
        }
    }
}

// After a specimen's results, less of the field is left for a message: a single long
// sentence (what the system said of the link guard) is cut after as much as fits,
// never inside a path, a number or between a figure and its unit, and says it was cut.
TEST_F(RemoteRecordTest, ASentenceTooLongForTheFieldIsCutBetweenWords)
{
    const QString result = QStringLiteral(
        "{\"FeH\":\"143.3\",\"FeL\":\"136.7\",\"Fm\":\"191.6\",\"ReH\":\"455\",\"ReL\":\"435\","
        "\"Rm\":\"610\",\"results\":\"成功\"}");
    const QString head = QStringLiteral("链路守护程序未能启动（");
    for (int pad = 20; pad < 60; ++pad) {
        SCOPED_TRACE(pad);
        SetUp();
        ActiveRemoteRecord = bytes.data();
        rec.SetResultBytes(plat::EncodeGbk(result));
        const QString said = head + QString(pad, QChar(0x6D4B))
                             + QStringLiteral("/opt/kalmora/Bin/xovguard 在 12345.67 kN 时无法执行 exec format error），"
                                              "程序意外结束时试验机不会自动停止");
        ASSERT_TRUE(TellRemote(said));
        FlushRemoteText();
        EXPECT_LE(rec.ResultBytes().size(), remote::ResultTextMax);
        EXPECT_EQ(Told().value("Fm").toString(), QStringLiteral("191.6"));
        const QString told = Told().value("message").toString();
        ASSERT_TRUE(told.endsWith(QStringLiteral("…"))) << told.toStdString();
        const QString kept = told.chopped(1);
        ASSERT_TRUE(said.startsWith(kept)) << told.toStdString();
        EXPECT_TRUE(kept.startsWith(head));
        // Where it was cut: not inside an ASCII word or number, nor between 12345.67 and kN.
        const QChar before = kept.back(), after = said[kept.size()];
        EXPECT_FALSE(before.unicode() < 0x80 && !before.isSpace() && after.unicode() < 0x80 && !after.isSpace())
            << told.toStdString();
        EXPECT_FALSE(kept.endsWith(QStringLiteral("12345.67"))) << told.toStdString();
    }
}

// While the display tick is held up only the live values, stop and quit are served;
// every other word stays for the tick.
TEST_F(RemoteRecordTest, HeldTickServesLiveValuesStopAndQuitOnly)
{
    struct Case {
        int code;
        const char* call;
        int wordAfter;
    } cases[] = {
        {remote::Stop, "stop", 0},  {remote::Quit, "quit", 0}, {remote::Start, nullptr, remote::Start},
        {remote::CylinderUp, nullptr, remote::CylinderUp},     {remote::ZeroAll, nullptr, remote::ZeroAll},
        {remote::SimulatedEnd, nullptr, remote::SimulatedEnd}, {7, nullptr, 7},
    };
    for (const Case& c : cases) {
        SetUp();
        calls.clear();
        RunState = 4;
        rec.SetInt(remote::StepMode, StepStrain);
        rec.SetInt(remote::Command, c.code);
        ServeHeldRemoteRecord(rec, 1500, 3, 0.5f, hooks);
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        EXPECT_FLOAT_EQ(rec.Float(remote::Load), 1.5f);
        EXPECT_FLOAT_EQ(rec.Float(remote::Position), 3);
        EXPECT_EQ(rec.Int(remote::Command), c.wordAfter);
        EXPECT_EQ(calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        EXPECT_EQ(Workbench().steps[0].mode, StepForce) << "presets wait for the tick";
    }
}

TEST_F(RemoteRecordTest, StepPresetsAndAreaReachTheWorkbenchAndGroup)
{
    rec.SetInt(remote::StepMode + 4, StepStrain);
    rec.SetFloat(remote::StepSpeed + 4, 0.00025f);
    rec.SetFloat(remote::Area, 78.5f);
    Tick();
    EXPECT_EQ(Workbench().steps[1].mode, StepStrain);
    EXPECT_EQ(Workbench().steps[1].rate, QStringLiteral("0.00025"));
    EXPECT_EQ(Workbench().steps[0].mode, StepForce); // preset 1 as it was
    EXPECT_EQ(Workbench().steps[0].rate, QStringLiteral("1"));
    EXPECT_EQ(Workbench().steps[2].rate, QStringLiteral("25")); // equal: left as typed
    EXPECT_FLOAT_EQ(CurSeries.area, 78.5f);
}

// Values the other program may write that no step or specimen can have: each is left
// out and the workbench and the group keep what they had; each kind is logged once,
// not on every tick.
TEST_F(RemoteRecordTest, OutOfRangePresetsAreIgnoredAndLoggedOnce)
{
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        logged << m;
    });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int mode;
        float speed, area;
    };
    // Beyond what the machine runs at in displacement control (600 mm/min) and beyond a
    // specimen's cross-section (1 m²), as in the fault report (3.4e38, 1e30).
    const Case cases[] = {{5, 2, 78.5f}, {-1, 2, 78.5f}, {2, -0.5f, 78.5f}, {2, nan, 78.5f}, {2, inf, 78.5f},
                          {2, 601, 78.5f}, {2, 3.4e38f, 78.5f}, {2, 2, 0}, {2, 2, -3}, {2, 2, nan},
                          {2, 2, inf}, {2, 2, 1.01e6f}, {2, 2, 1e30f}};
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.speed << " " << c.area);
        rec.SetInt(remote::StepMode + 8, c.mode);
        rec.SetFloat(remote::StepSpeed + 8, c.speed);
        rec.SetFloat(remote::Area, c.area);
        Tick();
        Tick();
        const bool speedOk = c.speed == 2, areaOk = c.area == 78.5f;
        EXPECT_EQ(Workbench().steps[2].mode, StepDisplacement);
        EXPECT_EQ(Workbench().steps[2].rate, speedOk ? QStringLiteral("2.00000") : QStringLiteral("25"));
        EXPECT_FLOAT_EQ(CurSeries.area, areaOk ? 78.5f : 1.0f);
    }
    qInstallMessageHandler(previous);
    // One line for each kind, however many ticks and cases met it.
    EXPECT_EQ(logged.filter(QStringLiteral("control mode")).size(), 1) << logged.join('|').toStdString();
    EXPECT_EQ(logged.filter(QStringLiteral("control speed")).size(), 1) << logged.join('|').toStdString();
    EXPECT_EQ(logged.filter(QStringLiteral("cross-section")).size(), 1) << logged.join('|').toStdString();
}

// The start takes the cross-section written in the record, also when it came on the
// start's own tick; one the run cannot take refuses the start with the reason, and
// nothing is started.
TEST_F(RemoteRecordTest, TheStartRunsOverTheRecordsAreaOrIsRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float area;
        const char* told; // the area as the refusal names it; nullptr: the start is taken
    } cases[] = {{2e6f, "2000000"}, {inf, "inf"}, {nan, "nan"}, {0, "0"}, {-5, "-5"}, {201.06f, nullptr}};
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.area);
        CurSeries.area = 314.16f; // the last specimen's
        float areaAtStart = -1;
        hooks.Start = [&] {
            areaAtStart = CurSeries.area;
            return true;
        };
        rec.SetFloat(remote::Area, c.area);
        rec.SetInt(remote::Command, remote::Start);
        Tick();
        EXPECT_EQ(rec.Int(remote::Command), 0);
        if (!c.told) {
            EXPECT_EQ(areaAtStart, c.area);
            EXPECT_EQ(RunState, 1);
            EXPECT_EQ(bytes[remote::ResultText], 0);
            continue;
        }
        EXPECT_EQ(areaAtStart, -1) << "started";
        EXPECT_EQ(RunState, 0);
        EXPECT_EQ(CurSeries.area, 314.16f);
        const QJsonObject o = QJsonDocument::fromJson(plat::DecodeGbk(rec.ResultBytes()).toUtf8()).object();
        EXPECT_EQ(o.value("results").toString(), QStringLiteral("失败"));
        EXPECT_EQ(o.value("message").toString(),
                  QStringLiteral("远程控制的试件截面积无效（%1平方毫米），应大于0且不超过1000000平方毫米，试验未开始。")
                      .arg(QLatin1String(c.told)));
    }
}

// A cross-section written while a specimen runs (the next bar's) leaves the run and its
// results on the one it started with; it is taken once the specimen has ended.
TEST_F(RemoteRecordTest, AnAreaWrittenDuringARunIsTakenAfterIt)
{
    CurSeries.area = 314.16f;
    RunState = 4;
    rec.SetFloat(remote::Area, 78.5f);
    Tick();
    Tick();
    EXPECT_EQ(CurSeries.area, 314.16f);
    RunState = 0;
    Tick();
    EXPECT_EQ(CurSeries.area, 78.5f);
}

// The results of a finished specimen stay in the result text until the next start:
// what the program says in a later tick over results it did not say itself (a text a
// program before this one left), and a command refused, becomes their message, within
// the 255 bytes.
TEST_F(RemoteRecordTest, WhatIsSaidAfterAResultKeepsTheResult)
{
    const QString result = QStringLiteral(
        "{\"FeH\":\"143.3\",\"FeL\":\"136.7\",\"Fm\":\"191.6\",\"ReH\":\"455\",\"ReL\":\"435\","
        "\"Rm\":\"610\",\"results\":\"成功\"}");
    auto expectResult = [&](const QString& message) {
        QJsonObject o = QJsonDocument::fromJson(result.toUtf8()).object();
        o.insert("message", message);
        EXPECT_EQ(Told(), o);
        EXPECT_LE(bytes[remote::ResultText], remote::ResultTextMax);
    };
    ActiveRemoteRecord = bytes.data();
    rec.SetResultBytes(plat::EncodeGbk(result));
    ASSERT_TRUE(TellRemote(QStringLiteral("位移AD值超限！")));
    FlushRemoteText();
    expectResult(QStringLiteral("位移AD值超限！"));
    // A later one in its place; a long one shortened, the result whole.
    ASSERT_TRUE(TellRemote(QString(200, QChar(0x6D4B))));
    FlushRemoteText();
    EXPECT_EQ(Told().value("results").toString(), QStringLiteral("成功"));
    EXPECT_TRUE(Told().value("message").toString().startsWith(QString(20, QChar(0x6D4B))));
    expectResult(Told().value("message").toString());
    ActiveRemoteRecord = nullptr;

    // A command refused after the result.
    const QString offline = QStringLiteral("当前软件与控制器连接异常，油缸无法正常上升！");
    hooks.CylinderUp = [&] { Prompt()->SetTitleStr("提  示", offline, 1); };
    {
        ScriptedPrompt prompt;
        PromptScope scope(&prompt);
        rec.SetResultBytes(plat::EncodeGbk(result));
        rec.SetInt(remote::Command, remote::CylinderUp);
        Tick();
        EXPECT_TRUE(prompt.Shown().empty());
    }
    expectResult(offline);
    // The next start empties it; a refusal then is a refusal.
    hooks.Start = [] { return false; };
    rec.SetInt(remote::Command, remote::Start);
    Tick();
    EXPECT_EQ(Told().value("results").toString(), QStringLiteral("失败"));
}

// One text per specimen: the text of a specimen started through the record (a bolt's
// 成功, a failure) stands as told once its tick is over. A protection stop the
// controller raises in a later tick, with no specimen running, is not written over
// it; a command the caller gives and the program refuses is still answered in it.
TEST_F(RemoteRecordTest, ASpecimensTextIsNotWrittenOverInALaterTick)
{
    ActiveRemoteRecord = bytes.data();
    const QString offline = QStringLiteral("当前软件与控制器连接异常，油缸无法正常上升！");
    hooks.CylinderUp = [&] { Prompt()->SetTitleStr("提  示", offline, 1); };
    const QJsonObject texts[] = {QJsonObject{{"Fm", "49.04"}, {"results", "成功"}},
                                 QJsonObject{{"message", "程序未能跟踪试验过程（最大力处采样中断约1.0秒）"},
                                             {"results", "失败"}}};
    for (const QJsonObject& told : texts) {
        SCOPED_TRACE(told.value("results").toString().toStdString());
        rec.SetInt(remote::Command, remote::Start);
        Tick();
        ASSERT_EQ(calls.back(), "start");
        RunState = 0; // the specimen ends
        SayRemoteText(rec, Text(told));
        FlushRemoteText();
        ASSERT_TRUE(TellRemote(QStringLiteral("力值传感器死锁！")));
        FlushRemoteText();
        EXPECT_EQ(Told(), told);
        {
            ScriptedPrompt prompt;
            PromptScope scope(&prompt);
            rec.SetInt(remote::Command, remote::CylinderUp);
            Tick();
        }
        EXPECT_EQ(Told().value("message").toString(), offline);
        EXPECT_EQ(Told().value("results"), told.value("results"));
    }
    // Said in the tick the specimen ended, the protection is part of its one text.
    rec.SetInt(remote::Command, remote::Start);
    Tick();
    RunState = 0;
    SayRemoteText(rec, Text(texts[0]));
    ASSERT_TRUE(TellRemote(QStringLiteral("力值传感器死锁！")));
    FlushRemoteText();
    QJsonObject expected = texts[0];
    expected.insert("message", QStringLiteral("力值传感器死锁！"));
    EXPECT_EQ(Told(), expected);
}

// One text per specimen: what the end of a specimen says in one tick (its results,
// then the protection stop that the controller raised with the stop that ended it; a
// failure, then more about it) reaches the record once, at the end of the tick, as one
// text. A caller that reads the record meanwhile finds it as it was, never half of it.
// A failure leaves no force of an earlier specimen in the result fields.
TEST_F(RemoteRecordTest, WhatTheEndOfASpecimenSaysIsOneText)
{
    ActiveRemoteRecord = bytes.data();
    const QJsonObject results{{"Fm", "191.6"}, {"results", "成功"}};
    SayRemoteText(rec, Text(results));
    ASSERT_TRUE(TellRemote(QStringLiteral("位移最大值超限！")));
    ASSERT_TRUE(TellRemote(QStringLiteral("位移最大值超限！"))); // said twice: once is enough
    EXPECT_TRUE(rec.ResultBytes().isEmpty()) << "written before the tick was over";
    FlushRemoteText();
    QJsonObject expected = results;
    expected.insert("message", QStringLiteral("位移最大值超限！"));
    EXPECT_EQ(Told(), expected);

    // The previous specimen's force stands in the record; the next start clears it, and
    // a specimen that ends without a result leaves none there.
    for (int at : {remote::Fm, remote::FeH, remote::FeL, remote::ReH, remote::ReL})
        rec.SetFloat(at, 350.36f);
    rec.SetInt(remote::Command, remote::Start);
    Tick();
    ASSERT_EQ(calls, std::vector<std::string>{"start"});
    for (int at : {remote::Fm, remote::FeH, remote::FeL, remote::ReH, remote::ReL})
        EXPECT_EQ(rec.Float(at), 0.0f) << "cleared at the start, offset " << at;
    rec.SetFloat(remote::Fm, 350.36f);
    RunState = 0;
    ASSERT_TRUE(TellRemote(QStringLiteral("控制器数据中断，试验已停止")));
    ASSERT_TRUE(TellRemote(QStringLiteral("该试件未完成，没有试验结果。")));
    FlushRemoteText();
    EXPECT_EQ(Told(), QJsonObject({{"results", "失败"},
                                   {"message", QStringLiteral("控制器数据中断，试验已停止；该试件未完成，没有试验结果。")}}));
    EXPECT_EQ(rec.Float(remote::Fm), 0.0f) << "the force of an earlier specimen beside a failure";
}

TEST_F(RemoteRecordTest, LongTextIsCutAt255Bytes)
{
    rec.SetResultBytes(QByteArray(300, 'a'));
    EXPECT_EQ(bytes[remote::ResultText], 255);
    EXPECT_EQ(rec.ResultBytes(), QByteArray(255, 'a'));
    EXPECT_EQ(bytes[remote::ResultText + 256], 0); // nothing beyond the field
}


// What the program says about its own state (no link guard holds the link) is a
// message, never a result, and never written into a text that stands: alone in an
// empty record when no specimen is awaited, at once. A text that stands (a specimen's
// results, a refusal) stays as it was told; the message waits until the other program
// has emptied the text, and is told then if the state still holds. While a specimen
// started through the record has not ended nothing is written: its one result text
// comes at its end.
TEST_F(RemoteRecordTest, TheProgramsStateIsToldAsAMessageNeverAsAResult)
{
    const QString guard = QStringLiteral("链路守护程序未能启动（guard: it has ended），程序意外结束时试验机不会自动停止");
    ActiveRemoteRecord = bytes.data();
    bool lasts = true;
    auto still = [&] { return lasts; };

    ASSERT_TRUE(TellRemoteState(guard, still));
    Tick();
    EXPECT_EQ(Told(), QJsonObject({{"message", guard}}));
    ASSERT_TRUE(TellRemoteState(guard, still)); // said again: told once
    Tick();
    EXPECT_EQ(Told(), QJsonObject({{"message", guard}}));

    const QJsonObject result{{"Fm", "191.6"}, {"results", "成功"}};
    const QJsonObject refused{{"results", "失败"}, {"message", "试验未能开始"}};
    for (const QJsonObject& standing : {result, refused}) {
        SCOPED_TRACE(QJsonDocument(standing).toJson().toStdString());
        for (const bool holds : {true, false}) {
            rec.SetResultBytes(Text(standing));
            lasts = true;
            ASSERT_TRUE(TellRemoteState(guard, still));
            Tick();
            Tick();
            EXPECT_EQ(Told(), standing) << "a text that stands was written again";
            // The other program has read it and empties it.
            lasts = holds;
            rec.SetResultBytes({});
            Tick();
            if (holds) {
                EXPECT_EQ(Told(), QJsonObject({{"message", guard}}));
            } else {
                EXPECT_TRUE(rec.ResultBytes().isEmpty()) << "told after it had ended";
            }
            Tick();
        }
    }

    // A start taken: the record stays empty until the specimen's end, whatever its phase.
    lasts = true;
    rec.SetInt(remote::Command, remote::Start);
    Tick();
    ASSERT_EQ(calls, std::vector<std::string>{"start"});
    for (int phase : {1, 3, 0}) {
        SCOPED_TRACE(phase);
        RunState = phase;
        ASSERT_TRUE(TellRemoteState(guard, still));
        Tick();
        EXPECT_TRUE(rec.ResultBytes().isEmpty()) << plat::DecodeGbk(rec.ResultBytes()).toStdString();
    }
    // A guard holds again before the specimen's end; its one text follows, and no
    // state's message after it.
    lasts = false;
    SayRemoteText(rec, Text(result));
    Tick();
    Tick();
    EXPECT_EQ(Told(), result);
    rec.SetResultBytes({});
    Tick();
    ASSERT_TRUE(rec.ResultBytes().isEmpty()) << "a state that had ended was told";
    // Between specimens, the text emptied by the other program, the guard is lost
    // again: told at once, not at the next specimen's end.
    lasts = true;
    ASSERT_TRUE(TellRemoteState(guard, still));
    Tick();
    EXPECT_EQ(Told(), QJsonObject({{"message", guard}}));
}
