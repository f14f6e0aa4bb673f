// The outside programs of the exchange: the uploader shangchuan/Upload.exe and the
// platform programs that pz_set.ini names (upload, login, number and item programs).
// A path from the settings file is started only when it names an existing regular
// file this user may run, with an argument list and no shell between, so a value
// typed into the file cannot become a command line. Results are the shell's codes
// (above 32 started; 2 missing, 5 not allowed, 11 not a program this system runs),
// with the texts of plat::ShellErrorText.
//
// The Windows components some platforms call do not exist here: registering a COM
// library and the data-link editor answer that they are not available.
#pragma once

#include <QString>
#include <QStringList>

// Starts the program at `path` detached, without arguments, in its own folder; the
// started process's id in `pid` when asked.
int StartPlatformProgram(const QString& path, const QStringList& args = {}, qint64* pid = nullptr);
// The shell error of a failed start as the exchange raises it (AppError with the
// shell's text for the code); nothing for a code above 32.
void RaiseShellError(int code);

// The installation's uploader.
QString UploaderPath();
// Starts the uploader unless a copy of this installation's uploader runs already
// (then it counts as started). The shell's result code.
int StartUploader();

// RegisterComDll: COM libraries are a Windows service; nothing is loaded. False, with
// the reason, always.
bool RegisterComDll(const QString& path, QString* reason = nullptr);
// The data-link editor: not on this system; the reason to tell the operator.
QString DataLinkEditorUnavailableText();
