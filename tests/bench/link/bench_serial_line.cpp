// The link over a serial line of a fixed rate (baud_relay between the link and
// xovsim): answers per second against the line's limit for a scheduler that sends
// one frame per tick (the tick rate, or the line busy end to end with the silences
// and the controller's turnaround, whichever is less). Goal: at least 0.95, no poll
// over an answer still on its way; quiet and with every processor loaded.
//
// Run: build/tests/bench/link/bench_serial_line [seconds per run, default 4]
//          [busy processes of the loaded runs, default one per processor]
// (e.g. `taskset -c 0,1 bench_serial_line 4 2` for two cores with a build on them)
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>

#include "bench/anchor_bench.h"
#include "serial_line_run.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    const int busy = argc > 2 ? std::atoi(argv[2]) : -1;
    for (bool loaded : {false, true}) {
        std::unique_ptr<bench::CpuLoad> load;
        if (loaded)
            load = std::make_unique<bench::CpuLoad>(busy);
        for (int baud : {9600, 19200, 115200}) {
            for (int tick : {10, 100}) {
                const SerialLineRun r = RunSerialLine(baud, tick, seconds);
                const std::string what = std::to_string(baud) + " baud, ms " + std::to_string(tick)
                    + (loaded ? ", loaded" : ", quiet");
                if (!r.error.isEmpty()) {
                    std::printf("%-48s failed: %s\n", what.c_str(), r.error.toUtf8().constData());
                    continue;
                }
                bench::Print(what, "answers/s", {r.Rate(), r.WireLimit()}, ">= 0.95");
                std::printf("%-48s %d of %d polls crossed an answer in time; %d a late one or after a stalled "
                            "line%s\n",
                            "", r.crossed, r.polls, r.excused, r.realtimeRelay ? "" : " (relay not real-time)");
            }
        }
    }
    return 0;
}
