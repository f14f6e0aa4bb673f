// The exchange flags and status texts that the program shares with the outside
// uploader and the platforms' programs through pz_set.ini: [SC_Flag] Link_Flag (state
// of the platform link and of the last transfer) and End_Flag (the program runs with
// the exchange on), and the section [RunInfo] of status texts.
//
// Texts written here stay on one line (a line break in a value would read as further
// entries of the file, so the INI layer refuses it) and never carry a password: a
// database's error text may quote the connection it failed on.
#pragma once

#include <functional>

#include <QString>

namespace linkflag {
inline constexpr const char* Connected = "1"; // database opened, rows exported or sent
inline constexpr const char* CollectorDown = "0";
inline constexpr const char* DbFailed = "3";  // queue or platform database failed to open
inline constexpr const char* ExportFailed = "4";
inline constexpr const char* SendError = "5";
inline constexpr const char* Refused = "6";
} // namespace linkflag

void WriteLinkFlag(const QString& code);
void WriteEndFlag(bool running);
// A [RunInfo] entry: the text on one line, passwords masked.
void WriteRunInfo(const QString& key, const QString& text);

// shangchuan/Upload.log, the installation's upload log (owner-only, UTF-8, appended):
// the export of a specimen that failed, so that it can be repeated by hand later.
// One line: the time, the group number, the specimen number and ID, and the reason.
QString UploadLogPath();
void LogFailedExport(const QString& groupNo, int specimenNo, const QString& sampleID, const QString& reason);
// Runs the export of one specimen; an AppError it raises leaves its line in the upload
// log and is raised again for the caller to tell.
void LoggedExport(const QString& groupNo, int specimenNo, const QString& sampleID, const std::function<void()>& exportOne);

// The text on one line: CR LF, CR and LF each become one blank.
QString OneLineText(const QString& text);
// The value of every password entry of a connection or error text ("PWD=", "userPwd=",
// "Password=", "Jet OLEDB:Database Password=", "VLQKkey=", quoted or not) replaced by
// "***".
QString MaskSecrets(const QString& text);
