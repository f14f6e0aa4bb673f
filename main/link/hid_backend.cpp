// The interfaces have signals: their meta-object code is generated with this unit.
#include "main/link/hid_backend.h"
