/*
 * Loads the active test types into a grid and the transfer database's items into a list, and keeps
 * the list's ticks in step with the numbers stored for the selected row. Load fills both sides and
 * selects the first row, SelectRow replaces the ticks by the new row's numbers, and Save writes
 * the ticks to the ini file and back into the grid. The saveEnabled flag marks ticks not saved yet
 * and selectedRow names the row they belong to, so a save has to run before selectedRow moves on.
 */
#include "main/platforms/torvi_item_map_model.h"

#include <QSqlError>
#include <QSqlQuery>

#include "main/core/prompt.h"
#include "main/platforms/ini_writes.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/upload_settings.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"

namespace {

const QString kTestType = QStringLiteral("TestType");
const QString kRegion = QStringLiteral("Region");
const QString kIsRQLV = QStringLiteral("IsRQLV");

// The transfer database is held open only while the list is read.
constexpr const char* kConnection = "TorviItemMap";

} // namespace

TorviItemMapModel::TorviItemMapModel() : grid(3, 2)
{
    grid.setCell(0, 0, QStringLiteral("序号"));
    grid.setCell(1, 0, QStringLiteral("试验名称"));
    grid.setCell(2, 0, QStringLiteral("对应编号"));
}

bool TorviItemMapModel::Load(QString* message)
{
    // Stays off until the end of Load, so the ticks that SelectRow sets for row 1 do not count as
    // an edit. With saveEnabled cleared too, that call asks no question about the ticks of an
    // earlier load.
    itemListReady = false;
    saveEnabled = false;
    items.clear();
    bool linked = false;
    {
        QString error;
        QSqlDatabase db = OpenPlatformDb(UploadSet.DataBasePath, QString::fromLatin1(kConnection), &error);
        if (db.isOpen()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select * from TestItem order by XMID"))) {
                linked = true;
                while (q.next())
                    items.push_back({FieldText(q, QStringLiteral("XMID")), FieldText(q, QStringLiteral("xm_name")),
                                     FieldText(q, QStringLiteral("TestCount")), false});
            }
        }
    }
    // The query and the database handle went out of scope with the block above, so nothing here
    // still uses the connection when it is closed.
    ClosePlatformDb(QString::fromLatin1(kConnection));
    if (message)
        *message = linked ? QString() : QStringLiteral("Tarvo中间库连接异常。");

    const QStringList names = ActiveTypeNamesByCode();
    if (!names.isEmpty()) {
        for (int r = 1; r < grid.rowCount(); ++r)
            for (int c = 0; c < grid.colCount(); ++c)
                grid.setCell(c, r, QString());
        grid.setRowCount(names.size() + 1);
        const plat::IniFile ini(TestTypeIniPath());
        for (int i = 0; i < names.size(); ++i) {
            grid.setCell(0, i + 1, QString::number(i + 1));
            grid.setCell(1, i + 1, names[i]);
            grid.setCell(2, i + 1, ini.readString(kTestType, names[i]).trimmed());
        }
        isRQLV = ini.readBool(kRegion, kIsRQLV, false);
        if (!grid.cell(1, 1).trimmed().isEmpty()) {
            SelectRow(1);
            selectedRow = 1;
        } else {
            selectedRow = 0;
        }
    }
    itemListReady = true;
    return linked;
}

void TorviItemMapModel::SelectRow(int row)
{
    // Save writes to selectedRow, which still names the old row at this point. After a failed save
    // the reason is shown and the selection moves on all the same.
    if (saveEnabled
        && Prompt()->SetTitleStr(QStringLiteral("提示"), QStringLiteral("数据未保存，是否需要保存数据？"), 2) == 6) {
        QString why;
        if (!Save(&why))
            Prompt()->SetTitleStr(QStringLiteral("提示"), why, 1);
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        SetChecked(static_cast<int>(i), false);
    saveEnabled = false;
    selectedRow = row;
    // Whole numbers are compared: "12/15" splits into "12" and "15", so an item "1" stays clear.
    const QStringList parts = grid.cell(2, row).trimmed().split(u'/');
    for (std::size_t i = 0; i < items.size(); ++i)
        if (parts.contains(items[i].id))
            SetChecked(static_cast<int>(i), true);
}

void TorviItemMapModel::ToggleItem(int index)
{
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    SetChecked(index, !items[index].checked);
    saveEnabled = true;
}

void TorviItemMapModel::SetChecked(int index, bool on)
{
    if (index < 0 || index >= static_cast<int>(items.size()) || items[index].checked == on)
        return;
    items[index].checked = on;
    if (itemListReady)
        saveEnabled = true;
}

QString TorviItemMapModel::CheckedItemIds() const
{
    // Follows the order of the list, read by XMID, so ticking 15 before 12 still gives "12/15";
    // with nothing ticked the text is empty.
    QStringList ids;
    for (const TorviItem& item : items)
        if (item.checked)
            ids << item.id;
    return ids.join(u'/');
}

bool TorviItemMapModel::Save(QString* message)
{
    saveEnabled = false;
    if (message)
        message->clear();
    // Row 0 is the header, so with no data row selected there is nothing to write and the call
    // counts as a success.
    if (selectedRow <= 0 || selectedRow >= grid.rowCount())
        return true;
    const QString ids = CheckedItemIds();
    IniWrites writes(TestTypeIniPath());
    writes.Put(kTestType, grid.cell(1, selectedRow).trimmed(), ids);
    if (!writes.Run(message)) {
        // The ticks still count as unsaved, and the grid cell keeps its old numbers because it is
        // set only after the file has taken the new ones.
        saveEnabled = true;
        return false;
    }
    grid.setCell(2, selectedRow, ids);
    return true;
}

bool TorviItemMapModel::SaveRegion(bool on, QString* message) const
{
    IniWrites writes(TestTypeIniPath());
    writes.PutBool(kRegion, kIsRQLV, on);
    return writes.Run(message);
}
