// The group-grid rows that the size rules and the loading rate read and write.
#pragma once

#include <QString>

namespace size_rows {

inline const QString kSize = QStringLiteral("试件规格(mm)");
inline const QString kFactor = QStringLiteral("修正系数");
inline const QString kStress = QStringLiteral("应力速度(MPa/s)");
inline const QString kStressMin = QStringLiteral("应力速度(MPa/min)");
inline const QString kLoadRate = QStringLiteral("载荷速度(kN/s)");
inline const QString kLoadRateN = QStringLiteral("载荷速度(N/s)");

} // namespace size_rows
