// The save of the test-type parameter page (its keys: exp_param_keys.h).
//
// A save is all or nothing across the settings file and the two databases it
// touches: a journal makes it (main/core/type_save_journal.h). Whatever fails or
// stops it, the type keeps its old settings or gets all of the new ones.
#pragma once

#include <array>
#include <functional>
#include <vector>
#include <QString>
#include <QStringList>

#include "main/testtypes/exp_param_keys.h"

// One key to write.
struct IniValue {
    QString section, key, value;
};

// Everything one save writes.
struct TypeSave {
    QString iniPath;     // the type's ExpParam.ini
    QString paramDb;     // the type's ExpParam.mdb
    QString typeListDb;  // expInfo.mdb
    std::vector<IniValue> values;
    QString expID;       // grid row 0: the catalogue row edited
    QString expName, typeName, standard, desc; // grid rows 1 to 4
    QString module;      // the template box: moduleName of the catalogue, the moduleInfo row
    int sCount = 1;
    QString shape;
    std::array<double, 3> dims{};
};

// Writes the save as described above. False with the reason in `error` when
// something failed; then nothing of the type has changed. `reached` hears the name of
// each step as it is done ("prepared", "journal", "templates", "catalogue",
// "settings").
bool SaveTypeParams(const TypeSave& s, QString& error, const std::function<void(const char* step)>& reached = {});
