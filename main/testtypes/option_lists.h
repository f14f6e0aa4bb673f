// Option lists of pick-list parameters: a section of numbered keys "1", "2", ... in
// the test type's ExpParam.ini whose values are the choices. The model under the
// option-list editor: items are shown renumbered in file order and saved back as
// 1 to n, so gaps left by hand edits disappear.
#pragma once

#include <QString>
#include <QStringList>

#include "main/core/grid_model.h"

// The trimmed choices of a section of the current type's ExpParam.ini, in file order.
QStringList OptionListChoices(const QString& section);

class OptionListModel {
public:
    // The section (the parameter's name, trimmed).
    void SetParamName(const QString& name) { section_ = name.trimmed(); }
    const QString& ParamName() const { return section_; }
    QString Caption() const; // "【name】 设置"

    // Reads the section of the current type's ExpParam.ini into the grid; at least one item row.
    void Load();
    void Add();               // an empty item at the end
    void Insert(int row);     // an empty item at `row`, the others move down
    void Delete(int row);     // the item at `row` goes, the numbers stay 1 to n
    // Erases the section and, when the first choice is not empty, writes every row as
    // key = number, value = choice.
    void Save();

    GridModel grid{2, 2}; // SG_1: "序号", "选择项"

private:
    QString section_;
};
