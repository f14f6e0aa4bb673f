// Writes curve points into a group database until it is killed, printing the number
// of points committed after every commit. Used by the test that kills a writer in the
// middle of a run.
//   xov_point_writer GROUP_DB SAMPLE_ID
#include <cstdio>

#include <QCoreApplication>

#include "main/core/datapoints.h"
#include "main/core/type_databases.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    TypeDb.Series = QString::fromLocal8Bit(argv[1]);
    const QString run = QString::fromLocal8Bit(argv[2]);
    long long written = 0;
    // Bounded, so a writer whose test went away ends by itself.
    while (written < 5000000) {
        DataPointBatch batch;
        for (int i = 0; i < 100; ++i, ++written)
            InsertDataPoint(run, static_cast<int>(written), written * 0.1f, 1, 2, 3, 4, 5, 6, 7, 8, 9);
        batch.Commit();
        std::printf("%lld\n", written);
        std::fflush(stdout);
    }
    CloseDataPointWriter();
    return 0;
}
