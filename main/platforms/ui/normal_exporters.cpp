/*
 * Wraps upload functions in the dispatcher's exporter form and registers them by platform number
 * and test family.
 */
#include "main/platforms/ui/normal_exporters.h"

#include "main/platforms/exporters_normal.h"

namespace {

Exporter Call(void (*upload)(const UploadRequest&))
{
    return [upload](const UploadRequest& r) {
        upload(r);
        // The wrapped functions return nothing, so the text is empty on a normal return; an
        // exception from one passes on to the caller.
        return QString();
    };
}

} // namespace

void RegisterNormalExporters()
{
    Exporters().Register(2, TestFamily::None, Call(UploadMHXC));
    Exporters().Register(30, TestFamily::Tensile, Call(UploadS30Tensile));
    Exporters().Register(30, TestFamily::Compression, Call(UploadS30Compress));
    Exporters().Register(30, TestFamily::Flexure, Call(UploadS30Flexure));
    RegisterNormalQueueExporters();
}
