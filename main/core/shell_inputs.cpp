/*
 * Lets the operator change three setup.ini values by one path: Ask offers the stored text and
 * checks the entry, then the caller writes it to the file and sets the variable in force. Ask
 * itself writes nothing, so a cancelled or refused entry leaves file and variable as they were.
 */
#include "main/core/shell_inputs.h"
#include "main/core/setup_files.h"

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"

double ControlCorrection = 0;
double PositionControlSC = 1;
int HoldPointCount = 0;

namespace {

plat::IniFile Setup()
{
    return plat::IniFile(SetupIniPath());
}

// Asks for a value; the trimmed text when it was confirmed and passes `valid`.
bool Ask(const char* section, const char* key, const char* def, const QString& promptText,
         bool (*valid)(const QString&), const QString& refusal, QString* out)
{
    QString value = Setup().readString(QString::fromLatin1(section), QString::fromLatin1(key),
                                       QString::fromLatin1(def));
    if (!Prompt()->InputQuery(QStringLiteral("提示"), promptText, value))
        return false;
    const QString t = value.trimmed();
    if (t.isEmpty() || !valid(t)) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), refusal, 1);
        return false;
    }
    *out = t;
    return true;
}

} // namespace

bool EnterControlCorrection()
{
    QString t;
    if (!Ask("XZXS", "XZXS", "0", QStringLiteral("请输入控制修正值："), plat::IsReal,
             QStringLiteral("控制修正值必须为数值！"), &t))
        return false;
    Setup().writeString(QStringLiteral("XZXS"), QStringLiteral("XZXS"), t);
    // The file keeps the typed figure and only the variable is scaled: "1.5" is stored as 1.5 and
    // held as 1500. Storing the scaled value would offer 1500 at the next prompt and multiply it
    // again.
    ControlCorrection = plat::StrToFloatDef(t, 0) * 1000;
    return true;
}

bool EnterPositionControlSC()
{
    QString t;
    if (!Ask("WYZHXS", "WYZHXS", "1", QStringLiteral("请输入位移控制值SC(O / L * sc)："), plat::IsReal,
             QStringLiteral("控制修正值必须为数值！"), &t))
        return false;
    Setup().writeString(QStringLiteral("WYZHXS"), QStringLiteral("WYZHXS"), t);
    PositionControlSC = plat::StrToFloatDef(t, 1);
    return true;
}

bool EnterHoldPointCount()
{
    QString t;
    if (!Ask("XZXS", "GSDS", "0", QStringLiteral("请输入点数："), plat::IsInt,
             QStringLiteral("点数数必须为整数！"), &t))
        return false;
    HoldPointCount = plat::StrToIntDef(t, 0);
    // Writes the parsed number, not the typed text, so the file and HoldPointCount agree even if
    // the conversion fell back to 0.
    Setup().writeInteger(QStringLiteral("XZXS"), QStringLiteral("GSDS"), HoldPointCount);
    return true;
}
