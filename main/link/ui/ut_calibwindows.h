// The calibration point comparison TFrm_AD ("标定点参数"), the controller parameters
// TFrm_CtrlParam ("控制器参数") and the calibration history TFrm_History
// ("标定历史数据查询"). Each shows its model (calib_compare.h, ctrl_params.h,
// calib_store.h) and calls it.
#pragma once

#include <functional>
#include <QDialog>

#include "main/link/calib_compare.h"
#include "main/link/ctrl_params.h"

class QComboBox;
class QPushButton;
class QTabWidget;
class QTableWidget;
class CalibRunEngine;

// Factory restores are for the service role; below it the operator is told so.
bool FactoryRestoreAllowed();

// The backup file dialogs: an INI file in SystemSet ("*.ini"; a name without "."
// gets ".ini"). Empty when the operator cancelled.
QString ChooseCalibFile(QWidget* parent, bool forSaving);

class TFrm_AD : public QDialog {
    Q_OBJECT
public:
    TFrm_AD(ControllerWriter* writer, QWidget* parent = nullptr, WaitWindowHooks wait = {});
    ~TFrm_AD() override;

    CalibCompareModel& Model() { return model_; }
    void Sync();
    void Btn_SaveClick();
    void Btn_RefreshClick();
    void Btn_defaultClick();

    QTabWidget* PC_AD = nullptr;
    QTableWidget* Loc[4] = {};
    QTableWidget* Equ[4] = {};
    QPushButton* MdEqu[4] = {};
    QPushButton* MdLoc[4] = {};
    QPushButton *Btn_Save = nullptr, *Btn_exit = nullptr, *Btn_MdyAllLoc = nullptr, *Btn_MdyAllEqu = nullptr,
                *Btn_Refresh = nullptr, *Btn_default = nullptr, *Btn_backup = nullptr, *Btn_restore = nullptr;
    // The file dialog of backup and restore (tests answer it).
    std::function<QString(bool forSaving)> ChooseFile;

private:
    ControllerWriter* writer_;
    CalibCompareModel model_;
    bool syncing_ = false;
};

class TFrm_CtrlParam : public QDialog {
    Q_OBJECT
public:
    TFrm_CtrlParam(ControllerWriter* writer, QWidget* parent = nullptr, WaitWindowHooks wait = {});
    ~TFrm_CtrlParam() override;

    CtrlParamModel& Model() { return model_; }
    // Runs after every save (whatever reached the controller).
    std::function<void()> Saved;
    void Sync();
    void CB_CtrlTypeChange(int page);
    // Opening the channel list: unsaved edits are offered for saving first.
    void CB_CtrlTypeDropDown();
    void Btn_saveClick();
    void Factory(int set);

    QComboBox* CB_CtrlType = nullptr;
    QTableWidget* SG_Ctrl = nullptr;
    QPushButton *Btn_LMdEqu = nullptr, *Btn_LMdLoc = nullptr, *Btn_MdyAllEqu = nullptr, *Btn_MdyAllLoc = nullptr,
                *Btn_repaint = nullptr, *Btn_Default0 = nullptr, *Btn_Default1 = nullptr, *Btn_Default3 = nullptr,
                *Btn_Default4 = nullptr, *Btn_save = nullptr, *Btn_close = nullptr, *Btn_backup = nullptr,
                *Btn_restore = nullptr;
    std::function<QString(bool forSaving)> ChooseFile;

private:
    ControllerWriter* writer_;
    CtrlParamModel model_;
    bool syncing_ = false;
};

class TFrm_History : public QDialog {
    Q_OBJECT
public:
    TFrm_History(ControllerWriter* writer, QWidget* parent = nullptr, WaitWindowHooks wait = {});

    void CB_SelectChange(int channel);
    void SG_BDDateSelect(int row);
    bool Btn_ReStoreClick();

    QComboBox* CB_Select = nullptr;
    QTableWidget* SG_BDDate = nullptr;
    QTableWidget* SG_BDList = nullptr;
    QPushButton *Btn_Restore = nullptr, *Btn_return = nullptr;

private:
    ControllerWriter* writer_;
    WaitWindowHooks wait_;
};
