// Binds the run to the buttons of a window tree, found by their object names
// (Btn_start1, Btn_stop, Btn_mnjs1, the cylinder buttons, Btn_AM and the service
// buttons BitBtn6 to BitBtn9): clicks call the run's handlers, and the run's button
// states are shown on every change. A button that is not (yet) there is skipped.
#pragma once

class QWidget;
class TestRun;

void BindRunButtons(QWidget* root, TestRun& run);
// Shows TestRun::Buttons on the buttons under `root`.
void ShowRunButtons(QWidget* root, const TestRun& run);

// The working mode on the tool bar and the workbench. In manual mode the operator
// drives the cylinder from the controller's keys: the four cylinder buttons, the hold
// button Btn_Exp_DH and the control-step page TS_Ctrl give way, and the tool bar's
// spacer TB_split takes their room. Only a change of mode moves the spacer.
inline constexpr int kJogControlsWidth = 335;
void ShowWorkingMode(QWidget* root, bool manual);
