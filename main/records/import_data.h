// Import of test groups from another installation into the current one, per test
// type: groups and specimens the current index lacks, groups marked deleted here
// brought back, and the groups' databases copied. The source is only read.
//
// Each group arrives whole or not at all: its database file, its index row and its
// specimen rows are put in place together, so a stop or a failure between groups
// leaves nothing half-made, and an import repeated later completes a group that an
// earlier program left half-imported. Ids that are not GUIDs and folder names that
// are not a single folder are refused, and no file is written outside the current
// installation's Experiments/ folder.
#pragma once

#include <functional>
#include <QDate>
#include <QString>
#include <QStringList>

struct ImportFeedback {
    std::function<void(const QString&)> log;
    std::function<void(int)> advance; // progress points to add
    // Processes pending events; true when the operator asked to stop.
    std::function<bool()> stopRequested;
};

// The access code of the import's menu command: [LoginCodes] ImportCode of
// SystemSet/setup.ini when set, otherwise the day of the month of `today`.
bool ImportAccessCodeMatches(const QString& typed, const QDate& today);

// The root folder text as the window keeps it: trimmed, one trailing slash or
// backslash dropped.
QString TrimImportRoot(const QString& typed);

// Checks of the source root: "" when it can be imported from; otherwise the message.
// `checkDatabase` false runs only the first two checks (empty, own folder).
QString ImportSourceProblem(const QString& root, bool checkDatabase = true);

// The source's folder of a test type named `expName` (current folder `dirName`), or
// "" when the source has none.
QString SourceTypeFolder(const QString& root, const QString& expName, const QString& dirName);

// One row of the source's group list (preview).
struct SourceGroup {
    QString seriesName, sampleTotal, expDate, userName, seriesID;
};
QList<SourceGroup> SourceGroups(const QString& root, const QString& srcDir);

// True for a 36-character GUID text (8-4-4-4-12 hexadecimal digits).
bool IsGuidText(const QString& text);
// True for a single folder name (no separators, not "." or "..").
bool IsPlainFolderName(const QString& name);

// Imports the groups of one test type from `srcDir` of the source into `dstDir` of
// the current installation. Failures of the type are logged as dstDir + "导入异常：".
// False when the operator stopped it.
bool ImportTestType(const QString& root, const QString& srcDir, const QString& dstDir, const ImportFeedback& fb,
                    int progressShare);
