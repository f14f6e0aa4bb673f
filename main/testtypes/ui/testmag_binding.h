// The test-management windows on the main window: the page TS_testmag with its
// dialogs, and the dialogs that the menu and the workbench open.
#pragma once

class PageHost;
class TTestMagPage;

// Builds the page into the main window and connects its buttons to their dialogs.
TTestMagPage* InstallTestMagPage(PageHost& main);
// The dialogs, each created, shown modally and freed.
void OpenModifyDataDialog(PageHost& main);
void OpenStdParamsDialog(PageHost& main);
void OpenSelShowTestDialog(PageHost& main);
// True when the display choice was saved (the opener shows the grids again).
bool OpenSetShowParamDialog(PageHost& main);
