// The master list of parameter definitions (ExpStdParam of expInfo.mdb) as its
// editor shows it: the user and result parameters, the rows of one parameter's
// formula with every operand it uses, and the save of those rows.
#pragma once

#include <array>
#include <vector>
#include <QString>
#include <QStringList>

// The formula grid's columns 1 to 14.
enum StdParamCol {
    SpType, SpName, SpValue, SpUnit, SpSubType1, SpSubvalue1, SpSymbol, SpSubType2, SpSubvalue2, SpShape, SpTestRoom,
    SpModify, SpPosition, SpID, SpColumnCount
};
using StdParamRow = std::array<QString, SpColumnCount>;
// The table's column of each grid column.
const std::array<const char*, SpColumnCount>& StdParamColumns();

// The parameter list: the user and result rows, ordered by name.
std::vector<StdParamRow> StdParamList();
// The row of (type, name, shape) and, depth first, the rows of every operand it
// uses (the operands also for the shape "无关"), each once; only rows with this
// applicability text.
std::vector<StdParamRow> ExpandStdParam(const QString& type, const QString& name, const QString& shape,
                                        const QString& testRoom);
// The chain of a formula that refers to itself, directly or through others, among
// the master rows with the grid's rows in place of their stored versions
// ("A → B → A"); "" when there is none.
QString FormulaCycle(const std::vector<StdParamRow>& gridRows);
// Writes the grid's rows (an empty ID adds a row, an ID that is gone is skipped),
// deletes the removed IDs, all in one transaction, then marks [LinkSet] Initial = 1.
// AppError, with nothing written, when a formula refers to itself or the database fails.
void SaveStdParams(std::vector<StdParamRow>& gridRows, const QStringList& deletedIDs);
