// Connects the test-type windows to the main window: the test chooser behind its
// buttons, the chart axes of the workbench charts, and the loaders of the core's
// test-type seams. The program calls it once the main window exists.
#pragma once

class QWidget;
class PageHost;
class NewGroupHost;

void InstallTestTypeWindows(PageHost& main);
// Opens the plain new-group dialog for the workbench (its command "新建试验编号").
void OpenNewGroupDialog(QWidget* parent, NewGroupHost& workbench);
