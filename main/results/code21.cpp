/*
 * Hands the whole calculation to CalcTensileSpecimen, fixing its two switches.
 */
#include "main/results/code21.h"

#include "main/results/generic_tensile.h"

void CalcTensileGJ()
{
    CalcTensileSpecimen(true, false);
}
