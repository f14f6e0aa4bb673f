#include "main/platforms/ui/normal_exporters.h"

void RegisterNormalExporters()
{
    Exporters().Register(2, TestFamily::None, [](const UploadRequest& r) {
        UploadMHXC(r);
        return QString();
    });
}
