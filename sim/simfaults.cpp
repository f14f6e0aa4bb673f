/*
 * Parses the fault commands into a FaultPlan and describes the plan in one line. The plan is plain
 * state: counters that run down, end times, and markers where -1 means none or no limit. Two
 * clocks are in use, the machine's time for silence and real time for line noise, and they must
 * not be mixed.
 */
#include "sim/simfaults.h"

#include <QByteArray>

namespace xovsim {

namespace {
// Reads word i as a whole number of at least min. A missing word gives def, which is not checked
// against min, so a command must test w.size() itself for the words it requires.
bool ToInt(const QStringList& w, int i, int def, int* out, int min = 0)
{
    if (i >= w.size()) {
        *out = def;
        return true;
    }
    bool ok = false;
    *out = w[i].toInt(&ok);
    return ok && *out >= min;
}
} // namespace

// Lists the faults still pending, joined by commas, or "none". now is the machine's time: silence
// until 12.5 seen at 12.0 reads "silence 500ms".
QString FaultPlan::Describe(double now) const
{
    QStringList parts;
    if (silenceUntil > now)
        parts << QStringLiteral("silence %1ms").arg(qRound((silenceUntil - now) * 1000));
    if (garbageLeft > 0)
        parts << QStringLiteral("garbage %1x%2").arg(garbageBytes).arg(garbageLeft);
    if (badCrcLeft > 0)
        parts << QStringLiteral("badcrc x%1").arg(badCrcLeft);
    if (splitLeft > 0)
        parts << QStringLiteral("split %1x%2").arg(splitChunks).arg(splitLeft);
    if (wildPosiLeft > 0)
        parts << QStringLiteral("wildposi %1x%2").arg(wildPosiMm).arg(wildPosiLeft);
    if (stopAfterReg >= 0)
        parts << QStringLiteral("stopafter %1:%2").arg(stopAfterReg).arg(stopAfterCode);
    // Tested against 0 and not for being positive, because -1 stands for every reply. "late 200 3
    // 28" reads "late 200msx3@28", and plain "late 200" reads "late 200ms".
    if (lateLeft != 0)
        parts << QStringLiteral("late %1ms%2%3")
                     .arg(lateMs)
                     .arg(lateLeft > 0 ? QStringLiteral("x%1").arg(lateLeft) : QString())
                     .arg(lateStart >= 0 ? QStringLiteral("@%1").arg(lateStart) : QString());
    // The end lies on the real clock, which is not passed in here, so the interval is shown and
    // not the time left.
    if (lineNoiseUntil >= 0)
        parts << QStringLiteral("linenoise/%1ms").arg(lineNoiseEveryMs);
    if (dropOnNext)
        parts << QStringLiteral("drop");
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char(','));
}

// Decides whether the present reply is to be late and uses up one of the count. The register is
// compared first, so reads from other registers do not consume it; a count of -1 is never lowered
// and so lasts until it is replaced or cleared.
bool FaultPlan::TakeLate(int readStart)
{
    if (lateLeft == 0 || (lateStart >= 0 && readStart != lateStart))
        return false;
    if (lateLeft > 0)
        --lateLeft;
    return true;
}

// Returns an empty string on success and otherwise the text of the error. Each branch checks all
// its words before it touches the plan, so a refused command changes nothing. Different faults add
// up, while repeating one replaces its earlier values.
QString ApplyFaultCommand(const QStringList& w, double now, FaultPlan* plan, bool* dropNow, double wallNow)
{
    if (dropNow)
        *dropNow = false;
    if (w.isEmpty())
        return QStringLiteral("empty fault");
    const QString what = w[0].toLower();
    int a = 0, b = 0, c = 0;
    if (what == QLatin1String("silence")) {
        if (w.size() != 2 || !ToInt(w, 1, 0, &a))
            return QStringLiteral("usage: silence MS");
        // MS counts in the machine's time, so with a time scale of 10, 1000 ms pass in 100 real
        // ms. "silence 0" ends a running silence, since its end is then not later than now.
        plan->silenceUntil = now + a / 1000.0;
        return QString();
    }
    if (what == QLatin1String("garbage")) {
        if (w.size() < 2 || w.size() > 3 || !ToInt(w, 1, 0, &a, 1) || !ToInt(w, 2, 1, &b, 1))
            return QStringLiteral("usage: garbage BYTES [COUNT]");
        plan->garbageBytes = a;
        plan->garbageLeft = b;
        return QString();
    }
    if (what == QLatin1String("badcrc")) {
        if (w.size() > 2 || !ToInt(w, 1, 1, &a, 1))
            return QStringLiteral("usage: badcrc [COUNT]");
        plan->badCrcLeft = a;
        return QString();
    }
    if (what == QLatin1String("split")) {
        // At least 2 chunks, as one piece would be no split. COUNT defaults to 1 and the gap to 20
        // ms; a gap of 0 is allowed.
        if (w.size() < 2 || w.size() > 4 || !ToInt(w, 1, 0, &a, 2) || !ToInt(w, 2, 1, &b, 1)
            || !ToInt(w, 3, 20, &c, 0))
            return QStringLiteral("usage: split CHUNKS [COUNT] [GAPMS]");
        plan->splitChunks = a;
        plan->splitLeft = b;
        plan->splitGapMs = c;
        return QString();
    }
    if (what == QLatin1String("late")) {
        // COUNT 0 (the default): every reply until "late 0" or "clear".
        if (w.size() < 2 || w.size() > 4 || !ToInt(w, 1, 0, &a) || !ToInt(w, 2, 0, &b) || !ToInt(w, 3, -1, &c, -1))
            return QStringLiteral("usage: late MS [COUNT [REGISTER]]");
        plan->lateMs = a;
        // "late 0" switches the fault off (0), "late 200" holds for every reply (-1) and "late 200
        // 3" for three. A register of -1, the default, matches reads from any register.
        plan->lateLeft = a == 0 ? 0 : b == 0 ? -1 : b;
        plan->lateStart = c;
        return QString();
    }
    if (what == QLatin1String("linenoise")) {
        if (w.size() < 2 || w.size() > 3 || !ToInt(w, 1, 0, &a) || !ToInt(w, 2, 2, &b, 1))
            return QStringLiteral("usage: linenoise MS [EVERYMS]");
        // Measured from wallNow and not from now, so the time scale does not shorten the noise.
        // "linenoise 0" stores -1, which Describe takes as no noise.
        plan->lineNoiseUntil = a > 0 ? wallNow + a / 1000.0 : -1;
        plan->lineNoiseEveryMs = b;
        return QString();
    }
    if (what == QLatin1String("wildposi")) {
        bool ok = false;
        // The offset may be negative but not zero, which would change nothing. The size is tested
        // before w[1] is read, and ok stays false when the word is missing.
        const double mm = w.size() >= 2 ? w[1].toDouble(&ok) : 0;
        if (w.size() < 2 || w.size() > 3 || !ok || mm == 0 || !ToInt(w, 2, 1, &a, 1))
            return QStringLiteral("usage: wildposi MM [COUNT]");
        plan->wildPosiMm = mm;
        plan->wildPosiLeft = a;
        return QString();
    }
    if (what == QLatin1String("stopafter")) {
        // Both words are required. Register 0 is accepted, and for that reason a negative number,
        // not 0, means that no stop is waiting.
        if (w.size() != 3 || !ToInt(w, 1, 0, &a) || !ToInt(w, 2, 0, &b, 1))
            return QStringLiteral("usage: stopafter REGISTER CODE");
        plan->stopAfterReg = a;
        plan->stopAfterCode = b;
        return QString();
    }
    if (what == QLatin1String("drop")) {
        // "drop now" only raises the caller's flag and leaves the plan alone: the connection
        // belongs to the caller. Plain "drop" is remembered in the plan for the next request.
        if (w.size() == 2 && w[1].toLower() == QLatin1String("now")) {
            if (dropNow)
                *dropNow = true;
            return QString();
        }
        if (w.size() != 1)
            return QStringLiteral("usage: drop [now]");
        plan->dropOnNext = true;
        return QString();
    }
    if (what == QLatin1String("clear")) {
        plan->Clear();
        return QString();
    }
    return QStringLiteral("unknown command ") + w[0];
}

// Pairs of syntax and meaning for the help. The syntax is also spelled out in the usage replies of
// ApplyFaultCommand, so a changed command has to be changed in both places.
std::vector<std::pair<QString, QString>> FaultCommandHelp()
{
    return {
        {QStringLiteral("silence MS"), QStringLiteral("no reply to requests for MS ms of the machine's time")},
        {QStringLiteral("garbage BYTES [COUNT]"), QStringLiteral("BYTES stray bytes before each of the next COUNT replies")},
        {QStringLiteral("badcrc [COUNT]"), QStringLiteral("a wrong CRC on the next COUNT replies")},
        {QStringLiteral("split CHUNKS [COUNT] [GAPMS]"),
         QStringLiteral("the next COUNT replies in CHUNKS pieces, GAPMS real ms apart")},
        {QStringLiteral("late MS [COUNT [REGISTER]]"),
         QStringLiteral("the next COUNT replies (0: every one; to reads from REGISTER only) handed on MS real ms "
                        "late, the ones after them in order")},
        {QStringLiteral("linenoise MS [EVERYMS]"),
         QStringLiteral("for MS real ms a stray byte on the line every EVERYMS ms (2), replies colliding with it")},
        {QStringLiteral("wildposi MM [COUNT]"), QStringLiteral("the next COUNT replies read the position MM mm off")},
        {QStringLiteral("stopafter REGISTER CODE"),
         QStringLiteral("another client's stop CODE in register 28 right after the next write of REGISTER")},
        {QStringLiteral("drop [now]"), QStringLiteral("the connection dropped at the next request (now: at once)")},
        {QStringLiteral("clear"), QStringLiteral("no fault any more")},
    };
}

// Repeats a fixed pattern of six bytes, so runs are reproducible: a count of 8 gives the six and
// then the first two again. The bytes are appended one by one, so the zero among them does not end
// the data.
QByteArray GarbageBytes(int count)
{
    static const char pattern[] = {char(0xA5), char(0x5A), char(0xFF), char(0x00), char(0x3C), char(0x10)};
    QByteArray out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(pattern[i % int(sizeof pattern)]);
    return out;
}

} // namespace xovsim
