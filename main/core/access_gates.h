// The access codes of the service functions: the gate in front of the system
// settings, the system parameters entry, the simulated-end gate and the factory
// restore of calibration points and controller parameters.
//
// The fixed codes are settings of the installation, next to the login's codes in
// [LoginCodes] of SystemSet/setup.ini (login.h), each a salted hash of its code as
// `xovadmin create` writes it, or the code itself where a laboratory set it by hand:
//   [LoginCodes]
//   ServicePassword=...   factory restores and the system parameters entry
//   AccessCode=...        (three digits) the system settings gate, the system
//                         parameters entry and the upload-queue table browser
// A code is compared with the trimmed typed text; a missing or empty key opens
// nothing. The two simulated-end codes are not stored anywhere: they are built from
// today's date each time.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

struct AccessCodes {
    QString ServicePassword, AccessCode;
};
// Reads [LoginCodes] of PathInfo.sSysPath + "setup.ini" (missing keys stay empty).
AccessCodes LoadAccessCodes();

// True when the trimmed `typed` equals `code` and `code` is not empty; a code kept as
// a password hash (password.h) matches the text it was made from.
bool CodeMatches(const QString& typed, const QString& code);

// The two simulated-end codes of a day, built from the day of the month, the month
// and the day of the week (Monday 1 to Sunday 7); decimal digits, at most six.
QStringList SimEndCodes(const QDate& day);
bool SimEndCodeMatches(const QString& typed, const QDate& day);

// The modal result of the system settings gate (TFrm_UniPwd): 101 for the access
// code, 2 for anything else.
inline constexpr int kSystemSetGateOpen = 101;
int SystemSetGateResult(const QString& typed);

// The system parameters entry: the service password or the access code.
bool SysParamCodeMatches(const QString& typed);
// The table browser of the upload queue: the access code.
bool AccessCodeMatches(const QString& typed);
