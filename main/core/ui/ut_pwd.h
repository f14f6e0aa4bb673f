// The simulated-end gate (TFrm_pwd, "提示"): the workbench's simulate-end button
// shows only after one of the two codes of the day was typed; a wrong code hides it.
#pragma once

#include <functional>
#include <QDate>
#include <QDialog>
#include "main/core/hook.h"

class QLineEdit;
class QPushButton;

class TFrm_pwd : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_pwd(QWidget* parent = nullptr);

    // Shows or hides the simulate-end button, then lays the workbench out again.
    Hook<void(bool visible)> SetSimEndVisible{"TFrm_pwd.SetSimEndVisible"};
    Hook<void()> RelayoutWorkbench{"TFrm_pwd.RelayoutWorkbench"}; // TFrm_main.TS_testResize
    Hook<QDate()> Today{"TFrm_pwd.Today", [] { return QDate::currentDate(); }};

    void BitBtn1Click();

    QLineEdit* Et_Pwd = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};
