/*
 * A dialog copies test groups from another installation's folder into this one, one ticked test
 * type at a time. Building the window fills the list of active types; clicking a type previews the
 * source's groups, and the import button walks the ticked types. The import runs inside the
 * button's handler and lets events through from its callbacks, so the window still answers while
 * it works. Two flags tie this together: running_ tells the other handlers that an import is on
 * the stack, and importCancel_ carries their stop request back to the loop.
 */
#include "main/records/ui/ut_inputdata.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/import_data.h"

namespace {
// Both captions belong to Btn_input, which starts and stops the import; the click decides by
// running_, not by the caption.
const QString kStart = QStringLiteral("导入所选试验数据");
const QString kStop = QStringLiteral("停止导入");
} // namespace

TFrm_inputData::TFrm_inputData(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_inputData"));
    setWindowTitle(QStringLiteral("导入其他软件中的数据"));
    resize(900, 600);
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("请选择要导入的软件位置："), this));
    Et_path = new QLineEdit(this);
    Et_path->setObjectName(QStringLiteral("Et_path"));
    top->addWidget(Et_path, 1);
    Btn_OpenPath = new QPushButton(QStringLiteral("选择要导入的目录"), this);
    Btn_OpenPath->setObjectName(QStringLiteral("Btn_OpenPath"));
    top->addWidget(Btn_OpenPath);
    lay->addLayout(top);

    auto* mid = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    CB_all = new QCheckBox(QStringLiteral("全选"), this);
    CB_all->setObjectName(QStringLiteral("CB_all"));
    left->addWidget(CB_all);
    LV_CurExp = new QTreeWidget(this);
    LV_CurExp->setObjectName(QStringLiteral("LV_CurExp"));
    LV_CurExp->setRootIsDecorated(false);
    LV_CurExp->setHeaderLabels({QStringLiteral("  序号"), QStringLiteral("试验类型名称"), QStringLiteral("文件夹名")});
    left->addWidget(LV_CurExp);
    mid->addLayout(left, 1);
    LV_Data = new QTreeWidget(this);
    LV_Data->setObjectName(QStringLiteral("LV_Data"));
    LV_Data->setRootIsDecorated(false);
    LV_Data->setHeaderLabels({QStringLiteral(" 序号"), QStringLiteral("试验组号"), QStringLiteral("数量"), QStringLiteral("试验时间"),
                              QStringLiteral("试验人"), QStringLiteral("文件名")});
    mid->addWidget(LV_Data, 2);
    lay->addLayout(mid, 2);

    MM1 = new QPlainTextEdit(this);
    MM1->setObjectName(QStringLiteral("MM1"));
    MM1->setReadOnly(true);
    lay->addWidget(MM1, 1);
    PB_in = new QProgressBar(this);
    PB_in->setObjectName(QStringLiteral("PB_in"));
    PB_in->setRange(0, 100);
    lay->addWidget(PB_in);
    auto* cmds = new QHBoxLayout;
    cmds->addStretch();
    Btn_input = new QPushButton(kStart, this);
    Btn_input->setObjectName(QStringLiteral("Btn_input"));
    Btn_close = new QPushButton(QStringLiteral("退出"), this);
    Btn_close->setObjectName(QStringLiteral("Btn_close"));
    cmds->addWidget(Btn_input);
    cmds->addWidget(Btn_close);
    lay->addLayout(cmds);

    connect(Btn_OpenPath, &QPushButton::clicked, this, &TFrm_inputData::Btn_OpenPathClick);
    connect(Btn_input, &QPushButton::clicked, this, &TFrm_inputData::Btn_inputClick);
    connect(Btn_close, &QPushButton::clicked, this, [this] {
        // A running import is asked to stop first; the window closes once it has.
        if (running_) {
            importCancel_ = true;
            return;
        }
        reject();
    });
    // Ticking a row's box is a click on the row as well, so it also loads that type's preview.
    connect(LV_CurExp, &QTreeWidget::itemClicked, this, [this] { LV_CurExpClick(); });
    connect(CB_all, &QCheckBox::clicked, this, [this](bool on) {
        for (int i = 0; i < LV_CurExp->topLevelItemCount(); ++i)
            LV_CurExp->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    });
    // Comes last because it fills the lists created above; it runs once for each window built.
    FormShow();
}

// Escape and the title bar's close button also end up here through reject(), so a running import
// turns every one of these ways out into a stop request. Without this the dialog would be
// dismissed while the import handler is still on the stack and writing to its widgets.
void TFrm_inputData::done(int r)
{
    if (running_) {
        importCancel_ = true;
        return;
    }
    QDialog::done(r);
}

// Lists the types that are active and not deleted, in their display order. If the database can't
// be read the operator gets a message; an empty list then makes Btn_inputClick return before it
// starts.
void TFrm_inputData::FormShow()
{
    LV_CurExp->clear();
    LV_Data->clear();
    try {
        QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select * from ExpTypeList where deletesign = 0 and IsActive = 1 "
                                                              "order by showOrder"));
        int n = 0;
        while (q.next()) {
            // Columns 1 and 2 are read back later: the preview and the import pass the type name
            // and the folder name from here to SourceTypeFolder.
            auto* item = new QTreeWidgetItem(LV_CurExp, {QString::number(++n), FieldText(q, QStringLiteral("ExpName")),
                                                         FieldText(q, QStringLiteral("DirName"))});
            item->setCheckState(0, Qt::Unchecked);
        }
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), QString::fromUtf8(e.what()), 1);
    }
}

// Writes the trimmed root back into the edit, because the checks and the reads take the path from
// there. The path can also be typed by hand, so each handler calls this before using it.
void TFrm_inputData::TrimPathSlash()
{
    Et_path->setText(TrimImportRoot(Et_path->text()));
}

// An empty problem text means the source passed; any other text is shown to the operator and the
// caller has to give up.
bool TFrm_inputData::SourceChecks(bool database)
{
    const QString problem = ImportSourceProblem(Et_path->text(), database);
    if (problem.isEmpty())
        return true;
    Prompt()->SetTitleStr(QStringLiteral("提  示"), problem, 1);
    return false;
}

// Callers round their steps up, so the sum can pass 100 and is capped here.
void TFrm_inputData::Advance(int points)
{
    PB_in->setValue(qMin(100, PB_in->value() + points));
}

void TFrm_inputData::AddLog(const QString& text)
{
    MM1->appendPlainText(text);
}

void TFrm_inputData::Btn_OpenPathClick()
{
    const QString dir = Prompt()->ExistingFolder(QStringLiteral("请选择需要导入的Xovan万能机软件安装的根目录："), Et_path->text());
    // A cancelled choice keeps the path entered before.
    if (dir.isEmpty())
        return;
    Et_path->setText(dir);
    TrimPathSlash();
}

// Only previews: it reads the source's groups of the clicked type into LV_Data and changes neither
// ticks nor stored data. A failed source check leaves the bar at 0 and the previous preview in
// place.
void TFrm_inputData::LV_CurExpClick()
{
    TrimPathSlash();
    PB_in->setValue(0);
    if (!SourceChecks(true))
        return;
    PB_in->setValue(5);
    QTreeWidgetItem* item = LV_CurExp->currentItem();
    if (!item)
        return;
    LV_Data->clear();
    try {
        const QString root = Et_path->text();
        const QString dir = SourceTypeFolder(root, item->text(1), item->text(2));
        AddLog(QStringLiteral("选择的试验目录名：") + dir);
        PB_in->setValue(15);
        // An empty folder name means the source has no match for this type; that is logged and the
        // preview stays empty.
        if (dir.isEmpty()) {
            AddLog(QStringLiteral("选择的") + item->text(1) + QStringLiteral("无效"));
        } else {
            const QList<SourceGroup> groups = SourceGroups(root, dir);
            int n = 0;
            for (const SourceGroup& g : groups) {
                // The bar stands at 15 here, so 85 points are left. With 20 groups each adds 85 /
                // 20 + 1 = 5; with more than 85 the division gives 0 and the + 1 still moves the
                // bar.
                Advance(85 / int(groups.size()) + 1);
                new QTreeWidgetItem(LV_Data, {QString::number(++n), g.seriesName, g.sampleTotal, g.expDate, g.userName,
                                              g.seriesID});
            }
        }
    } catch (const AppError& e) {
        AddLog(QString::fromUtf8(e.what()));
    }
    PB_in->setValue(100);
}

void TFrm_inputData::Btn_inputClick()
{
    // A second click arrives while the first call is still in its loop, through processEvents. It
    // only raises the flag; the first call sees it, leaves the loop and puts the controls back.
    if (running_) {
        Btn_input->setText(kStart);
        importCancel_ = true;
        return;
    }
    TrimPathSlash();
    PB_in->setValue(0);
    // This check comes before the log is cleared, so a bad path doesn't cost the operator the last
    // import's log.
    if (!SourceChecks(false))
        return;
    PB_in->setValue(5);
    MM1->clear();
    if (!SourceChecks(true) || LV_CurExp->topLevelItemCount() == 0)
        return;
    // Has to be set before the first processEvents, or a click let through there would start a
    // second import inside this one.
    running_ = true;
    importCancel_ = false;
    Btn_input->setText(kStop);
    // Events are handled during the run, so the path and the type list are locked: a click on a
    // type would reset the bar and load a preview in the middle of the import. The casts give the
    // braced list one common element type.
    for (QWidget* w : {static_cast<QWidget*>(Et_path), static_cast<QWidget*>(Btn_OpenPath), static_cast<QWidget*>(LV_CurExp)})
        w->setEnabled(false);
    // Each listed type gets an equal part of the 95 points left, rounded up: 4 types give 95 / 4 +
    // 1 = 24. The count can't be zero here, as an empty list returned above.
    const int share = 95 / LV_CurExp->topLevelItemCount() + 1;
    ImportFeedback fb;
    fb.log = [this](const QString& t) { AddLog(t); };
    fb.advance = [this](int p) { Advance(p); };
    // Asking for the stop flag first handles waiting events, since the click that sets it could
    // not arrive otherwise.
    fb.stopRequested = [this] {
        QApplication::processEvents();
        return importCancel_;
    };
    const QString root = Et_path->text();
    bool stopped = false;
    for (int i = 0; i < LV_CurExp->topLevelItemCount() && !stopped; ++i) {
        QTreeWidgetItem* item = LV_CurExp->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        QString dir;
        try {
            dir = SourceTypeFolder(root, item->text(1), item->text(2));
        } catch (const AppError& e) {
            AddLog(item->text(2) + QStringLiteral("导入异常：") + QString::fromUtf8(e.what()));
        }
        AddLog(QStringLiteral("=======================") + item->text(1) + QStringLiteral("================================"));
        // Catches a stop asked for between two types before the next one is begun.
        if (fb.stopRequested()) {
            stopped = true;
            break;
        }
        // False from ImportTestType counts as stopped: the remaining types are left out and no
        // completion is logged.
        stopped = !ImportTestType(root, dir, item->text(2), fb, share);
        QApplication::processEvents();
    }
    if (!stopped) {
        // Unticked types have a share too but are skipped, so the bar may still be short of the
        // end.
        PB_in->setValue(100);
        AddLog(QStringLiteral("导入完成"));
    }
    for (QWidget* w : {static_cast<QWidget*>(Et_path), static_cast<QWidget*>(Btn_OpenPath), static_cast<QWidget*>(LV_CurExp)})
        w->setEnabled(true);
    Btn_input->setText(kStart);
    running_ = false;
}
