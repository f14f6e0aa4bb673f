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
    // A SampleInfo row of the type's index for specimen `no`, with the status a run
    // leaves with that save count: a start writes 1 with the count 0, and only a
    // finished save raises the count, writing 2.
    void AddIndexRun(const QString& seriesID, int no, int saveTotal, int delTotal);
};
