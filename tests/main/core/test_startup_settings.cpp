/*
 * Checks how setup.ini becomes the program's global settings, how the folder paths are built, what
 * CreateCoreState resets and rewrites, and what the bar size table holds. The results land in
 * globals shared by the tests, so the table test resets them and fills the paths again before it
 * loads each case.
 */
#include <QDir>

#include "core_test_home.h"
#include "main/core/bar_sizes.h"
#include "main/core/dm_xov.h"
#include "main/core/startup_settings.h"
#include "main/core/state.h"
#include "platform/ini.h"

namespace {

// Expected globals after one load. The rows of kCases fill this by position, so a field inserted
// in the middle shifts the values behind it in each row.
struct Expect {
    QString comIdx;
    QString ms;
    int baud;
    int initial;
    int excel;
    bool outputComm;
    int zeroMode;
    int spdMod;
    int filter;
    int filterRemove;
    int xljg;
};

struct Case {
    const char* name;
    const char* ini; // nullptr: no setup.ini at all
    Expect e;
};

// A file without LinkType is treated like LinkType 1: the serial keys get their defaults, such as
// 9600 baud. With LinkType 2 or 3 they are not even defaulted and keep the reset values, empty and
// 0, while ZeroMode and the counts still get theirs. Counts are read as text: " 3 " gives 3, but
// "abc", an empty value and 4.5 give the default 5. ZeroMode stays 2 when it is 2 or absent, and
// 0, 1 and 3 give 1.
const Case kCases[] = {
    {"missing file gives every default", nullptr,
     {"串口 1", "100", 9600, 0, 0, false, 2, 1, 5, 2, 5}},
    {"serial keys read with LinkType 1",
     "[LinkSet]\nLinkType=1\nComPort= 串口 3 \nms=50\nBaudRate=19200\nInitial=1\nIsExcel=1\n"
     "[System]\nOutputComm=1\nZeroMode=2\n",
     {"串口 3", "50", 19200, 1, 1, true, 2, 1, 5, 2, 5}},
    {"LinkType 2 leaves the serial keys unread",
     "[LinkSet]\nLinkType=2\nComPort=串口 3\nms=50\nBaudRate=19200\n",
     {"", "", 0, 0, 0, false, 2, 1, 5, 2, 5}},
    {"LinkType 3 leaves the serial keys unread", "[LinkSet]\nLinkType=3\nBaudRate=19200\n",
     {"", "", 0, 0, 0, false, 2, 1, 5, 2, 5}},
    {"text counts fall back when empty or no integer",
     "[BaseParam]\nSpdModCount=2\nFilterCount=abc\nFilterRemoveCount= 3 \nXLJG=\n",
     {"串口 1", "100", 9600, 0, 0, false, 2, 2, 5, 3, 5}},
    {"a fraction is no integer", "[BaseParam]\nFilterCount=4.5\nXLJG=7\n",
     {"串口 1", "100", 9600, 0, 0, false, 2, 1, 5, 2, 7}},
    {"ZeroMode 3 gives 1", "[System]\nZeroMode=3\n", {"串口 1", "100", 9600, 0, 0, false, 1, 1, 5, 2, 5}},
    {"ZeroMode 1 gives 1", "[System]\nZeroMode=1\n", {"串口 1", "100", 9600, 0, 0, false, 1, 1, 5, 2, 5}},
    {"ZeroMode 0 gives 1", "[System]\nZeroMode=0\n", {"串口 1", "100", 9600, 0, 0, false, 1, 1, 5, 2, 5}},
    {"OutputComm 0 is off", "[System]\nOutputComm=0\n", {"串口 1", "100", 9600, 0, 0, false, 2, 1, 5, 2, 5}},
};

class StartupSettings : public CoreHome {};

TEST_F(StartupSettings, ReadsEachKeyWithItsDefault)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Without the reset, the 19200 baud of the second case would still be there in the third,
        // which expects 0.
        ResetProgramState();
        FillPathInfo(dir.path());
        // Removes the file of the case before, so that a nullptr case really runs without one.
        QFile::remove(Path("SystemSet/setup.ini"));
        if (c.ini)
            WriteFile("SystemSet/setup.ini", QByteArray(c.ini));
        LoadStartupSettings();
        EXPECT_EQ(LinkStatus.ComIdx, c.e.comIdx);
        EXPECT_EQ(LinkStatus.ms, c.e.ms);
        EXPECT_EQ(LinkStatus.BaudRate, c.e.baud);
        EXPECT_EQ(LinkStatus.preBaud, c.e.baud);
        EXPECT_EQ(InitialFlag, c.e.initial);
        EXPECT_EQ(ExcelSwitch, c.e.excel);
        EXPECT_EQ(OutputCommFlag, c.e.outputComm);
        EXPECT_EQ(ZeroMode, c.e.zeroMode);
        EXPECT_EQ(SpdModCount, c.e.spdMod);
        EXPECT_EQ(FilterCount, c.e.filter);
        EXPECT_EQ(FilterRemoveCount, c.e.filterRemove);
        EXPECT_EQ(XLJG, c.e.xljg);
    }
}

TEST_F(StartupSettings, PathsEndWithSlashUnderTheFolder)
{
    // The slash at the end of the input must not be doubled: the expected root is the absolute
    // path plus exactly one slash.
    FillPathInfo(dir.path() + "/");
    const QString root = QDir(dir.path()).absolutePath() + "/";
    EXPECT_EQ(PathInfo.sRootPath, root);
    EXPECT_EQ(PathInfo.sDBPath, root + "DataBase/");
    EXPECT_EQ(PathInfo.sCtrlPath, root + "Controllers/");
    EXPECT_EQ(PathInfo.sExpPath, root + "Experiments/");
    EXPECT_EQ(PathInfo.sSysPath, root + "SystemSet/");
    EXPECT_EQ(PathInfo.sBinPath, root + "Bin/");

    // Without a folder the installation folder (KALMORA_HOME here) is used.
    PathInfo = FPathInfo{};
    FillPathInfo();
    // Compared in canonical form, as the two spellings of a temporary folder can differ by a
    // symbolic link.
    EXPECT_EQ(QDir(PathInfo.sRootPath).canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_TRUE(PathInfo.sRootPath.endsWith('/'));
}

TEST_F(StartupSettings, CreationResetsStateAndLeavesTheReportProgramWithoutType)
{
    WriteFile("SystemSet/setup.ini", "[LinkSet]\nLinkType=1\nBaudRate=19200\n[System]\nOutputComm=1\n");
    WriteFile("Bin/setup.ini", "[report]\nExpPath=/old/\nExpPathName=钢筋拉伸\nShowType=2\n");
    // These values differ from the starting ones on purpose, so the checks below prove a reset:
    // RunState goes from 3 to 0, the caption changes and the queued command disappears.
    RunState = 3;
    CurExpType.DirName = QStringLiteral("钢筋拉伸");
    OkCaption = QStringLiteral("是");
    CommandQueue << "01 03";

    TDM_xov dm;
    // The clock has to be fixed before CreateCoreState, which already opens the log. 5 March 2024
    // then gives the file name 2024_3_5.ini, with no leading zeros.
    dm.Clock.now = [] { return QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)); };
    dm.CreateCoreState(dir.path());

    EXPECT_EQ(RunState, 0);
    EXPECT_TRUE(CommandQueue.isEmpty());
    EXPECT_EQ(OkCaption, QStringLiteral("确定"));
    EXPECT_EQ(CancelCaption, QStringLiteral("取消"));
    EXPECT_TRUE(StartupPending);
    EXPECT_EQ(ProtectArmed, 1);
    EXPECT_EQ(StressStrainChartIdx, -1);
    EXPECT_EQ(LoadTimeChartIdx, -1);
    EXPECT_EQ(CurSeries.SampleIndex, -1);
    EXPECT_EQ(CurSeries.SampleCount, -1);
    EXPECT_EQ(CurExpType.IsActive, 1);
    EXPECT_EQ(LinkStatus.BaudRate, 19200);
    EXPECT_EQ(BarSizeTable.size(), 28);

    plat::IniFile report(Path("Bin/setup.ini"));
    EXPECT_EQ(report.readString("report", "ExpPath"), PathInfo.sRootPath);
    // ExpPathName is emptied but its key stays: the read below returns an empty text and not the
    // fallback "missing". ShowType, which start-up doesn't own, keeps its 2.
    EXPECT_TRUE(report.valueExists("report", "ExpPathName"));
    EXPECT_EQ(report.readString("report", "ExpPathName", "missing"), QString());
    EXPECT_EQ(report.readString("report", "ShowType"), QStringLiteral("2"));

    // OutputComm on at start opens the log of the day at once.
    ASSERT_TRUE(dm.CommLogOpen());
    EXPECT_EQ(QFileInfo(dm.CommLogPath()).fileName(), QStringLiteral("2024_3_5.ini"));
    EXPECT_EQ(QFileInfo(dm.CommLogPath()).absolutePath(), QFileInfo(Path("x")).absolutePath());
}

TEST_F(StartupSettings, BarSizeEntriesAreTheFixedTexts)
{
    FillDiameterTables();
    FillDiameterTables(); // refilled, not appended
    ASSERT_EQ(BarSizeTable.size(), 28);
    EXPECT_EQ(BarSizeTable.first(), QStringLiteral("N_3=0.04"));
    // Callers may rely on positions: index 17 holds N_50 and index 18 holds H_6. The entries are
    // compared as text, so trailing zeros count, as in H_8=0.50 beside N_8=0.3.
    EXPECT_EQ(BarSizeTable.at(17), QStringLiteral("N_50=11.78"));
    EXPECT_EQ(BarSizeTable.at(18), QStringLiteral("H_6=0.28"));
    EXPECT_EQ(BarSizeTable.last(), QStringLiteral("H_32=8.04"));
    EXPECT_TRUE(BarSizeTable.contains(QStringLiteral("N_8=0.3")));
    EXPECT_TRUE(BarSizeTable.contains(QStringLiteral("H_8=0.50")));
    EXPECT_TRUE(BarSizeTable.contains(QStringLiteral("H_22=3.80")));
}

} // namespace
