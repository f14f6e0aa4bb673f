/*
 * Ties both clock functions to the machine's real time sources.
 */
#include "main/core/clock.h"

#include "platform/system.h"

ProgramClock ProgramClock::System()
{
    return ProgramClock{[] { return QDateTime::currentDateTime(); }, [] { return plat::TickMs(); }};
}
