/*
 * Edits the master parameter list in two linked tables: selecting a parameter on the left expands
 * it into formula rows on the right, and saving hands over those rows together with the IDs
 * removed since the parameter was opened. The tables hold plain text, and StdParamRow carries it
 * to and from the database functions. Column c of the formula grid is field c - 1 of such a row,
 * because column 0 is the row number. A second dialog turns the applicability text into ticks on
 * the test types and back into text.
 */
#include "main/testtypes/ui/ut_setexpparam.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/type_databases.h"
#include "main/testtypes/std_params_editor.h"
#include "main/core/ui/named.h"

namespace {


// The choice columns of the formula grid take a drop-down instead of typing.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // An empty Choices list means free text, so the base class supplies its default editor. The
    // two data methods below tell the cases apart by casting the editor to QComboBox.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const QStringList items = Choices(i.column());
        if (items.isEmpty())
            return QStyledItemDelegate::createEditor(parent, o, i);
        auto* box = new QComboBox(parent);
        box->addItems(items);
        return box;
    }
    // A text that matches no choice leaves the box on its first entry. In a blank new row, for
    // example, the editor of column 7 opens on "+".
    void setEditorData(QWidget* e, const QModelIndex& i) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(e))
            box->setCurrentText(i.data().toString());
        else
            QStyledItemDelegate::setEditorData(e, i);
    }
    void setModelData(QWidget* e, QAbstractItemModel* m, const QModelIndex& i) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(e))
            m->setData(i, box->currentText());
        else
            QStyledItemDelegate::setModelData(e, m, i);
    }
    // The numbers are columns of SG_Param: 1, 5 and 8 hold the kind of the parameter and of its
    // two operands, 7 the operator between them and 10 the shape. A column moved in the
    // constructor's header list must move here too.
    static QStringList Choices(int column)
    {
        static const QStringList types{QStringLiteral("基本参数"), QStringLiteral("用户参数"), QStringLiteral("结果参数"),
                                       QStringLiteral("常量参数"), QStringLiteral("临时参数"), QStringLiteral("输入参数")};
        switch (column) {
        case 1:
        case 5:
        case 8:
            return types;
        case 7:
            return {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/")};
        case 10:
            return {QStringLiteral("无关"), QStringLiteral("圆形"), QStringLiteral("方形"), QStringLiteral("矩形"),
                    QStringLiteral("管段")};
        default:
            return {};
        }
    }
};

} // namespace

// Works in two passes: the applicability text first becomes a list of codes, then the types in
// ExpTypeList are listed and ticked when their reserve1 is among those codes. Both queries share
// one try block, so a database error shows a message and leaves the rows read so far.
TFrm_selType::TFrm_selType(const QString& applicability, QWidget* parent)
    : QDialog(parent), answer_(applicability)
{
    setObjectName(QStringLiteral("TFrm_selType"));
    setWindowTitle(QStringLiteral("选择适用的试验类型"));
    auto* lay = new QVBoxLayout(this);
    LV_type = Named(new QTreeWidget(this), "LV_type");
    LV_type->setHeaderLabels({QStringLiteral("试验名称"), QStringLiteral("试验序号")});
    LV_type->setRootIsDecorated(false);
    lay->addWidget(LV_type);
    auto* row = new QHBoxLayout;
    Btn_ok = Named(new QPushButton(QStringLiteral("确定"), this), "Btn_ok");
    Btn_exit = Named(new QPushButton(QStringLiteral("退出"), this), "Btn_exit");
    row->addWidget(Btn_ok);
    row->addWidget(Btn_exit);
    lay->addLayout(row);
    // "0", "60" and "80" stand for every type of a kind.
    const QString text = applicability.trimmed();
    QStringList codes;
    const std::pair<const char*, const char*> kinds[] = {{"0", "拉伸试验"}, {"60", "抗压试验"}, {"80", "抗折试验"}};
    try {
        // Becomes true only for the exact texts 0, 60 and 80. A text such as "60,80" is split into
        // two codes like any other list and is not widened to the two kinds.
        bool kind = false;
        for (const auto& [code, name] : kinds)
            if (text == QLatin1String(code)) {
                kind = true;
                QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select reserve1 from ExpTypeList where TypeName = ? "
                                                                      "order by showorder"),
                                     {QString::fromUtf8(name)});
                while (q.next())
                    codes << q.value(0).toString().trimmed();
            }
        if (!kind && !text.isEmpty())
            for (const QString& c : text.split(QLatin1Char(',')))
                codes << c.trimmed();
        QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select ExpName, reserve1 from ExpTypeList order by showorder"));
        while (q.next()) {
            auto* it = new QTreeWidgetItem(LV_type, {q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            // Both sides of the comparison were trimmed, so blanks around a comma or in the
            // database field do not cost a type its tick.
            it->setCheckState(0, codes.contains(it->text(1)) ? Qt::Checked : Qt::Unchecked);
        }
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
    connect(Btn_ok, &QPushButton::clicked, this, [this] {
        QStringList ticked;
        for (int i = 0; i < LV_type->topLevelItemCount(); ++i)
            if (LV_type->topLevelItem(i)->checkState(0) == Qt::Checked)
                ticked << LV_type->topLevelItem(i)->text(1);
        // The codes follow the order of the list, not that of the incoming text. A kind comes back
        // spelled out: opened with "60" and confirmed, the dialog answers the codes of the ticked
        // types one by one. Without a tick the answer is empty.
        answer_ = ticked.join(QLatin1Char(','));
        accept();
    });
    connect(Btn_exit, &QPushButton::clicked, this, [this] {
        // This word is a marker that ApplicabilityClick compares with, so both places must use the
        // same text.
        answer_ = QStringLiteral("close");
        reject();
    });
}

TFrm_SetExpParam::TFrm_SetExpParam(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_SetExpParam"));
    setWindowTitle(QStringLiteral("试验参数设置"));
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("参数列表"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("参数公式"), this), 0, 1);
    SG_List = Named(new QTableWidget(0, 5, this), "SG_List");
    SG_List->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("参数类型"), QStringLiteral("参数名称"),
                                        QStringLiteral("形状"), QString()});
    SG_List->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The list is read-only and selected by whole rows until AddListRowClick opens it for typing;
    // a successful SaveClick restores both settings.
    SG_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_List->verticalHeader()->hide();
    g->addWidget(SG_List, 1, 0);
    SG_Param = Named(new QTableWidget(1, 15, this), "SG_Param");
    SG_Param->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("参数类型"), QStringLiteral("参数名称"),
                                         QStringLiteral("默认"), QStringLiteral("单位"), QStringLiteral("类型1"),
                                         QStringLiteral("名称1"), QStringLiteral("关系"), QStringLiteral("类型2"),
                                         QStringLiteral("名称2"), QStringLiteral("形状"), QStringLiteral("适用"),
                                         QStringLiteral("修约"), QStringLiteral("显示号"), QStringLiteral("ID")});
    SG_Param->verticalHeader()->hide();
    // setItemDelegate does not take ownership, so the table is made the delegate's parent and
    // frees it.
    SG_Param->setItemDelegate(new ChoiceDelegate(SG_Param));
    g->addWidget(SG_Param, 1, 1);
    auto* row = new QHBoxLayout;
    Btn_addParam = Named(new QPushButton(QStringLiteral("增加新参数"), this), "Btn_addParam");
    Btn_addRow = Named(new QPushButton(QStringLiteral("增加一行"), this), "Btn_addRow");
    Btn_insRow = Named(new QPushButton(QStringLiteral("插入一行"), this), "Btn_insRow");
    Btn_delRow = Named(new QPushButton(QStringLiteral("删除当前行"), this), "Btn_delRow");
    Btn_save = Named(new QPushButton(QStringLiteral("保存当前参数"), this), "Btn_save");
    Btn_exit = Named(new QPushButton(QStringLiteral("退出"), this), "Btn_exit");
    for (QPushButton* b : {Btn_addParam, Btn_addRow, Btn_insRow, Btn_delRow, Btn_save, Btn_exit}) {
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of
        // them while the user works in a table.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    g->addLayout(row, 2, 0, 1, 2);
    g->addWidget(Named(new QLabel(QStringLiteral("说明：保存的参数在软件重新启动后生效"), this), "StatusBar1"), 3, 0, 1, 2);
    // The signal also fires when only the column changes, so moving along a row of SG_List expands
    // the parameter again and replaces what SG_Param held.
    connect(SG_List, &QTableWidget::currentCellChanged, this, [this](int r) { OpenListRow(r); });
    connect(SG_Param, &QTableWidget::cellClicked, this, [this](int r, int c) {
        if (c == 11)
            ApplicabilityClick(r);
    });
    connect(Btn_addParam, &QPushButton::clicked, this, &TFrm_SetExpParam::AddListRowClick);
    connect(Btn_addRow, &QPushButton::clicked, this, &TFrm_SetExpParam::AddRowClick);
    connect(Btn_insRow, &QPushButton::clicked, this, &TFrm_SetExpParam::InsertRowClick);
    connect(Btn_delRow, &QPushButton::clicked, this, &TFrm_SetExpParam::DeleteRowClick);
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_SetExpParam::SaveClick);
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
    Reload();
}

// Fills all 15 cells of a row that must already exist. cells[0] goes to column 1 and so on; values
// beyond the end of the list become empty items. An empty list thus gives a blank but numbered
// row, and the renumbering loops can rely on an item in column 0.
void TFrm_SetExpParam::SetParamRow(int row, const QStringList& cells)
{
    SG_Param->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    for (int c = 1; c < 15; ++c) {
        auto* it = new QTableWidgetItem(c - 1 < cells.size() ? cells[c - 1] : QString());
        // The counter key belongs to the database; typing there would point a row at
        // another. The applicability is chosen from the types.
        if (c == 14 || c == 0 || c == 11)
            it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        SG_Param->setItem(row, c, it);
    }
}

void TFrm_SetExpParam::Reload()
{
    // Keeps currentCellChanged quiet while rows are removed and refilled, since OpenListRow would
    // otherwise run on a half-filled row. For the same reason the chosen row is opened by a direct
    // call at the end.
    QSignalBlocker block(SG_List);
    SG_List->setRowCount(0);
    try {
        for (const StdParamRow& r : StdParamList()) {
            const int n = SG_List->rowCount();
            SG_List->insertRow(n);
            const QString cells[] = {QString::number(n + 1), r[SpType], r[SpName], r[SpShape], r[SpTestRoom]};
            for (int c = 0; c < 5; ++c)
                SG_List->setItem(n, c, new QTableWidgetItem(cells[c]));
        }
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
    deleted_.clear();
    // An empty list gives row -1, for which OpenListRow leaves a single blank formula row.
    SG_List->setCurrentCell(SG_List->rowCount() > 0 ? 0 : -1, 0);
    OpenListRow(SG_List->currentRow());
}

// Blanks the formula grid and forgets pending deletions before anything can return early or fail,
// so IDs removed under one parameter are not saved along with another.
void TFrm_SetExpParam::OpenListRow(int row)
{
    SG_Param->setRowCount(1);
    SetParamRow(0, {});
    deleted_.clear();
    if (row < 0)
        return;
    auto cell = [this, row](int c) { return SG_List->item(row, c) ? SG_List->item(row, c)->text().trimmed() : QString(); };
    try {
        const std::vector<StdParamRow> rows = ExpandStdParam(cell(1), cell(2), cell(3), cell(4));
        if (rows.empty())
            return;
        SG_Param->setRowCount(int(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i) {
            QStringList cells;
            for (const QString& v : rows[i])
                cells << v;
            SetParamRow(i, cells);
        }
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
}

// Opens the whole left table for typing, not only the new row. Moving the current cell to the new
// row triggers OpenListRow, which first resets the formula grid to one blank row.
void TFrm_SetExpParam::AddListRowClick()
{
    const int n = SG_List->rowCount();
    SG_List->insertRow(n);
    SG_List->setItem(n, 0, new QTableWidgetItem(QString::number(n + 1)));
    for (int c = 1; c < 5; ++c)
        SG_List->setItem(n, c, new QTableWidgetItem);
    SG_List->setEditTriggers(QAbstractItemView::AllEditTriggers);
    SG_List->setSelectionBehavior(QAbstractItemView::SelectItems);
    SG_List->setCurrentCell(n, 1);
}

void TFrm_SetExpParam::AddRowClick()
{
    const int n = SG_Param->rowCount();
    SG_Param->insertRow(n);
    SetParamRow(n, {});
}

void TFrm_SetExpParam::InsertRowClick()
{
    const int r = SG_Param->currentRow();
    if (r < 0)
        return;
    // The new row takes index r and pushes the current one down, so the numbers in column 0 are
    // out of step until the loop below rewrites them.
    SG_Param->insertRow(r);
    SetParamRow(r, {});
    for (int i = 0; i < SG_Param->rowCount(); ++i)
        SG_Param->item(i, 0)->setText(QString::number(i + 1));
}

void TFrm_SetExpParam::DeleteRowClick()
{
    const int r = SG_Param->currentRow();
    if (r < 0)
        return;
    if (Prompt()->SetTitleStr(kTipCaption, QStringLiteral("删除后将无法恢复，请确认是否需要删除？"), 2) != 6)
        return;
    // Column 14 holds the database ID. A row added here and not yet saved has none, so removing it
    // leaves nothing to record for SaveClick.
    const QString id = SG_Param->item(r, 14) ? SG_Param->item(r, 14)->text().trimmed() : QString();
    if (!id.isEmpty())
        deleted_ << id;
    // The last row is blanked instead of removed, which keeps a row 0 in the grid for SaveClick to
    // check and for the user to type in.
    if (SG_Param->rowCount() == 1) {
        SetParamRow(0, {});
        return;
    }
    SG_Param->removeRow(r);
    for (int i = 0; i < SG_Param->rowCount(); ++i)
        SG_Param->item(i, 0)->setText(QString::number(i + 1));
}

// The result code of exec is not needed: a window closed by its frame answers the old text, and
// writing that back changes nothing. Only the marker from the exit button skips the write.
void TFrm_SetExpParam::ApplicabilityClick(int row)
{
    QTableWidgetItem* it = SG_Param->item(row, 11);
    if (!it)
        return;
    TFrm_selType dlg(it->text(), this);
    dlg.exec();
    if (dlg.Answer() != QStringLiteral("close"))
        it->setText(dlg.Answer());
}

// Needs a type and a name both in the selected list row and in the first formula row; if one is
// blank it returns without a message.
void TFrm_SetExpParam::SaveClick()
{
    const int lr = SG_List->currentRow();
    auto listCell = [this, lr](int c) {
        return lr >= 0 && SG_List->item(lr, c) ? SG_List->item(lr, c)->text().trimmed() : QString();
    };
    auto cell = [this](int r, int c) { return SG_Param->item(r, c) ? SG_Param->item(r, c)->text().trimmed() : QString(); };
    if (listCell(1).isEmpty() || listCell(2).isEmpty() || cell(0, 1).isEmpty() || cell(0, 2).isEmpty())
        return;
    std::vector<StdParamRow> rows;
    for (int r = 0; r < SG_Param->rowCount(); ++r) {
        StdParamRow row;
        // Field 0 is read from grid column 1 and the last field from column SpColumnCount, which
        // leaves out the row number.
        for (int c = 0; c < SpColumnCount; ++c)
            row[c] = cell(r, c + 1);
        rows.push_back(row);
    }
    try {
        SaveStdParams(rows, deleted_);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
        // Returning before Reload keeps the typed rows and the recorded deletions, so the save can
        // be tried again.
        return;
    }
    SG_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_List->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Reads the list back from the database, clears deleted_ and opens the first parameter, not
    // necessarily the one just saved.
    Reload();
}
