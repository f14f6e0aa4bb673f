// The calibration run window TFrm_SetAD ("标定/检定") and its start dialog
// TFrm_SetADParam ("标定参数"): the window shows the run engine's four point grids,
// the live values and the raw code, and drives the engine from its toolbar. The
// engine (calib_run.h) holds the state and talks to the controller.
#pragma once

#include <functional>
#include <QDialog>
#include <QTimer>

#include "main/link/calib.h"
#include "main/link/calib_run.h"

class QCheckBox;
class QCustomPlot;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

class TFrm_SetAD : public QDialog {
    Q_OBJECT
public:
    // What the window opens besides its own start dialog.
    struct Openers {
        std::function<void()> CalibPoints; // TFrm_AD
        std::function<void()> History;     // TFrm_History
        // The test type's settings of the live frames (decimals, dead band, extensometers).
        std::function<CalibFrameSettings()> FrameSettings;
    };

    TFrm_SetAD(ControllerWriter* writer, CalibRunEngine::Hooks hooks, Openers openers, QWidget* parent = nullptr);
    ~TFrm_SetAD() override;

    CalibRunEngine& Engine() { return engine_; }
    // Shows the engine's state (grids, enabled buttons).
    void SyncFromEngine();

    void Btn_startClick();
    void Btn_BDClick();
    void Btn_resetClick();
    void Btn_zeroClick();
    void Btn_CalcADClick();
    void Btn_saveClick();
    void Btn_print1Click();
    void Btn_NScloseClick();
    void CB_SelectBDChange(int index);

    QComboBox* CB_SelectBD = nullptr;
    QStackedWidget* PC_SetAD = nullptr;
    QTableWidget* SG_Load = nullptr;
    QTableWidget* SG_posi = nullptr;
    QTableWidget* SG_extn = nullptr;
    QTableWidget* SG_extn2 = nullptr;
    QLineEdit* Et_AD = nullptr;
    // The run chart: the running value against time.
    QCustomPlot* CT_JD = nullptr;
    QPushButton *Btn_start = nullptr, *Btn_end = nullptr, *Btn_reset = nullptr, *Btn_Mfast = nullptr,
                *Btn_Mlow = nullptr, *Btn_BD = nullptr, *Btn_up = nullptr, *Btn_down = nullptr,
                *Btn_pause = nullptr, *Btn_return = nullptr, *Btn_zero = nullptr, *Btn_CalcAD = nullptr,
                *Btn_modify = nullptr, *Btn_print1 = nullptr, *Btn_Hist = nullptr, *Btn_save = nullptr,
                *Btn_Sclose = nullptr, *Btn_NSclose = nullptr;
    QLabel* Lb_frames[6] = {};
    // The zero buttons of the load, position and extensometer frames (none on the rates).
    QPushButton* Btn_frameZero[6] = {};
    // Gear lists and buttons of load, position and extensometer 1.
    QComboBox* CB_DW[3] = {};
    QPushButton* GearButtons[3][11] = {};
    void GearCloseUp(int channel);
    QTimer TM_AD, TM_update, TM_BD, TM_QMZ;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    // Releasing the space bar in a grid during a run takes the point.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* GridOf(int channel) const;
    void UpdateFrames();
    void UpdateChart();
    void ZeroFrame(int index);

    CalibRunEngine engine_;
    Openers openers_;
    CalibFrames frames_;
    bool closing_ = false;
    int chartShown_ = 0;
};

class TFrm_SetADParam : public QDialog {
    Q_OBJECT
public:
    TFrm_SetADParam(CalibRunEngine& engine, QWidget* parent = nullptr);

    void CB_ADChange(int channel);
    void Btn_okClick();

    QComboBox* CB_AD = nullptr;
    QTableWidget* SG_AD = nullptr;
    QComboBox *CB_fast = nullptr, *CB_low = nullptr, *CB_dis = nullptr;
    QLabel *LB_fast = nullptr, *LB_low = nullptr, *LB_dis = nullptr;
    QWidget* Panel3 = nullptr;
    QRadioButton *RB_auto = nullptr, *RB_mod = nullptr;
    QCheckBox* CB_YSJ_Ctrl = nullptr;
    QPushButton *Btn_ok = nullptr, *Btn_cancel = nullptr;

private:
    CalibRunEngine& engine_;
};
