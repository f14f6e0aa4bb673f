/*
 * Checks the code gates of the program: the access and service codes that open the settings, and
 * the daily codes that reveal the SimEnd button. The installation's codes are hashed in setup.ini,
 * so the tests take the plain text from the fixture and compare what the free check functions and
 * the two dialogs make of it. A daily code is instead computed from a date, which the tests pass
 * in or inject, so no result depends on the real calendar.
 */
#include <QDate>
#include <QLineEdit>
#include <QPushButton>

#include "main/core/access_gates.h"
#include "tools/admin/installation.h"
#include "main/core/password.h"
#include "main/core/ui/shell_fixture.h"
#include "main/core/ui/ut_pwd.h"
#include "main/core/ui/ut_unipwd.h"
#include "platform/ini.h"

namespace {

class AccessGateTest : public ShellTest {};

// The codes are the installation's own, kept as salted hashes; a laboratory changes
// them there, and a missing or empty key opens nothing.
TEST_F(AccessGateTest, FixedCodesAreTheInstallationsOwn)
{
    const QString access = codes.access.AccessCode, service = codes.access.ServicePassword;
    ASSERT_EQ(access.size(), 3);
    plat::IniFile setup(PathInfo.sSysPath + "setup.ini");
    EXPECT_TRUE(IsPasswordHash(setup.readString("LoginCodes", "AccessCode")));
    EXPECT_TRUE(IsPasswordHash(setup.readString("LoginCodes", "ServicePassword")));
    // 101 means open and 2 means refused. The access code opens both entries, the service password
    // just one of them.
    struct {
        QString typed;
        int gate;       // TFrm_UniPwd
        bool sysParam;  // the system parameters entry
    } cases[] = {
        {access, 101, true},
        {" " + access + " ", 101, true}, // trimmed
        {service, 2, true},              // the service password opens only the system parameters
        {access + "0", 2, false},
        {"", 2, false},
        {access.left(2), 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(SystemSetGateResult(c.typed), c.gate);
        EXPECT_EQ(SysParamCodeMatches(c.typed), c.sysParam);
    }

    // The code is replaced while the program runs; that 777 works at once shows the setting is
    // read at the check, not kept from startup.
    SetServiceCode(dir.path(), "AccessCode", "777");
    setup.writeString("LoginCodes", "ServicePassword", "");
    EXPECT_EQ(SystemSetGateResult("777"), 101);
    // The installation's own code may happen to be 777, and then the old code is rightly still
    // valid.
    if (access != "777")
        EXPECT_EQ(SystemSetGateResult(access), 2) << "the old code no longer opens the gate";
    EXPECT_FALSE(SysParamCodeMatches(service));
    EXPECT_FALSE(SysParamCodeMatches("")) << "an empty setting matches nothing";
    EXPECT_TRUE(AccessCodeMatches("777"));
    EXPECT_EQ(LoadLoginCodes().Debug1, setup.readString("LoginCodes", "Debug1"))
        << "the login's codes share the section untouched";

    // A missing section is a different case from the empty value above: no key can be read at all.
    setup.eraseSection("LoginCodes");
    // The codes every installation once shared open nothing.
    for (const char* old : {"315", "37591846"}) {
        EXPECT_EQ(SystemSetGateResult(old), 2) << old;
        EXPECT_FALSE(SysParamCodeMatches(old)) << old;
        EXPECT_FALSE(AccessCodeMatches(old)) << old;
    }
}

TEST_F(AccessGateTest, SimEndCodesFollowTheDateAndExpireTheNextDay)
{
    // The last day tested is 2025-12-30, because the loop stops before end; the next-day check
    // still reaches the 31st. The range crosses month ends, year ends and the leap day of 2024.
    QDate day(2023, 1, 1);
    const QDate end(2025, 12, 31);
    for (; day < end; day = day.addDays(1)) {
        const QStringList today = SimEndCodes(day);
        ASSERT_EQ(today.size(), 2);
        for (const QString& code : today) {
            ASSERT_LE(code.size(), 6) << day.toString(Qt::ISODate).toStdString();
            ASSERT_FALSE(code.isEmpty());
            for (QChar ch : code)
                ASSERT_TRUE(ch.isDigit());
            ASSERT_TRUE(SimEndCodeMatches(code, day));
            ASSERT_FALSE(SimEndCodeMatches(code, day.addDays(1)))
                << code.toStdString() << " of " << day.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST_F(AccessGateTest, SimEndGateShowsTheButtonOnlyForACodeOfTheDay)
{
    const QDate day(2024, 3, 5);
    struct {
        QString typed;
        bool shown;
    } cases[] = {
        {SimEndCodes(day).at(0), true},
        {" " + SimEndCodes(day).at(1) + " ", true},
        {SimEndCodes(day.addDays(-1)).at(0), false}, // yesterday's code
        {"315", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TFrm_pwd dlg;
        // -1 tells a dialog that never called the hook from one that called it to hide the button.
        int shown = -1, relayouts = 0;
        dlg.Today = [day] { return day; };
        dlg.SetSimEndVisible = [&](bool v) { shown = v ? 1 : 0; };
        dlg.RelayoutWorkbench = [&] { ++relayouts; };
        dlg.Et_Pwd->setText(c.typed);
        dlg.BitBtn1->click();
        EXPECT_EQ(shown, c.shown ? 1 : 0) << "a wrong code hides a button shown before";
        EXPECT_EQ(relayouts, 1);
        // A wrong code also ends in Accepted, so callers learn nothing about the code from the
        // dialog result.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

TEST_F(AccessGateTest, SystemSetGateReturns101OnlyForTheAccessCode)
{
    TFrm_UniPwd dlg;
    dlg.SetUniversalType(1);
    // 20231.6 must appear as 20232: the number is rounded for the title, not cut off.
    dlg.IdentityNumber = [] { return 20231.6f; };
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("提示 【20232】"));
    dlg.Et_Pwd->setText(codes.access.AccessCode);
    dlg.Btn_save->click();
    EXPECT_EQ(dlg.result(), 101);
    dlg.Et_Pwd->setText(codes.access.AccessCode + "6");
    dlg.Btn_save->click();
    EXPECT_EQ(dlg.result(), 2) << "a wrong code closes without opening the settings";
    dlg.BitBtn2->click();
    EXPECT_EQ(dlg.result(), 2);
}

} // namespace
