/*
 * Edits five background colours and stores them together when BitBtn1 is clicked. The constructor
 * builds one row per colour, wires the signals and then calls FormShow, which fills the rows from
 * LoadBackgroundColours. The text in the edits is the working value: a swatch click starts from it
 * and writes the pick back, and BitBtn1Click saves it. The swatches are a preview, painted when
 * colours are loaded and after a pick.
 */
#include "main/core/ui/ut_bgcolor.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/core/system_settings.h"
#include "main/core/ui/form_rows.h"

TFrm_BGColor::TFrm_BGColor(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_BGColor"));
    setWindowTitle(QStringLiteral("界面背景颜色"));
    PickColour = [this](const QColor& current) { return QColorDialog::getColor(current, this); };
    auto* g = new QGridLayout(this);
    // One index ties everything together: the object names, the labels, Edits, Swatches and the
    // position in the stored list must keep the same order.
    const char* edits[] = {"Et_Test", "Et_Mag", "Et_Report", "Et_UI", "Et_menu"};
    const char* swatches[] = {"CL_Test", "CL_Mag", "CL_report", "CL_UI", "CL_menu"};
    const QStringList labels = {QStringLiteral("试验界面："), QStringLiteral("试验管理："), QStringLiteral("查询报表："),
                                QStringLiteral("示窗区域："), QStringLiteral("菜单栏：")};
    for (int i = 0; i < 5; ++i) {
        g->addWidget(new QLabel(labels.at(i), this), i, 0);
        Edits[i] = new QLineEdit(this);
        Edits[i]->setObjectName(QString::fromLatin1(edits[i]));
        g->addWidget(Edits[i], i, 1);
        Swatches[i] = new QPushButton(this);
        Swatches[i]->setObjectName(QString::fromLatin1(swatches[i]));
        Swatches[i]->setFixedSize(40, 22);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // open a colour dialog.
        Swatches[i]->setAutoDefault(false);
        g->addWidget(Swatches[i], i, 2);
        connect(Swatches[i], &QPushButton::clicked, this, [this, i] { SwatchClick(i); });
    }
    // Kept as it always was: a button without an action.
    auto* restore = new QPushButton(QStringLiteral("还原到初始"), this);
    restore->hide();
    std::tie(BitBtn1, BitBtn2) = AddDialogButtons(this, g, 5, 1, "BitBtn1", QStringLiteral("确定"), "BitBtn2",
                                                  QStringLiteral("取消"));
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_BGColor::BitBtn1Click);
    FormShow();
}

void TFrm_BGColor::Paint(int index, const QString& text)
{
    // A channel that ParseColourText does not set stays at 255. The style sheet gets the #rrggbb
    // form, so 255, 0, 128 becomes "#ff0080".
    int r = 255, g = 255, b = 255;
    ParseColourText(text, r, g, b);
    Swatches[index]->setStyleSheet(QStringLiteral("background-color: %1;").arg(QColor(r, g, b).name()));
}

void TFrm_BGColor::FormShow()
{
    const QStringList colours = LoadBackgroundColours();
    for (int i = 0; i < 5; ++i) {
        // value(i) gives an empty string past the end of the list, so a short list is no
        // out-of-range access.
        Edits[i]->setText(colours.value(i));
        Paint(i, colours.value(i));
    }
}

void TFrm_BGColor::SwatchClick(int index)
{
    int r = 255, g = 255, b = 255;
    ParseColourText(Edits[index]->text(), r, g, b);
    // An unset hook counts like a cancelled dialog: the colour is invalid, and edit and swatch
    // stay as they are.
    const QColor chosen = PickColour ? PickColour(QColor(r, g, b)) : QColor();
    if (!chosen.isValid())
        return;
    const QString text = ColourText(chosen.red(), chosen.green(), chosen.blue());
    Edits[index]->setText(text);
    Paint(index, text);
}

void TFrm_BGColor::BitBtn1Click()
{
    QStringList colours;
    for (QLineEdit* e : Edits)
        colours << e->text().trimmed();
    SaveBackgroundColours(colours);
    accept();
}
