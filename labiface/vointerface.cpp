/*
 * Gives a host the interface version under an unmangled C name.
 */
#include "labiface/VoInterface.h"

extern "C" VO_API int VoInterfaceVersion()
{
    return 1;
}
