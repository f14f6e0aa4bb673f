// Tensile results of test code 21: the generic tensile calculation with the yield
// always searched (with the Rp stand-in) and no modulus trace file.
#pragma once

void CalcTensileGJ();
