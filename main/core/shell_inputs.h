// The value inputs of the main window's system menu: the control correction value,
// the position control value and the point count, kept in setup.ini and held in
// force in the variables below (the test-type loader and the calibration window set
// them too).
#pragma once

extern double ControlCorrection;  // newtons: [XZXS] XZXS × 1000
extern double PositionControlSC;  // [WYZHXS] WYZHXS
extern int HoldPointCount;        // [XZXS] GSDS

// Each asks through an input query captioned "提示" whose edit starts with the stored
// value. Cancel changes nothing; an invalid entry is refused with its message (caption
// "提  示") and nothing is stored. True when a value was stored.
bool EnterControlCorrection();   // "请输入控制修正值："
bool EnterPositionControlSC();   // "请输入位移控制值SC(O / L * sc)："
bool EnterHoldPointCount();      // "请输入点数："
