// The bar-size table: loading rates and cross-sections of reinforcing bars by diameter.
#pragma once

// Refills BarSizeTable: "N_" + diameter = the loading rate in kN/s that gives 6 MPa/s
// on that bar, "H_" + diameter = its cross-section in cm².
void FillDiameterTables();
