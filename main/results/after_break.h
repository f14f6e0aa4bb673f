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

// Stores the values as the specimen's "结果参数" rows (existing rows only); names
// without a row are reported to the operator. AppError on a database fault.
void StoreAfterBreakValues(const QString& sampleID, const std::vector<std::pair<QString, QString>>& values);

// The trimmed gauge length the operator gave last, for the item field of the
// laboratory exchange's tensile result row.
extern QString ExchangeItemText;
