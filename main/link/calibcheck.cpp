/*
 * Checks the software's calibration points and control parameters against the register image;
 * nothing is read from the controller or corrected here.
 */
#include "main/link/calib.h"
#include "main/link/regimage.h"
#include "platform/ini.h"
#include "platform/numtext.h"

// Values are compared exactly, without tolerance, and the first difference ends the check. Point 1
// and extensometer 2 are not compared.
bool CompareCalibration()
{
    static const int channels[] = {CalibLoad, CalibPosi, CalibExtn1};
    for (int i = 2; i <= CalibPointCount; ++i) {
        for (int ch : channels) {
            const FCalibPoint& p = CalibTable.Point(ch, i);
            if (p.SetValue != RegValue(CalibSetRegister(ch, i)))
                return false;
            if (p.Code != RegValue(CalibCodeRegister(ch, i)))
                return false;
        }
    }
    return true;
}

QString CheckCtrlParamsConsistent(const QString& controlParamIni)
{
    const plat::IniFile ini(controlParamIni);
    const QString section = QStringLiteral("LoadCtrlParam");
    const QString list = QStringLiteral("CtrlParamList");
    for (const QString& name : ini.readSection(section)) {
        const Single soft = Single(plat::StrToFloatDef(ini.readString(section, name), 0));
        // The list holds twice the register number, so the element is code div 4.
        const int code = ini.readInteger(list, name, 0);
        // A parameter without a list entry reads as code 0 and is reported like a mismatch; the
        // upper bound keeps the index inside RegImage.
        if (code < 1 || code / 4 >= RegImageCount)
            return name;
        if (soft != RegImage[code / 4])
            return name;
    }
    return QString();
}
