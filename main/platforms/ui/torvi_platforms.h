// Registers the exporters of platforms 5 (TORVI), 7 (RQTN), 32 (QMWF) and 36 (MHDK)
// with the upload dispatcher, and the test start's checks of platforms 5 and 7.
#pragma once

#include <functional>
#include <QString>

struct TorviPlatformHooks {
    // Btn_save_upload may be used: the test start found the TORVI group.
    std::function<void()> OfferSaveAndUpload;
    // The caption of the main window's server panel (RQTN's outcome).
    std::function<void(const QString&)> ShowServerStatus;
};

void RegisterTorviPlatforms(const TorviPlatformHooks& hooks);
