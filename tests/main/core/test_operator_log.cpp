/*
 * Follows a line given to TDM_xov::AddToHistory to its two targets: the OperatorLog memo when that
 * is visible, and an ini file named after the day when OutputCommFlag is set. The fixture replaces
 * the clock with two fields, so "now" decides file names and keys while "tick" decides the elapsed
 * time shown in the memo. CommLogFile and LogCrcError are also called directly. Results are read
 * back through plat::IniFile.
 */
#include "core_test_home.h"
#include "main/core/comm_log.h"
#include "main/core/dm_xov.h"
#include "main/core/operator_log.h"
#include "main/core/state.h"
#include "main/core/sys_helpers.h"
#include "platform/ini.h"

namespace {

class OperatorLogTest : public CoreHome {
protected:
    void SetUp() override
    {
        CoreHome::SetUp();
        // The lambdas read the fields on each call, so a test moves time just by assigning to now
        // or tick.
        dm.Clock.now = [this] { return now; };
        dm.Clock.tickMs = [this] { return tick; };
    }

    plat::IniFile LogOf(const char* name) const { return plat::IniFile(Path(name)); }

    TDM_xov dm;
    OperatorLog memo;
    // Every part of this time but the year has a single digit, which shows that keys and file
    // names are not zero-padded: "9:5:3_7" and "2024_3_5.ini".
    QDateTime now{QDate(2024, 3, 5), QTime(9, 5, 3, 7)};
    uint64_t tick = 0;
};

TEST_F(OperatorLogTest, NothingBeforeTheMainWindowHasItsMemo)
{
    // The file log is switched on but Memo1 is not assigned, so the memo is what holds the output
    // back.
    OutputCommFlag = true;
    dm.AddToHistory("early");
    EXPECT_FALSE(dm.CommLogOpen());
    EXPECT_FALSE(QFile::exists(Path("2024_3_5.ini")));
}

TEST_F(OperatorLogTest, MemoTakesTimedLinesOnlyWhileVisible)
{
    dm.Memo1 = &memo;
    tick = 5000;
    dm.AddToHistory("hidden");
    EXPECT_EQ(memo.lineCount(), 0);
    EXPECT_EQ(memo.lastTick(), 0u); // a hidden memo keeps the time of its last line

    memo.setVisible(true);
    dm.AddToHistory("first");
    tick = 6234;
    dm.AddToHistory("second");
    tick = 6234;
    dm.AddToHistory("third");
    // The prefix is the time since the previous visible line, in seconds: 5000 - 0 gives 5.000,
    // 6234 - 5000 gives 1.234, and an unchanged tick gives 0.000. Had the hidden line counted, the
    // first would read 0.000.
    EXPECT_EQ(memo.lines(), QStringList({"T:5.000_first", "T:1.234_second", "T:0.000_third"}));
}

TEST_F(OperatorLogTest, MemoIsEmptiedOnlyAboveAThousandLines)
{
    dm.Memo1 = &memo;
    memo.setVisible(true);
    // Filled directly, so the next AddToHistory finds 999 lines. The count is tested before
    // appending: "b" finds exactly 1000 and is added, "c" finds 1001 and empties the memo first.
    // The memo can therefore reach 1001 lines.
    for (int i = 0; i < 999; ++i)
        memo.append(QString::number(i));
    dm.AddToHistory("a");
    EXPECT_EQ(memo.lineCount(), 1000);
    dm.AddToHistory("b"); // 1000 lines: simply appended
    EXPECT_EQ(memo.lineCount(), 1001);
    EXPECT_EQ(memo.lines().first(), QStringLiteral("0"));
    dm.AddToHistory("c"); // 1001 lines: emptied first
    ASSERT_EQ(memo.lineCount(), 1);
    EXPECT_TRUE(memo.lines().first().endsWith("_c"));
}

TEST_F(OperatorLogTest, CommunicationLogKeysAndTheFileAfterMidnight)
{
    dm.Memo1 = &memo; // hidden memo: the file is written all the same
    OutputCommFlag = true;

    dm.AddToHistory("one");
    now = QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3, 8));
    dm.AddToHistory("two"); // same second, another millisecond: another key
    now = QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999));
    dm.AddToHistory("three");
    dm.AddToHistory("three again"); // same millisecond: overwrites
    now = QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1, 0));
    dm.AddToHistory("after midnight"); // still the file opened the day before

    EXPECT_FALSE(QFile::exists(Path("2024_03_05.ini")));
    EXPECT_FALSE(QFile::exists(Path("2024_3_6.ini")));
    // The log has not been closed yet, so the lines must already be on disk for a second reader.
    const plat::IniFile log = LogOf("2024_3_5.ini");
    // Five lines leave four keys, because two fell in the same millisecond. Keys keep the order of
    // writing, so "0:0:1_0" comes last.
    EXPECT_EQ(log.readSection("Log"), QStringList({"9:5:3_7", "9:5:3_8", "23:59:59_999", "0:0:1_0"}));
    EXPECT_EQ(log.readString("Log", "9:5:3_7"), QStringLiteral("one"));
    EXPECT_EQ(log.readString("Log", "9:5:3_8"), QStringLiteral("two"));
    EXPECT_EQ(log.readString("Log", "23:59:59_999"), QStringLiteral("three again"));
    EXPECT_EQ(log.readString("Log", "0:0:1_0"), QStringLiteral("after midnight"));

    // Switching logging off forgets the file; the next line opens the file of its day.
    dm.CloseCommLog();
    dm.AddToHistory("new day");
    // The clock has not moved since the last line, so the key is the same as in the old file and
    // only the file differs.
    EXPECT_EQ(LogOf("2024_3_6.ini").readString("Log", "0:0:1_0"), QStringLiteral("new day"));
}

TEST_F(OperatorLogTest, CommunicationLogJoinsFilesItFinds)
{
    struct {
        const char* name;
        QByteArray before;
        QStringList keys; // [Log] keys afterwards
        QString value;    // value of "9:5:3_7" afterwards
    } cases[] = {
        {"no trailing newline", "[Log]\n1:1:1_1=old", {"1:1:1_1", "9:5:3_7"}, "new"},
        {"key already there is replaced", "[Log]\n9:5:3_7=old\n1:1:1_1=x\n", {"9:5:3_7", "1:1:1_1"}, "new"},
        {"another section after [Log]", "[Log]\n1:1:1_1=x\n[Other]\nk=v\n", {"1:1:1_1", "9:5:3_7"}, "new"},
        {"only comments", "; comment\n", {"9:5:3_7"}, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("2024_3_5.ini", c.before);
        CommLogFile file(Path("2024_3_5.ini"));
        // The new key must start its own line after "old", replace an equal key in place, stay
        // inside [Log] when another section follows, and create [Log] when the file has none.
        ASSERT_TRUE(file.Write(CommLogKey(QTime(9, 5, 3, 7)), "new"));
        const plat::IniFile log = LogOf("2024_3_5.ini");
        EXPECT_EQ(log.readSection("Log"), c.keys);
        EXPECT_EQ(log.readString("Log", "9:5:3_7"), c.value);
        // Wrapping the name in QByteArray compares the text rather than the pointers.
        if (QByteArray(c.name) == "another section after [Log]") {
            EXPECT_EQ(log.readString("Other", "k"), QStringLiteral("v"));
        }
    }
}

TEST_F(OperatorLogTest, CrcErrorsKeepTheLastOfEachDay)
{
    // The expected keys are zero-padded dates, so the date format is set before anything is
    // logged.
    SetShortDateFormat();
    LogCrcError("01 03 02 00", QDate(2024, 3, 5));
    LogCrcError("01 03 FF", QDate(2024, 3, 5));
    LogCrcError("01 10", QDate(2024, 12, 31));
    const plat::IniFile log = LogOf("xovlog.ini");
    EXPECT_EQ(log.readSection("Log"), QStringList({"2024-03-05", "2024-12-31"}));
    // The date alone is the key, so the second error of 5 March replaces the first.
    EXPECT_EQ(log.readString("Log", "2024-03-05"), QStringLiteral("CRC Error > 01 03 FF"));
    EXPECT_EQ(log.readString("Log", "2024-12-31"), QStringLiteral("CRC Error > 01 10"));
}

} // namespace
