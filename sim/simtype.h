// The specimen that suits the test type an installation has open. The program
// records each use of a test type in DataBase/expInfo.mdb (table ExpsList, the
// newest date is the type in use); the simulator reads that, read-only, at the start
// of every specimen, so an operator who switches types in the program gets the
// matching specimen without touching the simulator.
#pragma once

#include <QString>

namespace xovsim {

// "steel" for tensile types, "beam" for flexural ones, "mortar" for the mortar
// compression codes (62, 63, 69), "cube" for other compression types.
QString SpecimenForType(int testCode, const QString& kindText);

class TypeFollower {
public:
    explicit TypeFollower(QString home) : home_(std::move(home)) {}
    // The specimen for the type in use; the first active type of the catalogue when
    // none has been used yet, and "steel" when the catalogue cannot be read.
    QString Kind() const;
    // The test code and kind text of the type in use; false when unreadable.
    bool CurrentType(int* testCode, QString* kindText) const;

private:
    QString home_;
};

} // namespace xovsim
