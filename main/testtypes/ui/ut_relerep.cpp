/*
 * Links each active test type to a report template file and sets whether reports print the curve.
 * The constructor fills the grid from the type list database and reads the links from the
 * ReleReport section of the report setup ini, keyed by type name. Pressing a row moves the select
 * button to it, and the chosen file name goes into that row's cell. Nothing reaches the ini files
 * until Save, which writes all rows and the curve flag.
 */
#include "main/testtypes/ui/ut_relerep.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/db.h"
#include "platform/ini.h"

namespace {

const QString kRele = QStringLiteral("ReleReport");
constexpr int kPathCol = 2;

// Works on a copy, as replace changes the string in place. The folder name is appended directly,
// so the path must end with a separator: "D:\app\" gives "D:/app/templet/".
QString TempletFolder()
{
    return QString(PathInfo.sBinPath).replace(u'\\', u'/') + QStringLiteral("templet/");
}

} // namespace

TFrm_ReleRep::TFrm_ReleRep(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_ReleRep"));
    setWindowTitle(QStringLiteral("设置报表关联"));
    resize(560, 380);
    auto* lay = new QVBoxLayout(this);
    SG_List = new QTableWidget(0, 3, this);
    SG_List->setObjectName(QStringLiteral("SG_List"));
    SG_List->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("试验类型名称"), QStringLiteral("报表路径")});
    SG_List->verticalHeader()->hide();
    SG_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_List->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_List->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_List->horizontalHeader()->setSectionResizeMode(kPathCol, QHeaderView::Stretch);
    SG_List->setColumnWidth(0, 50);
    SG_List->setColumnWidth(1, 180);
    lay->addWidget(SG_List);
    // The button sits beside the row pressed last, just right of its template cell.
    Btn_select = new QPushButton(QStringLiteral("指定报表"), SG_List->viewport());
    Btn_select->setObjectName(QStringLiteral("Btn_select"));
    Btn_select->hide();
    CB_PrintCurve = new QCheckBox(QStringLiteral("  报表中打印曲线图"), this);
    CB_PrintCurve->setObjectName(QStringLiteral("CB_PrintCurve"));
    lay->addWidget(CB_PrintCurve);
    auto* row = new QHBoxLayout;
    Btn_save = new QPushButton(QStringLiteral("保存"), this);
    Btn_save->setObjectName(QStringLiteral("Btn_save"));
    Btn_exit = new QPushButton(QStringLiteral("退出"), this);
    Btn_exit->setObjectName(QStringLiteral("Btn_exit"));
    // Keeps Enter from pressing Save or Exit.
    for (QPushButton* b : {Btn_save, Btn_exit}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    lay->addLayout(row);
    // Connected to the press rather than the click, so the button appears as soon as the mouse
    // goes down on a row.
    connect(SG_List, &QTableWidget::cellPressed, this, [this](int r, int) { placeSelectButton(r); });
    connect(Btn_select, &QPushButton::clicked, this, &TFrm_ReleRep::Btn_selectClick);
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_ReleRep::Btn_saveClick);
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);

    const plat::IniFile setup(ReportSetupIniPath());
    // If the query fails, the message is shown and the dialog still opens with the rows read so
    // far.
    try {
        QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select * from ExpTypeList where deletesign = 0 and "
                                                              "IsActive = 1 order by showOrder"));
        while (q.next()) {
            const QString name = q.value(QStringLiteral("ExpName")).toString();
            const int r = SG_List->rowCount();
            SG_List->insertRow(r);
            SG_List->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
            SG_List->setItem(r, 1, new QTableWidgetItem(name));
            // A type without a link gets an empty cell rather than none. placeSelectButton and
            // Btn_saveClick use the items of this column without a null check.
            SG_List->setItem(r, kPathCol, new QTableWidgetItem(setup.readString(kRele, name, QString())));
        }
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
    }
    // The curve flag lives in the current parameter ini, not in the setup ini that holds the
    // links.
    CB_PrintCurve->setChecked(
        plat::IniFile(CurExpParamIniPath()).readBool(QStringLiteral("BaseParam"), QStringLiteral("PrintCurve"), false));
}

// Makes the pressed row current first, because Btn_selectClick finds its row through currentRow.
void TFrm_ReleRep::placeSelectButton(int row)
{
    SG_List->setCurrentCell(row, kPathCol);
    // The rectangle is in viewport coordinates, and the button is a child of the viewport, so the
    // two fit without conversion.
    const QRect cell = SG_List->visualItemRect(SG_List->item(row, kPathCol));
    // Inside the grid the cell's right edge is the grid's: the button overlaps the
    // cell's end rather than falling outside the visible area.
    const int x = std::min(cell.right() + 3, SG_List->viewport()->width() - 73);
    Btn_select->setGeometry(x, cell.top(), 73, cell.height());
    Btn_select->show();
    Btn_select->raise();
    Btn_select->setFocus();
}

void TFrm_ReleRep::Btn_selectClick()
{
    const int row = SG_List->currentRow();
    if (row < 0 || !SG_List->item(row, 1) || SG_List->item(row, 1)->text().trimmed().isEmpty())
        return;
    const QString file = Prompt()->OpenFileName(QStringLiteral("指定报表"), TempletFolder(), QStringLiteral("*.tsr"));
    // No file name means no choice, and the row keeps its link.
    if (file.isEmpty())
        return;
    QString name = file;
    name.replace(u'\\', u'/');
    // The folder is dropped and the bare name stored, so "D:/app/templet/a.tsr" becomes "a.tsr".
    // Without a slash lastIndexOf gives -1 and the whole text is kept.
    SG_List->item(row, kPathCol)->setText(name.mid(name.lastIndexOf(u'/') + 1));
}

void TFrm_ReleRep::Btn_saveClick()
{
    plat::IniFile setup(ReportSetupIniPath());
    bool ok = true;
    // The write stands before "&& ok" on purpose: the other way round, one failure would skip the
    // writes of all later rows. Empty links are written too, so the ini matches the grid.
    for (int r = 0; r < SG_List->rowCount(); ++r)
        ok = setup.writeString(kRele, SG_List->item(r, 1)->text(), SG_List->item(r, kPathCol)->text()) && ok;
    ok = plat::IniFile(CurExpParamIniPath())
             .writeInteger(QStringLiteral("BaseParam"), QStringLiteral("PrintCurve"), CB_PrintCurve->isChecked() ? 1 : 0)
         && ok;
    // The dialog stays open after a failure, so Save can be tried again; the writes that succeeded
    // are not undone.
    if (!ok) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("报表关联未能全部保存，请检查文件是否可写！"), 1);
        return;
    }
    accept();
}

// Blocks until the dialog is closed; the outcome is not passed on to the caller.
void OpenReleRepDialog(QWidget* parent)
{
    TFrm_ReleRep dlg(parent);
    dlg.exec();
}
