/*
 * Turns the simulator's log into specimens with their samples, and derives from those samples what
 * a stored result may be. ReadServedSpecimens supplies the data; the yield marks and the matching
 * of stored loads work on one specimen at a time, and RoundsTo makes the final comparison of a
 * stored text with a computed value. Served loads are in kN before the load zero is taken off,
 * while stored curve loads are in N.
 */
#include "e2e/served_samples.h"

#include <algorithm>
#include <cmath>
#include <QFile>
#include <QStringList>

double ServedSpecimen::LargestLoad() const
{
    double top = 0;
    for (const ServedSample& s : samples)
        top = std::max(top, s.load);
    return top;
}

ServedYield ServedTensileMarks(const ServedSpecimen& specimen, double zero, double fall)
{
    ServedYield y;
    // Starting values above any load, for the minimum to replace. If the load never falls by
    // `fall`, both stay at 1e300 and `upper` at 0.
    y.lower = y.lowerPastFirstTrough = 1e300;
    bool fell = false, pastFirstTrough = false;
    // With zero 0, fall 1 and loads 10, 20, 18, 17, 17.5, 17.2, 21: 18 sets upper to 20, 17
    // becomes lower, 17.5 is more than 0.3 above it and ends the first trough, 17.2 becomes
    // lowerPastFirstTrough, and 21 sets found.
    for (const ServedSample& x : specimen.samples) {
        const double l = x.load - zero;
        y.top = std::max(y.top, l);
        if (!fell && l < y.top - fall) {
            fell = true;
            y.upper = y.top;
        }
        if (fell && !y.found) {
            if (l > y.upper) {
                y.found = true;
                continue;
            }
            y.lower = std::min(y.lower, l);
            if (pastFirstTrough)
                y.lowerPastFirstTrough = std::min(y.lowerPastFirstTrough, l);
            else if (l > y.lower + 10 * kServedLoadNoise)
                pastFirstTrough = true;
        }
    }
    // Still 1e300 here means no sample followed the first trough, so the plain minimum stands in.
    if (y.lowerPastFirstTrough > y.upper)
        y.lowerPastFirstTrough = y.lower;
    return y;
}

bool LowerYieldRoundsTo(const QString& stored, const ServedYield& y, double perKN, double step, double band)
{
    return RoundsTo(stored, y.lower * perKN, step, band) || RoundsTo(stored, y.lowerPastFirstTrough * perKN, step, band);
}

std::vector<ServedSpecimen> ReadServedSpecimens(const QString& simLog, qint64 from, qint64* end)
{
    // The unnamed first entry guarantees that out.back() exists for samples before any event.
    std::vector<ServedSpecimen> out(1);
    QFile f(simLog);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from))
        return out;
    QByteArray text = f.readAll();
    // Up to the last whole line: the simulator may be writing the next one.
    text.truncate(text.lastIndexOf('\n') + 1);
    if (end)
        *end = from + text.size();
    const QByteArray eventPrefix("EVENT specimen ");
    for (const QByteArray& raw : text.split('\n')) {
        if (raw.startsWith(eventPrefix) && raw.endsWith(" in")) {
            // The 3 is the length of " in": "EVENT specimen steel in" gives the kind "steel".
            out.push_back({QString::fromUtf8(raw.mid(eventPrefix.size(), raw.size() - eventPrefix.size() - 3)), {}});
            continue;
        }
        if (!raw.startsWith("SAMPLE "))
            continue;
        ServedSample s;
        for (const QString& field : QString::fromLatin1(raw.mid(7)).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const double v = field.section(QLatin1Char('='), 1).toDouble();
            const QString name = field.section(QLatin1Char('='), 0, 0);
            if (name == QLatin1String("t"))
                s.t = v;
            else if (name == QLatin1String("load"))
                s.load = v;
            else if (name == QLatin1String("posi"))
                s.posi = v;
            else if (name == QLatin1String("extn"))
                s.extn = v;
            else if (name == QLatin1String("extn2"))
                s.extn2 = v;
        }
        out.back().samples.push_back(s);
    }
    return out;
}

std::vector<ServedSample> ServedOfStoredLoads(const std::vector<double>& storedN, const ServedSpecimen& specimen,
                                              double zero)
{
    std::vector<ServedSample> out;
    size_t j = 0;
    for (const double n : storedN) {
        // A tick may store the reply it stored before once more: the search starts at
        // the sample matched last.
        const double tolerance = 1e-6 * std::fabs(n) + 0.005;
        // The load goes from kN to N before comparing. For 50000 N the tolerance is 0.055 N.
        while (j < specimen.samples.size() && std::fabs((specimen.samples[j].load - zero) * 1000 - n) > tolerance)
            ++j;
        if (j == specimen.samples.size())
            return {};
        out.push_back(specimen.samples[j]);
    }
    return out;
}

bool RoundsTo(const QString& stored, double value, double step, double band)
{
    bool ok = false;
    const double number = stored.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    // The program works in 32-bit floats: its value lies within a few parts in ten
    // million of this one, and any rounding of a value in that band is its result.
    const double slack = 1e-6 * std::fabs(value) + std::fabs(band);
    // For 12.345 with step 0.01 and no band, lo is 1234 and hi is 1235, so both 12.34 and 12.35
    // pass.
    const double lo = std::floor((value - slack) / step + 0.5);
    const double hi = std::floor((value + slack) / step + 0.5);
    for (double n = lo; n <= hi; ++n)
        if (std::fabs(number - n * step) <= 1e-9 * std::max(1.0, std::fabs(n * step)))
            return true;
    return false;
}
