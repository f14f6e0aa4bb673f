/*
 * Collects log lines and signals each added line and each clearing; AddLine puts the elapsed
 * seconds before the text and hands the line to append.
 */
#include "main/core/operator_log.h"

void OperatorLog::AddLine(const QString& text, uint64_t tickMs)
{
    if (!visible_)
        return;
    if (lineCount() > MaxLines)
        clear();
    // Both ticks become double before the subtraction, so an earlier tick gives a negative time
    // instead of an unsigned wrap.
    const double secs = (static_cast<double>(tickMs) - static_cast<double>(lastTick_)) / 1000.0;
    append(QStringLiteral("T:") + QString::asprintf("%.3f", secs) + QLatin1Char('_') + text);
    lastTick_ = tickMs;
}

void OperatorLog::append(const QString& line)
{
    lines_.append(line);
    emit lineAdded(line);
}

void OperatorLog::clear()
{
    lines_.clear();
    emit cleared();
}
