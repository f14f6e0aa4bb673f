// The simulation switch (TFrm_MagParam): [System] mnkg, which offers the simulated
// end of a specimen to users of role 2 or more from their next login.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

class TFrm_MagParam : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_MagParam(QWidget* parent = nullptr);

    void BitBtn1Click();

    QCheckBox* CB_mn = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};
