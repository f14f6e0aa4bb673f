// The run-time settings of the current test type: the subset of its ExpParam.ini
// that the test run, the live display and the results read over and over, copied
// into one record whenever a type opens. Each key has the default its loader gives
// it; several differ on purpose from what the parameter page shows for a missing key.
#pragma once

#include <QHash>
#include <QString>

#include "main/core/records.h"

struct TRunParams {
    Single OverError = 1000000;
    bool CurveCheck = false;
    Single CurveValue = 8000;
    Single ValidLoad = 60, ZeroValue = 50, BXTX = 1, WYQX = 2000, Line1 = 5, Line2 = 10, PYLXS = 1, kk = 2;
    int QMZ = 0, Module2 = 0, TickoutType = 1, TickOut_ZDLZC_Cnt = 10;
    bool IsExten = false, IsExten2 = false;
    Single tickOut = 2, tickIn = 26, tickOut2 = 2, YsjProt = 2, TickOut_ZDLZC_Down = -5;
    Single XZXS = 0;   // setup.ini [XZXS] XZXS times 1000
    Single WYZHXS = 1; // setup.ini [WYZHXS] WYZHXS
    QString LoadDigit = QStringLiteral("2"), PosiDigit = QStringLiteral("2"), BXXS = QStringLiteral("2");
    int iFeValueState = 0, iFeMode = 0, iCrackAfterMaxLoad = 0;
};
extern TRunParams RunParams;

// Decimals of each live quantity by its UIParam name ("力值", "位移", ...), and the
// force's decimals as a number.
extern QHash<QString, QString> UIDigits;
extern int UILoadDigit;

// Loads RunParams from the current type's ExpParam.ini (and CurSeries.Passage), resets
// the extensometer flag in ControlParam.ini and in the controller (register 686 = 0),
// reads the correction factors of setup.ini, the live-value decimals and the result
// decimals, and marks the extensometer removed. A key converted without a validity
// test that holds no number ends the loading there with AppError; the keys before it
// keep their new values.
void LoadRuntimeParams();
// CurveCheck and CurveValue of the current type's [ExpParam]: the set curve start
// ("8000" when missing or empty) with CurveCheck, else the machine's own start
// load. A curve start that is no number throws AppError.
void LoadCurveStart();
// LoadDigit, PosiDigit and BXXS of [ExpParam], "2" when missing.
void LoadResultDigits();
// The sixteen live-quantity names whose decimals LoadUIParam takes from table UIParam.
const QStringList& UIDigitNames();
// UIDigits from table UIParam of SystemInfo.mdb; names not in the list are skipped.
void LoadUIParam();
