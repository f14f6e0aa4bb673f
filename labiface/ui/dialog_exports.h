// The two exports that show the library's windows.
#pragma once

#include <cstdint>

namespace vo {

class TDataModule1;

// Connects, shows the login dialog, logs in, asks for the instrument number and
// shows the sample dialog; copies the library's sample list into `buffer` and
// returns true when an operator logged in. False, buffer untouched, otherwise
// (also when the host has no QApplication).
bool LoginReceiveServer(TDataModule1& dm, uint8_t* buffer);
// Shows the result table, or says that no test was started.
void ShowTestData(TDataModule1& dm);

} // namespace vo
