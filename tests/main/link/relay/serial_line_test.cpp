// The link over a serial line that takes its time: no frame while an answer is still
// outstanding, at a slow and a fast rate and with a short and the default tick. (How
// busy the line is kept is a figure of bench_serial_line, not a test.)
#include <cstdio>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "serial_line_run.h"

namespace {

void EnsureApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "link_serial_line_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

struct LineCase {
    int baud;
    int tickMs;
};

class SerialLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SerialLine, NoPollCrossesAnAnswerStillOnItsWay)
{
    EnsureApp();
    const LineCase c = GetParam();
    const SerialLineRun r = RunSerialLine(c.baud, c.tickMs, c.tickMs >= 100 ? 4.0 : 3.0);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    std::printf("%s\n", r.Describe().toUtf8().constData());
    SCOPED_TRACE(r.Describe().toStdString());
    ASSERT_GT(r.exchanges, 10);
    EXPECT_EQ(r.crossed, 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, SerialLine,
                         ::testing::Values(LineCase{9600, 10}, LineCase{9600, 100}, LineCase{19200, 10},
                                           LineCase{19200, 100}, LineCase{115200, 10}, LineCase{115200, 100}),
                         [](const ::testing::TestParamInfo<LineCase>& i) {
                             return std::to_string(i.param.baud) + "_baud_" + std::to_string(i.param.tickMs) + "_ms";
                         });

} // namespace
