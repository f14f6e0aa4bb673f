/*
 * Runs program start and closing with hooks in place of the steps that reach outside the core.
 * Core steps and hooks write their names to the same global StartupTrace, so one list shows the
 * order of both. The fixture owns the data module and lends it to the global DM_xov for the length
 * of a test. Further tests cover the remote control condition, the preset remote record and the
 * question asked before closing.
 */
#include <cstring>
#include <QDir>

#include "main/core/dm_xov.h"
#include "main/core/startup.h"
#include "platform/ini.h"
#include "platform/shm.h"
#include "shell_fixture.h"

namespace {

class StartupTest : public ShellTest {
protected:
    // Every outside step notes itself where the core's own steps note theirs.
    StartupHooks Recording()
    {
        // Starts from the core's own hooks, so a step not replaced below keeps its default.
        StartupHooks h = StartupHooks::CoreDefaults();
        // Wraps a step so that its name is recorded before it runs. Name and function are captured
        // by value, since the hook is called after this method has returned. A step passed as {}
        // is an empty std::function, which would throw if called, hence the test.
        auto note = [](const char* name, std::function<void()> f) {
            return [name, f] {
                StartupStep(QString::fromLatin1(name));
                if (f)
                    f();
            };
        };
        h.ActivateTestTypesByServer = note("ActivateTestTypesByServer", [this] { ++activations; });
        h.DistributeStdParams = note("DistributeStdParams", [this] { ++distributions; });
        h.ReadCtrlBiaoDing = note("ReadCtrlBiaoDing", {});
        h.ReadLocBiaoDing = note("ReadLocBiaoDing", {});
        h.SetReplyDone = note("SetReplyDone", {});
        return h;
    }
    void Create()
    {
        // The pointer is set before creation starts, and the trace is emptied so that a second
        // Create in the same test is judged by itself.
        DM_xov = &dm;
        StartupTrace.clear();
        DataModuleCreate(dm, dir.path(), Recording());
    }

    void TearDown() override
    {
        // The data module dies with the fixture, so the global must not keep pointing at it.
        DM_xov = nullptr;
        ShellTest::TearDown();
    }

    TDM_xov dm;
    int activations = 0;
    int distributions = 0;
};

TEST_F(StartupTest, DataModuleCreationRunsInItsOrder)
{
    Create();
    // This is the complete trace of an ordinary start. The server activation and the maintenance
    // are absent because Initial isn't 1 here.
    EXPECT_EQ(StartupTrace,
              QStringList({"ProgramState", "PathInfo", "ShortDateFormat", "StartupSettings", "ClearRecords",
                           "SystemDatabases", "ReportSection", "BarSizeTable", "UploadSettings", "OpenExpType",
                           "ReadCtrlBiaoDing", "ReadLocBiaoDing", "SetReplyDone", "Calibration"}));
    EXPECT_FALSE(CurExpType.ExpID.isEmpty()) << "a starter test type is current";
    EXPECT_TRUE(StartupPending);
    const plat::IniFile report(PathInfo.sBinPath + "setup.ini");
    EXPECT_EQ(report.readString("report", "ExpPath"), PathInfo.sRootPath);
    EXPECT_EQ(report.readString("report", "ExpPathName", "<missing>"), "");
}

TEST_F(StartupTest, InitialOneRunsTheMaintenanceOnce)
{
    plat::IniFile setup(PathInfo.sSysPath + "setup.ini");
    // Written before Create, which reads the settings during its run.
    setup.writeInteger("LinkSet", "Initial", 1);
    Create();
    const int open = StartupTrace.indexOf("OpenExpType");
    EXPECT_EQ(StartupTrace.indexOf("ActivateTestTypesByServer"), StartupTrace.indexOf("UploadSettings") + 1);
    EXPECT_EQ(StartupTrace.indexOf("InitialMaintenance"), open - 1);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(distributions, 1);
    // The fallback -1 tells a missing key from the 0 that the maintenance must write back.
    EXPECT_EQ(setup.readInteger("LinkSet", "Initial", -1), 0);
    // Reads the 0 just written. The counters carry on from the first start, so 1 means not run
    // again, while the trace began anew.
    Create();
    EXPECT_EQ(activations, 1) << "the next start skips it";
    EXPECT_FALSE(StartupTrace.contains("InitialMaintenance"));
}

TEST_F(StartupTest, RemoteControlModeIsTheSwitchOnWithPlatformTen)
{
    // Both conditions are needed: platform 10 with the switch off is not remote, nor is the switch
    // on with platform 13.
    const struct {
        int uploadFlag, ulServer;
        bool remote;
    } cases[] = {{0, 0, false}, {1, 10, true}, {0, 10, false}, {1, 13, false}};
    for (const auto& c : cases) {
        UploadFlag = c.uploadFlag;
        ULServer = c.ulServer;
        EXPECT_EQ(RemoteControlMode(), c.remote) << c.uploadFlag << "/" << c.ulServer;
    }
}

TEST_F(StartupTest, RemoteRecordPreset)
{
    // Filled with 0xAB so that bytes the preset leaves alone can be recognised afterwards.
    std::vector<unsigned char> rec(kRemoteRecordSize, 0xAB);
    PresetRemoteRecord(rec.data());
    // memcpy reads the value without asking for an aligned or typed pointer into the byte buffer.
    auto f = [&](int off) { float v; std::memcpy(&v, rec.data() + off, 4); return v; };
    auto i = [&](int off) { int32_t v; std::memcpy(&v, rec.data() + off, 4); return v; };
    // Pairs of offset and value. Together with the integers below they cover bytes 20 to 63
    // without a gap, eleven fields of 4 bytes, and the checks on bytes 0 and 64 look outside that
    // range.
    const float singles[][2] = {{20, 0}, {24, 0}, {28, 0}, {44, 1}, {48, 10}, {52, 25}, {56, 1}};
    for (const auto& s : singles)
        EXPECT_EQ(f(int(s[0])), s[1]) << "offset " << s[0];
    const int ints[][2] = {{32, 1}, {36, 2}, {40, 2}, {60, 0}};
    for (const auto& n : ints)
        EXPECT_EQ(i(n[0]), n[1]) << "offset " << n[0];
    EXPECT_EQ(rec[0], 0xAB) << "the command word is the other side's";
    EXPECT_EQ(rec[64], 0xAB) << "results are not preset";
}

TEST_F(StartupTest, ClosingWhileATestRunsAsksFirst)
{
    struct {
        int runState;
        int answer; // 0: no question expected
        bool closes;
        int stops;
    } cases[] = {{0, 0, true, 0}, {1, 7, false, 0}, {2, 2, false, 0}, {1, 6, true, 1}};
    // Only the answer 6 lets a running test be stopped and the program close. 7 and 2 both keep it
    // open, and with RunState 0 it closes without asking.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runState * 10 + c.answer);
        prompt.ClearShown();
        RunState = c.runState;
        if (c.answer)
            prompt.AnswerBox(c.answer);
        int stops = 0, saves = 0, closed = 0;
        CloseHooks h;
        h.StopTest = [&] { ++stops; };
        h.SavePendingEdits = [&] { ++saves; };
        h.StopLinkAndTimers = [&] { ++closed; };
        EXPECT_EQ(CloseQuery(h), c.closes);
        EXPECT_EQ(stops, c.stops);
        // Saving and shutting down the link happen once, and only when closing goes ahead. After a
        // refusal the program must go on with its link and edits untouched.
        EXPECT_EQ(saves, c.closes ? 1 : 0);
        EXPECT_EQ(closed, c.closes ? 1 : 0);
        if (c.answer) {
            ASSERT_NE(prompt.Last(), nullptr);
            EXPECT_EQ(prompt.Last()->text, QStringLiteral("试验进行中，是否确定要退出系统？"));
            EXPECT_EQ(prompt.Last()->kind, 2);
        } else {
            EXPECT_EQ(prompt.Last(), nullptr);
        }
    }
    RunState = 0;
    WriteEndFlag();
    // Read through the path the program itself uses, so the 0 must really have reached the file.
    EXPECT_EQ(plat::IniFile(PzSetIniPath()).readString("SC_Flag", "End_Flag"), "0");
}

} // namespace
