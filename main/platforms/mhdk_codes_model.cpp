/*
 * Moves the item codes between the settings file and the grid that the dialog edits. In the file
 * the test name is the key and the code the value; in the grid the code is the row number, so
 * loading and saving turn the pairs round. Saving first looks for rows with the same name and age,
 * because they would end up under one key.
 */
#include "main/platforms/mhdk_codes_model.h"

#include "main/core/startup.h"
#include "main/platforms/ini_writes.h"
#include "main/platforms/relation_model.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kSection = QStringLiteral("TestType_MHDK");
const QString kParam = QStringLiteral("SC_Param");
const QString kPathKey = QStringLiteral("Upload_MHDK");

} // namespace

MhdkCodesModel::MhdkCodesModel() : grid(3, 2)
{
    InitGrid();
}

// The rows are made before they are filled: one header and 100 codes, 101 in all. Loading clears
// no cells, so a blank start needs this call first.
void MhdkCodesModel::InitGrid()
{
    grid.setCell(0, 0, QStringLiteral("项目序号"));
    grid.setCell(1, 0, QStringLiteral("软件试验名称"));
    grid.setCell(2, 0, QStringLiteral("龄期"));
    grid.setRowCount(kCodes + 1);
    for (int r = 1; r <= kCodes; ++r) {
        grid.setCell(0, r, QString::number(r));
        grid.setCell(1, r, QString());
        grid.setCell(2, r, QString());
    }
}

bool MhdkCodesModel::LoadItemCodes(QString* message)
{
    if (message)
        message->clear();
    const plat::IniFile ini(PzSetIniPath());
    path = ini.readString(kParam, kPathKey).trimmed();
    for (const QString& key : ini.readSection(kSection)) {
        const QString value = ini.readString(kSection, key).trimmed();
        if (value.isEmpty())
            continue;
        if (!plat::IsInt(value)) {
            if (message)
                *message = QStringLiteral("项目代号“%1=%2”不是整数，其后的设置未能读取，请检查%3。")
                               .arg(key.trimmed(), value, PzSetIniPath());
            return false;
        }
        const int row = plat::StrToIntDef(value, 0);
        // A whole number outside 1 to 100 has no row and is passed over without a message.
        if (row < 1 || row > kCodes)
            continue;
        const QString k = key.trimmed();
        // The first @ parts name and age: name@28 fills both columns, and a key without @ leaves
        // the age blank. If two keys carry the same code, the later one overwrites the row.
        const int at = k.indexOf(u'@');
        grid.setCell(1, row, at < 0 ? k : k.left(at));
        grid.setCell(2, row, at < 0 ? QString() : k.mid(at + 1));
    }
    return true;
}

QString MhdkCodesModel::FindDuplicateCode() const
{
    // Rows without a name are skipped, as Save does not store them.
    for (int r = 1; r < kCodes; ++r) {
        const QString name = grid.cell(1, r).trimmed();
        if (name.isEmpty())
            continue;
        const QString age = grid.cell(2, r).trimmed();
        for (int later = r + 1; later <= kCodes; ++later)
            if (grid.cell(1, later).trimmed() == name && grid.cell(2, later).trimmed() == age)
                return grid.cell(0, r);
    }
    return {};
}

bool MhdkCodesModel::Save(QString* message)
{
    const QString duplicate = FindDuplicateCode();
    if (!duplicate.isEmpty()) {
        if (message)
            *message = QStringLiteral("无法保存！项目代号[") + duplicate +
                       QStringLiteral("]存在重复的试验名称设置，请确认。");
        return false;
    }
    IniWrites writes(PzSetIniPath());
    writes.Put(kParam, kPathKey, path.trimmed());
    // The section is erased ahead of the new keys, so that a name cleared or changed in the grid
    // leaves no old key behind.
    writes.Erase(kSection);
    for (int r = 1; r <= kCodes; ++r) {
        const QString name = grid.cell(1, r).trimmed();
        if (name.isEmpty())
            continue;
        const QString age = grid.cell(2, r).trimmed();
        writes.Put(kSection, age.isEmpty() ? name : name + u'@' + age, grid.cell(0, r).trimmed());
    }
    return writes.Run(message);
}

QStringList MhdkCodesModel::NameChoices()
{
    // The blank entry lets the user clear a row: it trims to nothing, and Save then leaves the row
    // out.
    QStringList out{QStringLiteral("      ")};
    for (const QString& name : ActiveTypeNames())
        out << name.trimmed();
    return out;
}

QStringList MhdkCodesModel::AgeChoices()
{
    return {QStringLiteral(" "), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("28")};
}
