// What the operator measures on a broken tensile specimen and types in after the
// break, when the laboratory exchange is on: which dialog asks (by platform and test
// code), what the gauge-length dialog shows for a test code, and the store of the
// typed values into the specimen's result parameters, from which the result formulas
// then compute (for example the elongation after fracture).
#pragma once

#include <utility>
#include <vector>
#include <QString>
#include <QStringList>

enum class AfterBreakDialog { None, DLParam, DLParamMHLV, LastParam };

// The dialog for a platform (ULServer) and test code, only asked when the exchange is
// on and the code is neither 51 nor 54.
AfterBreakDialog AfterBreakDialogFor(int ulServer, int testCode);

// The layout of TFrm_DLParam for a test code.
struct DLParamLayout {
    bool position = true;       // the fracture position memo
    bool nature = true;         // the fracture nature list
    QStringList natureChoices;  // the first selected
    bool distance = false;      // the distance after fracture (code 21)
};
DLParamLayout DLParamLayoutFor(int testCode);

// The gauge length typed: empty or a number.
bool AcceptableGaugeText(const QString& text);

// The values of TFrm_DLParam's save as (name, value) pairs: "断后标距" always, "断裂后
// 距离" for code 21 (a text that is no number becomes "0"), "断裂位置" and "断裂性质"
// for codes 2, 12, 3 and 13. Values are trimmed; an empty one stays empty.
std::vector<std::pair<QString, QString>> DLParamValues(int testCode, const QString& gauge, const QString& distance,
                                                      const QString& position, const QString& nature);

// Stores the values as the specimen's "结果参数" rows (existing rows only) and returns
// the names that have no row (the caller reports them). AppError on a database fault.
// `clearSubvalue` also empties each row's ParamSubvalue1.
QStringList StoreAfterBreakValues(const QString& sampleID, const std::vector<std::pair<QString, QString>>& values,
                                  bool clearSubvalue = false);

// The trimmed gauge length the operator gave last, for the item field of the
// laboratory exchange's tensile result row.
extern QString ExchangeItemText;

// ---- TFrm_LastParam: the dimensions after fracture by the specimen's shape ---------

// What the dialog asks: the two dimension edits by shape ("圆形" the diameter, "矩形"
// width and thickness, "管段" wall thickness and outer diameter; an empty label: the
// edit is not asked, as for any other shape), and the fracture position and nature
// for welded and connected bars (a test name holding "焊接" or "连接").
struct LastParamLayout {
    QString v1Label, v2Label;
    bool fracture = false;
};
LastParamLayout LastParamLayoutFor(const QString& shape, const QString& expName);

// The values of its confirm as (name, value) pairs, trimmed: "断后标距" always, the
// dimensions the shape names, "断裂位置" and "断裂性质" for welded and connected bars.
// An empty length, dimension or position is stored as "0"; the nature as it stands.
std::vector<std::pair<QString, QString>> LastParamValues(const QString& shape, const QString& expName,
                                                        const QString& gauge, const QString& v1, const QString& v2,
                                                        const QString& position, const QString& nature);

// ---- TFrm_DLParam_MHLV: the platform's own choice of what to ask ----------------

// One option list: shown or hidden, its choices; the storage mode ("1": the 1-based
// number of the choice, else the choice's text) persists between dialogs and is only
// replaced by a list of two or more entries.
struct MhlvList {
    bool shown = true;
    QStringList choices;
};
struct MhlvLayout {
    bool skip = false;     // [section] Visible=0: nothing is asked
    bool gauge = true;     // "断后标距显示"
    bool distance = false; // "断裂后距离显示"
    MhlvList bend, nature, position; // "弯曲结果", "断裂性质", "断裂位置"
};
struct MhlvModes {
    QString bend, nature, position;
};
extern MhlvModes MhlvStorageModes;

// The section of the platform settings for a test code ("" for a code without one).
QString MhlvSection(int testCode);
// The layout from the platform settings file at `pzSetPath` for a test code; updates
// MhlvStorageModes. A code without a section keeps the designed layout.
MhlvLayout ReadMhlvLayout(const QString& pzSetPath, int testCode);
// The stored value of a list: the 1-based number of the choice (0 for none) when the
// mode is "1", else the trimmed text.
QString MhlvListValue(const QString& mode, int index, const QString& text);
