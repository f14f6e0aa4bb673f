// umc_dll: the machine-control library. Another program loads it (umc_dll.so, beside
// the main program) and drives a test through the main program's remote-control
// record. The library has no Qt; callers look its exports up by these names.
//
// Texts are UTF-16 (char16_t), zero-terminated. A text the library returns stays
// valid until the next call of the same export; the caller copies it and never frees
// it. Every export runs on the caller's thread and may block it (dll_init up to 10 s,
// w_state up to 1 s).
//
// Values the record cannot hold are not written: a control mode outside 0 to 4, a
// speed below 0 or beyond what the machine runs at in its step's mode, an area of 0
// or less or beyond a specimen's (remote::ValidSpeed, ValidArea in
// main/core/remote_record_layout.h), or anything that is not a finite number; a live
// value or result that is not finite reads as 0. The first of each kind is told on
// standard error.
//
// Once the main program has ended (also when it was killed and left its record
// behind) the exports act as without a record: w_state and the setters return 0, the
// readers 0, R_CtrlData a text with "results" = "失败", and dll_init 0 unless a main
// program makes or takes over the record within its wait. That is told on standard
// error once each time the program ends.
#pragma once

#define UMC_EXPORT extern "C" __attribute__((visibility("default")))

// Starts the main program `path` (an existing executable; started directly with no
// arguments, no shell) unless it already runs. `show` is the window state
// of the caller's platform and has no effect here. True when the program runs or was
// started.
UMC_EXPORT bool start_xov9000(const char16_t* path, int show);
// Opens (never creates) the record, waiting up to 10 s for a running main program to
// make it. 1 when open, 0 otherwise.
UMC_EXPORT int dll_init(int reserved);
// Lets the record go. 1.
UMC_EXPORT int dll_free(int reserved);
UMC_EXPORT const char16_t* ReadVersion();

// Control mode of the elastic, yield and strengthening stage (0 stress, 1 force,
// 2 displacement, 3 extensometer, 4 strain). 1 when written, 0 when refused or when
// no record is open.
UMC_EXPORT int w_Ctrl_one(int mode);
UMC_EXPORT int w_Ctrl_two(int mode);
UMC_EXPORT int w_Ctrl_three(int mode);
// Control value of that stage in the unit of its mode (set the mode first: the value
// is held against it); w_set_sd sets the elastic stage's like w_Ctrl_one_Value. w_mj: the specimen's cross-section in mm². Each
// returns the value the record holds afterwards (0 without a record).
UMC_EXPORT float w_Ctrl_one_Value(float value);
UMC_EXPORT float w_Ctrl_two_Value(float value);
UMC_EXPORT float w_Ctrl_three_Value(float value);
UMC_EXPORT float w_set_sd(float value);
UMC_EXPORT float w_mj(float area);

// Settings the record has no field for: the main program computes the yield values
// by its own test type, and the elastic-modulus loads and the control flag have no
// place to go. The library keeps each value and returns it; it changes nothing else.
UMC_EXPORT float w_XQFQJ(float percent);
UMC_EXPORT float w_SQFQJ(float percent);
UMC_EXPORT int w_kzky_flag(int flag);
UMC_EXPORT float w_h_dh(float kN);
UMC_EXPORT float w_l_dh(float kN);
UMC_EXPORT float w_XQFL(float value);
UMC_EXPORT float w_SQFL(float value);
UMC_EXPORT float w_XQFQD(float value);
UMC_EXPORT float w_SQFQD(float value);

// Sends a command (1 to 4 cylinder up, down, pause, return; 8 zero; 9 stop; 10 start;
// 11 simulated end; 40 quit). Waits up to 1 s for the main program to take the
// previous one; 1 when sent, 0 for an unknown code, a time-out or no record.
UMC_EXPORT int w_state(int command);

// Live force (kN), position (mm) and extension (mm).
UMC_EXPORT float r_press();
UMC_EXPORT float r_posi();
UMC_EXPORT float r_Extn();
// Lower and upper yield force (kN) and strength (MPa) of the last specimen; 0 while
// the result text reports none (from a start until the specimen's results are
// written, or when it tells a refused command).
UMC_EXPORT float r_XQFL();
UMC_EXPORT float r_SQFL();
UMC_EXPORT float r_XQFQD();
UMC_EXPORT float r_SQFQD();
// The result text of the last specimen: a JSON object with "results" = "成功" and the
// force and strength texts, or "results" = "失败" with the "message" of a command the
// main program refused or "控制软件未运行" when it does not run; empty while there is
// none.
UMC_EXPORT const char16_t* R_CtrlData(int reserved);
