// The login window's platform logins: JQ (ULServer 11) lists the platform's users and
// waits for its login program's verdict; QMWF (ULServer 32) asks the platform's client
// component, with the last user code and its password from the keyring filled in.
// Both give the user the role of [SC_Param] PlatformLoginPower.
#pragma once

#include <functional>
#include <memory>

#include "main/core/ui/ut_login.h"
#include "main/platforms/platform_logins.h"

// The panel for the current platform, or none (the local check serves). `openSettings`
// is the upload settings dialog, shown when JQ's database is not set yet;
// `jqIntervalMs` the pause between JQ's looks at its verdict.
std::unique_ptr<PlatformLoginPanel> MakeLoginPanelForPlatform(const std::function<void()>& openSettings,
                                                              int jqIntervalMs = kJqLoginIntervalMs);
