// Small services of the operating system the program relies on.
#pragma once

#include <cstdint>
#include <QString>
#include <QStringList>

namespace plat {

// Milliseconds from a monotonic clock (the program's "tick count").
uint64_t TickMs();

// 36-character GUID text: 8-4-4-4-12 upper-case hexadecimal digits, no braces.
QString NewGuid();

// Copies `src` to `dst` (replacing it). 1 copied, 0 cancelled, -1 failed. There is
// no one to cancel on this platform, so the result is 1 or -1.
int CopyFile1(const QString& src, const QString& dst);
// Removes a folder with its contents, without asking. True on success.
bool DeleteFolder(const QString& path);

// Waits `ms` milliseconds while the event loop keeps running (timers, sockets and
// windows go on), as the program's waits inside handlers must.
void PumpWait(int ms);

// Processes whose executable file name equals `exeName`, compared without regard
// to case; a ".exe" ending on either side is ignored, so "Kalmora.exe" matches a
// running "Kalmora". Counting looks at every process that runs (not one that has
// ended and waits for its parent to collect it); ending touches only
// processes of the same user that run an executable of that name.
int CountProcesses(const QString& exeName);
// Ends those processes (SIGTERM, then SIGKILL after `graceMs`), never the calling
// process itself. Returns how many were ended.
int KillProcesses(const QString& exeName, int graceMs = 1000);
// The same for copies of one program file: processes of this user (never the caller)
// whose executable is `exePath` (symbolic links resolved). A program of the same name
// elsewhere, or one another user runs, is neither counted nor ended.
int CountProgramsAt(const QString& exePath);
int EndProgramsAt(const QString& exePath, int graceMs = 1000);

// Starting another program or opening a document, with the shell's result codes:
// a value above 32 means success; otherwise one of the codes below.
struct ShellResult {
    int code = 0;
    bool ok() const { return code > 32; }
};
// verb "open" (or none) on an executable starts it detached with `params` (split
// like a command line) in `dir` (default: its own folder); any other file or a
// folder is opened with the desktop's handler (xdg-open; 31 when there is none).
// "\" in paths is taken as "/"; a file that is not found as written is looked for
// without regard to letter case and without a ".exe" ending; a bare name is looked
// up along PATH. Codes: 2 file missing, 3 folder (or `dir`) missing, 5 no right
// to run it, 11 not a program this system can run (also a Windows program file),
// 31 another verb or no handler; 42 started.
ShellResult ShellExecute(const QString& verb, const QString& file,
                         const QString& params = QString(), const QString& dir = QString());
// The fixed text of a failure code; empty for codes that count as success.
QString ShellErrorText(int code);

} // namespace plat
