// The catalogue of test types (ExpTypeList of expInfo.mdb) as the test-management
// page keeps it: a new type copied from a template, a type sent to the recycle box,
// restored or deleted with its folder, the active selection and the list editor.
//
// A type's folder lives directly under Experiments/ and is named by one path
// component; nothing here ever reads, writes or removes anything outside that
// folder. Failures come back as AppError with the text for the operator; the
// catalogue then stays as it was.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The message for a text that cannot be a type's folder name (empty, a separator,
// "." or "..", a control character), or "" when it can be one.
QString FolderNameProblem(const QString& name);
// The absolute folder of `dirName` under Experiments/, or "" when the name is not
// one plain component there.
QString TypeFolderUnderExperiments(const QString& dirName);

struct NewTypeRequest {
    QString templateID, templateDir, templateModule; // the picked template; empty: none picked
    QString name, kind, standard, desc, code, showOrder;
};
// The field of the new-type dialog that a refusal is about.
enum class NewTypeField { Name, Template, Code };
// Checks the request; the operator's message, or "" when the type can be made. The
// test code is required: it decides the page's sections, the run and the results
// of the type, so a type without one would be of no use.
QString CheckNewType(const NewTypeRequest& r, NewTypeField* field = nullptr);
// Makes the type: the template's folder copied to a new one (the name, or the name
// with "[GUID]" when a folder of that name exists), its group data emptied, its
// settings and parameter table stamped with the new identity, then its catalogue
// row. Returns the new ExpID. AppError after removing what it made on failure.
QString CreateTypeFromTemplate(const NewTypeRequest& r);

// The test-management page's delete: deleteSign = 1. False with a message when it
// is the last active type.
bool RetireType(const QString& expID, QString& error);

struct CatalogueRow {
    QString expID, expName, typeName, standard, desc, dirName, module, code, showOrder, reserve2, reserve3;
    int deleteSign = 0, isActive = 0;
};
// Every row, or those in the recycle box; ordered as the dialogs show them.
std::vector<CatalogueRow> CatalogueRows(const QString& orderBy = QStringLiteral("deletesign, showOrder"));
std::vector<CatalogueRow> RecycledRows();
// Restores the type (deleteSign 0).
void RestoreType(const QString& kind, const QString& name);
// What removing a recycled type would remove: its folder, "" when none is to be
// removed, or AppError when the folder may not be removed (no folder name, one
// outside Experiments/, or a folder another catalogue row uses).
QString RecycledTypeFolder(const QString& kind, const QString& name);
// Removes the recycled type's folder (as RecycledTypeFolder allows) and its row.
void DeleteRecycledType(const QString& kind, const QString& name);
// The active selection: ticked names become active and leave the recycle box, the
// others are deactivated and recycled. AppError, with nothing changed, when no type
// would stay active.
void SaveActiveSelection(const QStringList& names, const std::vector<bool>& ticked);

// The gate of the type list editor beyond the role: [LoginCodes] TypeListCode of
// setup.ini, asked for masked when it is set (plain or a password hash).
bool TypeListGateOpen();
