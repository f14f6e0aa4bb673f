/*
 * Keeps the calibration points of four channels as text in paired grids, one for the software and
 * one for the controller. Filling, copying, editing, factory loading and restoring change cells
 * only, and set a mark on the grid that has to be written. Save is where the marks take effect: it
 * insists that both grids agree, sends the marked controller grids as register writes, then stores
 * the marked software grids in setup.ini. The direction left by a correct-all adds the control
 * parameters to that save.
 */
#include "main/link/calib_compare.h"

#include "main/core/prompt.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/link/calib.h"
#include "main/link/ctrl_params.h"
#include "main/link/regimage.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {


QString SetText(Single v)
{
    // One decimal where it loses nothing; a finer set value keeps all its decimals.
    return plat::SingleFixedLossless(v, 1);
}

} // namespace

// Row 0 and column 0 carry captions, so point i sits in row i with its set value in column 1 and
// its code in column 2. The other methods index the cells by this layout.
CalibCompareModel::CalibCompareModel()
{
    for (int ch = 0; ch < 4; ++ch) {
        for (GridModel* g : {&loc[ch], &equ[ch]}) {
            *g = GridModel(3, CalibPointCount + 1);
            g->setCell(0, 0, QStringLiteral("标定点序号"));
            g->setCell(1, 0, ch == 0 ? QStringLiteral("标定值(kN)") : QStringLiteral("标定值(mm)"));
            g->setCell(2, 0, QStringLiteral("码值"));
            for (int i = 1; i <= CalibPointCount; ++i)
                g->setCell(0, i, QStringLiteral("第 %1 标定点").arg(i));
        }
    }
}

// The controller side comes from the register image, not from a fresh read, so it is as current as
// the last read into that image.
void CalibCompareModel::FillGrid(GridModel& g, int ch, bool controller)
{
    for (int i = 1; i <= CalibPointCount; ++i) {
        const Single set = controller ? RegValue(CalibSetRegister(ch, i)) : CalibTable.Point(ch, i).SetValue;
        const Single code = controller ? RegValue(CalibCodeRegister(ch, i)) : CalibTable.Point(ch, i).Code;
        // Both sides go through the same formatting because Save compares text: "5" against "5.0"
        // would be refused as a mismatch.
        g.setCell(1, i, SetText(set));
        g.setCell(2, i, plat::FloatToStr(double(code)));
    }
}

void CalibCompareModel::Fill()
{
    for (int ch = 0; ch < 4; ++ch) {
        FillGrid(loc[ch], ch, false);
        FillGrid(equ[ch], ch, true);
    }
}

void CalibCompareModel::FillController()
{
    for (int ch = 0; ch < 3; ++ch)
        FillGrid(equ[ch], ch, true);
}

// Copies text and sends nothing. The mark is what makes Save queue this channel's registers; the
// software grid's own mark stays as it was.
void CalibCompareModel::CopyToCtrl(int ch)
{
    for (int i = 1; i <= CalibPointCount; ++i)
        for (int c : {1, 2})
            equ[ch].setCell(c, i, loc[ch].cell(c, i).trimmed());
    equMark[ch] = true;
    saveEnabled = true;
}

void CalibCompareModel::CopyToSoft(int ch)
{
    for (int i = 1; i <= CalibPointCount; ++i)
        for (int c : {1, 2})
            loc[ch].setCell(c, i, equ[ch].cell(c, i).trimmed());
    locMark[ch] = true;
    saveEnabled = true;
}

void CalibCompareModel::CorrectAllCtrl()
{
    for (int ch = 0; ch < 4; ++ch)
        CopyToCtrl(ch);
    // The first correct-all fixes the direction. After CorrectAllSoft has set 1, this call still
    // copies the cells but leaves the 1 in place.
    if (direction == 0)
        direction = 2;
}

void CalibCompareModel::CorrectAllSoft()
{
    for (int ch = 0; ch < 4; ++ch)
        CopyToSoft(ch);
    if (direction == 0)
        direction = 1;
}

void CalibCompareModel::Edited(int ch, bool controllerSide)
{
    (controllerSide ? equMark : locMark)[ch] = true;
    saveEnabled = true;
}

// Both grids receive the same text, so the channel passes Save's comparison, and both marks are
// set, so it goes to both sides. A key absent from the file reads as "0".
void CalibCompareModel::LoadFactory(int ch)
{
    const plat::IniFile def(PathInfo.sSysPath + QStringLiteral("Defaultsetup.ini"));
    const CalibChannelPlace& place = CalibPlace(ch);
    for (int i = 1; i <= CalibPointCount; ++i) {
        const QString key = QString::number(i);
        const QString set = def.readString(QLatin1String(place.SetSection), key, QStringLiteral("0"));
        const QString code = def.readString(QLatin1String(place.CodeSection), key, QStringLiteral("0"));
        for (GridModel* g : {&loc[ch], &equ[ch]}) {
            g->setCell(1, i, set);
            g->setCell(2, i, code);
        }
    }
    locMark[ch] = equMark[ch] = true;
    saveEnabled = true;
}

bool CalibCompareModel::BackupTo(const QString& path) const
{
    plat::IniFile ini(path);
    bool ok = true;
    for (int ch = 0; ch < 3; ++ch) {
        const CalibChannelPlace& place = CalibPlace(ch);
        for (int i = 1; i <= CalibPointCount; ++i) {
            const QString key = QString::number(i);
            // The &= evaluates its right side even when ok is already false, so one failed write
            // does not keep the later points out of the file.
            ok &= ini.writeString(QLatin1String(place.SetSection), key, equ[ch].cell(1, i).trimmed());
            ok &= ini.writeString(QLatin1String(place.CodeSection), key, equ[ch].cell(2, i).trimmed());
        }
    }
    return ok;
}

// The software grids stay untouched, so Save refuses the restored points until the software side
// holds the same text.
void CalibCompareModel::RestoreFrom(const QString& path)
{
    const plat::IniFile ini(path);
    for (int ch = 0; ch < 3; ++ch) {
        const CalibChannelPlace& place = CalibPlace(ch);
        for (int i = 1; i <= CalibPointCount; ++i) {
            const QString key = QString::number(i);
            equ[ch].setCell(1, i, ini.readString(QLatin1String(place.SetSection), key).trimmed());
            equ[ch].setCell(2, i, ini.readString(QLatin1String(place.CodeSection), key).trimmed());
        }
        equMark[ch] = true;
    }
}

bool CalibCompareModel::Save(ControllerWriter* writer)
{
    if (!writer || !writer->Online()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("脱机状态不能进行保存，请确认电脑与控制箱联机是否正常！"), 1);
        return false;
    }
    static const char* const mismatch[] = {"力值标定点参数不一致，请确认！", "位移标定点参数不一致，请确认！",
                                           "引伸计1标定点参数不一致，请确认！", "引伸计2标定点参数不一致，请确认！"};
    // The channels are checked in turn, comparison first and numbers second, before anything is
    // written. A bad number in channel 0 is therefore reported ahead of a mismatch in channel 1.
    for (int ch = 0; ch < 4; ++ch) {
        for (int i = 1; i <= CalibPointCount; ++i) {
            for (int c : {1, 2}) {
                if (loc[ch].cell(c, i).trimmed() != equ[ch].cell(c, i).trimmed()) {
                    if (ch == 0)
                        Prompt()->SetTitleStr(kTipCaption, QString::fromUtf8(mismatch[ch]), 1);
                    else
                        Prompt()->PlainMessage(kTipCaption, QString::fromUtf8(mismatch[ch]));
                    return false;
                }
            }
        }
        for (const GridModel* g : {&loc[ch], &equ[ch]}) {
            // An unmarked grid will not be written, so its cells need not be numbers. The
            // unchecked dereferences of ParseSingle further down rely on this test.
            if (!((g == &loc[ch] && locMark[ch]) || (g == &equ[ch] && equMark[ch])))
                continue;
            // A number no Single holds is no number for the controller either.
            for (int i = 1; i <= CalibPointCount; ++i)
                for (int c : {1, 2})
                    if (!plat::IsSingle(g->cell(c, i))) {
                        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("标定点参数值必须为数字且不能为空，请确认！"), 1);
                        return false;
                    }
        }
    }
    if (wait.ShowWait)
        wait.ShowWait(QStringLiteral("正在保存标定参数，请稍候。。。。。。"));
    RegisterWrites writes;
    if (direction == 1) {
        CtrlParamsFromController();
        ReadLocBiaoDing(SetupIniPath());
    } else if (direction == 2) {
        // These writes come first in the list, so the calibration points need not start at index
        // 0.
        writes = CtrlParamsToController();
    }
    // Index of each channel's first write, or -1 where the controller gets nothing. A point takes
    // two entries, set value then code: with a channel starting at 10, point 3 has entries 14 and
    // 15.
    int firstPointWrite[4] = {-1, -1, -1, -1};
    for (int ch = 0; ch < 4; ++ch) {
        if (!equMark[ch])
            continue;
        firstPointWrite[ch] = int(writes.size());
        for (int i = 1; i <= CalibPointCount; ++i) {
            writes.append({CalibSetRegister(ch, i), *plat::ParseSingle(equ[ch].cell(1, i))});
            writes.append({CalibCodeRegister(ch, i), *plat::ParseSingle(equ[ch].cell(2, i))});
        }
    }
    saveEnabled = false;
    QVector<bool> arrived;
    // With nothing to send, the outcome counts as arrived, and a save that concerns the software
    // alone goes straight on to setup.ini.
    const WriteOutcome outcome =
        writes.isEmpty() ? WriteOutcome::Arrived : writer->WriteAndWait(writes, wait.SetWaitProgress, &arrived);
    // The software's points after the controller's: where a channel goes to both
    // sides, setup.ini takes a point only once the controller has taken it.
    plat::IniFile ini(SetupIniPath());
    for (int ch = 0; ch < 4; ++ch) {
        if (!locMark[ch])
            continue;
        const CalibChannelPlace& place = CalibPlace(ch);
        bool all = true;
        for (int i = 1; i <= CalibPointCount; ++i) {
            const int w = firstPointWrite[ch] + 2 * (i - 1);
            // A point is held back only if its channel was also sent, the sending did not fully
            // succeed, and either half is unconfirmed. value() yields false beyond the end of the
            // vector, so a write without an entry counts as not arrived.
            if (firstPointWrite[ch] >= 0 && outcome != WriteOutcome::Arrived && !(arrived.value(w) && arrived.value(w + 1))) {
                all = false;
                continue;
            }
            const QString key = QString::number(i);
            ini.writeString(QLatin1String(place.SetSection), key, loc[ch].cell(1, i).trimmed());
            ini.writeString(QLatin1String(place.CodeSection), key, loc[ch].cell(2, i).trimmed());
        }
        // The mark survives if a point was held back, so the next Save tries the channel again.
        locMark[ch] = !all;
    }
    ReadLocBiaoDing(SetupIniPath());
    if (wait.HideWait)
        wait.HideWait();
    // equMark is not cleared on this path, so the next Save queues the marked channels whole,
    // including points that had already arrived.
    if (outcome != WriteOutcome::Arrived) {
        // The controller's side stays to be saved again.
        saveEnabled = true;
        if (outcome == WriteOutcome::TimedOut)
            ReadCtrlBiaoDing();
        Prompt()->SetTitleStr(kTipCaption, WriteOutcomeText(outcome), 1);
        return false;
    }
    for (bool& m : equMark)
        m = false;
    // What the controller holds now, read back (the window keeps CalibWait alone).
    ReadCtrlBiaoDing();
    return true;
}
