// TFrm_addtest "新增试验": a new test type copied from a template type, picked in the
// pop-up list Tfrm_testlist1 of the types of the chosen kind.
#pragma once

#include <QDialog>
#include <QPointer>

#include "main/testtypes/type_catalogue.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class Tfrm_testlist1 : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_testlist1(QWidget* parent = nullptr);
    void Fill(const QString& kind);
    QTreeWidget* LV_testlist = nullptr;
signals:
    void Picked(const QString& name);
};

class TFrm_addtest : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_addtest(QWidget* parent = nullptr);
    ~TFrm_addtest() override;

    // The template list shown or hidden (a click on Et_mode).
    void Et_modeClick();
    // A template picked by name from the list of the current kind.
    void PickTemplate(const QString& name);
    // OK: checks and creates the type; true when it was made (the dialog then closes).
    bool BitBtn1Click();

    // Called with the new ExpID after the type was made (the opener makes it current).
    std::function<void(const QString&)> Created;

    QLineEdit* Et_mode = nullptr;
    QLineEdit* Et_testname = nullptr;
    QComboBox* CB_type = nullptr;
    QLineEdit* Et_std = nullptr;
    QLineEdit* Et_dec = nullptr;
    QLineEdit* Et_TestIdx = nullptr;
    QLineEdit* Et_showIdx = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    Tfrm_testlist1* TestList() const { return list_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QPointer<Tfrm_testlist1> list_;
    QString mdlID_, mdlDir_, mdlModule_; // SetMdlDirName
};
