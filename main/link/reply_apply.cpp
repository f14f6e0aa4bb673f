#include "main/link/reply_apply.h"

#include "main/core/state.h"
#include "main/link/calib.h"
#include "main/link/commands.h"
#include "main/link/link_log.h"
#include "main/link/linkruntime.h"
#include "main/link/regmap.h"

bool LoadFilterOn = false;
LoadFilter LoadFilterWindow;
int Hid99Count = 0;

ReplyStoreResult ApplyReadReply(int startReg, const QByteArray& reply)
{
    if (reply.size() < 5)
        return {};
    const int n = quint8(reply[2]);
    const ReplyStoreResult stored = StoreReadReplyData(startReg, reply.mid(3, n));
    if (!stored.accepted)
        return stored;
    for (const RejectedSingle& r : stored.rejected) {
        const auto* b = reinterpret_cast<const uchar*>(r.bytes.constData());
        LinkLog(QStringLiteral("---Error> Set_all1[%1]:%2_%3_%4_%5")
                    .arg(r.element).arg(b[3]).arg(b[2]).arg(b[1]).arg(b[0]));
    }
    LoadRaw = LoadCodeToValue(RegValue(Reg::LoadCode));
    LoadValue = LoadRaw;
    ContinueHoldRepeat();
    if (LoadFilterOn)
        LoadValue = LoadFilterWindow.push(LoadValue, FilterCount, FilterRemoveCount);
    return stored;
}

void ResetReceiveState()
{
    Hid99Count = 0;
    LoadFilterOn = false;
    LoadFilterWindow.reset();
}
