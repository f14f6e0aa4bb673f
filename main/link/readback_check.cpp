/*
 * Confirms a read-back block by comparison: its answer is kept under the start register and the
 * next answer must match it byte for byte. Answered() fills both tables and drops a block's
 * entries once it is confirmed or given up; Forget() empties them for a new read-back.
 */
#include "main/link/readback_check.h"

#include <algorithm>

#include <QSet>
#include <QStringList>

#include "main/link/calib.h"
#include "main/link/protocol.h"
#include "main/link/regmap.h"

namespace {

// The start registers of the read-back's reads, the status polls among them aside.
const QSet<int>& ReadBackStarts()
{
    static const QSet<int> starts = [] {
        QSet<int> s;
        for (const QString& f : CalibReadBackFrames())
            if (FrameStartRegister(f) != Reg::StatusFirst)
                s.insert(FrameStartRegister(f));
        return s;
    }();
    return starts;
}

} // namespace

ReadBackCheck::Verdict ReadBackCheck::Answered(int startReg, const QByteArray& reply)
{
    if (!ReadBackStarts().contains(startReg) || reply.size() < 5)
        return Verdict::NotOurs;
    // Two bytes a register; the status block's registers are read live.
    const int firstCompared = std::max(startReg, Reg::StatusFirst + Reg::StatusCount);
    const QByteArray data = reply.mid(3, reply.size() - 5);
    // From register 30, comparison begins at register 40, so 2 * (40 - 30) = 20 bytes are skipped;
    // a block starting at 40 or later is compared whole.
    const QByteArray compared = data.mid(2 * (firstCompared - startReg));
    const int reads = ++reads_[startReg];
    const auto last = last_.constFind(startReg);
    if (last != last_.cend() && *last == compared) {
        last_.remove(startReg);
        reads_.remove(startReg);
        return Verdict::Confirmed;
    }
    // Tested after the match, so a fifth answer equal to the fourth still confirms.
    if (reads >= MaxReads) {
        last_.remove(startReg);
        reads_.remove(startReg);
        return Verdict::Unconfirmed;
    }
    last_.insert(startReg, compared);
    return Verdict::ReadAgain;
}

void ReadBackCheck::Forget()
{
    last_.clear();
    reads_.clear();
}

QString ReadBackCheck::UnconfirmedText()
{
    return QStringLiteral("控制器的标定点和参数连续多次读取结果不一致，无法确认，通讯线路可能不稳定。请检查通讯线路后重新联机，"
                          "在此之前不能开始试验！");
}
