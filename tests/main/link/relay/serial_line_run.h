// The controller link over a serial line of a fixed rate: xovsim on a
// pseudo-terminal, baud_relay in between as the line, and the program's link on the
// relay's terminal. What the line saw in a window of the run is counted.
#pragma once

#include <QString>

struct SerialLineRun {
    QString error;       // empty when the run took place
    int baud = 0, tickMs = 0;
    double seconds = 0;  // the measured window
    int polls = 0;       // requests that began in the window
    int crossed = 0;     // of them, sent while an earlier answer was still outstanding
                         // and in time
    int excused = 0;     // sent over an answer later than the link's answer window,
                         // or after the relay itself had stalled
    bool realtimeRelay = false;
    int exchanges = 0;   // answers delivered in the window
    double busyMs = 0;   // line time of those exchanges: request, silence, the
                         // controller's turnaround, answer, silence
    double firstEndMs = 0, lastEndMs = 0; // delivery of the first and last of those answers
    // Answers per second, from the first to the last answer of the window.
    double Rate() const
    {
        return exchanges > 1 && lastEndMs > firstEndMs ? (exchanges - 1) * 1000.0 / (lastEndMs - firstEndMs) : 0;
    }
    // The most a scheduler that sends one frame per tick could get: the tick rate, or
    // the line kept busy end to end, whichever is less.
    double WireLimit() const;
    double Ratio() const { return WireLimit() > 0 ? Rate() / WireLimit() : 0; }
    QString Describe() const;
};

// Runs the link for `seconds` once the read-back after connecting is done.
SerialLineRun RunSerialLine(int baud, int tickMs, double seconds);
