// The MHDK item codes as the dialog "设置试验项目代号" edits them: codes 1 to 100 (grid
// "项目序号", "软件试验名称", "龄期"), each given a test name and, where the platform
// tells ages apart, an age in days; stored in shangchuan/pz_set.ini [TestType_MHDK]
// as name (or name@age) = code, with the interface program's path in [SC_Param]
// Upload_MHDK. The window binds to this model.
#pragma once

#include <QString>
#include <QStringList>

#include "main/core/grid_model.h"

class MhdkCodesModel {
public:
    static constexpr int kCodes = 100;

    MhdkCodesModel();

    // InitGrid: the headers and the codes 1 to 100 in column 0, names and ages blank.
    void InitGrid();
    // LoadItemCodes: the path and the stored codes. A value that is no whole number
    // ends the load (the keys after it are not shown): false with the message.
    bool LoadItemCodes(QString* message);
    // The code of the earlier row of the first two rows with equal name and age
    // (trimmed, compared exactly); "" when there is none.
    QString FindDuplicateCode() const;
    // Btn_saveClick: refused with the message naming the code of a duplicate, else the
    // path and the whole section written anew. False with the message when nothing
    // was written.
    bool Save(QString* message);

    // The entries of the pick list: for column 1 six blanks then the active test
    // names; for column 2 " ", "1", "3", "7", "28".
    static QStringList NameChoices();
    static QStringList AgeChoices();

    GridModel grid; // SG_XM, row 0 the header, rows 1 to 100 the codes
    QString path;   // Et_Path
};
