#include "main/platforms/ui/torvi_platforms.h"

#include "main/core/app_error.h"
#include "main/platforms/dispatcher.h"
#include "main/platforms/exporters_mhdk.h"
#include "main/platforms/exporters_rqtn.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/ui/exporters_qmwf.h"
#include "main/platforms/ui/exporters_torvi.h"

void RegisterTorviPlatforms(const TorviPlatformHooks& hooks)
{
    // The dispatcher starts the platform's uploader after the rows.
    Exporters().Register(5, TestFamily::None, [](const UploadRequest& request) { return UploadTORVI(request); });
    Exporters().Register(7, TestFamily::None, [show = hooks.ShowServerStatus](const UploadRequest&) {
        UploadRQTN(show);
        return QString();
    });
    // A failed call is an upload failure the operator is told of, not a result.
    Exporters().Register(32, TestFamily::None, [](const UploadRequest&) {
        const QString answer = UploadQMWF();
        if (answer.startsWith(QStringLiteral("-1:")))
            throw AppError(answer.mid(3));
        return QString();
    });
    Exporters().Register(36, TestFamily::None, [](const UploadRequest&) { return UploadMHDK(); });
    RegisterStartCheck(5, [offer = hooks.OfferSaveAndUpload] { return TorviStartCheck(offer); });
    RegisterStartCheck(7, [] { return RqtnStartCheck(); });
}
