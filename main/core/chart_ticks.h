// The tick rule of every curve chart, on the screen and on paper: an operator holding
// the printed record beside the workbench reads the same ticks on both.
#pragma once

#include <functional>

// The tick step of an axis from 0 to `max`: a tenth of it when that is a number of
// two significant digits, else the next step of 1, 2, 2.5 or 5 times a power of ten
// above it, so that every tick stands at a round value.
double RoundTickStep(double max);

// The tick step of an axis from 0 to `max` drawn `length` pixels long whose tick label
// of a value v takes `labelSize(v)` pixels along it: RoundTickStep(max) where its labels
// stand `gap` pixels apart at least, else the smallest step of 1, 2, 2.5 or 5 times a
// power of ten at which they do (a narrow chart labels fewer ticks, each still round).
double SpacedTickStep(double max, double length, const std::function<double(double)>& labelSize, double gap);
