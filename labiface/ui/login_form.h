// TLoginForm: the operator's employee number and password for the receiving
// software, with its host and ports shown.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vo {

class TDataModule1;

class TLoginForm : public QDialog {
public:
    explicit TLoginForm(TDataModule1& dm);

    QString EmployeeNo() const;
    QString Password() const;
    // Forgets the typed password.
    void ClearPassword();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Button1Click();

    TDataModule1& dm_;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
};

} // namespace vo
