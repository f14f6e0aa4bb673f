// A remote-control record of the test process's own: the programs a test runs (in
// its process or started by it, which inherit the name) create their record under
// KALMORA_REMOTE_RECORD, so tests that serve a record run side by side, here and in
// the builds of other work trees on the same computer.
#pragma once

#include <QString>

// The name a test process gives its programs' record: the default name and its
// process id.
QString OwnRemoteRecordName();
// Removes the record of that name when a program left it behind (a program killed
// by the test) and none keeps it.
void RemoveLeftRemoteRecord();
// Sets KALMORA_REMOTE_RECORD to OwnRemoteRecordName() and has what is left of the
// record removed as the process ends.
void UseOwnRemoteRecord();
