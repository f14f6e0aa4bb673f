/*
 * Helpers that prepare a throwaway installation, aim its link at a simulator, run the program
 * against it and read back what was stored. The program runs either inside the test process,
 * through the fixture's SetUp, StartProgram and TearDown, or as a copied executable driven through
 * a shared-memory record. Configuration travels through ini files under the installation directory
 * and through environment variables, so both must be set before the program starts. Results come
 * back as SQL rows, as fields of the simulator's status text or as short error strings, where an
 * empty string means success.
 */
#include "e2e/e2e_support.h"

#include <cstdlib>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include "tools/admin/installation.h"
#include "main/core/startup.h"
#include "main/core/type_databases.h"
#include "main/run/remote_record.h"
#include "platform/ini.h"
#include "platform/shm.h"

double ResidentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of zero, so the text is read in one go instead of looping
    // until atEnd(). A line "VmRSS:   204800 kB" loses its six-character label, yields 204800 and
    // returns 200.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

QString StoredSampleParam(const QString& sampleID, const QString& type, const QString& name)
{
    QSqlQuery q = RunSql(TypeDb.Series,
                         QStringLiteral("select ParamValue from sampleParam where sampleID = ? and ParamType = ? and "
                                        "ParamName = ?"),
                         {sampleID, type, name});
    // The marker keeps a missing row apart from a row whose value is empty.
    return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
}

std::vector<StoredRun> StoredRuns(const QString& db, const QString& seriesID)
{
    std::vector<StoredRun> out;
    // In SQL a comparison with null is not true, so rows with a null DelTotal need their own
    // condition to be kept.
    QSqlQuery q = RunSql(db,
                         QStringLiteral("select SampleNo, SampleID, status from SampleInfo where SeriesID = ? and "
                                        "(DelTotal < 9 or DelTotal is null) order by SampleNo, SaveTotal"),
                         {seriesID});
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    return out;
}

std::string StoredRunMarks(const QString& db, const QString& seriesID)
{
    QStringList out;
    // Specimen 1 finished and specimen 2 just started give "1:2 2:1"; no runs give an empty
    // string.
    for (const StoredRun& r : StoredRuns(db, seriesID))
        out << QStringLiteral("%1:%2").arg(r.no).arg(r.status);
    return out.join(QLatin1Char(' ')).toStdString();
}

std::string TwiceStoredParams(const QString& groupDb)
{
    QStringList out;
    QSqlQuery q = RunSql(groupDb, QStringLiteral("select sampleID, ParamType, ParamName, count(*) from sampleParam "
                                                 "group by sampleID, ParamType, ParamName having count(*) > 1"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 ×%4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                 q.value(3).toString());
    return out.join(QLatin1Char('\n')).toStdString();
}

int QueryInt(const QString& db, const QString& sql, std::initializer_list<QVariant> args)
{
    QSqlQuery q = RunSql(db, sql, args);
    // A null in the first column comes back as 0, not -1, because a row was still found.
    return q.next() ? q.value(0).toInt() : -1;
}

void ExpectNoResultStored(const QString& index, const QString& group, const QString& seriesID)
{
    // EXPECT lets the loop go on after a mismatch, so both databases are reported; the path
    // streamed behind it tells them apart.
    for (const QString& db : {index, group})
        EXPECT_EQ(StoredRunMarks(db, seriesID), "1:1") << db.toStdString();
    const std::vector<StoredRun> runs = StoredRuns(group, seriesID);
    // Guards runs[0] below. ASSERT leaves only this helper, so the calling test carries on unless
    // it checks for the failure itself.
    ASSERT_EQ(runs.size(), 1u);
    QSqlQuery q = RunSql(group,
                         QStringLiteral("select ParamValue from sampleParam where sampleID = ? and ParamName = ?"),
                         {runs[0].id, QStringLiteral("最大力")});
    // A missing row, an empty value and 0 pass alike, since text that is not a number converts to
    // 0.
    while (q.next())
        EXPECT_FALSE(q.value(0).toDouble() > 0) << "a maximum force stored: " << q.value(0).toString().toStdString();
}

int OrphanCurvePoints(const QString& groupDb)
{
    return QueryInt(groupDb, QStringLiteral("select count(*) from DataList where SampleID not in "
                                            "(select SampleID from SampleInfo)"));
}

InstallationCodes MakeInstallation(const QString& home)
{
    return CreateInstallation(home);
}

InstallationCodes CodesPrintedByCreate(const QString& output)
{
    InstallationCodes c;
    // The table points into c, so filling a field through it changes the result directly. A new
    // code needs a row here or its line is skipped.
    const std::pair<const char*, QString*> fields[] = {
        {"Updater1", &c.login.Updater1},         {"Updater2", &c.login.Updater2},
        {"Debug1", &c.login.Debug1},             {"Debug2", &c.login.Debug2},
        {"SuperDebug", &c.login.SuperDebug},     {"ServicePassword", &c.access.ServicePassword},
        {"AccessCode", &c.access.AccessCode},
    };
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString key = line.section(u'=', 0, 0).trimmed();
        // Without "=" section 0 is the whole line, so a bare "Debug1" would match the key; hence
        // the extra test. The value runs from the first "=" to the end: "Debug1=a=b" gives "a=b".
        // If a key repeats, the last value stays in the field while lines keeps both.
        for (const auto& [name, field] : fields)
            if (key == QLatin1String(name) && line.contains(u'=')) {
                *field = line.section(u'=', 1).trimmed();
                c.lines << key + u'=' + *field;
            }
    }
    return c;
}

void PointLinkAt(const QString& home, quint16 port)
{
    plat::IniFile setup(home + QStringLiteral("/SystemSet/setup.ini"));
    setup.writeInteger(QStringLiteral("LinkSet"), QStringLiteral("LinkType"), 2);
    setup.writeString(QStringLiteral("LinkSet"), QStringLiteral("EQIP"), QStringLiteral("127.0.0.1"));
    setup.writeString(QStringLiteral("LinkSet"), QStringLiteral("EQPort"), QString::number(port));
    setup.writeString(QStringLiteral("LinkSet"), QStringLiteral("ms"), QString::number(kTestLinkTickMs));
}

void PointLinkAtSerial(const QString& home, const QString& tty, int baud)
{
    plat::IniFile setup(home + QStringLiteral("/SystemSet/setup.ini"));
    // Only the keys of this kind of link are written. Those left by another PointLinkAt call stay
    // in the section, and LinkType tells which set applies.
    setup.writeInteger(QStringLiteral("LinkSet"), QStringLiteral("LinkType"), 1);
    setup.writeString(QStringLiteral("LinkSet"), QStringLiteral("ComPort"), tty);
    setup.writeString(QStringLiteral("LinkSet"), QStringLiteral("BaudRate"), QString::number(baud));
    setup.writeString(QStringLiteral("LinkSet"), QStringLiteral("ms"), QString::number(kTestLinkTickMs));
}

void PointLinkAtUsb(const QString& home)
{
    plat::IniFile setup(home + QStringLiteral("/SystemSet/setup.ini"));
    setup.writeInteger(QStringLiteral("LinkSet"), QStringLiteral("LinkType"), 3);
    // Both ids are written in decimal; in the usual hexadecimal notation they are 0465:5750.
    setup.writeInteger(QStringLiteral("LinkSet"), QStringLiteral("Vid"), 1125);
    setup.writeInteger(QStringLiteral("LinkSet"), QStringLiteral("Pid"), 22352);
    setup.writeString(QStringLiteral("LinkSet"), QStringLiteral("ms"), QString::number(kTestLinkTickMs));
}

KalmoraOptions TestAppOptions(const QString& home, PasswordKeyring* keyring)
{
    KalmoraOptions o;
    o.home = home;
    o.singleInstance = false; // several installations run side by side in the tests
    o.installPrompt = false;
    // Only the pointer is handed over, so the keyring has to outlive the program built from these
    // options.
    o.keyring = keyring;
    o.linkTimings.reconnectMs = 200;
    o.linkTimings.postConnectMs = 50;
    o.linkTimings.postConnectSettleMs = 100;
    o.guardProgram = QStringLiteral(XOV_HOME_DIR "/xovguard");
    return o;
}

void SetExchange(const QString& home, int upload, int ulServer)
{
    // The directory must exist before the ini file can be written; mkpath also succeeds when it is
    // already there.
    QDir().mkpath(home + QStringLiteral("/shangchuan"));
    plat::IniFile pz(home + QStringLiteral("/shangchuan/pz_set.ini"));
    pz.writeInteger(QStringLiteral("SC_Param"), QStringLiteral("upload"), upload);
    pz.writeInteger(QStringLiteral("SC_Flag"), QStringLiteral("ULServer"), ulServer);
    // A remote-control record of this test process's own: builds of other work trees
    // run their remote-control tests on the same computer at the same time.
    UseOwnRemoteRecord();
}

void SetVlqpExchange(const QString& home)
{
    SetExchange(home, 1, 1);
    plat::IniFile(home + QStringLiteral("/shangchuan/pz_set.ini"))
        .writeString(QStringLiteral("SC_Param"), QStringLiteral("ClientID"), QStringLiteral("LAB-1"));
    // QFile::copy does not overwrite, so an uploader already in place is kept.
    QFile::copy(QStringLiteral(XOV_HOME_DIR "/shangchuan/Upload.exe"), home + QStringLiteral("/shangchuan/Upload.exe"));
}

ScriptedLogin::ScriptedLogin(QString user, QString password)
    : user_(std::move(user))
    , password_(std::move(password))
{
    timer_.setInterval(10);
    // A modal login window runs its own event loop, in which this timer keeps firing; that is how
    // the form gets filled in while the caller is blocked.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != QLatin1String("TFrm_login"))
            return;
        // The object names here must match those of the login window's widgets.
        w->findChild<QComboBox*>(QStringLiteral("Cb_user"))->setEditText(user_);
        w->findChild<QLineEdit*>(QStringLiteral("Et_pwd"))->setText(password_);
        // Counted before the click, because click() runs the button's handlers before it returns.
        // If the window is still up afterwards, the next timeout tries again and counts again.
        ++attempts_;
        w->findChild<QPushButton*>(QStringLiteral("btn_ok"))->click();
    });
    timer_.start();
}

void ProgramOnSimTest::SetUp()
{
    ShellApp();
    ASSERT_TRUE(dir.isValid());
    MakeInstallation(dir.path());
    // Port 0 lets the system pick a free port, so the real one is known only after Start and the
    // link is set up below it. The installation has to exist by then, as its setup.ini is what
    // gets changed.
    ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--home", dir.path()})) << sim.errorText().toStdString();
    PointLinkAt(dir.path(), sim.TcpPort());
    qputenv("KALMORA_HOME", dir.path().toUtf8());
    scope = std::make_unique<PromptScope>(&prompt);
}

void ProgramOnSimTest::TearDown()
{
    // The program goes first, while the prompt scope and the simulator it uses are still there.
    app.reset();
    scope.reset();
    sim.Stop();
    qunsetenv("KALMORA_HOME");
}

TFrm_main* ProgramOnSimTest::StartProgram(const QStringList& arguments)
{
    KalmoraOptions o = TestAppOptions(dir.path(), &keyring);
    o.arguments = arguments;
    // On a second call the new program is constructed before the old one is destroyed.
    app = std::make_unique<KalmoraApp>(o);
    return app->Start() ? app->MainWindow() : nullptr;
}

double SimStatusValue(const QString& status, const char* key)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QLatin1String(key) + QStringLiteral("=(\\S+)")).match(status);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

double SimLoadKN(const QString& status)
{
    // 12500 N becomes 12.5 kN. The -1 for a missing key is divided as well and arrives as -0.001.
    return SimStatusValue(status, "load") / 1000;
}

bool StartProgramCopy(QProcess& program, const QString& home, const QString& name, const QProcessEnvironment& extra)
{
    const QString copy = ProgramCopy(home, name);
    if (copy.isEmpty())
        return false;
    // This is a snapshot of the current environment, so a record name set by SetExchange reaches
    // the child only if that call came earlier.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KALMORA_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Inserted last, so a variable in extra overrides the values set above.
    env.insert(extra);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(copy, {});
    // True means the process exists, not that it is ready; StartThroughRecord does its own waiting
    // for the record and the link.
    return program.waitForStarted(10000);
}

std::string AwaitDisplayTicks(RemoteRecord& rec)
{
    // Each display tick writes the live load first.
    for (int tick = 0; tick < 2; ++tick) {
        // The marker is a value the live load is not expected to take, and a float holds it
        // exactly. As the load is written first, its change shows only that a tick has begun; the
        // second change proves that the tick before it ran to its end.
        rec.SetFloat(remote::Load, -999);
        if (!QTest::qWaitFor([&] { return rec.Float(remote::Load) != -999; }, 10000))
            return "no display tick";
    }
    return {};
}

std::string AwaitLinkAndDisplayTicks(RemoteRecord& rec)
{
    // The baseline must be read before AwaitDisplayTicks, which overwrites the load with its
    // marker.
    const float still = rec.Float(remote::Load);
    if (!QTest::qWaitFor([&] { return rec.Float(remote::Load) != still; }, 30000))
        return "no link";
    return AwaitDisplayTicks(rec);
}

std::string StartThroughRecord(plat::SharedMemory& shm, const std::vector<RemoteStep>& steps, float area)
{
    // Opening is retried because the program may not have created the record yet. The mapping
    // belongs to the caller, who can go on using it after the start.
    if (!QTest::qWaitFor([&] { return shm.open(RemoteRecordName(), kRemoteRecordSize); }, 30000))
        return "no record";
    RemoteRecord rec(shm.data());
    for (size_t i = 0; i < steps.size(); ++i) {
        // Steps lie four bytes apart, so the third one (i = 2) is at StepMode + 8. Slots beyond
        // the given steps keep their contents.
        rec.SetInt(remote::StepMode + 4 * int(i), steps[i].mode);
        rec.SetFloat(remote::StepSpeed + 4 * int(i), steps[i].rate);
    }
    rec.SetFloat(remote::Area, area);
    // This wait has to stand between the parameters and the command; otherwise the start could be
    // taken with the values from before.
    if (const std::string missing = AwaitLinkAndDisplayTicks(rec); !missing.empty())
        return missing;
    rec.SetInt(remote::Command, remote::Start);
    // The command field going back to 0 is the sign that the program took it; it does not say how
    // the run went.
    if (!QTest::qWaitFor([&] { return rec.Int(remote::Command) == 0; }, 10000))
        return "the start was not taken";
    return {};
}

double SimMaxLoadKN(const QString& status)
{
    return SimStatusValue(status, "maxload") / 1000;
}

QString ProgramCopy(const QString& home, const QString& name)
{
    const QString copy = home + QLatin1Char('/') + name;
    // An existing copy is reused, so repeated calls with the same name are fine.
    if (!QFile::exists(copy) && !QFile::copy(QStringLiteral(XOV_HOME_DIR "/Kalmora"), copy))
        return QString();
    // The link guard is looked for beside the program.
    const QString guard = home + QStringLiteral("/xovguard");
    if (!QFile::exists(guard) && !QFile::copy(QStringLiteral(XOV_HOME_DIR "/xovguard"), guard))
        return QString();
    // Set on reused files too, so both can be executed whatever permissions the sources had.
    QFile::setPermissions(guard, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return copy;
}
