// TFrm_LastParam "请输入试验后参数": what platform 15 asks of a broken tensile specimen:
// the gauge length after fracture, the dimensions after fracture the specimen's shape
// has, and for welded and connected bars the fracture position and the fracture form,
// chosen from the platform's own list. Stored into its result parameters on "确定".
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrm_LastParam : public QDialog {
    Q_OBJECT
public:
    // Laid out for the current specimen's shape (CurSeries.shape) and test name
    // (CurExpType.ExpName); `bendResults` are the fracture forms offered, the first
    // selected.
    explicit TFrm_LastParam(const QStringList& bendResults, QWidget* parent = nullptr);

    QLineEdit* Et_Org = nullptr;
    QLabel* Lb_V1 = nullptr;
    QLineEdit* Et_V1 = nullptr;
    QLabel* Lb_V2 = nullptr;
    QLineEdit* Et_V2 = nullptr;
    QLabel* Lb_Pos = nullptr;
    QLineEdit* Et_Pos = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* CB_State = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    void BitBtn1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
