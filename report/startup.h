// Start-up of the report program: the hand-over settings of [report] in the
// setup.ini beside the program, the check of the exchange database, and the one
// setting written back (LastModule).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rpt {

inline const QString kDefaultTemplate = QStringLiteral("标准格式报表.tsr");
inline const QString kMissingExchangeDb = QStringLiteral("缺少打印数据表database\\printlist.mdb，请确认！");
inline const QString kExchangeDbName = QStringLiteral("database/PrintList.mdb");

struct ReportSettings {
    QString ExpPath; // installation root, "/" separators, ending with "/" (this program's own when not set)
    int ShowType = 1;
    QString LastModule; // full path of the template after start-up
    QString BDDBPath;
    QString ExpPathName;
    QString SeriesID;
    int SampleCount = 1;
    QString XAxis = QStringLiteral("时间");
    QString YAxis = QStringLiteral("压力");
    QString XSign = QStringLiteral("s");
    QString YSign = QStringLiteral("kN");
    int PrintType = 0;
    bool CtColor = false;
    QString templateName;
    // A note of a test record printed below its specimens (the hand-over's: the areas
    // specimens were worked over where the group's size does not give them).
    QString AreaNote;
    // The hand-over's line of the group's values printed above AreaNote: the specimens
    // its rule left out, or why it has none.
    QString GroupNote;
    // The specimen numbers the group rule left out, and the names of their values the
    // record marks with a leading "*" as the group's rows mark them.
    QList<int> LeftOut;
    QStringList LeftOutValues;
};

struct StartupState {
    ReportSettings settings;
    QString programFolder;  // ends with "/"
    QString exchangeDb;     // path of the exchange database
    QString startupMessage; // non-empty when the exchange database is missing or unreadable
};

// The folder of the report program: $KALMORA_HOME/Bin when set, else the folder of
// the running executable.
QString ReportProgramFolder();
// A folder path from [report] (it may hold "\" from the writer's side) in "/" form,
// ending with "/"; empty stays empty.
QString SettingsFolder(const QString& text);
// The installation a report program folder (its Bin/) belongs to, ending with "/".
QString InstallationOf(const QString& programFolder);
// The file-name part of a path: after its last "/" or "\", or the whole name.
QString FileNamePart(const QString& path);

// Reads [report] of programFolder/setup.ini and checks that the exchange database
// opens with its table BD_print. A missing database gives startupMessage (the
// settings are read all the same) and leaves no file behind.
StartupState DataModuleCreate(const QString& programFolder);

// Writes the file-name part of `filename` to [report] LastModule of the
// installation's Bin/setup.ini.
bool saveLastNametoReg(const ReportSettings& settings, const QString& filename);

} // namespace rpt
