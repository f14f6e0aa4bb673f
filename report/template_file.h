// Template files (.tsr): one enciphered line per list entry, each plain line being
// the two-digit list number followed by the entry. The cipher, its key and the list
// numbers are fixed, so templates of every installation stay readable.
#pragma once

#include <optional>
#include <QString>
#include <QStringList>

#include "report/model.h"

namespace rpt {

inline const QString kTemplateKey = QStringLiteral("pav-motlen");

// One plain line enciphered with the given seed / a random seed.
QString EncipherLine(const QString& src, const QString& key, quint16 seed);
QString Encrypkey(const QString& src, const QString& key);
// One line deciphered; nullopt when it is damaged (a digit that is not hexadecimal,
// a group cut short). An empty line or one of fewer than five digits gives "".
std::optional<QString> DecipherLine(const QString& src, const QString& key);
// True when the cipher can carry the text (code units 0 and 65535 cannot).
bool CipherCarries(const QString& text);

// Plain lines ("NNentry") to the file's lines and back. Decoding a damaged line
// raises ReportError naming `what` and the line number.
QStringList EncodeLines(const QStringList& plain);
QStringList DecodeLines(const QStringList& lines, const QString& what);

// Reads a template into the model: each line goes to the list its number names
// (numbers outside 1 … 11 are skipped). pagesizelist is cleared first, the other
// lists are the caller's to empty. A damaged line stops the reading with a
// ReportError naming the file and line; the entries before it are kept. An empty
// file is damaged too.
void readfile(ReportModel& model, const QString& path);
// Writes the eleven lists (CRLF lines) through a temporary file that replaces the
// target only when complete: a failed save keeps the old file. ReportError when an
// entry holds a character the cipher cannot carry or the file cannot be written.
void writeTemplate(const ReportModel& model, const QString& path);

} // namespace rpt
