/*
 * Reads calibration points and controller parameters from INI text and writes them into the
 * simulated controller's registers. IniText splits the text into sections, ParsePresets turns two
 * such texts into one ControllerPresets, and ApplyPresets copies that into a RegisterFile. The
 * built-in texts come from compiled-in resources and take the same path. Parsing touches no
 * registers, so a failed parse leaves the controller as it was.
 */
#include "sim/simpresets.h"

#include <QFile>

namespace xovsim {

const char* const kCalibSetSections[4] = {"LoadSetPoint", "PosiSetPoint", "ExtnSetPoint", "ExtnSetPoint2"};
const char* const kCalibCodeSections[4] = {"LoadADPoint", "PosiADPoint", "ExtnADPoint", "ExtnADPoint2"};
// Points step by 2 registers, so 15 of them fill 30: the load set values run from 72 to 101 and
// the codes start at 102. More points per channel would overlap the next block.
const int kCalibSetRegs[4] = {72, 194, 438, 560};
const int kCalibCodeRegs[4] = {102, 224, 468, 590};

namespace {
const char* const kParamSections[4] = {"LoadCtrlParam", "PosiCtrlParam", "ExtnCtrlParam", "ExtnCtrlParam2"};

QByteArray ReadResource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// An empty text counts as 0, so a blank entry is not an error. The decimal sign is a point
// whatever the system locale, and *out is left alone on failure.
bool ToFloat(const QString& text, float* out)
{
    if (text.isEmpty()) {
        *out = 0;
        return true;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        return false;
    *out = float(v);
    return true;
}
} // namespace

IniText::IniText(const QByteArray& utf8)
{
    QString text = QString::fromUtf8(utf8);
    // A leftover byte order mark would keep the first line from starting with "[", and that
    // section would be lost.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<Entry>* current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Also removes the carriage return of Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toLower();
            // Creates the section even if no entries follow, and a repeated header adds to the
            // first one. The pointer is renewed at each insertion into the map.
            current = &sections_[name];
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Entries before the first header and lines without "=" are dropped silently.
        if (!current || eq < 0)
            continue;
        // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c".
        current->append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
}

// `def` stands in for a missing section or key only; a key with nothing after "=" returns an empty
// text.
QString IniText::Value(const QString& section, const QString& key, const QString& def) const
{
    const auto it = sections_.constFind(section.toLower());
    if (it == sections_.constEnd())
        return def;
    for (const Entry& e : *it)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    return def;
}

QStringList IniText::Keys(const QString& section) const
{
    QStringList keys;
    const auto it = sections_.constFind(section.toLower());
    if (it == sections_.constEnd())
        return keys;
    for (const Entry& e : *it) {
        // Lists a repeated key once, in its first place and spelling, to match Value, which also
        // takes the first.
        bool seen = false;
        for (const QString& k : keys)
            seen = seen || k.compare(e.key, Qt::CaseInsensitive) == 0;
        if (!seen)
            keys.append(e.key);
    }
    return keys;
}

bool IniText::HasSection(const QString& section) const
{
    return sections_.contains(section.toLower());
}

bool ParsePresets(const QByteArray& setupIni, const QByteArray& ctrlParamIni, ControllerPresets* out,
                  QString* error)
{
    // Filled locally and copied to *out at the end, so the caller's presets stay unchanged when a
    // value is bad.
    ControllerPresets p;
    const IniText setup(setupIni);
    for (int ch = 0; ch < 4; ++ch) {
        for (int i = 0; i < 15; ++i) {
            const QString key = QString::number(i + 1);
            // A missing point becomes 0, so a short or empty table is accepted.
            const QString s = setup.Value(QLatin1String(kCalibSetSections[ch]), key, QStringLiteral("0"));
            const QString c = setup.Value(QLatin1String(kCalibCodeSections[ch]), key, QStringLiteral("0"));
            if (!ToFloat(s, &p.channels[ch].set[i]) || !ToFloat(c, &p.channels[ch].code[i])) {
                if (error)
                    *error = QStringLiteral("calibration point %1 of %2 is not a number")
                                 .arg(key, QLatin1String(kCalibSetSections[ch]));
                return false;
            }
        }
    }
    const IniText params(ctrlParamIni);
    for (const char* section : kParamSections) {
        // The register is looked up by name alone. A name found in two channel sections yields two
        // presets for one register, and the later section wins when they are applied in order.
        for (const QString& name : params.Keys(QLatin1String(section))) {
            bool ok = false;
            const int twice = params.Value(QStringLiteral("CtrlParamList"), name).toInt(&ok);
            if (!ok || twice < 1)
                continue; // no register behind this parameter
            ParamPreset pp;
            pp.name = name;
            // The list holds twice the register number, so 40 means register 20; an odd number is
            // rounded down.
            pp.reg = twice / 2;
            if (!ToFloat(params.Value(QLatin1String(section), name), &pp.value)) {
                if (error)
                    *error = QStringLiteral("controller parameter %1 is not a number").arg(name);
                return false;
            }
            p.params.append(pp);
        }
    }
    *out = p;
    return true;
}

QByteArray BuiltInSetupIni()
{
    return ReadResource(QStringLiteral(":/xovsim/setup.ini"));
}

QByteArray BuiltInControlParamIni()
{
    return ReadResource(QStringLiteral(":/xovsim/ControlParam.ini"));
}

// The result of the parse is not passed on. If it fails, the presets keep their initial state: all
// points 0 and no parameters. An unreadable resource arrives as empty text and ends the same way.
ControllerPresets BuiltInPresets()
{
    ControllerPresets p;
    ParsePresets(BuiltInSetupIni(), BuiltInControlParamIni(), &p, nullptr);
    return p;
}

void ApplyPresets(const ControllerPresets& presets, RegisterFile& regs)
{
    for (int ch = 0; ch < 4; ++ch) {
        for (int i = 0; i < 15; ++i) {
            regs.SetFloat(kCalibSetRegs[ch] + 2 * i, presets.channels[ch].set[i]);
            regs.SetFloat(kCalibCodeRegs[ch] + 2 * i, presets.channels[ch].code[i]);
        }
    }
    // Written after the points, so a parameter whose register lies in a calibration block replaces
    // that value.
    for (const ParamPreset& p : presets.params)
        regs.SetFloat(p.reg, p.value);
}

} // namespace xovsim
