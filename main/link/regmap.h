// The controller's registers and command codes as the program uses them. Register
// numbers are decimal; every value the program reads or writes is a 32-bit float
// spanning two registers, so the numbers here are always even.
#pragma once

namespace Reg {
// Status block, read by every status poll.
inline constexpr int StatusFirst = 10;
inline constexpr int StatusCount = 30;    // registers 10 to 39 (serial and TCP)
inline constexpr int UsbStatusCount = 28; // registers 10 to 37 (fits a 64-byte report)
inline constexpr int Motor = 12;
inline constexpr int LoadCode = 16;
inline constexpr int LoadRate = 18;       // N/s as measured by the controller
inline constexpr int PosiCode = 20;
inline constexpr int PosiRate = 22;       // mm/s
inline constexpr int ExtnCode = 24;
inline constexpr int ExtnRate = 26;       // mm/s
inline constexpr int Command = 28;
inline constexpr int Protection = 32;
inline constexpr int Extn2Code = 36;

// Control settings.
inline constexpr int LoadRateSet = 52;    // kN/s
inline constexpr int PosiRateSet = 54;    // mm/s
inline constexpr int ExtnRateSet = 58;    // mm/s
inline constexpr int Extn2RateSet = 60;   // mm/s
inline constexpr int HoldLoad = 62;       // kN, target of command 134
inline constexpr int HoldPosi = 64;       // mm, target of commands 231 and 233
inline constexpr int ExtnZero = 66;

// Load channel parameters the program reads by number.
inline constexpr int HoldGate = 162;
inline constexpr int Capacity = 170;      // kN
inline constexpr int StartCtrlLoad = 174; // kN
inline constexpr int BreakWatch = 182;    // kN
inline constexpr int BreakFloor = 186;    // kN
inline constexpr int ControlModeWord = 188;
inline constexpr int PosiLimit = 292;     // mm
inline constexpr int ExtnLimit = 536;     // mm
inline constexpr int ExtnInUse = 686;

// One past the last register the program mirrors (RegImage covers 0 to 707).
inline constexpr int End = 708;
} // namespace Reg

// Command codes written to register 28.
namespace Cmd {
inline constexpr int LoadStart = 101;
inline constexpr int LoadChange = 104;
inline constexpr int LoadHold = 107;
inline constexpr int LoadHoldAt = 134;
inline constexpr int PosiStart = 201;
inline constexpr int PosiChange = 204;
inline constexpr int ExtnStart = 301;
inline constexpr int ExtnChange = 304;
inline constexpr int LoadStop = 121;
inline constexpr int PosiStop = 221;
inline constexpr int ExtnStop = 321;
inline constexpr int PosiHoldAt = 231;
inline constexpr int PosiHoldAtSlow = 233;
inline constexpr int PosiPause = 264;
inline constexpr int CylinderUp = 601;
inline constexpr int CylinderDown = 602;
inline constexpr int CylinderPause = 603;
inline constexpr int CylinderReturn = 604;
} // namespace Cmd
