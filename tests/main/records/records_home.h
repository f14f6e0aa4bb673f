// A fresh starter installation with the test-type services and the workbench logic
// installed, a clean workbench model, and helpers that make a group and index rows.
#pragma once

#include "support/starter_home.h"

class RecordsHome : public StarterHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new group of the current type through the new-group procedure.
    void MakeGroup(const QString& number, int count);
    // A SampleInfo row of the type's index for specimen `no`.
    void AddIndexRun(const QString& seriesID, int no, int saveTotal, int delTotal);
};
