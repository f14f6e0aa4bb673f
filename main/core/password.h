// Stored passwords of the users. A password is never kept in a form that gives it
// back: table `userinfo` holds a salted PBKDF2-HMAC-SHA256 digest as the text
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>"
// (16 random bytes of salt, a 32-byte digest, standard base64 with padding). A
// login checks a typed password against that text; nothing reads the password back.
#pragma once

#include <QString>

inline constexpr int kPasswordIterations = 100000;

// A new stored text for `password` with a fresh random salt.
QString HashPassword(const QString& password, int iterations = kPasswordIterations);
// True when `password` gives the digest of `stored`. A text of another form, a
// damaged text or an iteration count out of range is never a match.
bool VerifyPassword(const QString& password, const QString& stored);
// True when `stored` has the form above (whatever password it holds).
bool IsPasswordHash(const QString& stored);
