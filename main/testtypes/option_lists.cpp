/*
 * Moves numbered pick lists between a section of the current type's ExpParam.ini and a two-column
 * grid. Load fills the grid, the editing methods change it in memory alone, and Save replaces the
 * section with it. The path is asked for afresh each time, so the current type must stay the same
 * from Load to Save.
 */
#include "main/testtypes/option_lists.h"

#include "main/core/type_databases.h"
#include "main/testtypes/type_config.h"
#include "platform/ini.h"

QStringList OptionListChoices(const QString& section)
{
    const plat::IniFile ini(CurExpParamIniPath());
    QStringList items;
    for (const QString& line : ini.readSectionValues(section))
        items << line.section(QLatin1Char('='), 1).trimmed();
    return items;
}

QString OptionListModel::Caption() const
{
    return QStringLiteral("【") + section_ + QStringLiteral("】 设置");
}

void OptionListModel::Load()
{
    grid = GridModel(2, 2);
    grid.setCell(0, 0, QStringLiteral("序号"));
    grid.setCell(1, 0, QStringLiteral("选择项"));
    grid.setCell(0, 1, QStringLiteral("1"));
    if (section_.isEmpty())
        return;
    const plat::IniFile ini(CurExpParamIniPath());
    const QStringList keys = ini.readSection(section_);
    if (keys.isEmpty())
        return;
    grid.setRowCount(keys.size() + 1);
    for (int i = 0; i < keys.size(); ++i) {
        grid.setCell(0, i + 1, QString::number(i + 1));
        grid.setCell(1, i + 1, ini.readString(section_, keys[i]).trimmed());
    }
}

void OptionListModel::Add()
{
    // Row 0 holds the headings, so the row count is also the next number: with items 1 to 3 it is
    // 4.
    grid.appendRow({QString::number(grid.rowCount())});
}

void OptionListModel::Insert(int row)
{
    if (row < 1 || row >= grid.rowCount())
        return;
    grid.appendRow({QString::number(grid.rowCount())});
    // Only the choices move, bottom row first so none is overwritten before it is copied; the
    // numbers stay put.
    for (int r = grid.rowCount() - 1; r > row; --r)
        grid.setCell(1, r, grid.cell(1, r - 1));
    grid.setCell(1, row, QString());
}

void OptionListModel::Delete(int row)
{
    if (grid.rowCount() <= 1)
        return;
    DeleteGridRow(grid, row);
}

void OptionListModel::Save()
{
    plat::IniFile ini(CurExpParamIniPath());
    // Erasing first drops the old keys beyond a shortened list. A blank first choice then leaves
    // the section erased, whatever the later rows hold.
    ini.eraseSection(section_);
    if (grid.cell(1, 1).trimmed().isEmpty())
        return;
    for (int r = 1; r < grid.rowCount(); ++r)
        ini.writeString(section_, grid.cell(0, r).trimmed(), grid.cell(1, r).trimmed());
}
