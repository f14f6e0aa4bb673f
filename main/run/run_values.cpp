#include "main/run/run_values.h"

FRunValues RunVals;
Single ZeroLockLoad = 0;
Single BreakFloor = 0;

void ResetRunValues()
{
    RunVals = FRunValues();
    ZeroLockLoad = 0;
    BreakFloor = 0;
}
