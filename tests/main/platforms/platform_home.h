// A fresh starter installation for the exchange's tests (with its queue database and
// uploader stand-in), a QApplication for timers, processes and windows, and small
// helpers: pz_set.ini, stub programs written as scripts, and a test group of the
// rebar type with stored specimen and group parameters.
#pragma once

#include <vector>

#include <QFile>
#include <QSet>
#include <QStringList>

#include "main/core/ui/shell_fixture.h"
#include "main/platforms/upload_settings.h"
#include "platform/ini.h"
#include "support/starter_home.h"

// A data-link file as the platforms' installers write it: UTF-16 LE with its mark,
// [oledb] and the link text.
void WriteUdl(const QString& path, const QString& link);
// The link text of an ODBC data source reached through the OLE DB bridge.
QString MsdasqlLink(const QString& odbc, const QString& user, const QString& password);
// One column of a table of the installation's queue database, as texts, rows in the
// order of `orderBy`.
QStringList QueueColumn(const QString& table, const QString& column, const QString& orderBy);
// One column of the KRTM rows, in specimen order.
inline QStringList KrtmColumn(const QString& column)
{
    return QueueColumn(QStringLiteral("KRTM_Data"), column, QStringLiteral("XH"));
}

class PlatformHome : public StarterHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    plat::IniFile PzSet() const { return plat::IniFile(PzSetIniPath()); }
    // The whole text of pz_set.ini.
    QString PzSetText() const;
    // Every "section/key" of pz_set.ini.
    QSet<QString> PzSetKeys() const;
    // An executable script at `rel` (below the installation) running `body` with
    // /bin/sh; it sees its own folder as the working folder.
    QString StubProgram(const QString& rel, const QString& body);
    // A group of the rebar type with `count` specimens; specimen parameters and group
    // parameters as given ("name=value", a value may be empty).
    void MakeRebarGroup(const QString& seriesName, int count);
    // The same for any starter type (kRebarID, kConcreteID, kMortarID, kBeamID, ...).
    void MakeGroup(const char* expID, const QString& seriesName, int count);
    QString AddSpecimen(int number, const QStringList& params);
    void AddGroupParam(const QString& name, const QString& value);
    // Curve points of a specimen of the current group, DataNo from 1 in the given order.
    struct Point {
        double t;    // s
        double load; // N, as the run stores LoadValue
        double posi = 0; // mm
        double extn = 0; // mm
    };
    void AddCurve(const QString& sampleID, const std::vector<Point>& points);
};
