// Text encodings. The system writes UTF-8. Files from older installations are in
// the Chinese ANSI code page, and a few binary records that cross to other
// programs keep GBK.
#pragma once

#include <QByteArray>
#include <QString>

namespace plat {

// A file's bytes as text: a BOM decides (UTF-8, UTF-16 LE/BE); otherwise valid
// UTF-8 is UTF-8 and anything else is GB18030.
QString DecodeText(const QByteArray& bytes);
bool IsValidUtf8(const QByteArray& bytes);
QString DecodeGb18030(const QByteArray& bytes);
QByteArray EncodeGb18030(const QString& text);
// GBK for fixed binary records; characters GBK cannot hold become '?'.
QString DecodeGbk(const QByteArray& bytes);
QByteArray EncodeGbk(const QString& text);

// Whole text file read with DecodeText; empty when it cannot be read.
QString ReadTextFile(const QString& path, bool* ok = nullptr);
// UTF-8 write through a temporary file and rename.
bool WriteTextFileAtomic(const QString& path, const QString& text);

} // namespace plat
