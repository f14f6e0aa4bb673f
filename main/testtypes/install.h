// Puts the test-type loaders into the seams of the core: opening a type then loads
// its run-time settings and chart axes through them.
#pragma once

void InstallTestTypeServices();
