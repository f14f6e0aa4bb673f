// Start-up settings of the report program.
#include "report/startup.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "report/database.h"
#include "report/model.h"
#include "report/report_error.h"

namespace rpt {

namespace {
// Gathers the start-up state from the program folder: the exchange database is located and probed
// with a query, then the [report] settings are read, with fallbacks for values left empty. A
// failed probe only leaves a message, and reading goes on. ExpPath has to be settled before
// LastModule, because the template is looked up beneath it. Saving goes the other way: a template
// path is cut to its file name and stored in the setup.ini under ExpPath.
const QString kSection = QStringLiteral("report");
}

QString ReportProgramFolder()
{
    const QString home = qEnvironmentVariable(plat::names::HomeEnv).trimmed();
    // The variable only decides which folder is meant; blanks alone count as unset, and the path
    // itself is built from InstallationFolder(), not from this value.
    if (!home.isEmpty())
        return plat::WithSlash(plat::JoinPath(plat::InstallationFolder(), QString::fromLatin1(plat::names::Bin)));
    return plat::InstallationFolder();
}

QString SettingsFolder(const QString& text)
{
    QString t = text.trimmed();
    t.replace(u'\\', u'/');
    return plat::WithSlash(t);
}

QString InstallationOf(const QString& programFolder)
{
    // cleanPath folds the "..": "/opt/app/Bin/.." becomes "/opt/app", without a final slash, so
    // WithSlash has to run again on the result.
    return plat::WithSlash(QDir::cleanPath(plat::WithSlash(programFolder) + QStringLiteral("..")));
}

QString FileNamePart(const QString& path)
{
    const QString t = path.trimmed();
    // A missing separator gives -1, so for a bare name mid(0) keeps the whole text. With both
    // kinds present the later one counts: "D:\a/b.tsr" gives "b.tsr".
    const qsizetype cut = std::max(t.lastIndexOf(u'/'), t.lastIndexOf(u'\\'));
    return t.mid(cut + 1).trimmed();
}

StartupState DataModuleCreate(const QString& programFolder)
{
    StartupState st;
    st.programFolder = plat::WithSlash(programFolder);
    st.exchangeDb = plat::FindNoCase(st.programFolder, kExchangeDbName);
    try {
        // The rows are not used; the query is run for the ReportError it throws when the table
        // cannot be read.
        RunQuery(OpenReadOnly(st.exchangeDb), QStringLiteral("select * from BD_print"));
    } catch (const ReportError&) {
        CloseReadOnly(st.exchangeDb);
        st.startupMessage = kMissingExchangeDb;
    }

    const plat::IniFile ini(plat::FindNoCase(st.programFolder, QString::fromLatin1(plat::names::SetupIni)));
    ReportSettings& s = st.settings;
    s.ExpPath = SettingsFolder(ini.readString(kSection, QStringLiteral("ExpPath")));
    // The main program writes ExpPath when it starts; until then (a new installation,
    // the report program started on its own) it is the installation this program is in.
    if (s.ExpPath.isEmpty())
        s.ExpPath = InstallationOf(st.programFolder);
    s.ShowType = ini.readInteger(kSection, QStringLiteral("ShowType"), 1);
    const QString module = ini.readString(kSection, QStringLiteral("LastModule"), kDefaultTemplate);
    QString bddb = ini.readString(kSection, QStringLiteral("BDDBPath"));
    s.BDDBPath = bddb.isEmpty() ? st.exchangeDb : bddb.replace(u'\\', u'/');
    s.ExpPathName = ini.readString(kSection, QStringLiteral("ExpPathName"));
    s.SeriesID = ini.readString(kSection, QStringLiteral("SeriesID"));
    s.SampleCount = ini.readInteger(kSection, QStringLiteral("SampleCount"), 1);
    // The defaults of the axis texts are the initial values in ReportSettings, so they are changed
    // there and not here.
    s.XAxis = ini.readString(kSection, QStringLiteral("XAxis"), s.XAxis);
    s.YAxis = ini.readString(kSection, QStringLiteral("YAxis"), s.YAxis);
    s.XSign = ini.readString(kSection, QStringLiteral("XSign"), s.XSign);
    s.YSign = ini.readString(kSection, QStringLiteral("YSign"), s.YSign);
    s.PrintType = ini.readInteger(kSection, QStringLiteral("PrintType"), 0);
    s.AreaNote = ini.readString(kSection, QStringLiteral("AreaNote"));
    s.GroupNote = ini.readString(kSection, QStringLiteral("GroupNote"));
    // Entries that are not numbers are passed over: "3, x,5" gives 3 and 5.
    for (const QString& n : ini.readString(kSection, QStringLiteral("LeftOut")).split(u',', Qt::SkipEmptyParts))
        if (const auto no = plat::ParseInt(n.trimmed()))
            s.LeftOut << int(*no);
    for (const QString& name : ini.readString(kSection, QStringLiteral("LeftOutValues")).split(u',', Qt::SkipEmptyParts))
        s.LeftOutValues << name.trimmed();

    const QString templet = QString::fromLatin1(plat::names::Bin) + u'/' + QString::fromLatin1(plat::names::Templet);
    QString name = module.trimmed();
    name.replace(u'\\', u'/');
    s.LastModule = plat::FindNoCase(s.ExpPath, templet + u'/' + name);
    s.templateName = getTempletName(s.LastModule);
    s.CtColor = ini.readInteger(kSection, QStringLiteral("CtColor"), 0) == 1;
    return st;
}

bool saveLastNametoReg(const ReportSettings& settings, const QString& filename)
{
    if (settings.ExpPath.isEmpty())
        return false;
    const QString setup = plat::FindNoCase(settings.ExpPath, QString::fromLatin1(plat::names::Bin) + u'/' +
                                                                 QString::fromLatin1(plat::names::SetupIni));
    plat::IniFile ini(setup);
    // Only the name is stored, since DataModuleCreate puts ExpPath and the template folder in
    // front of it again.
    return ini.writeString(kSection, QStringLiteral("LastModule"), FileNamePart(filename));
}

} // namespace rpt
