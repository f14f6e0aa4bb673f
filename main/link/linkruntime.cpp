/*
 * Defines the link's shared globals; both loads start at zero.
 */
#include "main/link/linkruntime.h"

FLinkRuntime LinkRuntime;
Single LoadRaw = 0;
Single LoadValue = 0;
