/*
 * Collects the data for a new test type and has it created as a copy of an existing one. A press
 * on the read-only template field opens a pop-up list filled from ExpTypeList for the chosen kind.
 * A pick comes back as a signal carrying the name, which is looked up again to get the template's
 * ID, folder and module. These three stay in members until OK puts them with the typed fields into
 * one request, which is checked first and created after. The opener learns the new ID through the
 * Created callback.
 */
#include "main/testtypes/ui/ut_addtest.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/type_databases.h"
#include "main/core/ui/named.h"

namespace {


} // namespace

Tfrm_testlist1::Tfrm_testlist1(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Tfrm_testlist1"));
    auto* lay = new QVBoxLayout(this);
    LV_testlist = Named(new QTreeWidget(this), "LV_testlist");
    LV_testlist->setHeaderLabels({QStringLiteral("试验名称"), QStringLiteral("试验描述")});
    LV_testlist->setColumnWidth(0, 200);
    LV_testlist->setRootIsDecorated(false);
    lay->addWidget(LV_testlist);
    auto* close = Named(new QPushButton(QStringLiteral("关闭"), this), "Btn_close");
    lay->addWidget(close);
    // The window has no frame and so no title bar to close it by. Hiding it keeps the object
    // alive, and the dialog shows the same list again at a later click.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    connect(LV_testlist, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* it) { emit Picked(it->text(0)); });
    resize(420, 260);
}

void Tfrm_testlist1::Fill(const QString& kind)
{
    LV_testlist->clear();
    // The old rows are cleared before this test, so an empty kind leaves an empty list and not the
    // rows of the kind before.
    if (kind.isEmpty())
        return;
    try {
        QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select ExpName, ExpDesc from ExpTypeList where TypeName = ? "
                                                              "and deleteSign = 0 order by showOrder"),
                             {kind});
        while (q.next())
            new QTreeWidgetItem(LV_testlist, {q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
}

TFrm_addtest::TFrm_addtest(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_addtest"));
    setWindowTitle(QStringLiteral("新增试验"));
    auto* g = new QGridLayout(this);
    auto edit = [this, g](const char* name, const QString& label, int row) {
        g->addWidget(new QLabel(label, this), row, 0);
        auto* e = Named(new QLineEdit(this), name);
        g->addWidget(e, row, 1);
        return e;
    };
    Et_mode = edit("Et_mode", QStringLiteral("试验模板："), 0);
    Et_mode->setReadOnly(true);
    // The field is read-only because a template needs the ID and folder that PickTemplate looks
    // up, which a typed name would not bring. The filter turns a mouse press on it into
    // Et_modeClick.
    Et_mode->installEventFilter(this);
    Et_testname = edit("Et_testname", QStringLiteral("试验名称："), 1);
    g->addWidget(new QLabel(QStringLiteral("试验类型："), this), 2, 0);
    CB_type = Named(new QComboBox(this), "CB_type");
    // These captions double as data: the chosen text is matched against TypeName in the queries
    // and goes into the request as the kind. Rewording one would cut it off from its rows.
    CB_type->addItems({QStringLiteral("拉伸试验"), QStringLiteral("抗压试验"), QStringLiteral("抗折试验")});
    g->addWidget(CB_type, 2, 1);
    Et_std = edit("Et_std", QStringLiteral("执行标准："), 3);
    Et_dec = edit("Et_dec", QStringLiteral("试验描述："), 4);
    Et_TestIdx = edit("Et_TestIdx", QStringLiteral("试验序号："), 5);
    // The test code decides the page, the run and the results of the type; a copy
    // starts with its template's.
    Et_TestIdx->setPlaceholderText(QStringLiteral("试验代码（必填），如 1 钢筋拉伸、61 混凝土抗压"));
    Et_TestIdx->setToolTip(QStringLiteral("试验代码：决定试验类型的参数页、试验过程与结果计算，必须填写"));
    Et_showIdx = edit("Et_showIdx", QStringLiteral("显示序号："), 6);
    BitBtn1 = Named(new QPushButton(QStringLiteral("确定"), this), "BitBtn1");
    BitBtn2 = Named(new QPushButton(QStringLiteral("取消"), this), "BitBtn2");
    // Push buttons in a QDialog are auto-default, so Enter in a line edit could press one of them.
    // With this off, Enter does not submit a half-filled form.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    g->addWidget(BitBtn1, 7, 0);
    g->addWidget(BitBtn2, 7, 1);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Wide enough for what the test-code field says it wants.
    setMinimumWidth(480);
}

TFrm_addtest::~TFrm_addtest()
{
    if (list_)
        list_->hide();
}

bool TFrm_addtest::eventFilter(QObject* o, QEvent* e)
{
    // The press is only observed and still passed on, so the field handles it as usual.
    if (o == Et_mode && e->type() == QEvent::MouseButtonPress)
        Et_modeClick();
    return QDialog::eventFilter(o, e);
}

// Works as a toggle. The first click builds the list and connects it once, a click while it is
// visible hides it, and a later click fills it again, so a kind changed in between is followed.
void TFrm_addtest::Et_modeClick()
{
    if (!list_) {
        list_ = new Tfrm_testlist1(this);
        connect(list_, &Tfrm_testlist1::Picked, this, &TFrm_addtest::PickTemplate);
    } else if (list_->isVisible()) {
        list_->hide();
        return;
    }
    list_->Fill(CB_type->currentText());
    // The list is a top-level window and needs screen coordinates. A field whose top is at screen
    // y 300 puts the list at y 345.
    list_->move(mapToGlobal(Et_mode->geometry().topLeft()) + QPoint(0, 45));
    list_->show();
}

// The members and fields change only after the lookup and the folder check succeed, so a failed
// pick leaves the earlier template in place.
void TFrm_addtest::PickTemplate(const QString& name)
{
    const QString kind = CB_type->currentText();
    QString id, dir, module, std, desc, code;
    try {
        QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select * from ExpTypeList where TypeName = ? and ExpName = ?"),
                             {kind, name});
        if (q.next()) {
            id = FieldText(q, QStringLiteral("ExpID"));
            dir = FieldText(q, QStringLiteral("DirName"));
            module = FieldText(q, QStringLiteral("moduleName"));
            std = FieldText(q, QStringLiteral("ExpStand"));
            desc = FieldText(q, QStringLiteral("ExpDesc"));
            code = FieldText(q, QStringLiteral("reserve1"));
        }
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
        return;
    }
    const QString folder = TypeFolderUnderExperiments(dir);
    // When the query finds no row, id is still empty, so a vanished record and a missing folder
    // end in the same message.
    if (id.isEmpty() || folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("该模板已经失效，请选择其他模板！"), 1);
        return;
    }
    mdlID_ = id;
    mdlDir_ = dir;
    mdlModule_ = module;
    Et_mode->setText(name);
    Et_std->setText(std);
    Et_dec->setText(desc);
    // The template's code fills a blank field only; a code already entered is not overwritten.
    if (Et_TestIdx->text().trimmed().isEmpty())
        Et_TestIdx->setText(code);
    Et_testname->setFocus();
    if (list_)
        list_->hide();
}

bool TFrm_addtest::BitBtn1Click()
{
    NewTypeRequest r;
    r.templateID = mdlID_;
    r.templateDir = mdlDir_;
    r.templateModule = mdlModule_;
    r.name = Et_testname->text().trimmed();
    r.kind = CB_type->currentText().trimmed();
    r.standard = Et_std->text().trimmed();
    r.desc = Et_dec->text().trimmed();
    r.code = Et_TestIdx->text().trimmed();
    r.showOrder = Et_showIdx->text().trimmed();
    QString id;
    try {
        NewTypeField field = NewTypeField::Name;
        const QString problem = CheckNewType(r, &field);
        if (!problem.isEmpty()) {
            Prompt()->SetTitleStr(kTipCaption, problem, 1);
            // CheckNewType reports the field at fault through its second argument. The focus goes
            // there with the text selected, and any field other than Code or Template leads to the
            // name.
            QLineEdit* e = field == NewTypeField::Code ? Et_TestIdx : field == NewTypeField::Template ? Et_mode
                                                                                                    : Et_testname;
            e->setFocus();
            e->selectAll();
            return false;
        }
        id = CreateTypeFromTemplate(r);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
        return false;
    }
    // Runs only after creation succeeded and before accept, so the opener gets the ID while the
    // dialog is still open. An unset callback is skipped.
    if (Created)
        Created(id);
    accept();
    return true;
}
