// The tick rule of every curve chart, on the screen and on paper: an operator holding
// the printed record beside the workbench reads the same ticks on both.
#pragma once

// The tick step of an axis from 0 to `max`: a tenth of it when that is a number of
// two significant digits, else the next step of 1, 2, 2.5 or 5 times a power of ten
// above it, so that every tick stands at a round value.
double RoundTickStep(double max);
