// Opening a test type: one row of ExpTypeList becomes CurExpType, the type's
// databases become current (TypeDb) and what the other subsystems read of the type is
// loaded: rounding rules, the last group, run-time parameters, group templates and
// chart axes. Also the loaders of the last group and the clearing of the records.
#pragma once

#include <QString>

// The QNRS platform's table name for the current test name (set with the type row).
extern QString QNRSTableName;

// Mortar cubes (test code 63) are tested six to a group by the 1990 edition of JGJ 70
// and three by JGJ/T 70-2009: true when a type's standard text names the 1990 one.
bool NamesMortarEdition1990(const QString& standard);

// Opens the current type (CurExpType.ExpID), or the most recently used active type,
// or the first active one. Database failures throw AppError.
void OpenExpType();
// Loads the ExpTypeList row of that ExpID into CurExpType; nothing when no row matches.
void LoadExpTypeRow(const QString& expID);
// Fills CurSeries with the type's remembered group (or the newest one not deleted,
// which then becomes the remembered one) or clears it. AppError "数据库读取错误!" on failure.
void LoadLastSeries();
// Makes sure the type's folders and index database exist (the index is copied from
// DataBase/Exp.mdb when missing) and loads the remembered group. True when a group
// was loaded, and also when the index could not be copied (after telling the
// operator); false when there is no such group. AppError "读取试验组信息错误!" when
// the index cannot be read.
bool OpenTestDatabase(const QString& dirName);
// Refills ModuleList from the type's group templates.
void LoadModuleInfo();
// Empties the texts of CurExpType and sets IsActive to 1.
void ClearExpTypeInfo();
// Empties SeriesID, SeriesName and SampleID of CurSeries, sets SampleIndex and
// SampleCount to -1 and the seven maxima to 0.
void ClearSeriesInfo();
// Sets the seven maxima of CurSeries to 0.
void ClearSampleState();
