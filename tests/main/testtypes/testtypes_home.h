// A fresh starter installation per test (see support/starter_home.h) with the
// test-type loaders installed in the core's seams.
#pragma once

#include "support/starter_home.h"

class TestTypesHome : public StarterHomeTest {
protected:
    void SetUp() override;

    // Sets one key of the current type's ExpParam.ini; `deleteKey` removes it instead.
    void SetKey(const QString& section, const QString& key, const QString& value, bool deleteKey = false);
};
