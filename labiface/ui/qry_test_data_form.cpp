/*
 * Shows the result table in a modal, read-only grid. The form takes the ordered rows from the
 * table once, in its constructor, and a small model keeps them and decodes each cell when the view
 * asks for it. Results stored while the window is open therefore appear only when it is opened
 * again.
 */
#include "labiface/ui/qry_test_data_form.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <QVBoxLayout>

#include "labiface/result_table.h"
#include "platform/codec.h"

namespace vo {

namespace {

// Every column of the table in its order; rows by sample number, then specimen.
class ResultGridModel : public QAbstractTableModel {
public:
    ResultGridModel(std::vector<ResultRow> rows, QObject* parent) : QAbstractTableModel(parent), rows_(std::move(rows)) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // Count, header and cells all follow ResultColumns(), so a column added there shows up
        // here without a change.
        return parent.isValid() ? 0 : int(ResultColumns().size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // Cell texts are GBK bytes like the rest of the table's text, hence the decoding before
        // display.
        const std::string v = ColumnValue(rows_[size_t(index.row())], ResultColumns()[size_t(index.column())]);
        return plat::DecodeGbk(QByteArray::fromStdString(v));
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // The range check guards the lookup below. Names are read as Latin-1, so they must stay
        // within that character set.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
            return QString::fromLatin1(ResultColumns()[size_t(section)].name);
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    std::vector<ResultRow> rows_;
};

} // namespace

TQryTestDataForm::TQryTestDataForm(const RxMemoryData& table) : QDialog(nullptr)
{
    setObjectName(QStringLiteral("TQryTestDataForm"));
    setWindowTitle(QStringLiteral("试验数据查询"));
    setModal(true);
    auto* grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    // The grid is made the model's parent because setModel() does not take ownership; the two are
    // deleted together.
    grid->setModel(new ResultGridModel(table.OrderedByXMBHAndXH(), grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    resize(900, 400);
}

} // namespace vo
