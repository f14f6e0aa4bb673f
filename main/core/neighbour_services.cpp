/*
 * Holds the one shared Neighbours object, whose entries start out unbound.
 */
#include "main/core/neighbour_services.h"

NeighbourServices Neighbours;
