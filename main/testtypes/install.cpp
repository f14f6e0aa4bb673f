/*
 * Assigns the run-parameter and chart-axis loaders to their slots in Neighbours, replacing what
 * was there; it loads nothing itself.
 */
#include "main/testtypes/install.h"

#include "main/core/neighbour_services.h"
#include "main/testtypes/curve_axes.h"
#include "main/testtypes/run_params.h"

void InstallTestTypeServices()
{
    Neighbours.LoadRuntimeParams = [] { LoadRuntimeParams(); };
    Neighbours.LoadCurveAxisSettings = [] { LoadCurveAxisSettings(); };
}
