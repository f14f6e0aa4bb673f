// The loaded area and the loading rate of the compression and flexural families: the
// group's size text "试件规格(mm)" gives the (equivalent) area, divided by the group's
// "修正系数", which becomes the stress divisor CurSeries.area; the stress rate on the
// real area of the specimen (before the correction factor, which only corrects the
// strength to the standard size) gives the loading rate in kN/s, which the three
// control steps then run at. And what a changed group parameter derives: the
// correction factor from a chosen size, then the area and rate again.
//
// Bending tests use the equivalent area that makes strength = force / area (b·h²/L for
// third-point loading, 4000·W/L for a centre load on a section modulus W in cm³).
#pragma once

#include <optional>
#include <QString>

#include "main/core/records.h"

class GridModel;

struct SpecimenSize {
    bool hasRule = false; // the test code has a size rule
    bool known = false;   // the size text gave a usable area
    bool refused = false; // it gave one, but the size or the correction factor took it
                          // beyond what a Single holds (infinite, or 0 as a Single)
    double area = 0;      // the stress divisor: the area divided by the correction factor
    double realArea = 0;  // the area itself, which the stress rate acts on
    bool ownSection = false; // the rule takes no correction factor: the area is the
                             // loaded section of the specimen itself (a modulus prism)
};

// The size rule of a test code applied to a size text, with what it reads from `grid`
// (correction factor, span, section modulus); code 64 first writes its correction
// factor into the grid. AppError for a size item, span or section modulus that a rule
// must read as a number and cannot.
SpecimenSize SpecimenAreaOf(int testCode, GridModel& grid, const QString& sizeText);
// The cross-section a group's size text gives a specimen whose strength is its force
// over its own section: the section of the code's rule where that takes the section as
// it is (a modulus prism or cylinder), else, for a code without a rule, the size read
// as a × b or as the circle of "Φd". Nothing where the size gives no section, or where
// the rule divides by a correction factor or a span: such a strength belongs to the
// group's size, not to a section of the specimen.
std::optional<double> SizeSection(int testCode, const QString& sizeText);
// The stress divisor only (the old form); false when the code has no rule here.
bool SpecimenAreaRule(int testCode, const GridModel& grid, const QString& sizeText, double& area);

// The stress divisor (a Single) of a computed area: nothing for an area that is not
// above 0, is infinite, or becomes 0 or infinite as a Single.
std::optional<Single> StressDivisor(double area);

// The correction factor text a size gives for the factor rules of codes 61, 64, 66,
// 70 and 81 ("1" for other codes); a number of a size rule (AppError when none).
QString SizeFactorRule(int code, const QString& sizeText);
double SizeNumber(const QString& text);

// `SizeTextArea`: the section ("a*b*...") or circle ("Φd*...") of a size text, divided
// by `divisor` when that is a number and the area positive; -1 for an unusable text.
double SizeTextArea(const QString& sizeText, const QString& divisor);

// The presets of codes 157 and 200 (rate "加载速率(mm/min)", displacement control) and
// of code 201 ("加载速率(kN/s)", force control): CurSeries.area := SizeTextArea of the
// size and the correction factor (1 when unusable), the three control steps and the
// type's [CtrlParam] at the rate text as it is. Only for the workbench's group grid
// (`target` 1); nothing for an absent grid.
void Code200SetCtrlParam(GridModel* grid, int target);
void Code201SetCtrlParam(GridModel* grid, int target);

// CalcLoadRate of the group grid (`target` 1, the workbench: area, grid row, control
// steps and the type's [CtrlParam]) or of the template grid (`target` 2: only the grid
// row "载荷速度(kN/s)"). AppError for a stress or load rate that is no number or
// gives a rate no Single holds, and for a refused area (CurSeries.area is then 1).
void CalcLoadRate(GridModel& grid, int target);

// The group rules run when a group parameter was picked: the correction factor of a
// chosen size, then CalcLoadRate, for the names each test code acts on.
void SeriesParamChanged(GridModel& grid, const QString& name, const QString& value, int target);
