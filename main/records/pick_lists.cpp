/*
 * Decides which choices a value cell of the group grid offers, which keys it takes and what
 * happens when its list closes. OfferPickList turns the current test code and the row name into
 * option sections, through kEntries or a rule of the code's own, and gathers their items.
 * PickListClosed then writes the choice, runs the hook and saves. The current group, test code and
 * run state are read from the shared state at each press.
 */
#include "main/records/pick_lists.h"

#include <QSet>

#include "main/core/app_error.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/records/workbench.h"
#include "main/testtypes/group_templates.h"
#include "main/testtypes/option_lists.h"
#include "platform/ini.h"
#include "main/core/hook.h"

Hook<void(GridModel&, const QString&, const QString&, int)> SeriesParamChangedHook{"SeriesParamChangedHook"};

namespace {

// The group of test codes an entry serves; CodeFits resolves it. Code 120 is in the stress set as
// well as having an entry of its own, so both kinds apply to it.
enum class Codes { All, Stress, Load, Code120 };

struct PickEntry {
    const char* name;
    bool contains; // the row name contains `name` rather than equals it
    const char* section;
    Codes codes;
};

// Tried in this order; every entry that matches adds its choices.
const PickEntry kEntries[] = {
    {"强度等级", false, "QDDJ", Codes::All},
    {"等级", false, "DJ", Codes::All},
    {"检查井盖净宽JK(mm)", false, "JK", Codes::All},
    {"支座支承面宽度b(mm)", false, "CMKD", Codes::All},
    {"试验荷载(kN)", false, "SYHZ", Codes::All},
    {"允许残留变形(mm)", false, "YXCLBX", Codes::All},
    {"缝宽a(mm)", false, "FK", Codes::All},
    {"试件龄期(天)", false, "LQ", Codes::All},
    {"试件块数", false, "SJKS", Codes::All},
    {"试件规格(mm)", false, "SKGG", Codes::All},
    {"跨距", true, "KJ", Codes::All},
    {"修正系数", false, "XZXS", Codes::All},
    {"厚度(mm)", false, "HOUDU", Codes::All},
    {"定荷控制方式", false, "DHKZFS", Codes::All},
    {"结果剔除", false, "tichu", Codes::Code120},
    {"应力速度(MPa/s)", false, "ylsd", Codes::Stress},
    {"应力速度(MPa/min)", false, "ylsd", Codes::Stress},
    {"预拉限值(kN)", false, "YLXZ", Codes::Stress},
    {"载荷速度(kN/s)", false, "JZSD", Codes::Load},
    {"载荷速度(N/s)", false, "JZSD", Codes::Load},
    {"控制类型", false, "KZLX", Codes::Load},
    {"试验速率", false, "KZSL", Codes::Load},
    {"试件品种", false, "SJPZ", Codes::Load},
    {"是否连续试验", false, "LXSY", Codes::All},
    {"延时时间(s)", false, "YSSJ", Codes::All},
};

bool CodeFits(Codes c, int code)
{
    static const QSet<int> stress = {61, 64, 67, 68, 70, 72, 73, 74, 81, 84, 92, 93, 94, 120};
    static const QSet<int> load = {62, 63, 66, 69, 71, 82, 85, 88, 89, 130, 155, 158};
    switch (c) {
    case Codes::All: return true;
    case Codes::Stress: return stress.contains(code);
    case Codes::Load: return load.contains(code);
    case Codes::Code120: return code == 120;
    }
    return false;
}

bool Continuous(const GridModel& grid)
{
    return GetGridParam(&grid, QStringLiteral("是否连续试验")) == QStringLiteral("连续试验");
}

bool OwnSectionCode(int code)
{
    return (code >= 156 && code <= 158) || (code >= 200 && code <= 202);
}

// Row 0 holds the headings and column 2 the values, so the first cell that can offer a list is
// column 2, row 1.
bool DataCell(const GridModel& g, int col, int row) { return col == 2 && row >= 1 && row < g.rowCount(); }

} // namespace

QStringList PickListSections(const QString& rowName, int testCode, const GridModel& grid)
{
    const QString name = rowName.trimmed();
    QStringList out;
    for (const PickEntry& e : kEntries) {
        const QString n = QString::fromUtf8(e.name);
        // The name must equal the entry's exactly, units and brackets included, unless the entry
        // asks for containment: any row name with 跨距 in it finds KJ.
        if (!(e.contains ? name.contains(n) : name == n) || !CodeFits(e.codes, testCode))
            continue;
        if (n == QStringLiteral("延时时间(s)") && !Continuous(grid))
            continue;
        out << QString::fromLatin1(e.section);
    }
    return out;
}

QStringList PickListItems(const QString& section)
{
    return OptionListChoices(section);
}

PickListOffer OfferPickList(const GridModel& grid, int col, int row)
{
    PickListOffer offer;
    // Outside these conditions the offer stays as constructed: no items, nothing selected, no
    // typing.
    if (CurSeries.IsSGEdit != 1 || RunState != 0)
        return offer;
    const int code = CurExpType.TypeSign1;
    if (code == 53 || code == 54) {
        // The proof-load and slip groups pick from sections of their own by row.
        offer.editable = SeriesCellEditable(col, row);
        if (!DataCell(grid, col, row))
            return offer;
        const QString section = ProofAndSlipPickSection(code, grid.cell(1, row));
        if (!section.isEmpty()) {
            offer.items = PickListItems(section);
            // indexOf gives -1 for a text that is not among the items, for example a value typed
            // by hand; nothing is then preselected.
            offer.selected = static_cast<int>(offer.items.indexOf(grid.cell(2, row)));
        }
        return offer;
    }
    if (code <= 60) {
        offer.editable = SeriesCellEditable(col, row);
        return offer;
    }
    if (!DataCell(grid, col, row))
        return offer;
    const QString name = grid.cell(1, row).trimmed();
    // The codes with sections of their own bypass kEntries: the row name itself is the section
    // name, with no check on the code sets.
    const QStringList sections = OwnSectionCode(code) ? QStringList{name} : PickListSections(name, code, grid);
    for (const QString& s : sections)
        offer.items << PickListItems(s);
    offer.selected = static_cast<int>(offer.items.indexOf(grid.cell(2, row)));
    offer.editable = true;
    if (OwnSectionCode(code))
        return offer;
    // Computed rows take no typing; a list dropped for them still works.
    const bool delayOff = name == QStringLiteral("延时时间(s)") && !Continuous(grid);
    // Rows are judged by name: the three fixed names, or 试件 together with 力值 or 强度, as in a name
    // like 试件1力值. Only typing is switched off; the items found above stay in the offer.
    const bool computed = name == QStringLiteral("载荷速度(kN/s)") || name == QStringLiteral("有效力值(kN)") ||
                          name == QStringLiteral("有效强度(MPa)") ||
                          (name.contains(QStringLiteral("试件")) &&
                           (name.contains(QStringLiteral("力值")) || name.contains(QStringLiteral("强度"))));
    if (delayOff || computed)
        offer.editable = false;
    return offer;
}

bool PickListKeyAccepted(const QString& rowName, QChar key, bool workbenchGrid)
{
    const QString name = rowName.trimmed();
    // Backspace and Enter pass in each filtered row that takes typing at all, since correcting and
    // confirming need them.
    const bool control = key == QLatin1Char('\b') || key == QLatin1Char('\r');
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (name == QString::fromUtf8(n))
                return true;
        return false;
    };
    // These three rows take no typed key, not even Backspace; their value comes from the list
    // alone.
    if (is({"是否连续试验", "控制类型", "定荷控制方式"}))
        return false;
    if (is({"试件龄期(天)", "延时时间(s)"}) || (workbenchGrid && is({"持荷时间(s)"})))
        return control || digit;
    if (is({"修正系数", "应力速度(MPa/s)"}) ||
        (workbenchGrid && is({"性能等级", "公称应力截面积(mm^2)", "保证载荷(N)", "加载前总长度L0(mm)", "试验速率"})))
        return control || digit || key == QLatin1Char('.');
    if (is({"试件规格(mm)"}))
        return control || digit || key == QLatin1Char('*') || key == QChar(0x00B5);
    // A row named in none of the rules above takes any key, so a new numeric row needs an entry
    // here to be filtered.
    return true;
}

bool PickListClosed(GridModel& grid, int row, const QString& chosen, bool typed)
{
    // Typed text is already in the cell, and `chosen` is then ignored.
    if (!typed)
        grid.setCell(2, row, chosen.trimmed());
    const QString name = grid.cell(1, row).trimmed();
    // The hook gets the grid to change and may derive other rows from this one, so it runs before
    // the save; after it, the derived values would miss the database.
    if (SeriesParamChangedHook)
        SeriesParamChangedHook(grid, name, grid.cell(2, row), 1);
    // A failed save does not undo the cell: the grid keeps the choice and the caller learns of the
    // failure by the false.
    try {
        SaveSeriesParams(grid, CurSeries.SeriesID, row);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        return false;
    }
    return true;
}
