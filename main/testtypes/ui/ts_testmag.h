// The test-management page (TS_testmag) of the main window: the current test type's
// identity, group defaults, shapes, extensometer rules, thresholds, yield and modulus
// settings and chart axes, with the tool bar that adds, deletes, recycles and lists
// test types and the buttons to the template, rounding and service dialogs.
#pragma once

#include <functional>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class PageHost;

class TTestMagPage : public QWidget {
    Q_OBJECT
public:
    explicit TTestMagPage(PageHost& main);

    // Page shown: reopens the current type and loads the page.
    void TS_testmagShow();
    void InitialTestMagParam();
    void SetTestMagParam();
    void EnableExpMagSave(bool on);

    // Tool bar and buttons.
    void Btn_ExpMag_saveClick();
    bool CheckExpParamValid();
    void Btn_ExpMag_DelClick();
    void Btn_ExpMag_MagClick();
    void Btn_ExpMag_setParamClick();
    void Btn_ExpMag_returnClick();
    // The template box filled again from the type's templates, the choice kept.
    void CB_ExpMag_DefModuleDropDown();

    // What the page's buttons open (bound by the composition root).
    std::function<void()> OpenAddTest, OpenRecycleBox, OpenTypeList, OpenTemplates, OpenModifyData;

    QTabWidget* PC_Testmag = nullptr;
    QTableWidget* SG_ExpMag_Type = nullptr;
    QComboBox* CB_ExpMag_DefModule = nullptr;
    QLineEdit* Et_ExpMag_DefCount = nullptr;
    QSpinBox* UD_sampleCount = nullptr;
    QCheckBox* CB_ExpMag_continue = nullptr;
    QCheckBox* CB_QMZ = nullptr;
    QLineEdit* Et_QMZ = nullptr;
    QComboBox* CB_ExpMag_DefShape = nullptr;
    QGroupBox* GB_shapeValues = nullptr;
    QLineEdit* Et_ExpMag_Value[3] = {};
    QLabel* Lb_ExpMag_Value[3] = {};
    QListWidget* LV_ExpMag_Shape = nullptr;
    QCheckBox* CB_Exten = nullptr;
    QCheckBox* CB_Exten2d = nullptr;
    QRadioButton* RB_HMZC = nullptr;
    QRadioButton* RB_QFZC = nullptr;
    QRadioButton* RB_ZDLZC = nullptr;
    QComboBox* CB_ZDLZC_Down = nullptr;
    QCheckBox* CB_Module2 = nullptr;
    QCheckBox* CB_ExpMag_curve = nullptr;
    QLineEdit* Et_ExpMag_curve = nullptr;
    QComboBox* CB_ExpMag_FeValue = nullptr;
    QComboBox* CB_ExpMag_FeMode = nullptr;
    QComboBox* CB_ExpMag_X[4] = {};
    QComboBox* CB_ExpMag_Y[4] = {};
    QPushButton* Btn_ExpMag_add = nullptr;
    QPushButton* Btn_ExpMag_Mag = nullptr;
    QPushButton* Btn_ExpMag_Del = nullptr;
    QPushButton* Btn_ExpMag_recyle = nullptr;
    QPushButton* Btn_ExpMag_save = nullptr;
    QPushButton* Btn_ExpMag_return = nullptr;
    QPushButton* Btn_del_shape = nullptr;
    QPushButton* Btn_ModifyData = nullptr;
    QPushButton* Btn_ExpMag_setParam = nullptr;
    QLineEdit* Et_PauseFunc = nullptr;
    QLabel* LB_ysj_title = nullptr;
    QLabel* Lb_title = nullptr;
    QGroupBox* GB_TXML = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Edit(const char* name) const;
    void BuildBase(QWidget* sheet);
    void BuildParams(QWidget* sheet);
    void BuildCurve(QWidget* sheet);
    void ShowShape(const QString& shape);
    void StoreShownShape();
    void ShapeItemChanged(int row);
    void FillModules();
    void WatchEdits();
    void WatchLeavingEdits();
    bool RunSave();

    PageHost& main_;
    QWidget* groups_[12] = {};
    QString shapeEditName_;
    bool loading_ = false;
};
