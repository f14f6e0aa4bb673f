// The fracture forms platform 15 (RWPZ) offers for a broken bar: the column BendResult
// of its table BendResult, in the order of its ID, in the platform database
// ([SC_Param] DataBasePath).
#pragma once

#include <QStringList>

// The forms, trimmed. AppError with the reason when the database or the table cannot
// be read.
QStringList ReadBendResults();
