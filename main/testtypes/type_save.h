// The test-type parameter page's keys and its save. One table names every edit of
// the page with its ExpParam.ini key, the default the page shows for a missing key,
// the text written for an empty edit and the number check the save applies; the
// page loads and saves through it.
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

enum class EditCheck { None, Number, Integer };

struct ExpParamEditKey {
    const char* control;     // object name of the page's edit
    const char* section;
    const char* key;
    const char* pageDefault; // shown for a missing key
    const char* emptyWrite;  // written in place of an empty edit ("" keeps it empty)
    EditCheck check;
    bool tensileOnly;        // checked only for tensile types (the others hide it)
};
const std::vector<ExpParamEditKey>& ExpParamEditKeys();
const ExpParamEditKey* FindEditKey(const char* control);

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
