#include <algorithm>
#include <cmath>

#include "main/core/state.h"
#include "main/link/calib.h"
#include "main/link/linkruntime.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "platform/numtext.h"

QString FormatDecimals(const QString& decimals, double v, int fallback)
{
    return plat::FormatFixed(v, std::clamp(plat::StrToIntDef(decimals.trimmed(), fallback), 0, 15));
}

QString LoadZeroCaption(Single load, Single watchLoad, const QString& current)
{
    if (!(watchLoad > 0))
        return current;
    return load >= watchLoad ? QString() : QStringLiteral("清 零");
}

namespace {

Single Per(Single v, const FUIValue& channel)
{
    return channel.iCntXS != 0 ? v / Single(channel.iCntXS) : v;
}

} // namespace

void CalibFrames::Update(const CalibFrameSettings& s, Single lastLoadRate)
{
    // Decimals of a channel word; a word the operator has not set keeps the frame's own.
    const auto fmt = [&s](const char* word, int own, double v) {
        return FormatDecimals(s.digits.value(QString::fromUtf8(word)), v, own);
    };
    // Load: within the dead band it reads 0, so a resting ring shows no noise.
    const Single load = LoadValue;
    text[0] = fmt("力值", 3, load != 0 && std::fabs(load) > s.zeroValue ? double(Per(load, UIValueLoad)) : 0.0);
    // The load rate eases towards the commanded rate, changing only every n-th tick.
    ++tick_;
    if (tick_ % std::max(1, s.spdModCount) == 0)
        text[1] = EaseDisplayValue(s.digits.value(QStringLiteral("力值速率"), QStringLiteral("2")), lastLoadRate,
                                   RegValue(Reg::LoadRate) / 1000);
    text[2] = fmt("位移", 3, double(Per(PosiCodeToValue(RegValue(Reg::PosiCode)), UIValuePosi)));
    const Single posiRate = RegValue(Reg::PosiRate);
    if (std::fabs(posiRate) < 200)
        text[3] = fmt("位移速率", 4, double(posiRate));
    text[4] = s.extn1 ? fmt("引伸计1", 3, double(Per(ExtnCodeToValue(RegValue(Reg::ExtnCode)) - ExtnZero1, UIValueExtn1)))
                      : QStringLiteral("0.00");
    // The second extensometer shares the first one's decimals.
    text[5] = s.extn2
                  ? fmt("引伸计1", 3, double(Per(Extn2CodeToValue(RegValue(Reg::Extn2Code)) - ExtnZero2, UIValueExtn2)))
                  : QStringLiteral("0.00");
    loadZeroCaption = LoadZeroCaption(load, RegValue(Reg::BreakWatch) * 1000, loadZeroCaption);
}
