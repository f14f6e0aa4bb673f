#include "platform/temp_beside.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace plat {

namespace {

// ".<name>.XXXXXX": what this layer makes, and all a journal line may name.
bool IsTempName(const QString& fileName)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("\\..+\\.[A-Za-z0-9]{6}")));
    return re.match(fileName).hasMatch();
}

QStringList ReadJournal(const QString& journal)
{
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A journal is a few short lines; anything longer is not one of ours.
    const QByteArray text = f.read(1 << 20);
    QStringList lines;
    for (const QByteArray& l : text.split('\n'))
        if (!l.isEmpty())
            lines << QFile::decodeName(l);
    return lines;
}

bool WriteJournal(const QString& journal, const QStringList& lines)
{
    if (lines.isEmpty())
        return !QFileInfo::exists(journal) || QFile::remove(journal);
    QFile f(journal);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QString& l : lines)
        f.write(QFile::encodeName(l) + '\n');
    return f.flush();
}

bool Note(const QString& journal, const QString& path)
{
    if (journal.isEmpty())
        return true; // a caller without a journal cleans up on its own
    QFile f(journal);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(QFile::encodeName(path) + '\n') > 0 && f.flush();
}

void Forget(const QString& journal, const QString& path)
{
    if (journal.isEmpty())
        return;
    QStringList lines = ReadJournal(journal);
    lines.removeAll(path);
    WriteJournal(journal, lines);
}

} // namespace

void RemoveLeftoverTemps(const QString& journal)
{
    if (journal.isEmpty())
        return;
    const QStringList lines = ReadJournal(journal);
    QStringList kept;
    for (const QString& path : lines) {
        const QFileInfo fi(path);
        if (!fi.isAbsolute() || !IsTempName(fi.fileName()))
            continue; // not a name this layer wrote: dropped, never acted on
        if (fi.isSymLink() || (fi.exists() && !fi.isFile()))
            continue;
        if (fi.exists() && !QFile::remove(path))
            kept << path; // tried again next time
    }
    WriteJournal(journal, kept);
}

TempBeside::TempBeside(const QString& target, const QString& journal)
    : target_(target), journal_(journal)
{
    const QFileInfo t(target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
        const QString candidate = t.absolutePath() + QStringLiteral("/.") + t.fileName() + QLatin1Char('.') + suffix;
        // The note comes first: a kill between the two leaves a note of a file that
        // does not exist, never a file without a note. A journal that cannot be
        // written costs only the clean-up after a kill, never the file itself.
        if (!Note(journal_, candidate))
            journal_.clear();
        QFile f(candidate);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            path_ = candidate;
            return;
        }
        Forget(journal_, candidate);
        if (QFileInfo::exists(candidate))
            continue; // taken: another name
        return;
    }
}

TempBeside::~TempBeside()
{
    if (path_.isEmpty())
        return;
    QFile::remove(path_);
    Forget(journal_, path_);
}

bool TempBeside::Commit()
{
    if (path_.isEmpty())
        return false;
    if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target_).constData()) != 0)
        return false;
    Forget(journal_, path_);
    path_.clear();
    return true;
}

} // namespace plat
