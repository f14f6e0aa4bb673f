// The test-management windows on the main window: the page TS_testmag with its
// dialogs, and the dialogs that the menu and the workbench open.
#pragma once

class TFrm_main;
class TTestMagPage;

// Builds the page into the main window and connects its buttons to their dialogs.
TTestMagPage* InstallTestMagPage(TFrm_main& main);
// The dialogs, each created, shown modally and freed.
void OpenModifyDataDialog(TFrm_main& main);
void OpenStdParamsDialog(TFrm_main& main);
void OpenSelShowTestDialog(TFrm_main& main);
// True when the display choice was saved (the opener shows the grids again).
bool OpenSetShowParamDialog(TFrm_main& main);
