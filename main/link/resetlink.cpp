/*
 * Returns the register image, calibration table, link runtime, load values and hold repeat to
 * their start values.
 */
#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/linkruntime.h"
#include "main/link/regimage.h"

void ResetLinkState()
{
    RegImage.fill(0);
    CalibTable = FCalibTable{};
    LinkRuntime = FLinkRuntime{};
    LoadRaw = 0;
    LoadValue = 0;
    HoldRepeatBase = 5;
    HoldRepeatArmed = false;
    HoldRepeatCount = 0;
}
