// Installations: a fresh installation made from the starter sources (the databases
// from their SQL text, the INI files and test-type folders as they stand in the
// repository), users added with a hashed password, and the catalogue listed.
#pragma once

#include <QString>
#include <QStringList>

struct CreateOptions {
    bool databasesOnly = false; // leave the INI files alone (the build copies them itself)
    bool replace = false;       // replace existing databases and files instead of refusing
    // The report program copied in as the installation's own Bin/xovreport (a copy,
    // not a link: the main program ends and starts only its own installation's
    // report program). Empty: none is installed (the databases-only rebuild, tests).
    QString reportProgram;
};

// Makes the installation at `folder`. Refuses (AppError) when it already holds
// databases, unless `replace`. Every database is made from its SQL text; the
// test types' parameter tables are filled from the master list by test code.
void CreateInstallation(const QString& folder, const CreateOptions& options = {});

// The roles a user row may have: 1 tester, 9 administrator, 10 service.
bool IsUserRole(int role);
// Adds a user; AppError for an empty name or password, a role without a table row,
// or a name that exists already (names compare without regard to case).
void AddUser(const QString& folder, const QString& name, int role, const QString& password);

// One line per test type, in display order: code, name, kind, state and folder.
QStringList ListTestTypes(const QString& folder);
