/*
 * Takes the present readings of load, position and extensometers as their new zeros, working from
 * the register image and queueing writes for the controller through a hook. UIZeroClick handles
 * one channel, ZeroAll the channels in use, and ZeroClearing turns a burst of pause releases into
 * a load zero. The load goes through MoveLoadPointOne or SoftwareLoadZero; ZeroAll and
 * ZeroClearing record a refusal in ZeroRefused, while UIZeroClick leaves it to the message.
 */
#include "main/run/zeroing.h"

#include "main/core/prompt.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/link/calib.h"
#include "main/link/linkruntime.h"
#include "main/link/regimage.h"
#include "main/run/run_values.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"
#include "platform/numtext.h"

bool ZeroRefused = false;
int ZeroClickCount = 0;

namespace {

const QString kHint = QStringLiteral("提  示");
const QString kOfflineText = QStringLiteral("脱机状态");

} // namespace

// The label's wording decides: a changed caption would no longer match. Without the hook the link
// counts as online.
bool Zeroing::Offline() const
{
    return Hooks.LinkLabelText && Hooks.LinkLabelText().trimmed() == kOfflineText;
}

void Zeroing::Queue(int reg, float value)
{
    if (Hooks.QueueRegisterWrite)
        Hooks.QueueRegisterWrite(reg, value);
}

bool Zeroing::MoveLoadPointOne(bool shortPoint)
{
    const Single point2 = RegValue(74);
    // LoadValue is divided by 1000 to compare in kN. With point 2 at 50, a LoadValue of 50000 is
    // refused and 49000 passes; a refusal returns before anything is written.
    if (LoadValue / 1000 >= point2) {
        const QString pointText = shortPoint ? plat::SingleToStr(point2) : QString::asprintf("%.1f", double(point2));
        Prompt()->SetTitleStr(kHint,
                              QStringLiteral("无效的力值清零操作！") + QChar(13) + QStringLiteral("原因：当前力值(")
                                  + QString::asprintf("%.2f", double(LoadValue / 1000))
                                  + QStringLiteral(" kN)大于第2力值标定设定值(") + pointText + QStringLiteral(" kN)。"),
                              1);
        return false;
    }
    // The present load code goes to the register image, the controller, setup.ini and the
    // calibration table, so that all four hold the same point 1.
    const Single code = RegValue(16);
    SetRegValue(102, code);
    Queue(102, code);
    plat::IniFile(SetupIniPath()).writeString(QStringLiteral("LoadADPoint"), QStringLiteral("1"), plat::SingleToStr(code));
    CalibTable.Point(CalibLoad, 1).Code = code;
    return true;
}

// Leaves the calibration points alone and queues nothing to the controller.
void Zeroing::SoftwareLoadZero()
{
    LoadDiffValue = LoadCodeToValue(RegValue(16));
    plat::IniFile(SetupIniPath()).writeString(QStringLiteral("System"), QStringLiteral("LoadDiffValue"),
                                              plat::SingleToStr(LoadDiffValue));
}

void Zeroing::UIZeroClick(const QString& frameName)
{
    if (Offline()) {
        Prompt()->SetTitleStr(kHint, QStringLiteral("脱机状态无法清零，请先连接好控制器。"), 1);
        return;
    }
    const QString name = frameName.trimmed();
    if (name == QLatin1String("Uiyali")) {
        if (ZeroMode == 1)
            MoveLoadPointOne(false);
        else if (ZeroMode == 2)
            SoftwareLoadZero();
    } else if (name == QLatin1String("Uiweiyi")) {
        // Register 20 gets what the image holds for register 224 after this call; ZeroAll queues 0
        // to both instead.
        SetPositionZeroHere();
        Queue(20, RegValue(224));
    } else if (name == QLatin1String("Uiyinshen")) {
        ExtnZero1 = ExtnCodeToValue(RegValue(24));
        Queue(66, ExtnZero1);
    } else if (name == QLatin1String("Uiyinshen2")) {
        ExtnZero2 = Extn2CodeToValue(RegValue(36));
    }
}

void Zeroing::ZeroAll()
{
    // Runs before the link check, so it happens offline too.
    if (Hooks.SaveSGParam)
        Hooks.SaveSGParam();
    if (Offline()) {
        Prompt()->SetTitleStr(kHint, QStringLiteral("脱机状态无法清零，请先连接好控制器。"), 1);
        return;
    }
    if (Hooks.ReleaseCylinderButtons)
        Hooks.ReleaseCylinderButtons();
    // A refused load does not end the zeroing: position and extensometers still follow.
    if (ZeroMode == 1) {
        if (!MoveLoadPointOne(true))
            ZeroRefused = true;
    } else if (ZeroMode == 2) {
        SoftwareLoadZero();
    }
    Queue(224, 0);
    Queue(20, 0);
    SetPositionZeroHere();
    if (RunParams.IsExten) {
        ExtnZero1 = ExtnCodeToValue(RegValue(24));
        Queue(66, ExtnZero1);
    }
    // Axial tension reads the mean of both extensometers: both count from here.
    if (RunParams.IsExten2 || (RunParams.IsExten && CurExpType.TypeSign1 == 51))
        ExtnZero2 = Extn2CodeToValue(RegValue(36));
    if (Hooks.ShowMaxFramesZero)
        Hooks.ShowMaxFramesZero();
}

void Zeroing::ZeroClearing()
{
    if (ZeroClickCount <= 0)
        return;
    --ZeroClickCount;
    // Two releases reach 24 at most and cannot pass. Three make 36: with nine ticks between the
    // first and the third, 27 drops to 26 and passes; with ten, 26 drops to 25 and does not.
    if (ZeroClickCount <= 25)
        return;
    // Cleared before RunState is checked, so a burst made during a test is dropped and not carried
    // out after it.
    ZeroClickCount = 0;
    if (RunState != 0)
        return;
    // Always the calibration-point way, whatever ZeroMode says; the software offset
    // is dropped in memory only.
    if (!MoveLoadPointOne(true)) {
        ZeroRefused = true;
        return;
    }
    LoadDiffValue = 0;
    Prompt()->SetTitleStr(QStringLiteral("提示"), QStringLiteral("初始化完成"), 1);
}
