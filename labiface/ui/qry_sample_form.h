// TQrySampleForm: query criteria, the samples the receiving software sent, and the
// buttons that hand the last list to the host or drop it.
#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QTableView;

namespace vo {

class TDataModule1;
class SampleGridModel;

class TQrySampleForm : public QDialog {
public:
    explicit TQrySampleForm(TDataModule1& dm);
    ~TQrySampleForm() override;

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ComboBox1Change();
    void BitBtn1Click();
    void Simulate(int variant);
    void ShowList();

    TDataModule1& dm_;
    SampleGridModel* model_ = nullptr;
    bool shown_ = false;
    QDateEdit* DateEdit1 = nullptr;
    QDateEdit* DateEdit2 = nullptr;
    QDateEdit* DateEdit3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* zj1 = nullptr;
    QComboBox* zj2 = nullptr;
    QComboBox* YHTJ = nullptr;
    QWidget* GG_P = nullptr;
    QWidget* YJRQ_P = nullptr;
    QWidget* YHTJ_P = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLabel* Label5 = nullptr;
};

} // namespace vo
