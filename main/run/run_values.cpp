/*
 * Keeps the program-wide run state; a reset also clears both load thresholds, which live outside
 * the struct, and the noted position zero.
 */
#include "main/run/run_values.h"

#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/link/reply_apply.h"

FRunValues RunVals;
Single ZeroLockLoad = 0;
Single BreakFloor = 0;

void ResetRunValues()
{
    RunVals = FRunValues();
    ZeroLockLoad = 0;
    BreakFloor = 0;
}

void SetPositionZeroHere()
{
    RunVals.PosiZeroedNs = ReplyClockNs();
    SetRegValue(Reg::PosiCode, RegValue(224));
}
