// INI files with the semantics of the Windows profile functions, which every
// settings file of the system was written and read with:
//  - section and key names compare without regard to case; the first match wins;
//  - values are trimmed; a missing key gives the caller's default, an empty value "";
//  - typed reads fall back to their default when the text is empty or invalid;
//  - a write keeps every other line, comment and the order, and replaces the file
//    atomically (the new file is owner-only when it is created);
//  - nothing is cached: a write is visible to the next read, also through another object.
// Files are read with plat::DecodeText (UTF-8, BOM, or GB18030 from older installations)
// and written as UTF-8.
#pragma once

#include <QString>
#include <QStringList>

namespace plat {

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    bool exists() const;

    // Text read: trimmed value, `def` when the key is missing, "" when it is empty.
    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Integer read (decimal, or hexadecimal with 0x/$): `def` when missing, empty or invalid.
    int readInteger(const QString& section, const QString& key, int def) const;
    // Real read ("." as decimal point): `def` when missing, empty or invalid.
    double readFloat(const QString& section, const QString& key, double def) const;
    // Boolean read as the integer read: non-zero is true.
    bool readBool(const QString& section, const QString& key, bool def) const;

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Key names of the section, in file order (duplicates kept once, first spelling).
    QStringList readSection(const QString& section) const;
    // "key=value" lines of the section, in file order, values trimmed.
    QStringList readSectionValues(const QString& section) const;
    // Section names in file order.
    QStringList readSections() const;

    // Writes return false when the file could not be replaced, and for a value holding
    // a line break (the file is left as it was).
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeFloat(const QString& section, const QString& key, double value);
    bool writeBool(const QString& section, const QString& key, bool value);
    bool deleteKey(const QString& section, const QString& key);
    bool eraseSection(const QString& section);

private:
    QString path_;
};

} // namespace plat
