// The relation dialogs of three platforms: TFrm_Rele_QNRS "关联试验项目" (4),
// TFrm_Rele_WQH_HTTP "设置" (37) and TFrm_Rele_32QMWFKJ "项目管理号设置" (32). Each
// shows the active test types in SG_XM with the platform's names or numbers of them
// and the platform's connection values in edits; the model says what each keeps
// where. Only the columns from 2 on can be typed into.
#pragma once

#include <QDialog>
#include <vector>

#include "main/platforms/relation_model.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

class TFrm_Rele : public QDialog {
    Q_OBJECT
public:
    // FormCreate (QNRS, QMWF) or FormShow (WQB): filled once.
    void Fill();
    // BitBtn1Click / Btn_saveClick.
    void SaveClick();

    QTableWidget* SG_XM = nullptr;
    std::vector<QLineEdit*> Edits; // in the order of the platform's edits
    QPushButton* SaveButton = nullptr; // BitBtn1 or Btn_save
    QPushButton* ExitButton = nullptr; // BitBtn2 or Btn_exit

protected:
    TFrm_Rele(RelationPlatform platform, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    RelationModel model_;

private:
    bool shown_ = false;
};

class TFrm_Rele_QNRS : public TFrm_Rele {
    Q_OBJECT
public:
    explicit TFrm_Rele_QNRS(QWidget* parent = nullptr);
};

class TFrm_Rele_WQH_HTTP : public TFrm_Rele {
    Q_OBJECT
public:
    explicit TFrm_Rele_WQH_HTTP(QWidget* parent = nullptr);
};

class TFrm_Rele_32QMWFKJ : public TFrm_Rele {
    Q_OBJECT
public:
    explicit TFrm_Rele_32QMWFKJ(QWidget* parent = nullptr);
};
