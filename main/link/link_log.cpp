#include "main/link/link_log.h"

#include <QElapsedTimer>

#include "main/core/dm_xov.h"
#include "main/core/state.h"

void LinkLog(const QString& text)
{
    if (!DM_xov)
        return;
    if (!OutputCommFlag || !DM_xov->Clock.now) {
        DM_xov->AddToHistory(text);
        return;
    }
    // The communication log keys a line by its time to the millisecond, and a line
    // written in a millisecond that already has one replaces it: two lines of the link
    // close together (a wait and the first frame after it, an unconfirmed stop and its
    // hand-over to the guard) would keep only the later one. Each line gets a
    // millisecond of its own; a clock that stands still (a test's) is not waited for.
    static qint64 lastMs = -1;
    QElapsedTimer spun;
    spun.start();
    while (DM_xov->Clock.now().toMSecsSinceEpoch() == lastMs && spun.elapsed() < 3) {
    }
    DM_xov->AddToHistory(text);
    lastMs = DM_xov->Clock.now().toMSecsSinceEpoch();
}
