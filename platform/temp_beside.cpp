#include "platform/temp_beside.h"

#include <cerrno>
#include <cstdio>

#include <signal.h>
#include <unistd.h>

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

// A journal line is "<process id>\t<path>": the process that is writing the file.
// A line of a path alone (an older journal) has no known writer.
struct Entry {
    qint64 pid = 0;
    QString path;
};

Entry ParseLine(const QString& line)
{
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {0, line};
    bool ok = false;
    const qint64 pid = line.left(tab).toLongLong(&ok);
    return {ok ? pid : 0, line.mid(tab + 1)};
}

QString OwnLine(const QString& path)
{
    return QString::number(qint64(getpid())) + QLatin1Char('\t') + path;
}

// Another process that is still running: its file is being written now.
bool WriterAlive(qint64 pid)
{
    if (pid <= 0 || pid == qint64(getpid()))
        return false;
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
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
    return f.write(QFile::encodeName(OwnLine(path)) + '\n') > 0 && f.flush();
}

void Forget(const QString& journal, const QString& path)
{
    if (journal.isEmpty())
        return;
    QStringList lines = ReadJournal(journal);
    // Only this process's note: another process may have noted the same name (the
    // one whose file it then is).
    const QString own = OwnLine(path);
    lines.removeIf([&](const QString& l) { return l == own || l == path; });
    WriteJournal(journal, lines);
}

} // namespace

void RemoveLeftoverTemps(const QString& journal)
{
    if (journal.isEmpty())
        return;
    const QStringList lines = ReadJournal(journal);
    QStringList kept;
    for (const QString& line : lines) {
        const Entry e = ParseLine(line);
        const QString& path = e.path;
        // A second program doing the same operation at this moment keeps its file.
        if (WriterAlive(e.pid)) {
            kept << line;
            continue;
        }
        const QFileInfo fi(path);
        if (!fi.isAbsolute() || !IsTempName(fi.fileName()))
            continue; // not a name this layer wrote: dropped, never acted on
        if (fi.isSymLink() || (fi.exists() && !fi.isFile()))
            continue;
        if (fi.exists() && !QFile::remove(path))
            kept << line; // tried again next time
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
