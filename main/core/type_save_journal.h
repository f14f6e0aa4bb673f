// One save of a test type's parameters touches three stores: its ExpParam.ini, its
// default template's row of moduleInfo (the type's ExpParam.mdb) and its row of the
// catalogue ExpTypeList (expInfo.mdb). No single transaction spans a file and two
// databases, so a save keeps a journal beside the settings file:
//   1. the new settings file is written in full as "ExpParam.ini.saving";
//   2. both row changes run inside open transactions;
//   3. the journal "ExpParam.ini.commit" (the row changes, as JSON) is written and
//      synced: from here on the save counts as made;
//   4. both transactions commit, the new settings file replaces the old one, and the
//      journal goes.
// Whoever finds a journal (the next save of the type, the next start of the program)
// finishes the save from it; a ".saving" file without a journal is a save that never
// got made and is removed. So a save interrupted at any point leaves the type as it
// was before it or as it is after it, never one store apart.
#pragma once

#include <array>
#include <QSqlDatabase>
#include <QString>

// The rows one save changes.
struct TypeRowsChange {
    QString expID, expName, typeName, standard, desc; // the catalogue row of expID
    QString module;                                   // its moduleName; the moduleInfo row
    int sCount = 1;
    QString shape;
    std::array<double, 3> dims{};
};

// The new settings file and the journal of a save of the settings file `iniPath`.
QString TypeSaveTempPath(const QString& iniPath);
QString TypeSaveJournalPath(const QString& iniPath);

// Step 2: both row changes on the given connections (inside the caller's
// transactions). AppError when a statement fails.
void ApplyTypeRowsChange(const QSqlDatabase& typeList, const QSqlDatabase& params, const TypeRowsChange& c);
// Step 3: the journal, written in one piece and synced. AppError when it cannot be.
void WriteTypeSaveJournal(const QString& iniPath, const TypeRowsChange& c);

// Finishes an interrupted save of `iniPath` as described above; the catalogue is
// `typeListDb`, the template table the ExpParam.mdb beside the file. True when there
// was one to finish or to drop. AppError when a journal could not be carried out (it
// stays, for the next try).
bool FinishTypeSave(const QString& iniPath, const QString& typeListDb);
// Every test type folder of the installation (PathInfo) checked so at start-up.
// AppError after trying them all when one could not be finished.
void FinishInterruptedTypeSaves();
