// The group rules of the compressive and flexural test codes: from the stored forces
// and strengths of a complete group they derive the group's representative force and
// strength ("有效力值", "有效强度"), mark the specimens they leave out with a leading
// "*" and give "无效" where the group does not qualify. Pure functions over a list and
// a name/value grid: nothing here reads a database.
#pragma once

#include <optional>
#include <vector>
#include <QString>
#include <QStringList>

class GridModel;

// One specimen of the group as stored: its number (the mark's "试件" + n), its
// rounded force and strength, and whether its flexural fracture lay outside the
// loading lines.
struct GroupItem {
    int no = 0;
    double force = 0;
    std::optional<double> strength; // none when no strength was stored
    bool outside = false;
    // The stored texts, written back as they are (empty: the number is written).
    QString forceText, strengthText;
    // The highest force of the specimen's stored curve (N), where the stored force is
    // that force rounded: the rules that average unrounded values take it.
    std::optional<double> measuredN;
    // The area (mm²) its strength was worked over where that is its own, not the
    // group's (a start through the remote-control record); none: the group's.
    std::optional<double> area;
};

struct GroupRuleSettings {
    int code = 0;
    // The stress divisor of the group (0: no usable size); strength = force / area, the
    // force in N (flexural) or kN × 1000 (compressive).
    double area = 0;
    bool flexural = false;      // names "力值(N)" and "有效力值(N)"
    QString forceRule = QStringLiteral("(~)0.01"); // rounding rule of "有效力值"
    QString strengthRule = QStringLiteral("(~)0.1"); // of "有效强度"
    int loadDigit = 2;          // decimals of forces (codes 64 and 65)
    // The specimens' force rows hold N where the group's rows are "力值(N)" (code 120),
    // though the stored force is in kN.
    bool specimenForceInN = false;
    // The standard the test type names: code 62 follows the edition of GB/T 17671 it
    // names (2021 unless it names 1999), code 63 JGJ/T 70-2009 for three cubes unless
    // it names the 1990 edition, code 141 GB/T 50081 unless it names another standard.
    QString standard;
};

// The grid names the rules write; forces in N for flexural groups (and where the
// group's rows say so), else in kN.
QString SpecimenForceName(int no, bool inNewtons);
QString SpecimenStrengthName(int no);
QString GroupForceName(bool flexural);
QString GroupStrengthName();

// Writes a value into a name/value grid, appending the row when the grid has none of
// that name (a group rule's value is never dropped for want of a template row).
void PutGridParam(GridModel& grid, const QString& name, const QString& value);

// True when the test code has a group rule here.
bool HasGroupRule(int code);
// How many specimens the rule of `s.code` needs of a group of `count` to give the
// group's values: the set its standard evaluates (the three cubes, cylinders, prisms
// and beams of GB/T 50081, the three or six cubes of the mortar standard's edition,
// the six halves and three prisms of GB/T 17671), every specimen for the statistics of
// codes 200 and 201, one where the rule takes the mean of what there is. Never more
// than the group was made with.
int SpecimensNeeded(const GroupRuleSettings& s, int count);
// Runs the rule of `s.code` on the complete group `items` (in specimen order): every
// specimen's force and strength are written afresh (an earlier mark is removed), then
// the marks and the group's values. Where the specimens' strengths were worked over
// areas that differ (GroupItem::area), the rule judges their strengths and the group's
// values are those of the specimens it counts, each over its own area; where they
// share one area, the group's strength follows from its force as the rule gives it.
void RunGroupRule(const std::vector<GroupItem>& items, const GroupRuleSettings& s, GridModel& grid);
// Every specimen's force and strength written afresh, unmarked: the rows of a group
// that has no values (yet).
void WriteGroupSpecimens(const std::vector<GroupItem>& items, const GroupRuleSettings& s, GridModel& grid);
// The names of the group's values under a test code: the representative force and
// strength, or for codes 200 and 201 their statistics.
QStringList GroupValueNames(int code, bool flexural);
// The group values of a group that is not complete: emptied, so no earlier result
// stands as the group's.
void ClearGroupValues(const GroupRuleSettings& s, GridModel& grid);
