/*
 * Rows of the UIParam table become the setups of the live value frames. LoadValueFrameRows reads
 * them as text, and InitialValueFrames turns them into numbers, widths and lists. On the way it
 * also rewrites shared state: UIParamList and the four channel records, which are global. It is
 * therefore more than a conversion, and calling it again replaces the list.
 */
#include "main/core/value_frames.h"

#include <algorithm>
#include <cmath>
#include <QSqlQuery>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "platform/paths.h"

namespace {

// Text that is no whole number gives 0: " 3 " is 3, while "", "2.5" and a number too large for int
// are 0.
int IntOf(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

void FillChannel(FUIValue& rec, const ValueFrameRow& row)
{
    rec.iCntIdx = IntOf(row.valueParam);
    rec.iCntXS = IntOf(row.jsxs);
    rec.ShowIndex = IntOf(row.showIndex);
    rec.UIname = row.uiName;
    rec.UnitSign = row.unitSign;
    rec.digit = IntOf(row.digit);
}

// The match is exact and case-sensitive, so callers trim first. The pointer leads to a global
// record, and null means a frame without a channel, which is still set up.
FUIValue* ChannelOf(const QString& ctrlName)
{
    if (ctrlName == QLatin1String("Uiyali"))
        return &UIValueLoad;
    if (ctrlName == QLatin1String("Uiweiyi"))
        return &UIValuePosi;
    if (ctrlName == QLatin1String("Uiyinshen"))
        return &UIValueExtn1;
    if (ctrlName == QLatin1String("Uiyinshen2"))
        return &UIValueExtn2;
    return nullptr;
}

} // namespace

std::vector<ValueFrameRow> LoadValueFrameRows()
{
    // Rows with an index of 0 or less are hidden frames; the order here becomes the order on
    // screen.
    QSqlQuery q = RunSql(plat::JoinPath(PathInfo.sDBPath, QStringLiteral("SystemInfo.mdb")),
                         QStringLiteral("Select * from UIParam where showIndex > 0 order by ShowIndex"));
    std::vector<ValueFrameRow> rows;
    while (q.next()) {
        auto f = [&q](const char* column) { return FieldText(q, QString::fromLatin1(column)); };
        rows.push_back({f("UI_CtrlName"), f("ShowIndex"), f("UIName"), f("UnitSign"), f("digit"), f("ValueParam"),
                        f("JSXS"), f("UIList")});
    }
    return rows;
}

// With a screen width of 1288 and 8 frames the share is 1280 / 8 = 160. At 1024 it is 127 and is
// raised to 140, so the frames together may be wider than the screen; 4 frames at 1288 would get
// 320 and are cut to 180.
int ValueFrameWidth(int screenWidth, int count)
{
    if (count <= 0)
        return 0;
    const int share = int(std::lround(double(screenWidth - 8) / count));
    return std::clamp(share, 140, 180);
}

std::vector<ValueFrameSetup> InitialValueFrames(const std::vector<ValueFrameRow>& rows, int screenWidth)
{
    std::vector<ValueFrameSetup> setups;
    // Emptied before the count is tested, so no rows or too many leave both this list and the
    // result empty.
    UIParamList.clear();
    const int count = int(rows.size());
    if (count >= 1 && count <= kMaxValueFrames) {
        const int width = ValueFrameWidth(screenWidth, count);
        QStringList digitList;
        // Entry i stands for i decimals, so the position in the list equals the digit count.
        for (int i = 0; i <= 5; ++i)
            digitList << QStringLiteral("保留") + QString::number(i) + QStringLiteral("位小数");
        for (int i = 0; i < count; ++i) {
            const ValueFrameRow& row = rows[size_t(i)];
            // One entry reads like "Uiyali=1{|}力值{|}kN{|}2{|}5{|}1". The fields go in untrimmed,
            // and their order matters to whoever splits them; the unit list is left out.
            UIParamList << row.ctrlName + QLatin1Char('=')
                               + QStringList{row.showIndex, row.uiName, row.unitSign, row.digit, row.valueParam, row.jsxs}
                                     .join(QStringLiteral("{|}"));
            // If two rows name the same channel, the later one overwrites the record.
            if (FUIValue* rec = ChannelOf(row.ctrlName.trimmed()))
                FillChannel(*rec, row);
            ValueFrameSetup s;
            s.name = row.ctrlName.trimmed();
            s.index = i;
            s.width = width;
            s.caption = row.uiName.trimmed();
            s.unit = row.unitSign.trimmed();
            s.digits = IntOf(row.digit);
            s.digitList = digitList;
            // "N(|)kN(|)" gives N and kN; the empty part at the end is dropped.
            s.signList = row.uiList.split(QStringLiteral("(|)"), Qt::SkipEmptyParts);
            s.secondary = s.caption.contains(QStringLiteral("最大")) || s.caption.contains(QStringLiteral("速率"));
            // Whole captions are compared here, but parts of them above: "最大力值" is secondary and
            // gets no zero button.
            s.zeroButton = s.caption == QStringLiteral("力值") || s.caption == QStringLiteral("位移")
                           || s.caption == QStringLiteral("引伸计1") || s.caption == QStringLiteral("引伸计2");
            setups.push_back(s);
        }
    }
    // Runs for all four records, also those that no row filled, so none leaves with iCntXS at 0.
    // An empty jsxs, read as 0 by IntOf, ends up as 1.
    for (FUIValue* rec : {&UIValueLoad, &UIValuePosi, &UIValueExtn1, &UIValueExtn2})
        if (rec->iCntXS == 0)
            rec->iCntXS = 1;
    return setups;
}
