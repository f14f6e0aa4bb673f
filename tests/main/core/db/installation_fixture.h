// A fresh starter installation per test (see support/starter_home.h) with the steps
// the group dialogs and the test start take, for the database routines' tests.
#pragma once

#include "support/starter_home.h"

class InstallationTest : public StarterHomeTest {
protected:
    void TearDown() override;

    // What the new-group dialog does before CreateSeries: the index row, the copy of
    // the empty group database and CurSeries; then CreateSeries.
    void NewGroup(const QString& number, int count, const QString& shape = QString());
    // Starts specimen n of the current group (a new run id and CreateSampleParams).
    QString StartSpecimen(int n);
};
