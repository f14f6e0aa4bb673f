// Points the routines that read and write the current group's database (TypeDb.Series)
// at another group's database while it lives, and back at the one before when it ends.
#pragma once

#include <QString>

#include "main/core/type_databases.h"

class SeriesDbScope {
public:
    explicit SeriesDbScope(const QString& groupDb) : previous_(TypeDb.Series) { TypeDb.Series = groupDb; }
    ~SeriesDbScope() { TypeDb.Series = previous_; }
    SeriesDbScope(const SeriesDbScope&) = delete;
    SeriesDbScope& operator=(const SeriesDbScope&) = delete;

private:
    QString previous_;
};
