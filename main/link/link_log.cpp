#include "main/link/link_log.h"

#include "main/core/dm_xov.h"

void LinkLog(const QString& text)
{
    if (DM_xov)
        DM_xov->AddToHistory(text);
}
