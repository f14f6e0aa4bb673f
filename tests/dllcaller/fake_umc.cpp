// A recording stand-in for umc_dll.so: every export notes its call with its argument,
// and a few knobs set what it answers. Built twice, once without w_state, to show
// what the caller does when an export is missing.
#include <cstdio>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string calls;
int initResult = 1;
float press = 0;
float yieldLow = 0;
std::u16string resultText;

void Note(const char* name, const std::string& arg = std::string())
{
    calls += name;
    calls += "(" + arg + ");";
}

std::string Num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}
} // namespace

FAKE_EXPORT const char* fake_calls() { return calls.c_str(); }
FAKE_EXPORT void fake_reset() { calls.clear(); }
FAKE_EXPORT void fake_set_init(int r) { initResult = r; }
FAKE_EXPORT void fake_set_press(float v) { press = v; }
FAKE_EXPORT void fake_set_yield_low(float v) { yieldLow = v; }
FAKE_EXPORT void fake_set_result(const char16_t* t) { resultText = t; }

FAKE_EXPORT bool start_xov9000(const char16_t*, int show) { Note("start_xov9000", Num(show)); return true; }
FAKE_EXPORT int dll_init(int v) { Note("dll_init", Num(v)); return initResult; }
FAKE_EXPORT int dll_free(int v) { Note("dll_free", Num(v)); return 1; }
FAKE_EXPORT const char16_t* ReadVersion() { Note("ReadVersion"); return u"fake 1.0"; }

#define INT_SETTER(n) FAKE_EXPORT int n(int v) { Note(#n, Num(v)); return v; }
#define FLOAT_SETTER(n) FAKE_EXPORT float n(float v) { Note(#n, Num(v)); return v; }
INT_SETTER(w_Ctrl_one)
INT_SETTER(w_Ctrl_two)
INT_SETTER(w_Ctrl_three)
INT_SETTER(w_kzky_flag)
FLOAT_SETTER(w_Ctrl_one_Value)
FLOAT_SETTER(w_Ctrl_two_Value)
FLOAT_SETTER(w_Ctrl_three_Value)
FLOAT_SETTER(w_XQFQJ)
FLOAT_SETTER(w_SQFQJ)
FLOAT_SETTER(w_mj)
FLOAT_SETTER(w_h_dh)
FLOAT_SETTER(w_l_dh)
FLOAT_SETTER(w_set_sd)
FLOAT_SETTER(w_XQFL)
FLOAT_SETTER(w_SQFL)
FLOAT_SETTER(w_XQFQD)
FLOAT_SETTER(w_SQFQD)
#ifndef FAKE_WITHOUT_STATE
FAKE_EXPORT int w_state(int v) { Note("w_state", Num(v)); return 1; }
#endif

// The readers are polled by the timer; they are not noted.
FAKE_EXPORT float r_press() { return press; }
FAKE_EXPORT float r_posi() { return 1.5f; }
FAKE_EXPORT float r_Extn() { return 0.25f; }
FAKE_EXPORT float r_XQFL() { return yieldLow; }
FAKE_EXPORT float r_SQFL() { return 0; }
FAKE_EXPORT float r_XQFQD() { return 0; }
FAKE_EXPORT float r_SQFQD() { return 0; }
FAKE_EXPORT const char16_t* R_CtrlData(int v) { Note("R_CtrlData", Num(v)); return resultText.c_str(); }
