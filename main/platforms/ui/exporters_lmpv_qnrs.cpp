#include "main/platforms/ui/exporters_lmpv_qnrs.h"

#include "main/platforms/dispatcher.h"
#include "main/platforms/lmpv_exporter.h"
#include "main/platforms/ui/qnrs_exporter.h"

void RegisterLmpvQnrsExporters()
{
    // One exporter each, for every family the calling rule lets through.
    Exporters().Register(4, TestFamily::None, [](const UploadRequest& r) {
        UploadQNRS(r);
        return QString();
    });
    Exporters().Register(8, TestFamily::None, [](const UploadRequest& r) {
        UploadLMPV(r);
        return QString();
    });
}
