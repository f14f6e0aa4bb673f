// The background colours (TFrm_BGColor): five colours of [BGColor], each with its
// edit and swatch; a click on a swatch picks a colour.
#pragma once

#include <array>
#include <functional>
#include <QColor>
#include <QDialog>
#include "main/core/hook.h"

class QLineEdit;
class QPushButton;

class TFrm_BGColor : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_BGColor(QWidget* parent = nullptr);

    // The colour dialog CD_BG: an invalid colour means none was chosen.
    Hook<QColor(const QColor& current)> PickColour{"TFrm_BGColor.PickColour"};

    void FormShow();
    void SwatchClick(int index); // CL_TestClick ... CL_menuClick
    void BitBtn1Click();

    std::array<QLineEdit*, 5> Edits{};     // Et_Test, Et_Mag, Et_Report, Et_UI, Et_menu
    std::array<QPushButton*, 5> Swatches{}; // CL_Test, CL_Mag, CL_report, CL_UI, CL_menu
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    void Paint(int index, const QString& text);
};
