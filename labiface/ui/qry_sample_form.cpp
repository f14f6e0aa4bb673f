/*
 * Lets the operator query samples, shows the answer in a grid and leaves the list in the data
 * module for the caller. That list is the shared state: after a successful query or a simulated
 * fill, ShowList derives both the count and the grid rows from it. Accepting leaves the list as it
 * stands, so the host gets the whole list and not just the selected row, while rejecting zeroes
 * it. The grid model holds its own rows, so a change to the list shows only when ShowList runs
 * again.
 */
#include "labiface/ui/qry_sample_form.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "labiface/data.h"
#include "labiface/exchange.h"
#include "labiface/sample_query_model.h"
#include "labiface/ui/tab_page.h"
#include "platform/codec.h"

namespace vo {

namespace {

// The list's texts are GBK bytes; QString::fromStdString would read them as UTF-8 and garble the
// Chinese characters.
QString FromGbk(const std::string& s) { return plat::DecodeGbk(QByteArray::fromStdString(s)); }

// A box without margins whose row layout takes a caption and its fields. Hiding the box hides them
// together, which ComboBox1Change relies on.
QWidget* Panel(const char* name, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    return w;
}

QLabel* Caption(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

// The display format also governs text(), which BitBtn1Click puts into the criteria: 5 March 2024
// is passed on as "2024-03-05". Changing the format would change the query and not just the look.
QDateEdit* DateBox(const char* name, QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

} // namespace

// The grid's rows: the samples of the library's list, as the dialog last filled it.
class SampleGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces all rows at once. The reset makes the view drop its indexes and its selection,
    // which is why ShowList selects a row again afterwards.
    void SetRows(std::vector<SampleRow> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }

    // A valid parent would ask for the children of a cell; a flat table has none, hence 0 here and
    // in columnCount().
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // The row is not checked against the size, so an index must come from this model and date
        // from after its last reset.
        const SampleRow& r = rows_[size_t(index.row())];
        switch (index.column()) {
        case 0: return FromGbk(r.XMBH);
        case 1: return FromGbk(r.QDDJ);
        case 2: return FromGbk(r.GGXH);
        // Keeps the first ten characters, enough for the date: a text such as "2024-03-05
        // 08:30:00" shows as "2024-03-05".
        case 3: return FromGbk(r.WTRQ).left(10);
        case 4: return r.YPSL;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // The order must match the switch in data(), and the limit of 5 below must match
        // columnCount(); a new column needs all three changed.
        static const char* const captions[] = {"样品编号", "强度等级", "规格", "委托日期", "样品数量"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
            return QString::fromUtf8(captions[section]);
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    std::vector<SampleRow> rows_;
};

// Builds the criteria, the grid and the buttons on the tab's page, and connects the signals last,
// after the boxes are filled. The controls are children of the page or of its panels, so Qt
// deletes them with the dialog. The dates are left to the first show.
TQrySampleForm::TQrySampleForm(TDataModule1& dm)
    : QDialog(nullptr, kNoSystemButtons), dm_(dm)
{
    QWidget* page = OneTabDialog(*this, "TQrySampleForm", QStringLiteral("样品信息查询"), QStringLiteral("样品信息查询"));

    // Criteria strip.
    DateEdit2 = DateBox("DateEdit2", page);
    DateEdit3 = DateBox("DateEdit3", page);
    ComboBox1 = new QComboBox(page);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(SampleQueryModel::KindList());
    auto* query = new QPushButton(QStringLiteral("查询"), page);
    query->setObjectName(QStringLiteral("BitBtn1"));

    GG_P = Panel("GG_P", page);
    zj1 = new QComboBox(GG_P);
    zj1->setObjectName(QStringLiteral("zj1"));
    zj1->setEditable(true);
    // The blank entry lets the operator clear the lower limit from the list. Both boxes are
    // editable, and their starting texts give a range from 0 to 40 when left alone.
    zj1->addItem(QString());
    zj1->addItems(SampleQueryModel::DiameterList());
    zj1->setEditText(QStringLiteral("0"));
    zj2 = new QComboBox(GG_P);
    zj2->setObjectName(QStringLiteral("zj2"));
    zj2->setEditable(true);
    zj2->addItems(SampleQueryModel::DiameterList());
    zj2->setEditText(QStringLiteral("40"));
    GG_P->layout()->addWidget(Caption(QStringLiteral("直径从"), GG_P));
    GG_P->layout()->addWidget(zj1);
    GG_P->layout()->addWidget(Caption(QStringLiteral("到"), GG_P));
    GG_P->layout()->addWidget(zj2);

    YJRQ_P = Panel("YJRQ_P", page);
    DateEdit1 = DateBox("DateEdit1", YJRQ_P);
    YJRQ_P->layout()->addWidget(Caption(QStringLiteral("应检日期"), YJRQ_P));
    YJRQ_P->layout()->addWidget(DateEdit1);

    YHTJ_P = Panel("YHTJ_P", page);
    YHTJ = new QComboBox(YHTJ_P);
    YHTJ->setObjectName(QStringLiteral("YHTJ"));
    YHTJ->addItems(SampleQueryModel::CuringList());
    YHTJ_P->layout()->addWidget(Caption(QStringLiteral("养护条件"), YHTJ_P));
    YHTJ_P->layout()->addWidget(YHTJ);

    auto* row1 = new QHBoxLayout;
    row1->addWidget(Caption(QStringLiteral("委托日期 从"), page));
    row1->addWidget(DateEdit2);
    row1->addWidget(Caption(QStringLiteral("到"), page));
    row1->addWidget(DateEdit3);
    row1->addSpacing(12);
    row1->addWidget(Caption(QStringLiteral("样品种类"), page));
    row1->addWidget(ComboBox1);
    row1->addWidget(query);
    row1->addStretch();
    auto* row2 = new QHBoxLayout;
    row2->addWidget(GG_P);
    row2->addWidget(YJRQ_P);
    row2->addWidget(YHTJ_P);
    row2->addStretch();

    // Grid.
    model_ = new SampleGridModel(this);
    DBGrid1 = new QTableView(page);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // setModel() takes no ownership; the model lives as long as the dialog, its parent.
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    // Bottom strip.
    auto* sim1 = new QPushButton(QStringLiteral("得到模拟编号"), page);
    sim1->setObjectName(QStringLiteral("Button3"));
    sim1->setToolTip(QStringLiteral("注意：仅作调试使用"));
    auto* sim2 = new QPushButton(QStringLiteral("得到模拟编号2"), page);
    sim2->setObjectName(QStringLiteral("Button4"));
    Label5 = new QLabel(QStringLiteral("总记录数："), page);
    Label5->setObjectName(QStringLiteral("Label5"));
    auto* ok = new QPushButton(QStringLiteral("确定"), page);
    ok->setObjectName(QStringLiteral("Button1"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), page);
    cancel->setObjectName(QStringLiteral("Button2"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sim1);
    bottom->addWidget(sim2);
    bottom->addSpacing(12);
    bottom->addWidget(Label5);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(row1);
    pageLayout->addLayout(row2);
    // The stretch of 1 gives the grid all the spare height, so the strips keep theirs when the
    // dialog grows.
    pageLayout->addWidget(DBGrid1, 1);
    pageLayout->addLayout(bottom);
    resize(820, 520);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(YHTJ, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(query, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(sim1, &QPushButton::clicked, this, [this] { Simulate(1); });
    connect(sim2, &QPushButton::clicked, this, [this] { Simulate(2); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a criteria box must not close the dialog or start a query.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
}

TQrySampleForm::~TQrySampleForm() = default;

void TQrySampleForm::showEvent(QShowEvent* e)
{
    // Done once per dialog: showing it again after it was hidden keeps the dates the operator
    // chose and the list already fetched.
    if (!shown_) {
        shown_ = true;
        const std::tm now = dm_.Now();
        // std::tm counts years from 1900 and months from 0, so 124 and 3 become 2024 and April.
        const QDate today(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
        // The period starts 100 days back: opened on 10 April 2024, it runs from 1 January to 10
        // April.
        DateEdit2->setDate(today.addDays(-100));
        DateEdit3->setDate(today);
        DateEdit1->setDate(today);
        dm_.SampleListData().fill(0);
    }
    QDialog::showEvent(e);
}

void TQrySampleForm::ComboBox1Change()
{
    // The code behind the chosen kind decides which panels show; the due date and the curing
    // condition share one rule. The fields of a hidden panel are still read by BitBtn1Click, which
    // leaves their use to BuildQuery.
    const QString code = SampleQueryModel::KindCode(ComboBox1->currentText());
    GG_P->setVisible(SampleQueryModel::ShowsDiameters(code));
    YHTJ_P->setVisible(SampleQueryModel::ShowsDueAndCuring(code));
    YJRQ_P->setVisible(SampleQueryModel::ShowsDueAndCuring(code));
}

void TQrySampleForm::BitBtn1Click()
{
    // Emptied before the exchange, so that a failed query leaves an empty grid and not the rows of
    // the one before.
    model_->SetRows({});
    SampleCriteria c;
    c.employeeNo = FromGbk(dm_.GH());
    c.dueDate = DateEdit1->text();
    c.kindText = ComboBox1->currentText();
    c.diameterFrom = zj1->currentText();
    c.diameterTo = zj2->currentText();
    c.entrustFrom = DateEdit2->text();
    c.entrustTo = DateEdit3->text();
    c.curing = YHTJ->currentText();
    if (dm_.Links().SampleQueryExchange(SampleQueryModel::BuildQuery(c)))
        ShowList();
}

// Overwrites the shared list with made-up samples, without using the link. The OK button then
// hands them to the host just as it would queried ones.
void TQrySampleForm::Simulate(int variant)
{
    SampleQueryModel::FillSimulated(dm_.SampleListData(), variant);
    ShowList();
}

void TQrySampleForm::ShowList()
{
    const SampleListBytes& list = dm_.SampleListData();
    Label5->setText(QStringLiteral("总记录数为：") + QString::number(SampleCount(list)));
    model_->SetRows(SampleQueryModel::GridRows(list));
    // The reset in SetRows cleared the selection; an empty list has no row 0 to select.
    if (model_->rowCount() > 0)
        DBGrid1->selectRow(0);
}

// "取消" and Esc: the host gets an empty list.
void TQrySampleForm::reject()
{
    // Zeroed before exec() returns, because LoginReceiveServer copies the list whatever the
    // dialog's result; otherwise a cancelled dialog would still hand over the last list.
    dm_.SampleListData().fill(0);
    QDialog::reject();
}

} // namespace vo
