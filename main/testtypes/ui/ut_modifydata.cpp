/*
 * Edits the rounding rule of one parameter of the current test type as a list of intervals, each
 * with its own step. Choosing a parameter turns its stored rule text into tree rows, and selecting
 * a row copies it into the edits, which stay locked until Add or Edit opens them. Save composes
 * the edits with the tree rows into a new rule, shows it in the tree and writes it; Delete writes
 * at once. The tree is the working copy, since every write builds the rule text from its rows, and
 * mode_ with editIndex_ tells Save what is under way.
 */
#include "main/testtypes/ui/ut_modifydata.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/rounding/rounding.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_rules.h"
#include "main/core/ui/named.h"

namespace {


} // namespace

TFrm_modifyData::TFrm_modifyData(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_modifyData"));
    setWindowTitle(QStringLiteral("设置数据修约"));
    auto* g = new QGridLayout(this);
    Lb_type = Named(new QLabel(QStringLiteral("修约的试验类型：") + CurExpType.ExpName, this), "Lb_type");
    g->addWidget(Lb_type, 0, 0, 1, 2);
    Lb_List = Named(new QListWidget(this), "Lb_List");
    g->addWidget(Lb_List, 1, 0, 3, 1);
    GB_main = Named(new QGroupBox(this), "GB_main");
    auto* m = new QGridLayout(GB_main);
    LV_XYList = Named(new QTreeWidget(GB_main), "LV_XYList");
    LV_XYList->setHeaderLabels({QStringLiteral("修约范围"), QStringLiteral("修约参数")});
    LV_XYList->setRootIsDecorated(false);
    m->addWidget(LV_XYList, 0, 0, 1, 4);
    CB_Down = Named(new QCheckBox(QStringLiteral("包含下限值"), GB_main), "CB_Down");
    CB_Up = Named(new QCheckBox(QStringLiteral("包含上限值"), GB_main), "CB_Up");
    Et_down = Named(new QLineEdit(GB_main), "Et_down");
    Et_Up = Named(new QLineEdit(GB_main), "Et_Up");
    Et_Value = Named(new QLineEdit(GB_main), "Et_Value");
    m->addWidget(new QLabel(QStringLiteral("修约范围：")), 1, 0);
    m->addWidget(Et_down, 1, 1);
    m->addWidget(new QLabel(QStringLiteral("~")), 1, 2);
    m->addWidget(Et_Up, 1, 3);
    m->addWidget(CB_Down, 2, 1);
    m->addWidget(CB_Up, 2, 3);
    m->addWidget(new QLabel(QStringLiteral("修约间隔：")), 3, 0);
    m->addWidget(Et_Value, 3, 1);
    g->addWidget(GB_main, 1, 1);
    auto* buttons = new QHBoxLayout;
    Btn_Add = Named(new QPushButton(QStringLiteral("增加"), this), "Btn_Add");
    Btn_del = Named(new QPushButton(QStringLiteral("删除"), this), "Btn_del");
    Btn_save = Named(new QPushButton(QStringLiteral("保存"), this), "Btn_save");
    Btn_Edit = Named(new QPushButton(QStringLiteral("修改"), this), "Btn_Edit");
    BitBtn1 = Named(new QPushButton(QStringLiteral("退出"), this), "BitBtn1");
    // Without auto-default, Enter in one of the edits does not press a button and so cannot add or
    // delete by accident.
    for (QPushButton* b : {Btn_Add, Btn_del, Btn_save, Btn_Edit, BitBtn1}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    g->addLayout(buttons, 2, 1);
    auto* note = Named(new QPlainTextEdit(this), "Memo1");
    note->setReadOnly(true);
    note->setPlainText(QStringLiteral("注意:\n1.修约的上下限值为空时，表示该上下限没有限制。\n2.修约范围之间不能重叠。\n"
                                      "3.如果需保留小数位，则修约间隔设置为1、0.1、\n0.01、0.001…分别表示小数保留0位、1位、2位、3\n位…"));
    g->addWidget(note, 3, 1);
    // Save wakes up on textEdited and clicked, which Qt emits for user input but not for setText
    // or setChecked, so filling the edits from a row does not count as a change.
    Btn_save->setEnabled(false);
    // Bounds and steps are plain unsigned decimals: no sign, no exponent, one point.
    const QRegularExpression number(QStringLiteral("[0-9]*\\.?[0-9]*"));
    for (QLineEdit* e : {Et_down, Et_Up, Et_Value}) {
        e->setValidator(new QRegularExpressionValidator(number, e));
        connect(e, &QLineEdit::textEdited, this, [this] { Btn_save->setEnabled(true); });
    }
    for (QCheckBox* c : {CB_Down, CB_Up})
        connect(c, &QCheckBox::clicked, this, [this] { Btn_save->setEnabled(true); });
    // These connections must exist before the list is filled: setCurrentRow(0) below relies on
    // them to load the first parameter and its first interval.
    connect(Lb_List, &QListWidget::currentRowChanged, this, &TFrm_modifyData::Lb_ListClick);
    connect(LV_XYList, &QTreeWidget::itemSelectionChanged, this, &TFrm_modifyData::LV_XYListClick);
    connect(LV_XYList, &QTreeWidget::itemDoubleClicked, this, [this] { Btn_EditClick(); });
    connect(Btn_Add, &QPushButton::clicked, this, &TFrm_modifyData::Btn_AddClick);
    connect(Btn_Edit, &QPushButton::clicked, this, &TFrm_modifyData::Btn_EditClick);
    connect(Btn_del, &QPushButton::clicked, this, &TFrm_modifyData::Btn_delClick);
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_modifyData::Btn_saveClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    // A rule without a shape, or with the shape 无关, is listed by its bare name; others read
    // name-----shape. Lb_ListClick and SaveToDb split this text again, so the display format is
    // also the key.
    for (const ModifyRule& r : CurExpType.lModifyList)
        Lb_List->addItem(r.Shape == QStringLiteral("无关") || r.Shape.isEmpty() ? r.ParamName
                                                                             : r.ParamName + QStringLiteral("-----") + r.Shape);
    // A type with no rules yet offers its user and result parameters instead, so that a first rule
    // can be made.
    if (Lb_List->count() == 0 && QFileInfo::exists(TypeDb.ExpParam)) {
        try {
            QSqlQuery q = RunSql(TypeDb.ExpParam,
                                 QStringLiteral("select distinct ParamName from Exp_std_params where paramPosition = 1 and "
                                                "(ParamType = '用户参数' or ParamType = '结果参数') order by ParamName"));
            while (q.next())
                Lb_List->addItem(q.value(0).toString().trimmed());
        } catch (const AppError& e) {
            Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
        }
    }
    if (Lb_List->count() > 0)
        Lb_List->setCurrentRow(0);
    // Needed even after the first row was selected, because a parameter without intervals never
    // reaches LV_XYListClick, which locks the edits otherwise.
    SetRuleEditsEnabled(false);
}

std::vector<RuleRow> TFrm_modifyData::Rows() const
{
    std::vector<RuleRow> rows;
    for (int i = 0; i < LV_XYList->topLevelItemCount(); ++i)
        rows.push_back({LV_XYList->topLevelItem(i)->text(0), LV_XYList->topLevelItem(i)->text(1)});
    return rows;
}

void TFrm_modifyData::ShowRows(const std::vector<RuleRow>& rows)
{
    LV_XYList->clear();
    for (const RuleRow& r : rows)
        new QTreeWidgetItem(LV_XYList, {r.range, r.step});
}

void TFrm_modifyData::SetRuleEditsEnabled(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(CB_Down), static_cast<QWidget*>(CB_Up), static_cast<QWidget*>(Et_down),
                       static_cast<QWidget*>(Et_Up), static_cast<QWidget*>(Et_Value)})
        w->setEnabled(on);
}

void TFrm_modifyData::ClearEdits()
{
    Et_down->clear();
    Et_Up->clear();
    Et_Value->clear();
    CB_Down->setChecked(false);
    CB_Up->setChecked(false);
}

// Runs on each change of the current parameter; row is -1 when there is none. The group box title
// set here is what Btn_AddClick tests to see that a parameter has been chosen.
void TFrm_modifyData::Lb_ListClick(int row)
{
    LV_XYList->clear();
    if (row < 0)
        return;
    const QString entry = Lb_List->item(row)->text();
    GB_main->setTitle(entry);
    QString name, shape;
    SplitRuleEntry(entry, name, shape);
    // An empty shape also matches 无关, since both are listed by the bare name. ShowRows replaces
    // the tree, so if several rules match, the last one is shown.
    for (const ModifyRule& r : CurExpType.lModifyList)
        if (r.ParamName == name && (r.Shape == shape || (r.Shape.isEmpty() && shape == QStringLiteral("无关"))))
            ShowRows(RuleTextToRows(r.RuleText));
    // Selecting the first interval fills the edits through itemSelectionChanged.
    if (LV_XYList->topLevelItemCount() > 0)
        LV_XYList->setCurrentItem(LV_XYList->topLevelItem(0));
}

// Takes the interval text apart by position. For "(10~20]" the "(" clears CB_Down and the missing
// ")" ticks CB_Up; the tilde is at 3, so mid(1, 2) gives "10" and mid(4, 2) gives "20". An open
// side, as in "(~20]", gives an empty edit.
void TFrm_modifyData::LV_XYListClick()
{
    QTreeWidgetItem* it = LV_XYList->currentItem();
    if (!it)
        return;
    const QString r = it->text(0);
    const int tilde = r.indexOf(QLatin1Char('~'));
    CB_Down->setChecked(!r.contains(QLatin1Char('(')));
    CB_Up->setChecked(!r.contains(QLatin1Char(')')));
    Et_down->setText(tilde > 0 ? r.mid(1, tilde - 1) : QString());
    Et_Up->setText(tilde >= 0 ? r.mid(tilde + 1, r.size() - tilde - 2) : QString());
    Et_Value->setText(it->text(1).trimmed());
    Btn_del->setEnabled(true);
    // Selecting a row is for viewing: the edits are locked and Save is off until Edit or Add is
    // pressed.
    SetRuleEditsEnabled(false);
    Btn_save->setEnabled(false);
}

// Remembers the row's position, which ComposeRule later gets as the interval being edited. Save
// stays as it was until the user changes a value.
void TFrm_modifyData::Btn_EditClick()
{
    QTreeWidgetItem* it = LV_XYList->currentItem();
    if (!it)
        return;
    SetRuleEditsEnabled(true);
    editIndex_ = LV_XYList->indexOfTopLevelItem(it);
    mode_ = 2;
}

void TFrm_modifyData::Btn_AddClick()
{
    if (GB_main->title().isEmpty()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("请先选择一个参数名称！"), 1);
        return;
    }
    SetRuleEditsEnabled(true);
    ClearEdits();
    mode_ = 1;
    // -1 stands for no existing row, as the new interval is not in the tree until Save accepts it.
    editIndex_ = -1;
}

void TFrm_modifyData::Btn_delClick()
{
    QTreeWidgetItem* it = LV_XYList->currentItem();
    if (!it) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("请选择要删除的项！"), 1);
        return;
    }
    // The text checked is that of Et_Value, which selecting a row fills with the row's step.
    if (!CheckModifyParamValue(Et_Value->text())) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("修约数据有错误！"), 1);
        return;
    }
    // Deleting the item also takes it out of the tree. This has to come before SaveToDb, which
    // collects the rows that are left, and the pointer must not be used afterwards.
    delete it;
    SaveToDb();
    ClearEdits();
    SetRuleEditsEnabled(false);
    editIndex_ = -1;
    mode_ = 3;
}

// Writes all tree rows as the rule of the chosen parameter and shape. It reports a database error
// itself, so callers need no message of their own; false means that nothing was chosen or the
// write failed.
bool TFrm_modifyData::SaveToDb()
{
    QListWidgetItem* chosen = Lb_List->currentItem();
    if (!chosen)
        return false;
    QString name, shape;
    SplitRuleEntry(chosen->text(), name, shape);
    try {
        SaveRuleText(name, shape, RowsToRuleText(Rows()));
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
        return false;
    }
    return true;
}

void TFrm_modifyData::Btn_saveClick()
{
    // After a deletion Save writes the remaining rows once more. The mode then becomes -1, which
    // the next test turns away until Add or Edit starts something new.
    if (mode_ == 3) {
        SaveToDb();
        mode_ = -1;
        return;
    }
    if (mode_ != 1 && mode_ != 2)
        return;
    const QString step = Et_Value->text().trimmed();
    if (step.isEmpty()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("修约间隔不能为空！"), 1);
        Et_Value->setFocus();
        return;
    }
    // The step checks can throw RuleTextError as well as return false, and both ways leave the
    // tree and the database untouched.
    try {
        if (!CheckModifyParamValue(step) || !CheckRoundStep(step)) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("修约间隔有错误！"), 1);
            Et_Value->setFocus();
            return;
        }
    } catch (const RuleTextError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
        return;
    }
    // A side without a limit has no end value to include, so its check box is cleared before the
    // flags are read. With an empty lower edit and "20" above, the interval gets FDownQJ 0 and
    // kOpenLowerBound as its lower value.
    if (Et_down->text().trimmed().isEmpty())
        CB_Down->setChecked(false);
    if (Et_Up->text().trimmed().isEmpty())
        CB_Up->setChecked(false);
    TModifyData d;
    d.IsVaild = true;
    d.FUpQJ = CB_Up->isChecked() ? 1 : 0;
    d.sUpValue = Et_Up->text().trimmed().isEmpty() ? kOpenUpperBound : Et_Up->text().trimmed();
    d.FDownQJ = CB_Down->isChecked() ? 1 : 0;
    d.sDownValue = Et_down->text().trimmed().isEmpty() ? kOpenLowerBound : Et_down->text().trimmed();
    d.sMdyValue = step;
    if (mode_ == 2 && editIndex_ < 0) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("请在上面列表中选择需要保存的记录！"), 1);
        return;
    }
    QString rule, error;
    // The new interval is tried against the current rows, with -1 as the index when adding. On
    // refusal the tree still holds the old rows and the edits keep the input for correction.
    if (!ComposeRule(Rows(), mode_ == 2 ? editIndex_ : -1, d, rule, error)) {
        Prompt()->SetTitleStr(kTipCaption, error, 1);
        return;
    }
    if (rule.isEmpty())
        return;
    // The tree must show the new rule before SaveToDb, which reads the rows from it and not from
    // the rule string.
    ShowRows(RuleTextToRows(rule));
    if (!SaveToDb())
        return;
    ClearEdits();
    SetRuleEditsEnabled(false);
    // Row positions may have changed with the new rule, so the old index is dropped and a later
    // edit has to choose its row again.
    editIndex_ = -1;
    Btn_save->setEnabled(false);
}
