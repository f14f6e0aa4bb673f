// The save of the test-type parameter page (its keys: exp_param_keys.h).
//
// A save is all or nothing: every value is checked first, the catalogue row and the
// default template's row are changed in one transaction each, and the settings file
// is written as a whole copy that replaces the old file only once every key is in it.
// Whatever fails, the type keeps its old settings.
#pragma once

#include <array>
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
// something failed; then nothing of the type has changed.
bool SaveTypeParams(const TypeSave& s, QString& error);
