// The group statistics that the compressive group evaluation runs as the group rule
// of codes 200 and 201: the mean, the standard deviation about the rounded mean and,
// for code 200, the coefficient of variation, for code 201 the standard value
// (mean − 1.83 × deviation). Each value is rounded by the type's rule of its name
// and written to the group grid's row; storing the rows is the caller's.
#pragma once

#include <QStringList>

class GridModel;

// `strengths` holds "index=value" entries (MPa); the forces are not used. Nothing is
// written for an empty list. A value the group cannot give (the deviation of a single
// specimen and what follows from it, the coefficient of variation over a mean of 0)
// is left as the caller cleared it, not determined, and nobody is told: a group too
// small is no failure of the specimen just stored.
void Code200CalcStatistics(GridModel* grid, const QStringList& forces, const QStringList& strengths);
void Code201CalcStatistics(GridModel* grid, const QStringList& forces, const QStringList& strengths);
