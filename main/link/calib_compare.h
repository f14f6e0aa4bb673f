// The software's calibration points (CalibTable, setup.ini) next to the controller's
// (RegImage) for the four channels, with the copies either way, the factory points
// and the save to both sides. The window TFrm_AD shows it.
#pragma once

#include <QString>

#include "main/core/grid_model.h"
#include "main/link/controller_writes.h"

class CalibCompareModel {
public:
    CalibCompareModel();

    GridModel loc[4]; // software: rows 1..15, columns label, set value, code
    GridModel equ[4]; // controller
    bool locMark[4] = {false, false, false, false};
    bool equMark[4] = {false, false, false, false};
    int direction = 0; // correct-all: 1 towards the software, 2 towards the controller
    bool saveEnabled = false;
    // The wait window of the save.
    WaitWindowHooks wait;

    // FormShow: both sides of every channel.
    void Fill();
    // Btn_Refresh's end: the controller grids of load, position and extensometer 1.
    void FillController();
    void CopyToCtrl(int ch);
    void CopyToSoft(int ch);
    void CorrectAllCtrl();
    void CorrectAllSoft();
    void Edited(int ch, bool controllerSide);
    // The channel's factory points from SystemSet/Defaultsetup.ini into both grids.
    void LoadFactory(int ch);
    // Backup: the controller grids of load, position and extensometer 1 into an INI
    // file in setup.ini's sections. Restore: the same three grids from such a file
    // (missing keys give empty cells) with their controller marks set.
    bool BackupTo(const QString& path) const;
    void RestoreFrom(const QString& path);
    // The save; true when everything was written and arrived (the window closes).
    bool Save(ControllerWriter* writer);

private:
    void FillGrid(GridModel& g, int ch, bool controller);
};
