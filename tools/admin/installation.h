// Installations: a fresh installation made from the starter sources (the databases
// from their SQL text, the INI files and test-type folders as they stand in the
// repository), users added with a hashed password, and the catalogue listed.
#pragma once

#include <QString>
#include <QStringList>

#include "main/core/access_gates.h"
#include "main/core/login.h"

struct CreateOptions {
    bool databasesOnly = false; // leave the INI files alone (the build copies them itself)
    bool replace = false;       // replace existing databases and files instead of refusing
    // The report program copied in as the installation's own Bin/xovreport (a copy,
    // not a link: the main program ends and starts only its own installation's
    // report program). Empty: none is installed (the databases-only rebuild, tests).
    QString reportProgram;
};

// The service and access codes of one installation, as typed (in its setup.ini
// they are kept only as salted hashes).
struct InstallationCodes {
    LoginCodes login;
    AccessCodes access;
    // "Key=code", one per code made, in the order of [LoginCodes].
    QStringList lines;
};

// Makes the installation at `folder`. Refuses (AppError) when it already holds
// databases, unless `replace`. Every database is made from its SQL text; the
// test types' parameter tables are filled from the master list by test code.
// Unless only the databases are made, every code of [LoginCodes] that the
// installation's setup.ini lacks is made at random and written there as a salted
// hash; the codes made are returned, and nowhere else kept.
InstallationCodes CreateInstallation(const QString& folder, const CreateOptions& options = {});

// The keys of [LoginCodes] that hold a code.
QStringList ServiceCodeKeys();
// Sets one code of [LoginCodes] as a salted hash; AppError for a key that holds no
// code or a code that is empty once trimmed.
void SetServiceCode(const QString& folder, const QString& key, const QString& code);

// The roles a user row may have: 1 tester, 9 administrator, 10 service.
bool IsUserRole(int role);
// Adds a user; AppError for an empty name or password, a role without a table row,
// or a name that exists already (names compare without regard to case).
void AddUser(const QString& folder, const QString& name, int role, const QString& password);

// One line per test type, in display order: code, name, kind, state and folder.
QStringList ListTestTypes(const QString& folder);
