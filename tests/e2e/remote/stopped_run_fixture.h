// The real program, a renamed copy with its link guard beside it, driven through the
// remote-control record against xovsim: a group of one specimen made on the bench,
// the program started on it with the steps and the cross-section the caller presets,
// and what the other program reads and what the machine does when the specimen ends.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include "e2e/steel_bench.h"
#include "main/core/grids.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/link/protocol.h"
#include "main/run/remote_record.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/shm.h"

namespace stopped {

const QString kProofLoadType = QStringLiteral("A74878FD-9C03-5BCD-AFEF-5E5D62477062"); // 保证载荷试验 (53)
const QString kSlipType = QStringLiteral("53D99576-94F8-52E5-B84D-E0B9EB7302F9");      // 抗滑移系数试验 (54)
const QString kCubeType = QStringLiteral("D6CE2BF7-1530-4852-B265-66D4A09C7BA4");      // 普通混凝土抗压 (61)
const QString kConstantLoadType = QStringLiteral("E96C338B-8629-5D17-9A11-4018502EE132"); // 定荷试验 (152)

// A write of a command word that moves the machine (none of the stops 121, 221, 321,
// 264 and 603), or of a control rate or a hold's target: read from the frame's bytes.
inline bool MovesTheMachine(const QString& compactFrame)
{
    const QByteArray f = QByteArray::fromHex(compactFrame.toLatin1());
    if (f.size() != 13 || quint8(f[1]) != 0x10)
        return false;
    const int reg = quint8(f[2]) << 8 | quint8(f[3]);
    if (reg != 28)
        return reg == 52 || reg == 54 || reg == 58 || reg == 60 || reg == 62 || reg == 64;
    const std::optional<Single> word = FloatWrittenTo(compactFrame, 28);
    const int w = word ? int(*word) : 0;
    return w != 121 && w != 221 && w != 321 && w != 264 && w != 603;
}

class StoppedSpecimenE2e : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        shm.close();
        bench.reset();
    }

    // A group of one specimen of the type `expID` (empty: the rebar type) made on the
    // bench, whose simulator holds `specimen` at `scale`; the bench's program leaves
    // the installation to the renamed copy, which runs at the program's own pace (its
    // link's tick 100 ms) and is given the steps and the cross-section before the start.
    void Launch(const QString& expID, const QString& specimen, double scale, const std::vector<RemoteStep>& steps,
                float area)
    {
        bench = std::make_unique<SteelBench>();
        // The machine does not wait for a program held up.
        bench->realSpeedSampling = true;
        QString error;
        ASSERT_TRUE(bench->Start(SteelBench::Mode::RemoteControl, error, specimen, scale)) << error.toStdString();
        if (expID.isEmpty())
            ASSERT_TRUE(bench->NewRebarGroup(groupName, 1, error)) << error.toStdString();
        else
            ASSERT_TRUE(bench->NewGroup(expID, groupName, 1, error)) << error.toStdString();
        index = TypeDb.ExpsList;
        group = TypeDb.Series;
        seriesID = CurSeries.SeriesID;
        for (auto it = groupParams.cbegin(); it != groupParams.cend(); ++it)
            SetGridParam(&Workbench().seriesGrid, it.key(), it.value());
        if (!groupParams.isEmpty())
            SaveSeriesParams(Workbench().seriesGrid, seriesID);
        bench->StopProgram();
        RemoveLeftRemoteRecord();
        plat::IniFile(bench->Home() + QStringLiteral("/SystemSet/setup.ini"))
            .writeString(QStringLiteral("LinkSet"), QStringLiteral("ms"), QStringLiteral("100"));
        ASSERT_TRUE(StartProgramCopy(program, bench->Home(), QStringLiteral("KalmoraStoppedE2e"), programEnv));
        ASSERT_EQ(StartThroughRecord(shm, steps, area), "");
    }

    QString Status() { return bench->sim.Command(QStringLiteral("status")); }
    bool Sim(const char* command) { return bench->sim.Command(QString::fromLatin1(command)).startsWith("ok"); }
    int Frames() const { return int(bench->ReceivedFrames().size()); }

    bool LoadReaches(double kN, int ms = 120000)
    {
        return QTest::qWaitFor([&] { return SimLoadKN(Status()) >= kN; }, ms);
    }

    // The record's result texts, each once in the order they stood there, from now
    // until one has come and the link has taken 20 more frames; then the machine
    // stands where it stood when the text came.
    QStringList TextsUntilSettled()
    {
        RemoteRecord rec(shm.data());
        QStringList seen;
        auto look = [&] {
            const QString t = plat::DecodeGbk(rec.ResultBytes());
            if (!t.isEmpty() && (seen.isEmpty() || seen.back() != t))
                seen << t;
            return !seen.isEmpty();
        };
        EXPECT_TRUE(QTest::qWaitFor(look, 120000)) << "nothing told: " << Status().toStdString();
        const QString then = Status();
        const int frames = Frames();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                look();
                return Frames() >= frames + 20;
            },
            20000))
            << "no link";
        const QString later = Status();
        EXPECT_TRUE(later.contains(QLatin1String(" drive=idle "))) << later.toStdString();
        EXPECT_NEAR(SimStatusValue(later, "position"), SimStatusValue(then, "position"), 0.001)
            << then.toStdString() << "\n" << later.toStdString();
        return seen;
    }

    // What the other program read and what was stored after a stop `word` the
    // program did not send, of which the simulator took frame `from` on after it.
    void ExpectEndedUnfinished(int word, int from)
    {
        const QString text =
            QStringLiteral("试验机被不是本程序发送的停止命令（%1）停止，该试件未完成，没有试验结果。").arg(word);
        ExpectToldUnfinished(QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(text))),
                             from);
    }

    // The same after an end told with a message that `message` matches: one text, 失败,
    // nothing stored as finished, and nothing that moves the machine among the frames
    // from `from` on.
    void ExpectToldUnfinished(const QRegularExpression& message, int from)
    {
        const QStringList seen = TextsUntilSettled();
        const std::string all = seen.join(QStringLiteral(" | ")).toStdString();
        ASSERT_EQ(seen.size(), 1) << all;
        const QJsonObject told = QJsonDocument::fromJson(seen.first().toUtf8()).object();
        EXPECT_EQ(told.value("results").toString().toStdString(), "失败") << all;
        EXPECT_TRUE(message.match(told.value("message").toString()).hasMatch()) << all;
        ExpectNoResultStored(index, group, seriesID);
        const QStringList frames = bench->ReceivedFrames().mid(from);
        for (const QString& f : frames)
            EXPECT_FALSE(MovesTheMachine(f)) << "written after the stop: " << f.toStdString();
    }

    // No slip load stored for any run of the group (a slip joint without a result).
    void ExpectNoSlipLoadStored()
    {
        QSqlQuery q = RunSql(group, QStringLiteral("select ParamValue from sampleParam where ParamName = ?"),
                             {QStringLiteral("滑移载荷")});
        while (q.next())
            EXPECT_FALSE(q.value(0).toDouble() > 0) << "a slip load stored: " << q.value(0).toString().toStdString();
    }

    // Group parameters set before the program starts on the group (a hold's time).
    QMap<QString, QString> groupParams;
    QString groupName = QStringLiteral("F-1");
    // More of the program's environment (its display).
    QProcessEnvironment programEnv;
    std::unique_ptr<SteelBench> bench;
    QString index, group, seriesID;
    QProcess program;
    plat::SharedMemory shm;
};

} // namespace stopped
