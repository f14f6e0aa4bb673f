// TQryTestDataForm: the result table of the running test, read-only.
#pragma once

#include <QDialog>

namespace vo {

class RxMemoryData;

class TQryTestDataForm : public QDialog {
public:
    explicit TQryTestDataForm(const RxMemoryData& table);
};

} // namespace vo
