// Group templates of a test type (table moduleInfo of its ExpParam.mdb): the model
// under the template dialog. It lists the templates, opens one into a name/value
// grid, creates, renames, saves and deletes them, and in selection mode hands the
// chosen template (count, shape, sizes) back to a new-group dialog and can make it
// the type's default.
#pragma once

#include <array>
#include <QString>
#include <QStringList>

#include "main/core/grid_model.h"
#include "main/core/hook.h"
#include "main/testtypes/type_config.h"

struct NewGroupForm;

class TemplateDialogModel {
public:
    // mode 1 edit, 2 select; `pageDefault` is the test-type page's default-template
    // box (mode 1 starts there).
    explicit TemplateDialogModel(int mode, const QString& pageDefault = QString());

    int Mode() const { return mode_; }
    QString Caption() const;
    QStringList Names() const; // one tree node per template, in list order
    QString Selected() const { return selected_; }
    // The panel of shape and sizes: tensile types other than code 51.
    bool ShapePanelVisible() const;

    // Opens a template: its parameters into the grid and, in mode 2, the type's count,
    // offered shapes and default shape with its sizes.
    void Open(const QString& name);
    // A new name is refused when empty (silently) or taken (that template is opened).
    bool CheckName(const QString& name);
    bool NewTemplate(const QString& name);
    bool Rename(const QString& oldName, const QString& newName);
    // Asks first; true when the template was deleted.
    bool DeleteSelected();
    // Saves the grid into the selected template; the toast "保存完毕！" in every case.
    void SaveSelected();
    void AddParamRow();
    void InsertParamRow(int row);
    // Asks first; the template is saved afterwards whatever the answer.
    void DeleteParamRow(int row);
    // "选择该模板": saves, hands the choice to `target` (when given) and, with the
    // default box ticked, makes it the type's default. False without a selection.
    bool Choose(NewGroupForm* target);

    // "mParam[(\/)]mValue[(\/)]count[(\/)]shape[(\/)]v1[(\/)]v2[(\/)]v3" of the grid and edits.
    QString EntryText() const;
    QString NamesText() const;  // grid column 1, joined by "{|}"
    QString ValuesText() const; // grid column 2

    GridModel grid;             // Grd_sParam: "序号", "试验组参数名称", "试验组参数值"
    // Mode 2 controls.
    QString count;              // Et_count1
    QStringList shapes;         // CB_shape1
    int shapeIndex = -1;
    std::array<QString, 3> sizes; // Et_MDL_Value1 to 3
    ShapeFieldLayout layout;
    bool layoutShown = false;
    bool makeDefault = true;    // CB_defMDL
    QString currentCaption;     // Pnl_module
    void SelectShape(const QString& shape);
    QString Shape() const { return shapeIndex >= 0 && shapeIndex < shapes.size() ? shapes[shapeIndex] : QString(); }

private:
    void ResetGrid();
    QString EntryValue(const QString& name) const;
    int EntryIndex(const QString& name) const;

    int mode_;
    QString selected_;
};

// Whether a grid cell may be typed into, by its own text and its row's name.
bool TemplateCellEditable(const QString& cellText, const QString& rowName);
// Keys a value cell takes, by the row's name.
enum class TemplateKeys { None, Digits, Decimal, Any };
TemplateKeys TemplateValueKeys(const QString& rowName);
// The option-list section whose choices a value cell of that row offers for the test
// code ("" when none); `continuous` is the grid's "是否连续试验" value.
QString TemplatePickListSection(int testCode, const QString& rowName, const QString& continuous);
// The proof-load (53) and slip (54) groups pick from sections of their own by row: the
// control kind and rate, and for 53 the thread, property class and stress area; ""
// for another row or code. The workbench grid and the template grid share it.
QString ProofAndSlipPickSection(int testCode, const QString& rowName);

// The group rules that derive values from a parameter picked in the template dialog's
// grid (the result calculation's, for the template grid: target 2).
extern Hook<void(GridModel& grid, const QString& name, const QString& value)> TemplateParamPickedHook;
// Key up in a value cell of the template dialog's grid, the typed text already in
// `grid`: the rows that follow the edited one (the constant-load time and rate).
extern Hook<void(GridModel& grid, const QString& name)> TemplateKeyUpHook;
