// The interface has signals: its meta-object code is generated with this unit.
#include "main/link/transport.h"
