// Axial tension of concrete specimens (test code 51): the failure load, the axial
// tensile strength, the ultimate tensile strain and the secant modulus at half the
// maximum stress of one specimen, and the means of the complete group.
#pragma once

#include <optional>
#include <vector>
#include <QString>

class GridModel;
class ResultList;
struct TensileCurves;

struct AxialSettings {
    int loadDigit = 2;
    double gaugeLength = 0; // mm the extensometer spans
};

// The specimen's values into `out`: "破坏载荷" (kN), "轴向抗拉强度" (MPa), "断裂位置符合要求",
// and from the extensometer's reading `extension` (mm, one per curve point, NaN where
// it did not measure) over s.gaugeLength: "极限拉伸值", the strain at the maximum force
// in 10⁻⁶, and "弹性模量" (MPa), the secant modulus from the origin to the point of the
// curve at half the maximum stress (its strain interpolated between the two points
// that bracket it). The platen travel spans the whole prism, the grips and the frame,
// not the gauge length: without an extensometer (`extension` empty) both are not
// determined, as is a modulus whose half-stress point has no positive strain. Nothing
// for an empty curve.
void AxialTensileValues(const TensileCurves& c, const std::vector<double>& extension, bool positionOk,
                        const AxialSettings& s, ResultList& out);

// The selected specimen's settings and its extensometer's reading (mm, one per stored
// curve point, NaN where it did not measure; empty without an extensometer), as its
// evaluation takes them.
AxialSettings ReadAxialInputs(std::vector<double>& extension);

// One specimen's result values as the formulas left them; none for a value missing.
struct AxialSpecimen {
    std::optional<double> strength, strain, modulus;
};
// The group means into the grid: "平均抗拉强度(MPa)", "平均极限拉伸值(10⁻⁶)" and
// "平均弹性模量(MPa)", each over the specimens that have that value (a value not
// determined is left out, not counted as 0); a mean without any value is emptied.
void AxialTensileGroupMeans(const std::vector<AxialSpecimen>& group, const AxialSettings& s, GridModel& grid);

// The end-of-specimen routine of code 51: the fracture-position question, the values,
// the result formulas, then the group's means from the specimens it has (group_values.h).
void CalcAxialTensileFamily();
