#include "support/own_remote_record.h"

#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include "main/core/remote_record_layout.h"
#include "platform/shm.h"

QString OwnRemoteRecordName()
{
    return QStringLiteral("%1_%2").arg(QLatin1String(remote::DefaultName)).arg(getpid());
}

void RemoveLeftRemoteRecord()
{
    plat::SharedMemory::removeLeftBehind(OwnRemoteRecordName());
}

void UseOwnRemoteRecord()
{
    qputenv(remote::NameVariable, OwnRemoteRecordName().toUtf8());
    // A program killed in a test (SIGKILL, or a test that ends it so) could not remove
    // its record, and a program started later under the name takes it over but only
    // removes it when it ends in order: whatever is left is removed as the test
    // process ends, once no program keeps it.
    static std::once_flag cleanup;
    std::call_once(cleanup, [] { std::atexit(RemoveLeftRemoteRecord); });
}

namespace {

// Linked into a test program, this names the record before any test runs. A test
// program started by a test of its own (as the other program, say) keeps the name
// it was given, which is its parent's record.
const bool named = [] {
    if (qEnvironmentVariableIsEmpty(remote::NameVariable))
        UseOwnRemoteRecord();
    return true;
}();

} // namespace
