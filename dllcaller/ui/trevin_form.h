// TForm_Trevin: the example caller's one window. It leads through the steps of a test
// driven through the machine-control library umc_dll.so, loaded from the program's
// folder: start the main program, initialise the library, send the control stages,
// start, end and read the results, with the live values and a force–time chart.
#pragma once

#include <optional>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "dllcaller/force_time_chart.h"
#include "dllcaller/umc_library.h"

class CurveChart;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TForm_Trevin : public QWidget {
    Q_OBJECT
public:
    // `folder` holds umc_dll.so and setup.ini: the program's own folder.
    explicit TForm_Trevin(const QString& folder, QWidget* parent = nullptr);
    ~TForm_Trevin() override;

    void FormShow();
    void Btn_SetClick();
    void Button3Click();
    void Button1Click();
    void Button8Click();
    void Btn_saveClick();
    void Button4Click();
    void Button2Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button10Click();
    void Timer2Timer();
    void FormClose();

    QTimer& Timer2() { return timer2_; }
    const ForceTimeChart& Chart() const { return chart_; }
    QString LibraryPath() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Build();
    // The export `name` of the loaded library, or null after the box "功能无效" with
    // the caption `title`.
    template <class F>
    F* Need(const char* name, const QString& title = QString());
    // The number in `edit`, or nothing after a conversion message.
    std::optional<float> Number(QLineEdit* edit);
    void ShowReturn(int value);
    void ShowReturn(float value);
    bool SendState(int command, bool showResult);
    QString IniPath() const;

    QString folder_;
    QString exePath_;
    UmcLibrary lib_;
    QElapsedTimer clock_;
    ForceTimeChart chart_;
    QTimer timer2_;
    bool shown_ = false;

    QLineEdit* Et_path;
    QPushButton *Btn_Set, *Button3, *Button1, *Button8, *Btn_save;
    QLabel* Label1;
    QComboBox *CB_one, *CB_two, *CB_three;
    QLineEdit *Et_one, *Et_two, *Et_three, *Et_mj;
    QGroupBox* GB_tm;
    QCheckBox* CheckBox_tm;
    QLineEdit *Edit_sd, *Edit_gd, *Edit_dd;
    QLineEdit *Et_XQFQJ, *Et_SQFQJ, *Et_XQFL, *Et_XQFQD, *Et_SQFL, *Et_SQFQD, *Et_ZDL, *Et_KLQD;
    QLineEdit *Et_press, *Et_posi, *Et_Extn, *Et_Return;
    QPushButton *Button4, *Button6, *Button10, *Button5, *Button2, *Button7;
    CurveChart* CT_1;
    QPlainTextEdit* Memo1;
};
