// The relation dialogs of the QNRS (4), WQB (37) and QMWF (32) platforms as plain
// models: one grid row per active test type (ActiveExpTypes) with the platform's
// names or numbers of that type from the sections of shangchuan/pz_set.ini, and the
// platform's connection values in edits. Each platform is a table of sections, keys
// and rules; the windows bind to the model.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "main/core/grid_model.h"

enum class RelationPlatform { Qnrs, Wqb, Qmwf };

struct RelationEdit {
    const char* control;  // Et_type_qnrs, Et_addr, ...
    QString label;
    QString formText;     // what the form shows before anything is read
    QString section, key;
    QString def;          // default of the read ("" = none)
    bool trimOnRead = true;
};

struct RelationLayout {
    RelationPlatform platform;
    const char* formName;     // TFrm_Rele_QNRS, ...
    QString caption;
    QStringList headers;
    QStringList sections;     // of the grid columns 2 and on
    std::vector<RelationEdit> edits;
    // The save erases the section of column 2 first and keeps the dialog open (WQB);
    // otherwise only the listed types' keys are written and the dialog closes.
    bool eraseOnSave = false;
};

const RelationLayout& RelationLayoutFor(RelationPlatform platform);

class RelationModel {
public:
    explicit RelationModel(RelationPlatform platform);

    // FormCreate / FormShow: the header and one blank row; with active test types
    // also the edits from the file and one row per type.
    void Fill();
    // The check of every value before anything is written: the first problem's
    // message and the grid cell (column, row) or edit index it concerns; empty when
    // the values may be saved. QNRS table names must be identifiers (letters,
    // digits, "_"): the name goes into the platform database's statements.
    struct Problem {
        QString message;
        int col = -1, row = -1; // grid cell
        int edit = -1;          // index into edits
    };
    Problem Check() const;
    // BitBtn1Click / Btn_saveClick: Check, then the writes. False with the message
    // when nothing was written.
    bool Save(QString* message);

    const RelationLayout& layout;
    GridModel grid;
    QStringList edits; // the edits' texts, in the order of layout.edits
};

// The test names of ActiveExpTypes (the active test types in display order).
QStringList ActiveTypeNames();

// A QNRS table name: letters, digits and "_" only (an empty name relates nothing).
bool IsTableIdentifier(const QString& name);
