// The specimen that suits the test type an installation has open. The program
// records each use of a test type in DataBase/expInfo.mdb (table ExpsList, the
// newest date is the type in use) and the group in use in the type's ExpParam.ini
// ([LastSeries] LastSeriesID); the simulator reads both, read-only, at the start of
// every specimen, so an operator who switches types or groups in the program gets the
// matching specimen without touching the simulator. The group's size ("试件规格(mm)"),
// strength grade ("强度等级"), correction factor ("修正系数") and span ("跨距") give the
// specimen's size and strength; before any group, the type's default template does.
#pragma once

#include <QMap>
#include <QString>

namespace xovsim {

// The kind of specimen a test code stands for (simgraded.h, simmodepieces.h):
// "steel" for tensile types, "tension" for concrete axial tension (51), "beam" for
// flexural ones, "centrebeam" for the centre-loaded mortar prism (82) and the
// section-modulus beam (93), "mortar" for the mortar compression codes (62, 63, 69),
// "split" for splitting (64), "brick" for bricks (67, 71), "cylinder" for cylinders
// (141, 158), "cube" for other compression types.
QString SpecimenForType(int testCode, const QString& kindText);

// The full specimen text (KIND:STRENGTH:SIZE) for a test code and the parameters of
// its group. `strength` > 0 sets the strength; otherwise it follows the grade, and
// `serial` (the number of specimens put in so far) spreads a group's specimens by
// a few per cent about it, as real specimens of one grade scatter.
QString SpecimenText(int testCode, const QString& kindText, const QMap<QString, QString>& groupParams,
                     double strength = 0, int serial = 0);

class TypeFollower {
public:
    explicit TypeFollower(QString home, double strength = 0) : home_(std::move(home)), strength_(strength) {}
    // The specimen text for the type and group in use; "steel" when the catalogue
    // cannot be read. Each call counts as one specimen put in.
    QString Kind() const;
    // The same without counting (the specimen in the machine before any start).
    QString Peek() const;
    // The test code, kind text and folder of the type in use; false when unreadable.
    bool CurrentType(int* testCode, QString* kindText, QString* dirName = nullptr) const;
    // The parameters of the type's group in use, or of its default template.
    QMap<QString, QString> GroupParams(const QString& dirName) const;

private:
    QString home_;
    double strength_;
    mutable int serial_ = 0;
};

} // namespace xovsim
