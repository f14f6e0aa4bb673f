#include <QDate>
#include <QLineEdit>
#include <QPushButton>

#include "main/core/access_gates.h"
#include "main/core/ui/shell_fixture.h"
#include "main/core/ui/ut_pwd.h"
#include "main/core/ui/ut_unipwd.h"
#include "platform/ini.h"

namespace {

class AccessGateTest : public ShellTest {};

TEST_F(AccessGateTest, FixedCodesAreSettingsWithTheirFormerValuesAsDefaults)
{
    struct {
        const char* typed;
        int gate;       // TFrm_UniPwd
        bool sysParam;  // the system parameters entry
    } defaults[] = {
        {"315", 101, true},
        {" 315 ", 101, true},      // trimmed
        {"37591846", 2, true},     // the service password opens only the system parameters
        {"3150", 2, false},
        {"", 2, false},
        {"31", 2, false},
    };
    for (const auto& c : defaults) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SystemSetGateResult(c.typed), c.gate);
        EXPECT_EQ(SysParamCodeMatches(c.typed), c.sysParam);
    }

    plat::IniFile setup(PathInfo.sSysPath + "setup.ini");
    setup.writeString("LoginCodes", "AccessCode", "777");
    setup.writeString("LoginCodes", "ServicePassword", "");
    EXPECT_EQ(SystemSetGateResult("777"), 101);
    EXPECT_EQ(SystemSetGateResult("315"), 2) << "the old value no longer opens the gate";
    EXPECT_FALSE(SysParamCodeMatches("37591846"));
    EXPECT_FALSE(SysParamCodeMatches("")) << "an empty setting matches nothing";
    EXPECT_TRUE(AccessCodeMatches("777"));
    EXPECT_TRUE(LoadLoginCodes().Debug1 == "40936152") << "the login's codes share the section untouched";
}

TEST_F(AccessGateTest, SimEndCodesFollowTheDateAndExpireTheNextDay)
{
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
        int shown = -1, relayouts = 0;
        dlg.Today = [day] { return day; };
        dlg.SetSimEndVisible = [&](bool v) { shown = v ? 1 : 0; };
        dlg.RelayoutWorkbench = [&] { ++relayouts; };
        dlg.Et_Pwd->setText(c.typed);
        dlg.BitBtn1->click();
        EXPECT_EQ(shown, c.shown ? 1 : 0) << "a wrong code hides a button shown before";
        EXPECT_EQ(relayouts, 1);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

TEST_F(AccessGateTest, SystemSetGateReturns101OnlyForTheAccessCode)
{
    TFrm_UniPwd dlg;
    dlg.SetUniversalType(1);
    dlg.IdentityNumber = [] { return 20231.6f; };
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("提示 【20232】"));
    dlg.Et_Pwd->setText("315");
    dlg.Btn_save->click();
    EXPECT_EQ(dlg.result(), 101);
    dlg.Et_Pwd->setText("316");
    dlg.Btn_save->click();
    EXPECT_EQ(dlg.result(), 2) << "a wrong code closes without opening the settings";
    dlg.BitBtn2->click();
    EXPECT_EQ(dlg.result(), 2);
}

} // namespace
