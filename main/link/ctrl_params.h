// The controller's closed-loop settings against the software's reference values in
// SystemSet/ControlParam.ini: one grid per channel (name, software value, controller
// value), copies either way, the factory sets, and the save that writes the file and
// sends the changed values to the controller. The window TFrm_CtrlParam shows it.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include "main/core/grid_model.h"
#include "main/core/records.h"
#include "main/link/controller_writes.h"

// [LoadCtrlParam], [PosiCtrlParam], [ExtnCtrlParam], [ExtnCtrlParam2].
QString CtrlParamSection(int page);
// Twice the register of a parameter ([CtrlParamList]); 0 when it has none.
int CtrlParamCode(const QString& name);
// A controller value as the grid and the file show it: a whole number plain, other
// values with two decimals where that loses nothing, else in full.
QString CtrlValueText(Single v);
// The software's values of all four channels sent to the controller: the writes.
RegisterWrites CtrlParamsToController();
// The controller's values of all four channels written into ControlParam.ini.
void CtrlParamsFromController();

class CtrlParamModel {
public:
    CtrlParamModel();

    int page = 0;
    GridModel grid;          // columns: name, software value, controller value
    QSet<int> changedRows;   // CtrlParamRows
    bool markCtrl = false;   // "更正所有控制箱"
    bool markSoft = false;   // "更正所有软件"
    QString valveOpening;
    bool saveEnabled = false;
    // The wait window of the save.
    WaitWindowHooks wait;

    // UpdateExpParam: the grid of a channel from the file and RegImage.
    void Fill(int newPage);
    // A controller value typed in row `row`.
    void Edited(int row);
    void CopyToCtrl();
    void CopyToSoft();
    void CorrectAllCtrl();
    void CorrectAllSoft();
    // Factory set 0, 1, 3 or 4 from SystemSet/DefaultControlParam.ini.
    void FactorySet(int set);
    // The built-in value of a factory set for a parameter; empty when the file's value applies.
    static QString FactoryValue(int set, int page, const QString& name, int capacityT);

    // Backup: the controller column under each row's name into the shown channel's
    // section of an INI file (extensometer 2 writes nothing). Restore ("还原软件参考
    // 值"): the grid rebuilt from such a file, both columns its values.
    bool BackupTo(const QString& path) const;
    void RestoreFrom(const QString& path);

    // The save. False with the message shown when it was refused or did not arrive.
    bool Save(ControllerWriter* writer);

private:
    // The grid from a file's section of the shown channel; `set` >= 0 takes that
    // factory set's built-in values where it has them.
    void RebuildFrom(const QString& path, int set);
};
