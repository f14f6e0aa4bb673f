// The keys of a test type's ExpParam.ini that its parameter page edits, in one
// table: the page's edit, the section and key, the default the page shows for a
// missing key, the text written for an empty edit, the number check of a save and
// the default the run-time loader (run_params.h) gives the key. The page loads and
// saves through it and the loader takes its defaults from it; the two defaults of a
// key differ where the page shows a value of its own for a missing key.
#pragma once

#include <vector>
#include <QString>

// The section of a type's basic settings.
inline const QString kBaseSection = QStringLiteral("BaseParam");

enum class EditCheck { None, Number, Integer };

struct ExpParamEditKey {
    const char* control;     // object name of the page's edit
    const char* section;
    const char* key;
    const char* pageDefault; // shown for a missing key
    const char* emptyWrite;  // written in place of an empty edit ("" keeps it empty)
    EditCheck check;
    bool tensileOnly;        // checked only for tensile types (the others hide it)
    const char* runDefault;  // the run-time loader's default ("" when it reads no such key)
};
const std::vector<ExpParamEditKey>& ExpParamEditKeys();
const ExpParamEditKey* FindEditKey(const char* control);
// The run-time loader's default of a key of the table ("" for another key).
QString RunDefault(const char* key);
