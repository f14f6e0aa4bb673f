/*
 * Turns the platform code, the upload switch and the user's role into a PlatformView, and on the
 * way starts the uploader, probes databases and opens links. Without a platform it returns early;
 * otherwise it sets the common panels first and lets the case for ULServer add to or override
 * them. Probe results reach the view through Take, so a later probe can replace the text of an
 * earlier one. Fields left untouched keep the control as it is, but the two timer fields default
 * to stopped. UploadSet is shared state that the probes and some cases write.
 */
#include "main/platforms/platform_state.h"

#include <QFileInfo>

#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/platforms/exchange_status.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/probes.h"
#include "main/platforms/upload_settings.h"
#include "main/platforms/upload_tables.h"
#include "platform/ini.h"

namespace {

Shown ByRole(int power)
{
    // Role level 1 hides and level 2 shows; both outcomes are explicit, so a change of user is not
    // left with the former state.
    return power >= 2 ? Shown::Show : Shown::Hide;
}

void ServiceMenusByRole(PlatformView& v, int power)
{
    v.menuBD = v.menuUpload = ByRole(power);
}

void Take(PlatformView& v, const ProbeOutcome& o)
{
    // An empty text or a negative number means no change. In case 4 a good queue probe therefore
    // leaves the read link's text standing, while a failed one replaces it.
    if (!o.serverPanel.isEmpty())
        v.serverText = o.serverPanel;
    if (o.numberButtons >= 0)
        v.numberButtons = o.numberButtons;
}

// Starts the uploader; false (and the type panel says so) when it did not start.
bool Uploader(PlatformView& v)
{
    // Codes above 32 mean started, which includes a copy that was already running.
    if (StartUploader() > 32)
        return true;
    v.typeText = QString::number(ULServer) + QStringLiteral("_上传开启失败");
    return false;
}

} // namespace

PlatformView InitialUploadState(int power, bool mnkg)
{
    PlatformView v;
    // 1.
    v.simEnd = Shown::Hide;
    // Starting values: a case that needs the bar or the view button shows it again further down.
    v.uploadBar = Shown::Hide;
    v.viewUpload = Shown::Hide;
    // 2. No platform.
    if (UploadFlag != 1 && ULServer <= 0) {
        // Returns before any uploader, probe or timer is touched. A switch of 1 with code 0 does
        // not come here but ends in the default case.
        v.typePanel = v.serverPanel = Shown::Hide;
        if (power < 2) {
            v.menuBD = v.menuUpload = v.menuLoadData = Shown::Hide;
        } else {
            v.simEnd = mnkg ? Shown::Show : Shown::Hide;
            v.menuBD = Shown::Show;
        }
        return v;
    }
    // 3. The platform is set up whenever one is chosen, but what the panel says is the
    // switch as it stands after the platform's own rule (some platforms force it on):
    // with the switch off nothing is uploaded, and "开启" would say otherwise.
    v.typeText = QString::number(ULServer) + (UploadFlag == 1 ? QStringLiteral("_上传开启") : QStringLiteral("_上传关闭"));
    v.typePanel = v.serverPanel = Shown::Show;
    UploadSet.TY_UploadFlag =
        plat::IniFile(PzSetIniPath()).readBool(QStringLiteral("SC_Param"), QStringLiteral("TY_UploadFlag"), false);
    // 4.
    const Shown seniorOnly = ByRole(power);
    switch (ULServer) {
    case 1:
        // The link is tried only after the uploader runs. If it does not start, the type panel
        // tells of the failure and the link timer stays stopped.
        if (Uploader(v)) {
            WriteEndFlag(true);
            Take(v, ConnectUploadLink());
            v.checkLinkTimer = true;
        }
        ServiceMenusByRole(v, power);
        v.simEnd = seniorOnly;
        break;
    case 2:
        Take(v, CheckLocalUploadDb());
        ServiceMenusByRole(v, power);
        v.simEnd = seniorOnly;
        v.checkLinkTimer = true;
        break;
    case 3:
    case 37:
        if (Uploader(v)) {
            WriteEndFlag(true);
            v.checkLinkTimer = true;
        }
        // Outside the if: the local database is probed even when the uploader did not start.
        Take(v, CheckLocalUploadDb());
        ServiceMenusByRole(v, power);
        v.simEnd = seniorOnly;
        break;
    case 4:
        // Set before the uploader is tried, so this timer runs whatever the outcome; the link
        // timer depends on the start.
        v.onlineTimer = true;
        if (Uploader(v)) {
            WriteEndFlag(true);
            Take(v, ConnectReadLink());
            Take(v, ProbeQnrsQueue());
            v.checkLinkTimer = true;
        }
        ServiceMenusByRole(v, power);
        break;
    case 5:
        // No uploader is started for this platform, so the flag is written without that condition.
        WriteEndFlag(true);
        Take(v, CheckTransferDb());
        v.add1 = seniorOnly;
        ServiceMenusByRole(v, power);
        // The TORVI bar has its three buttons; the sample download is the KRTM bar's.
        v.uploadBar = Shown::Show;
        v.barVoGetID = false;
        try {
            LoadTorviItemMap(UploadSet.TorviItemMap);
        } catch (const AppError& e) {
            // The map only fills the TORVI number dialog; start-up goes on.
            WriteRunInfo(QStringLiteral("ErrorMessage"), e.text());
        }
        break;
    case 6:
        Take(v, CheckMiddleDb());
        v.add1Caption = QStringLiteral("获取试验编号");
        ServiceMenusByRole(v, power);
        v.simEnd = seniorOnly;
        v.uploadBar = Shown::Hide;
        break;
    case 7:
        v.menuUpload = seniorOnly;
        // Nothing is probed here: the texts and the number buttons follow the two Rqtn flags as
        // they stand, and the switch text set above is replaced.
        v.typeText = UploadSet.RqtnDbLinked ? QStringLiteral("数据库连接") : QStringLiteral("数据库断开");
        v.numberButtons = UploadSet.RqtnDbLinked ? 1 : 0;
        v.serverText = UploadSet.RqtnCollectorRegistered ? QStringLiteral("注册成功") : QStringLiteral("注册失败");
        break;
    case 8:
        Take(v, ConnectUploadLink());
        ServiceMenusByRole(v, power);
        break;
    case 9:
        v.uploadBar = Shown::Show;
        // Leaves barVoGetID, true by default, as the one button of this bar.
        v.barLogin = v.barSelType = v.barGetSID = false;
        v.viewUpload = Shown::Show;
        if (Uploader(v)) {
            WriteEndFlag(true);
            // A missing file is settled here, so the probe and its status writes are passed over
            // and the ready flag is cleared by hand.
            if (!QFileInfo::exists(UploadQueueDbPath())) {
                v.serverText = QStringLiteral("数据库断开");
                UploadSet.UploadDbReady = false;
            } else {
                // The returned outcome is not used; the probe leaves its result in
                // UploadSet.UploadDbReady, which picks the text on the next line.
                KrtmCheckLocalDb();
                v.serverText = UploadSet.UploadDbReady ? QStringLiteral("数据库连接") : QStringLiteral("数据库断开");
            }
            v.checkLinkTimer = true;
        }
        UploadSet.TY_UploadFlag =
            plat::IniFile(PzSetIniPath()).readBool(QStringLiteral("SC_Param"), QStringLiteral("TY_UploadFlag"), false);
        ServiceMenusByRole(v, power);
        v.simEnd = seniorOnly;
        break;
    case 11:
    case 15:
    case 32:
        // These codes change only the service menus; the simulated end stays hidden from step 1.
        ServiceMenusByRole(v, power);
        break;
    case 16:
    case 30:
        Take(v, CheckLocalUploadDb());
        ServiceMenusByRole(v, power);
        v.simEnd = seniorOnly;
        break;
    case 26:
    case 28:
        Take(v, CheckLocalUploadDb());
        if (Uploader(v)) {
            WriteEndFlag(true);
            v.checkLinkTimer = true;
        }
        ServiceMenusByRole(v, power);
        break;
    default:
        // A code without a case of its own takes back the panels shown in step 3.
        v.typePanel = v.serverPanel = Shown::Hide;
        ServiceMenusByRole(v, power);
        v.simEnd = seniorOnly;
        break;
    }
    return v;
}
