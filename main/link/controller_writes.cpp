#include "main/link/controller_writes.h"

#include <QElapsedTimer>
#include <QMultiHash>

#include "main/core/state.h"
#include "main/link/controller_link.h"
#include "main/link/protocol.h"
#include "main/link/regimage.h"
#include "platform/system.h"

namespace {
ControllerWriter* g_writer = nullptr;
}

void SetControllerWriter(ControllerWriter* writer)
{
    g_writer = writer;
}

ControllerWriter* CurrentControllerWriter()
{
    return g_writer;
}

QString WriteOutcomeText(WriteOutcome outcome)
{
    switch (outcome) {
    case WriteOutcome::Arrived:
        return QString();
    case WriteOutcome::TimedOut:
        return QStringLiteral("部分参数未能写入控制器，已重新读取控制器参数，请核对后重新保存！");
    case WriteOutcome::LinkLost:
        return QStringLiteral("保存期间控制器联机中断，参数未能全部写入控制器，请联机后重新保存！");
    }
    return QString();
}

LinkControllerWriter::~LinkControllerWriter()
{
    if (g_writer == this)
        g_writer = nullptr;
}

bool LinkControllerWriter::Online() const
{
    return link_.IsOnline();
}

WriteOutcome LinkControllerWriter::WriteAndWait(const RegisterWrites& writes, const std::function<void(int)>& progress,
                                               QVector<bool>* arrived)
{
    if (arrived)
        arrived->fill(false, writes.size());
    if (!link_.IsOnline())
        return WriteOutcome::LinkLost;
    // Each queued write is owed one echo of its register, in the order they were
    // queued; the mirror takes a value once its echo says it arrived.
    QHash<int, QList<int>> owed;
    QStringList frames;
    for (int i = 0; i < writes.size(); ++i) {
        frames << BuildWriteFloatFrame(quint16(writes[i].first), writes[i].second);
        owed[writes[i].first].append(i);
    }
    CommandQueue.append(frames);
    const int total = int(writes.size());
    int left = total;
    const QMetaObject::Connection c
        = QObject::connect(&link_, &ControllerLink::WriteEchoed, [&](int reg) {
              auto it = owed.find(reg);
              if (it == owed.end() || it.value().isEmpty())
                  return;
              const int i = it.value().takeFirst();
              SetRegValue(reg, writes[i].second);
              if (arrived)
                  (*arrived)[i] = true;
              --left;
          });
    QElapsedTimer clock;
    clock.start();
    WriteOutcome outcome = WriteOutcome::Arrived;
    while (left > 0) {
        if (!link_.IsOnline()) {
            outcome = WriteOutcome::LinkLost;
            break;
        }
        if (clock.elapsed() > AllowanceMs(total)) {
            outcome = WriteOutcome::TimedOut;
            break;
        }
        plat::PumpWait(20);
        if (progress && total > 0)
            progress((total - left) * 100 / total);
    }
    QObject::disconnect(c);
    if (outcome != WriteOutcome::Arrived) {
        // What has not gone out yet is not sent later behind the operator's back:
        // the save is reported as not done, so none of it is done any more.
        for (const QString& f : frames)
            CommandQueue.removeOne(f);
    }
    if (progress && outcome == WriteOutcome::Arrived)
        progress(100);
    return outcome;
}
