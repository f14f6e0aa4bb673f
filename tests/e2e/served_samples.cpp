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

std::vector<ServedSpecimen> ReadServedSpecimens(const QString& simLog)
{
    std::vector<ServedSpecimen> out(1);
    QFile f(simLog);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    const QByteArray eventPrefix("EVENT specimen ");
    for (const QByteArray& raw : f.readAll().split('\n')) {
        if (raw.startsWith(eventPrefix) && raw.endsWith(" in")) {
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
        }
        out.back().samples.push_back(s);
    }
    return out;
}

bool RoundsTo(const QString& stored, double value, double step)
{
    bool ok = false;
    const double number = stored.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    const double q = value / step;
    const double below = std::floor(q);
    const double frac = q - below;
    // The program works in 32-bit floats: a few parts in ten million of the value.
    const double slack = 1e-6 * std::max(1.0, std::fabs(q));
    auto is = [&](double n) { return std::fabs(number - n * step) <= 1e-9 * std::max(1.0, std::fabs(n * step)); };
    return (frac >= 0.5 - slack && is(below + 1)) || (frac < 0.5 + slack && is(below));
}
