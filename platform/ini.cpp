// INI files read and written line by line. The file is read again for every call
// (nothing is cached), because other programs of the installation and other
// objects of this one write the same files.
#include "platform/ini.h"

#include "platform/codec.h"
#include "platform/numtext.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <vector>

namespace plat {

namespace {

enum class Kind { Blank, Comment, Section, Entry, Other };

struct Line {
    QString text; // without its line ending
    QString eol;  // "\n", "\r\n" or "" for a last line without one
};

struct Parsed {
    Kind kind = Kind::Other;
    QString name;  // section or key name, trimmed
    QString value; // entry value, trimmed
};

QString StoredName(const QString& name);

Parsed Classify(const QString& text)
{
    Parsed p;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        p.kind = Kind::Blank;
    } else if (t.startsWith(u';')) {
        p.kind = Kind::Comment;
    } else if (t.startsWith(u'[')) {
        p.kind = Kind::Section;
        const qsizetype close = t.indexOf(u']');
        // A bare CR does not end a line, so it can stand inside a name; the name is
        // read in the one form that lookups use, so that a listed section is found
        // again under the name it was listed with.
        p.name = StoredName(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    } else {
        const qsizetype eq = t.indexOf(u'=');
        const QString key = eq < 0 ? QString() : t.left(eq).trimmed();
        if (eq < 0 || key.isEmpty()) {
            p.kind = Kind::Other;
        } else {
            p.kind = Kind::Entry;
            p.name = StoredName(key);
            p.value = t.mid(eq + 1).trimmed();
        }
    }
    return p;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break inside a key would end the entry and let the rest of the text read as
// further entries or sections of the file, so it is stored as a blank.
QString OneLine(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

// A section or key name as the file holds it. Reads and writes look names up
// through this one form, so a name that a write had to change (a line break became
// a blank) is found again by the same name.
QString StoredName(const QString& name)
{
    return OneLine(name).trimmed();
}

// A line ended by a lone CR (as an editor may leave the last line) is no line end
// for the reader, which splits at LF only; a line written after it would run on
// the same line.
bool EndsLine(const QString& eol)
{
    return eol.endsWith(u'\n');
}

// The lines of one file, as read.
class IniText {
public:
    // False when the file exists but cannot be read (a write must then not replace it).
    bool load(const QString& path)
    {
        lines_.clear();
        parsed_.clear();
        exists_ = QFileInfo::exists(path);
        if (!exists_)
            return true;
        bool ok = false;
        original_ = ReadTextFile(path, &ok);
        if (!ok)
            return false;
        qsizetype start = 0;
        while (start < original_.size()) {
            const qsizetype nl = original_.indexOf(u'\n', start);
            Line line;
            if (nl < 0) {
                line.text = original_.mid(start);
                start = original_.size();
            } else {
                line.text = original_.mid(start, nl - start);
                line.eol = QStringLiteral("\n");
                start = nl + 1;
            }
            if (line.text.endsWith(u'\r')) {
                line.text.chop(1);
                line.eol.prepend(u'\r');
            }
            append(line);
        }
        return true;
    }

    bool exists() const { return exists_; }
    int count() const { return static_cast<int>(lines_.size()); }
    const Parsed& at(int i) const { return parsed_[static_cast<size_t>(i)]; }

    // Index of the first header of that section, or -1.
    int findSection(const QString& section) const
    {
        const QString name = StoredName(section);
        for (int i = 0; i < count(); ++i)
            if (at(i).kind == Kind::Section && SameName(at(i).name, name))
                return i;
        return -1;
    }

    // Index after the last line of the section whose header is at `header`.
    int sectionEnd(int header) const
    {
        int i = header + 1;
        while (i < count() && at(i).kind != Kind::Section)
            ++i;
        return i;
    }

    // First entry of the key in the first section of that name, or -1.
    int findKey(const QString& section, const QString& key) const
    {
        const int s = findSection(section);
        if (s < 0)
            return -1;
        const QString name = StoredName(key);
        const int end = sectionEnd(s);
        for (int i = s + 1; i < end; ++i)
            if (at(i).kind == Kind::Entry && SameName(at(i).name, name))
                return i;
        return -1;
    }

    // The line ending new lines get: the one the file already uses.
    QString eol() const
    {
        for (const Line& l : lines_)
            if (EndsLine(l.eol))
                return l.eol;
        return QStringLiteral("\n");
    }

    void replace(int i, const QString& text)
    {
        lines_[static_cast<size_t>(i)].text = text;
        parsed_[static_cast<size_t>(i)] = Classify(text);
    }

    void insert(int i, const QString& text)
    {
        const QString e = eol();
        // The line before the new one must end, or both would run together.
        if (i > 0 && !EndsLine(lines_[static_cast<size_t>(i - 1)].eol))
            lines_[static_cast<size_t>(i - 1)].eol = e;
        lines_.insert(lines_.begin() + i, Line{text, e});
        parsed_.insert(parsed_.begin() + i, Classify(text));
    }

    void remove(int first, int last)
    {
        lines_.erase(lines_.begin() + first, lines_.begin() + last);
        parsed_.erase(parsed_.begin() + first, parsed_.begin() + last);
    }

    const QString& lineText(int i) const { return lines_[static_cast<size_t>(i)].text; }

    QString text() const
    {
        QString out;
        out.reserve(original_.size() + 64);
        for (const Line& l : lines_) {
            out += l.text;
            out += l.eol;
        }
        return out;
    }

    bool changed() const { return text() != original_; }

private:
    void append(const Line& line)
    {
        lines_.push_back(line);
        parsed_.push_back(Classify(line.text));
    }

    bool exists_ = false;
    QString original_;
    std::vector<Line> lines_;
    std::vector<Parsed> parsed_;
};

bool Save(const QString& path, const IniText& ini)
{
    if (ini.exists() ? !ini.changed() : ini.count() == 0)
        return true;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // An existing file keeps its permissions (QSaveFile copies them); a new one
    // is for its owner only, as every file holding settings.
    if (!ini.exists())
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = ini.text().toUtf8();
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::exists() const
{
    return QFileInfo(path_).isFile();
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    IniText ini;
    ini.load(path_);
    const int i = ini.findKey(section, key);
    return i < 0 ? def : ini.at(i).value;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    return StrToIntDef(readString(section, key), def);
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const
{
    return StrToFloatDef(readString(section, key), def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString& section) const
{
    IniText ini;
    ini.load(path_);
    return ini.findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    IniText ini;
    ini.load(path_);
    return ini.findKey(section, key) >= 0;
}

QStringList IniFile::readSection(const QString& section) const
{
    QStringList keys;
    for (const QString& kv : readSectionValues(section))
        keys << kv.left(kv.indexOf(u'='));
    return keys;
}

QStringList IniFile::readSectionValues(const QString& section) const
{
    IniText ini;
    ini.load(path_);
    QStringList out;
    const int s = ini.findSection(section);
    if (s < 0)
        return out;
    QSet<QString> seen;
    const int end = ini.sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        const Parsed& p = ini.at(i);
        if (p.kind != Kind::Entry)
            continue;
        const QString folded = p.name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        out << p.name + u'=' + p.value;
    }
    return out;
}

QStringList IniFile::readSections() const
{
    IniText ini;
    ini.load(path_);
    QStringList out;
    QSet<QString> seen;
    for (int i = 0; i < ini.count(); ++i) {
        const Parsed& p = ini.at(i);
        if (p.kind != Kind::Section)
            continue;
        const QString folded = p.name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        out << p.name;
    }
    return out;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString sec = StoredName(section);
    const QString k = StoredName(key);
    // Names that would read back as something else cannot be stored.
    if (sec.isEmpty() || sec.contains(u']') || k.isEmpty() || k.contains(u'=')
        || k.startsWith(u'[') || k.startsWith(u';'))
        return false;
    // A line break would end the entry and let the rest of the value read as further
    // entries (a path key an outside program starts, say): refused, nothing written.
    if (value.contains(u'\r') || value.contains(u'\n'))
        return false;
    const QString& v = value;

    IniText ini;
    if (!ini.load(path_))
        return false;
    const int s = ini.findSection(sec);
    if (s >= 0) {
        const int i = ini.findKey(sec, k);
        if (i >= 0) {
            // Keep the key's spelling and the blanks around "=" as they are.
            const QString& old = ini.lineText(i);
            qsizetype pos = old.indexOf(u'=') + 1;
            while (pos < old.size() && (old[pos] == u' ' || old[pos] == u'\t'))
                ++pos;
            ini.replace(i, old.left(pos) + v);
        } else {
            // At the end of the section, before the blank lines that separate it
            // from the next one.
            int at = ini.sectionEnd(s);
            while (at > s + 1 && ini.at(at - 1).kind == Kind::Blank)
                --at;
            ini.insert(at, k + u'=' + v);
        }
    } else {
        int at = ini.count();
        if (at > 0 && ini.at(at - 1).kind != Kind::Blank)
            ini.insert(at++, QString());
        ini.insert(at++, u'[' + sec + u']');
        ini.insert(at, k + u'=' + v);
    }
    return Save(path_, ini);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    return writeString(section, key, FloatToStr(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    IniText ini;
    if (!ini.load(path_))
        return false;
    const int s = ini.findSection(section);
    if (s < 0)
        return true;
    // Every entry of the key in that section goes, so that a later duplicate does
    // not step in for the deleted one.
    for (int i = ini.sectionEnd(s) - 1; i > s; --i)
        if (ini.at(i).kind == Kind::Entry && SameName(ini.at(i).name, StoredName(key)))
            ini.remove(i, i + 1);
    return Save(path_, ini);
}

bool IniFile::eraseSection(const QString& section)
{
    IniText ini;
    if (!ini.load(path_))
        return false;
    for (int s = ini.findSection(section); s >= 0; s = ini.findSection(section))
        ini.remove(s, ini.sectionEnd(s));
    return Save(path_, ini);
}

} // namespace plat
