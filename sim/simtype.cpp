/*
 * Builds a specimen text from the test type and group that the installation's files name at that
 * moment. The newest recorded use gives a test code, a kind text and a folder; the folder leads to
 * the group's parameters or the default template; code and parameters together become the text.
 * Nothing read is kept between calls, so a change on disk shows at the next one. The follower's
 * only changing state is a counter that picks the scatter of strengths. Failed lookups fall back
 * step by step: template, standard strength, plain steel.
 */
#include "sim/simtype.h"
#include "sim/simgraded.h"
#include "sim/simmodepieces.h"
#include "sim/simpresets.h"

#include <functional>
#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace xovsim {

namespace {

// Runs `use` on the SQLite file at `path` opened read-only; false when it cannot be
// opened.
bool ReadDatabase(const QString& path, const std::function<void(QSqlQuery&)>& use)
{
    if (!QFileInfo::exists(path))
        return false;
    // A fresh connection name for each call: adding a connection under a name already in use would
    // replace the one that holds it.
    static QAtomicInt serial;
    const QString name = QStringLiteral("xovsim-type-%1").arg(serial.fetchAndAddRelaxed(1));
    bool open = false;
    {
        // The handle and the query live in this inner block so that both are gone before
        // removeDatabase, which expects no user of the connection to be left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        open = db.open();
        if (open) {
            QSqlQuery q(db);
            use(q);
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    // True says only that the file opened; whether a query found anything is for `use` to record.
    return open;
}

// The first number in a grade text: "C30" 30, "42.5" 42.5, "MU10" 10; 0 without one.
double GradeValue(const QString& grade)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\d+(\\.\\d+)?")).match(grade);
    return m.hasMatch() ? m.captured(0).toDouble() : 0;
}

// A missing, unreadable, zero or negative value gives `def`, so a caller may divide by the result
// when its default is positive.
double Number(const QMap<QString, QString>& params, const char* name, double def)
{
    bool ok = false;
    const double v = params.value(QString::fromUtf8(name)).trimmed().toDouble(&ok);
    return ok && v > 0 ? v : def;
}

// The numbers of a size text, as the simulator's size ("150*150*150"); "" without.
QStringList SizeParts(const QString& size)
{
    QString text = size.trimmed();
    // Drops a leading sign such as the diameter mark: "Φ100×200" becomes the parts "100" and
    // "200".
    text.remove(QRegularExpression(QStringLiteral("^[^0-9.]+")));
    return text.split(QRegularExpression(QStringLiteral("[*xX×]")), Qt::SkipEmptyParts);
}

} // namespace

QString SpecimenForType(int code, const QString& kindText)
{
    const QString kind = kindText.trimmed();
    // Asked first, so a code with a mode piece of its own overrides both the switch and the kind
    // text.
    if (const QString own = ModeSpecimenForCode(code); !own.isEmpty())
        return own;
    switch (code) {
    case 51:
        return QStringLiteral("tension");
    case 62:
    case 63:
    case 69:
        return QStringLiteral("mortar");
    case 64:
        return QStringLiteral("split");
    case 67:
    case 71:
        return QStringLiteral("brick");
    case 82:
    case 93:
        return QStringLiteral("centrebeam");
    case 141:
        return QStringLiteral("cylinder");
    default:
        break;
    }
    // The kind text outranks the code ranges, which count only when it is empty: code 90 without a
    // text is a beam, with "抗压试验" a cube.
    if (kind == QStringLiteral("抗折试验") || (kind.isEmpty() && code >= 81 && code <= 119))
        return QStringLiteral("beam");
    if (kind == QStringLiteral("抗压试验") || (kind.isEmpty() && code >= 61 && code <= 80))
        return QStringLiteral("cube");
    return QStringLiteral("steel");
}

QString SpecimenText(int code, const QString& kindText, const QMap<QString, QString>& params, double strength,
                     int serial)
{
    const QString kind = SpecimenForType(code, kindText);
    // Only these kinds carry a strength and a size. The others, and a cylinder under code 158, go
    // back as the bare kind, even when the caller gave a strength.
    const bool graded = kind == QLatin1String("cube") || kind == QLatin1String("mortar")
        || kind == QLatin1String("brick") || kind == QLatin1String("split") || kind == QLatin1String("beam")
        || kind == QLatin1String("centrebeam") || kind == QLatin1String("tension")
        || (kind == QLatin1String("cylinder") && code != 158);
    if (!graded)
        return kind;

    const QStringList size = SizeParts(params.value(QStringLiteral("试件规格(mm)")));
    // A mortar prism's size is its side and span ("40*100").
    const bool sideAndSpan = size.size() == 2;
    QString sizeText;
    // "150*150*550" becomes "150*150*450": the length gives way to the span.
    if (kind == QLatin1String("beam") && size.size() >= 2) {
        // A beam's size is its section and length; the span is three times its depth.
        sizeText = size[0] + QLatin1Char('*') + size[1] + QLatin1Char('*')
            + QString::number(3 * size[1].toDouble(), 'g', 6);
    } else if (kind == QLatin1String("centrebeam") && !size.isEmpty()) {
        // Another beam's size is its section and length, with the span of the group.
        const QString span = sideAndSpan ? size[1] : params.value(QStringLiteral("跨距")).trimmed();
        // "40*100" becomes "40*40*100", the side serving as width and depth. "150*150*550" with a
        // span of 450 becomes "150*150*450"; without a span the section stands alone.
        sizeText = size[0] + QLatin1Char('*') + (sideAndSpan ? size[0] : size.value(1, size[0]));
        if (!span.isEmpty())
            sizeText += QLatin1Char('*') + span;
    } else if (kind == QLatin1String("split") && size.size() >= 2) {
        // Split along the plane a·b of a cube, d·l of a cylinder.
        const bool cylinder = params.value(QStringLiteral("试件规格(mm)")).contains(QRegularExpression(QStringLiteral("^\\s*[Φφ]")));
        sizeText = size[0] + QLatin1Char('*') + (cylinder ? size[1] : size.value(1, size[0]));
    } else {
        // The remaining cases keep all their numbers; without a size the text stays empty and its
        // part is left off at the end.
        sizeText = size.join(QLatin1Char('*'));
    }

    // Zero, a negative number and NaN all count as not given. A given strength skips the grade and
    // the scatter alike.
    if (!(strength > 0)) {
        const double grade = GradeValue(params.value(QStringLiteral("强度等级")));
        const bool concrete = params.value(QStringLiteral("强度等级")).trimmed().startsWith(QLatin1Char('C'), Qt::CaseInsensitive);
        // A size correction factor scales the strength the program reports; the
        // specimen itself is as strong as its grade says once corrected.
        const double factor = Number(params, "修正系数", 1);
        // Cube, mortar and brick take the number of whatever grade there is: C30 with factor 0.95
        // gives 31.5789. The other kinds need a grade starting with C: C30 gives a cylinder 24
        // (factor 1), a split 3, a beam 4.5 and a tension piece 2.4. Without a usable grade the
        // standard strength serves.
        if (grade > 0 && (kind == QLatin1String("cube") || kind == QLatin1String("mortar") || kind == QLatin1String("brick")))
            strength = grade / factor;
        else if (grade > 0 && concrete && kind == QLatin1String("cylinder"))
            strength = 0.8 * grade / factor;
        else if (grade > 0 && concrete && kind == QLatin1String("split"))
            strength = 0.1 * grade;
        else if (grade > 0 && concrete && (kind == QLatin1String("beam") || kind == QLatin1String("centrebeam")))
            strength = 0.15 * grade;
        else if (grade > 0 && concrete && kind == QLatin1String("tension"))
            strength = 0.08 * grade;
        else if (kind == QLatin1String("centrebeam") && !size.isEmpty() && !sideAndSpan)
            strength = StandardStrength(QStringLiteral("beam")); // a concrete beam, not a mortar prism
        else
            strength = StandardStrength(kind);
        // The specimens of one group scatter by a few per cent about their strength.
        static const double spread[] = {1.0, 1.03, 0.97};
        // Serials 0, 1, 2 turn 30 into 30, 30.9 and 29.1, then the round repeats. The double
        // remainder keeps the index within 0 to 2 for a negative serial too.
        strength *= spread[((serial % 3) + 3) % 3];
    }
    QString text = kind + QLatin1Char(':') + QString::number(strength, 'g', 6);
    if (!sizeText.isEmpty())
        text += QLatin1Char(':') + sizeText;
    return text;
}

bool TypeFollower::CurrentType(int* testCode, QString* kindText, QString* dirName) const
{
    bool found = false;
    ReadDatabase(QDir(home_).filePath(QStringLiteral("DataBase/expInfo.mdb")), [&](QSqlQuery& q) {
        // The newest use first; before any use, the program opens the first active
        // type of the catalogue.
        const char* const queries[] = {
            "select t.reserve1, t.TypeName, t.DirName from ExpsList l join ExpTypeList t on t.ExpID = l.ExpID "
            "where t.deletesign = 0 and t.IsActive = 1 order by l.ExpDate desc limit 1",
            "select reserve1, TypeName, DirName from ExpTypeList where deletesign = 0 and IsActive = 1 "
            "order by showOrder limit 1",
        };
        for (const char* sql : queries) {
            // A query that fails is treated like one without rows: the next is tried, and the
            // outputs stay untouched if neither yields a row.
            if (q.exec(QLatin1String(sql)) && q.next()) {
                *testCode = q.value(0).toString().trimmed().toInt();
                *kindText = q.value(1).toString().trimmed();
                if (dirName)
                    *dirName = q.value(2).toString().trimmed();
                found = true;
                return;
            }
        }
    });
    return found;
}

QMap<QString, QString> TypeFollower::GroupParams(const QString& dirName) const
{
    QMap<QString, QString> params;
    if (dirName.isEmpty())
        return params;
    const QDir type(QDir(home_).filePath(QStringLiteral("Experiments/") + dirName));
    QFile ini(type.filePath(QStringLiteral("ExpParam/ExpParam.ini")));
    const QByteArray iniText = ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    const QString seriesID = IniText(iniText).Value(QStringLiteral("LastSeries"), QStringLiteral("LastSeriesID")).trimmed();
    // The ID becomes a file name below, so one with a slash is passed over and the template is
    // used.
    if (!seriesID.isEmpty() && !seriesID.contains(QLatin1Char('/'))) {
        ReadDatabase(type.filePath(QStringLiteral("ExpData/") + seriesID + QStringLiteral(".mdb")), [&](QSqlQuery& q) {
            q.prepare(QStringLiteral("select pName, pValue from SeriesParam where SeriesID = ?"));
            q.addBindValue(seriesID);
            if (q.exec())
                while (q.next())
                    params.insert(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
        });
        // A group file that is missing, unreadable or without rows for this ID leaves the map
        // empty, and the search goes on to the template.
        if (!params.isEmpty())
            return params;
    }
    // No group yet: the type's default template.
    const QString module = IniText(iniText).Value(QStringLiteral("BaseParam"), QStringLiteral("DefModule")).trimmed();
    ReadDatabase(type.filePath(QStringLiteral("ExpParam/ExpParam.mdb")), [&](QSqlQuery& q) {
        q.prepare(QStringLiteral("select mParam, mValue from moduleInfo where moduleName = ?"));
        q.addBindValue(module);
        if (q.exec() && q.next()) {
            const QStringList names = q.value(0).toString().split(QStringLiteral("{|}"));
            const QStringList values = q.value(1).toString().split(QStringLiteral("{|}"));
            // Names and values pair up by position; a value list that is too short leaves the
            // remaining names with empty text.
            for (int i = 0; i < names.size(); ++i)
                params.insert(names[i].trimmed(), values.value(i).trimmed());
        }
    });
    return params;
}

QString TypeFollower::Kind() const
{
    const QString text = Peek();
    // Counted after the text is built, so the first specimen has serial 0 and equals what Peek
    // showed before it.
    ++serial_;
    return text;
}

QString TypeFollower::Peek() const
{
    int code = 0;
    QString kind, dir;
    // Without a type the text is plain "steel", and a strength set for the follower is not used.
    if (!CurrentType(&code, &kind, &dir))
        return QStringLiteral("steel");
    return SpecimenText(code, kind, GroupParams(dir), strength_, serial_);
}

} // namespace xovsim
