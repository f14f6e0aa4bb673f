// The installation folder and path joining.
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#include "platform/numtext.h"

namespace plat {

// Tries three sources in turn: the environment variable, the application object's folder, then the
// link to the running executable, with the current directory as last resort. The result ends in a
// slash, and the folder named by the variable is not checked for existence.
QString InstallationFolder()
{
    const QString home = qEnvironmentVariable(names::HomeEnv).trimmed();
    // A relative value is resolved against the current directory here; cleanPath drops a trailing
    // slash, so WithSlash comes last.
    if (!home.isEmpty())
        return WithSlash(QDir::cleanPath(QDir(home).absolutePath()));
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    // No application object (tools, tests): the folder of the running executable.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return WithSlash(exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath());
}

std::optional<double> TimeScaleValue(const QString& text)
{
    const std::optional<double> v = ParseReal(text);
    if (v && std::isfinite(*v) && *v >= MinTimeScale && *v <= MaxTimeScale)
        return v;
    return std::nullopt;
}

QString TimeScaleBoundsText()
{
    return QStringLiteral("a number from %1 to %2").arg(FloatToStr(MinTimeScale), FloatToStr(MaxTimeScale));
}

// Blank text is no error: the default scale comes back with an empty `error`. Rejected text also
// leaves the default scale, but fills `error`.
TimeScale ParseTimeScale(const QString& text)
{
    TimeScale out;
    if (text.trimmed().isEmpty())
        return out;
    if (const std::optional<double> v = TimeScaleValue(text))
        out.scale = *v;
    else
        out.error = QStringLiteral("\"%1\" is no time scale (%2, e.g. 10); "
                                   "the program keeps the computer's time (scale 1)")
                        .arg(text, TimeScaleBoundsText());
    return out;
}

TimeScale EnvironmentTimeScale()
{
    TimeScale t = ParseTimeScale(qEnvironmentVariable(names::TimeScaleEnv));
    if (!t.error.isEmpty())
        t.error = QLatin1String(names::TimeScaleEnv) + QStringLiteral(": ") + t.error;
    return t;
}

// An empty folder stays empty, since a slash added to it would name the root directory.
QString WithSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

// Leading slashes of `name` are dropped, so "/data" and "//a.txt" give "/data/a.txt". With an
// empty folder the name is returned untouched, leading slashes included.
QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    qsizetype skip = 0;
    while (skip < name.size() && name[skip] == u'/')
        ++skip;
    return WithSlash(folder) + name.mid(skip);
}

// When some part has no match, the plain joined path is returned, so a result does not prove that
// the file exists.
QString FindNoCase(const QString& folder, const QString& name)
{
    const QString exact = JoinPath(folder, name);
    if (QFileInfo::exists(exact))
        return exact;
    // Each part of the name is looked up in turn, so "expparam/EXPPARAM.MDB"
    // finds "ExpParam/ExpParam.mdb". Names written on the old platform separate
    // folders with "\".
    QString normalized = name;
    normalized.replace(u'\\', u'/');
    const QStringList parts = normalized.split(u'/', Qt::SkipEmptyParts);
    // `current` is the directory searched and `result` the path returned: an empty folder is
    // searched as "." without "./" appearing in the result.
    QString current = folder.isEmpty() ? QStringLiteral(".") : folder;
    QString result = folder;
    for (const QString& part : parts) {
        const QString direct = JoinPath(current, part);
        QString match;
        if (QFileInfo::exists(direct)) {
            match = part;
        } else {
            // Sorted by name, so among entries differing only in case the first in that order
            // wins.
            const QStringList entries =
                QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    match = e;
                    break;
                }
            }
        }
        if (match.isEmpty())
            return exact;
        current = JoinPath(current, match);
        result = JoinPath(result, match);
    }
    // `result` is empty only when the folder is empty and the name has no parts, such as "/".
    return result.isEmpty() ? exact : result;
}

} // namespace plat
