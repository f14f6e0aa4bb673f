/*
 * Lets the user edit, save and choose test templates, with the names on the left, the parameter
 * grid in the middle and the basic parameters on the right. The working state lives in model_, and
 * the widgets are a view of it. Handlers that depend on typed input call ToModel first, then
 * change the model, and Refresh writes the result back; leaving out the first step would lose what
 * was typed. Table row r is row r + 1 in the model's grid, while column numbers agree: 1 holds the
 * parameter name and 2 its value. Two optional hooks derive further values when a value is typed
 * or picked.
 */
#include "main/testtypes/ui/ut_mdl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "main/core/edit_checks.h"
#include "main/core/grid_model.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/ui/key_filter_delegate.h"
#include "main/testtypes/option_lists.h"
#include "main/testtypes/type_config.h"
#include "main/testtypes/ui/grid_binding.h"
#include "main/testtypes/ui/ut_setcblist.h"

// The mode is read once, through GetMdlMode, when the model is built, so it must be set before the
// dialog is constructed.
TFrm_mdl::TFrm_mdl(QWidget* parent, const QString& pageDefault)
    : TFrm_std(parent)
    , model_(std::make_unique<TemplateDialogModel>(GetMdlMode(), pageDefault))
{
    setObjectName(QStringLiteral("Frm_mdl"));
    setWindowTitle(model_->Caption());
    auto* lay = new QHBoxLayout(Pnl_std);
    TV_module = new QTreeWidget(Pnl_std);
    TV_module->setObjectName(QStringLiteral("TV_module"));
    TV_module->setHeaderHidden(true);
    lay->addWidget(TV_module);

    auto* mid = new QVBoxLayout;
    Grd_sParam = new QTableWidget(Pnl_std);
    Grd_sParam->setObjectName(QStringLiteral("Grd_sParam"));
    // Keys typed into a value cell are filtered by the row's parameter name.
    auto* delegate = new FilterDelegate(
        Grd_sParam,
        [](const QString& name, QChar key) {
            switch (TemplateValueKeys(name)) {
            case TemplateKeys::None: return false;
            // Backspace and Return arrive as characters too and are let through by name, or
            // editing and confirming would be blocked. In a Digits row 5 passes and the point is
            // refused; a Decimal row takes both. The test sees one key at a time, not the whole
            // number.
            case TemplateKeys::Digits: return key == QLatin1Char('\b') || key == QLatin1Char('\r') || key.isDigit();
            case TemplateKeys::Decimal:
                return key == QLatin1Char('\b') || key == QLatin1Char('\r') || key == QLatin1Char('.') || key.isDigit();
            case TemplateKeys::Any: return true;
            }
            return true;
        },
        2);
    delegate->SetKeyUp([this](int row, int, const QString& text) { Grd_sParamKeyUp(row, text); });
    Grd_sParam->setItemDelegate(delegate);
    mid->addWidget(Grd_sParam);
    // A child of the viewport, so that the cell rectangle from visualItemRect can be used as its
    // geometry without conversion.
    CB_Param_list = new QComboBox(Grd_sParam->viewport());
    CB_Param_list->setObjectName(QStringLiteral("CB_Param_list"));
    CB_Param_list->hide();
    auto* cmds = new QHBoxLayout;
    auto button = [&](const QString& caption, auto handler) {
        auto* b = new QPushButton(caption, Pnl_std);
        cmds->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    button(QStringLiteral("新建模板"), [this] { NewTemplateClick(); });
    button(QStringLiteral("删除模板"), [this] { DeleteTemplateClick(); });
    button(QStringLiteral("保存模板"), [this] { SaveTemplateClick(); });
    button(QStringLiteral("增加参数"), [this] {
        ToModel();
        model_->AddParamRow();
        Refresh();
    });
    button(QStringLiteral("插入参数"), [this] {
        ToModel();
        // The + 1 turns the table row into the model's row: table row 2 goes in as 3. With no
        // current row, currentRow is -1 and the model receives 0.
        model_->InsertParamRow(Grd_sParam->currentRow() + 1);
        Refresh();
    });
    button(QStringLiteral("删除参数"), [this] {
        ToModel();
        model_->DeleteParamRow(Grd_sParam->currentRow() + 1);
        Refresh();
    });
    button(QStringLiteral("设置选项"), [this] { OptionListClick(); });
    button(QStringLiteral("退出"), [this] { accept(); });
    mid->addLayout(cmds);
    lay->addLayout(mid);

    GB_base = new QGroupBox(QStringLiteral("试验基本参数"), Pnl_std);
    auto* base = new QFormLayout(GB_base);
    Pnl_module = new QLabel(GB_base);
    base->addRow(Pnl_module);
    UD_count1 = new QSpinBox(GB_base);
    UD_count1->setObjectName(QStringLiteral("UD_count1"));
    UD_count1->setRange(1, 255);
    // The spin box's own inner edit, found as its child and owned by it. It gives access to the
    // raw text, which the check below and ToModel read in place of the bounded value.
    Et_count1 = UD_count1->findChild<QLineEdit*>();
    Et_count1->setObjectName(QStringLiteral("Et_count1"));
    base->addRow(QStringLiteral("试件数量："), UD_count1);
    connect(UD_count1, &QSpinBox::editingFinished, this,
            [this] { CheckEditInteger(Et_count1->text(), [this] { UD_count1->setFocus(); }); });
    Pnl_mdl = new QWidget(GB_base);
    auto* shapeLay = new QFormLayout(Pnl_mdl);
    CB_shape1 = new QComboBox(Pnl_mdl);
    CB_shape1->setObjectName(QStringLiteral("CB_shape1"));
    shapeLay->addRow(QStringLiteral("试件形状："), CB_shape1);
    for (int i = 0; i < 3; ++i) {
        Lb_MDL_Value[i] = new QLabel(Pnl_mdl);
        Et_MDL_Value[i] = new QLineEdit(Pnl_mdl);
        Et_MDL_Value[i]->setObjectName(QStringLiteral("Et_MDL_Value") + QString::number(i + 1));
        shapeLay->addRow(Lb_MDL_Value[i], Et_MDL_Value[i]);
        // Each handler captures its own pointer by value, so the three checks stay tied to their
        // separate fields after the loop ends.
        QLineEdit* edit = Et_MDL_Value[i];
        connect(edit, &QLineEdit::editingFinished, this,
                [edit] { CheckEditNumber(edit->text(), [edit] { edit->setFocus(); }); });
    }
    base->addRow(Pnl_mdl);
    CB_defMDL = new QCheckBox(QStringLiteral("     将当前模板设置为默认模板"), GB_base);
    CB_defMDL->setToolTip(QStringLiteral("将当前选中的试验组模板设置为默认模板，以后新建试验均采用该模板参数生成"));
    CB_defMDL->setObjectName(QStringLiteral("CB_defMDL"));
    // Ticked from the start, and Refresh does not touch it, so the user's choice survives until
    // ToModel copies it into makeDefault.
    CB_defMDL->setChecked(true);
    base->addRow(CB_defMDL);
    Btn_choose = new QPushButton(QStringLiteral("选择该模板"), GB_base);
    Btn_choose->setObjectName(QStringLiteral("Btn_choose"));
    base->addRow(Btn_choose);
    lay->addWidget(GB_base);
    // Outside mode 2 the group is only hidden. Its widgets must still exist, because Refresh and
    // ToModel use them in every mode.
    GB_base->setVisible(model_->Mode() == 2);
    Pnl_mdl->setVisible(model_->ShapePanelVisible());

    // text(0) returns a copy of the name, which matters because the Refresh inside OpenNode clears
    // the tree and deletes the clicked item.
    connect(TV_module, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OpenNode(item->text(0)); });
    connect(TV_module, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*) { RenameClick(); });
    connect(Btn_choose, &QPushButton::clicked, this, &TFrm_mdl::ChooseClick);
    connect(Grd_sParam, &QTableWidget::cellPressed, this, &TFrm_mdl::Grd_sParamMouseDown);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so filling
    // this box or CB_shape1 from code does not start their handlers.
    connect(CB_Param_list, &QComboBox::activated, this, [this](int) { CB_Param_listChoose(CB_Param_list->currentText()); });
    connect(CB_shape1, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // The sizes on the page are stored before the shape changes, so the model sees them when
        // it switches.
        ToModel();
        model_->SelectShape(CB_shape1->currentText());
        Refresh();
    });
    Refresh();
}

// Defined here, where TemplateDialogModel is a complete type, as the unique_ptr needs that to
// delete it.
TFrm_mdl::~TFrm_mdl() = default;

// Rebuilds the whole page from the model. Anything typed but not yet passed through ToModel is
// overwritten.
void TFrm_mdl::Refresh()
{
    TV_module->clear();
    for (const QString& n : model_->Names()) {
        auto* item = new QTreeWidgetItem(TV_module, {n});
        if (n == model_->Selected())
            TV_module->setCurrentItem(item);
    }
    CB_Param_list->hide();
    GridToTable(model_->grid, *Grd_sParam);
    ApplyCellEditing();
    Pnl_module->setText(model_->currentCaption);
    // The spin box value is held within 1 to 255: an empty count gives 0 and becomes 1, and 300
    // becomes 255. setValue rewrites the box's text, so the stored text has to be put in after it.
    UD_count1->setValue(qBound(1, model_->count.toInt(), 255));
    Et_count1->setText(model_->count);
    CB_shape1->clear();
    CB_shape1->addItems(model_->shapes);
    CB_shape1->setCurrentIndex(model_->shapeIndex);
    for (int i = 0; i < 3; ++i) {
        Et_MDL_Value[i]->setText(model_->sizes[i]);
        // Without a layout to show, the labels and the visibility of the fields stay as they were;
        // only the size texts are renewed.
        if (model_->layoutShown) {
            Lb_MDL_Value[i]->setText(model_->layout.labels[i]);
            Lb_MDL_Value[i]->setVisible(model_->layout.visible[i]);
            Et_MDL_Value[i]->setVisible(model_->layout.visible[i]);
        }
    }
}

// Has to run after the grid was written to the table, since the decision depends on the cell
// texts. Column 0 is left alone, and only the editable flag of an item changes.
void TFrm_mdl::ApplyCellEditing()
{
    // Rows whose pick list is the only way to a value, besides the fixed names.
    static const QStringList pickedOnly{QStringLiteral("载荷速度(kN/s)"), QStringLiteral("有效力值(kN)"),
                                        QStringLiteral("有效强度(MPa)")};
    for (int r = 0; r < Grd_sParam->rowCount(); ++r) {
        const QTableWidgetItem* nameItem = Grd_sParam->item(r, 1);
        const QString rowName = nameItem ? nameItem->text() : QString();
        for (int c = 1; c < Grd_sParam->columnCount(); ++c) {
            QTableWidgetItem* item = Grd_sParam->item(r, c);
            if (!item)
                continue;
            bool editable = TemplateCellEditable(item->text(), rowName);
            // The lock covers the value column alone; the other cells of such a row keep the
            // general rule's answer. The value can still be set from code, which is how
            // CB_Param_listChoose writes it.
            if (c == 2 && pickedOnly.contains(rowName))
                editable = false;
            item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
        }
    }
}

// A press anywhere in the grid first dismisses the old pick list. One opens again only for a value
// cell whose parameter has a section with choices.
void TFrm_mdl::Grd_sParamMouseDown(int row, int col)
{
    CB_Param_list->hide();
    CB_Param_list->clear();
    if (col != 2 || row < 0)
        return;
    ToModel();
    const QString name = model_->grid.cell(1, row + 1).trimmed();
    // The section depends on the current type and the parameter name, and also on the grid's own
    // answer to 是否连续试验. ToModel ran just before, so an answer changed on the page counts at once.
    const QString section = TemplatePickListSection(CurExpType.TypeSign1, name,
                                                    GetGridParam(&model_->grid, QStringLiteral("是否连续试验")));
    const QStringList items = section.isEmpty() ? QStringList() : OptionListChoices(section);
    if (items.isEmpty())
        return;
    // Remembered for CB_Param_listChoose, which gets only the chosen text and not the row it
    // belongs to.
    pickRow_ = row;
    CB_Param_list->addItems(items);
    // If the present value is not among the choices, indexOf gives -1 and the box opens with
    // nothing selected.
    CB_Param_list->setCurrentIndex(items.indexOf(model_->grid.cell(2, row + 1).trimmed()));
    QTableWidgetItem* cell = Grd_sParam->item(row, col);
    if (cell)
        CB_Param_list->setGeometry(Grd_sParam->visualItemRect(cell));
    CB_Param_list->show();
    CB_Param_list->raise();
    CB_Param_list->setFocus();
    CB_Param_list->showPopup();
}

void TFrm_mdl::Grd_sParamKeyUp(int row, const QString& text)
{
    if (!TemplateKeyUpHook || row < 0)
        return;
    ToModel();
    GridModel& g = model_->grid;
    if (row + 1 >= g.rowCount())
        return;
    // While the editor is open, the table item may still hold the old text, so the typed text is
    // laid over the grid after ToModel. In the reverse order ToModel could put the old value back
    // before the hook reads it.
    g.setCell(2, row + 1, text);
    TemplateKeyUpHook(g, g.cell(1, row + 1).trimmed());
    // The rows that followed show at once; the cell being typed in keeps its editor.
    for (int r = 0; r < Grd_sParam->rowCount() && r + 1 < g.rowCount(); ++r)
        if (QTableWidgetItem* item = Grd_sParam->item(r, 2); item && r != row && item->text() != g.cell(2, r + 1))
            item->setText(g.cell(2, r + 1));
}

void TFrm_mdl::CB_Param_listChoose(const QString& text)
{
    CB_Param_list->hide();
    // Rejects a row that was not set or lies past the end of the table.
    if (pickRow_ < 0 || pickRow_ >= Grd_sParam->rowCount())
        return;
    // The value goes into the table first and reaches the model through ToModel, so the hook below
    // works on a grid that already holds it.
    if (QTableWidgetItem* cell = Grd_sParam->item(pickRow_, 2))
        cell->setText(text.trimmed());
    ToModel();
    // What the picked value derives (a correction factor, a loading rate) shows at once.
    if (TemplateParamPickedHook) {
        GridModel& g = model_->grid;
        TemplateParamPickedHook(g, g.cell(1, pickRow_ + 1).trimmed(), g.cell(2, pickRow_ + 1).trimmed());
        GridToTable(g, *Grd_sParam);
        // The hook may have changed other rows, so the editable flags are worked out again for the
        // rewritten table.
        ApplyCellEditing();
    }
}

// Copies the page into the model, the counterpart of Refresh. The count is taken as text, so a
// value the spin box would bound is kept as typed.
void TFrm_mdl::ToModel()
{
    TableToGrid(*Grd_sParam, model_->grid);
    model_->count = Et_count1->text().trimmed();
    for (int i = 0; i < 3; ++i)
        model_->sizes[i] = Et_MDL_Value[i]->text();
    model_->makeDefault = CB_defMDL->isChecked();
}

void TFrm_mdl::OpenNode(const QString& name)
{
    // There is no ToModel here, so unsaved input on the page is not carried along when another
    // template is opened.
    model_->Open(name);
    Refresh();
}

void TFrm_mdl::NewTemplateClick()
{
    ToModel();
    const QString name = Prompt()->InputBox(QStringLiteral("新建模板"), QStringLiteral("请输入模板名称："), QString());
    model_->NewTemplate(name);
    Refresh();
}

void TFrm_mdl::RenameClick()
{
    const QString old = model_->Selected();
    // The name comes from the model's selection, not from the double-clicked item; with nothing
    // selected no prompt appears.
    if (old.isEmpty())
        return;
    const QString name = Prompt()->InputBox(QStringLiteral("修改模板名称"), QStringLiteral("当前模板名称："), old);
    model_->Rename(old, name);
    Refresh();
}

void TFrm_mdl::DeleteTemplateClick()
{
    model_->DeleteSelected();
    Refresh();
}

void TFrm_mdl::SaveTemplateClick()
{
    // SaveSelected takes no values from the page, so they must be in the model before the call.
    ToModel();
    model_->SaveSelected();
    Refresh();
}

void TFrm_mdl::ChooseClick()
{
    ToModel();
    // With no template selected the dialog stays open and nothing is handed over.
    if (model_->Selected().isEmpty())
        return;
    // An opener that set handBack_ receives the model with the page's current values and decides
    // what to do with it; otherwise the model carries out the choice itself. Both ways then close
    // the dialog as accepted.
    if (handBack_)
        handBack_(*model_);
    else
        model_->Choose(nullptr);
    accept();
}

void TFrm_mdl::OptionListClick()
{
    const int row = Grd_sParam->currentRow();
    if (row < 0)
        return;
    TFrm_SetCBList dlg(this);
    const QTableWidgetItem* name = Grd_sParam->item(row, 1);
    // A row without a name item passes an empty name instead of dereferencing null.
    dlg.SetParamName(name ? name->text() : QString());
    dlg.exec();
}
