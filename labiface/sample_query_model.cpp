/*
 * Supplies the sample query dialog with its choices and converts between its texts and the byte
 * records. BuildQuery turns the criteria into the 88-byte query, using KindCode to reduce the
 * chosen kind to its two letters. GridRows goes the other way and makes sorted rows from a
 * received list, while FillSimulated produces such a list without a peer.
 */
#include "labiface/sample_query_model.h"

#include <algorithm>
#include <cstdio>

#include "labiface/gbk_text.h"
#include "platform/codec.h"

namespace vo {

namespace {

std::string Gbk(const QString& s) { return plat::EncodeGbk(s).toStdString(); }

} // namespace

const QStringList& SampleQueryModel::KindList()
{
    // KindCode cuts the letters out by position, so each entry has to begin with a bracket and
    // exactly two letters.
    static const QStringList kinds = {
        QStringLiteral("(HN)混凝土抗压"),     QStringLiteral("(SJ)砂浆抗压"),     QStringLiteral("(GJ)钢筋原材"),
        QStringLiteral("(GL)钢筋焊接"),       QStringLiteral("(GG)钢筋机械连接"), QStringLiteral("(SN)水泥"),
        QStringLiteral("(ZQ)砖"),             QStringLiteral("(JX)钢绞线"),       QStringLiteral("(QX)取芯"),
        QStringLiteral("(QK)蒸压混凝土砌块"), QStringLiteral("(QL)小型混凝土砌块"), QStringLiteral("(WA)混凝土瓦"),
        QStringLiteral("(WB)烧结瓦"),         QStringLiteral("(CX)无侧限抗压"),   QStringLiteral("(YJ)压浆"),
    };
    return kinds;
}

QStringList SampleQueryModel::DiameterList()
{
    QStringList list;
    // The steps are uneven above 22, so the list is spelled out and not computed.
    for (int d : {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 28, 32, 36, 40, 42, 44, 46, 48, 50})
        list << QString::number(d);
    return list;
}

QStringList SampleQueryModel::CuringList()
{
    return {QStringLiteral("全部"), QStringLiteral("标养"), QStringLiteral("同条件养护"), QStringLiteral("自养")};
}

// A text that is too short, such as an empty selection, gives a shorter or empty code and no
// error.
QString SampleQueryModel::KindCode(const QString& kindText) { return kindText.mid(1, 2); }

bool SampleQueryModel::ShowsDiameters(const QString& code)
{
    return code == QLatin1String("GG") || code == QLatin1String("GJ") || code == QLatin1String("GL");
}

bool SampleQueryModel::ShowsDueAndCuring(const QString& code)
{
    return code == QLatin1String("HN") || code == QLatin1String("SJ");
}

Record<sample_query::kSize> SampleQueryModel::BuildQuery(const SampleCriteria& c)
{
    using namespace sample_query;
    // Starts as all zeros, then each text is encoded to GBK and written at its own offset. The
    // order of the pairs below therefore has no effect on the record.
    Record<kSize> q{};
    const std::pair<Field, QString> fields[] = {
        {GH, c.employeeNo},          {DueDate, c.dueDate},         {Kind, KindCode(c.kindText)},
        {DiameterFrom, c.diameterFrom}, {DiameterTo, c.diameterTo}, {EntrustFrom, c.entrustFrom},
        {EntrustTo, c.entrustTo},    {Curing, c.curing},
    };
    for (const auto& [f, text] : fields)
        WriteField(q.data() + f.offset, f.width, Gbk(text));
    return q;
}

std::vector<SampleRow> SampleQueryModel::GridRows(const SampleListBytes& list)
{
    std::vector<SampleRow> rows = Samples(list);
    // The sort is stable, so samples with equal numbers stay in list order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SampleRow& a, const SampleRow& b) { return GbkCompareNoCase(a.XMBH, b.XMBH) < 0; });
    return rows;
}

void SampleQueryModel::FillSimulated(SampleListBytes& list, int variant)
{
    // Clears the 90 slots that are not filled below, so nothing of an earlier list remains in
    // them.
    list.fill(0);
    PutInt32LE(list.data(), 10);
    for (int i = 1; i <= 10; ++i) {
        char number[16];
        // The precision pads with zeros to five digits: i = 7 gives "hn10-00007", ten characters,
        // which fit the buffer with their terminator.
        std::snprintf(number, sizeof number, variant == 2 ? "zq10-%.5d" : "hn10-%.5d", i);
        // Numbers count from 1 but slots from 0.
        WriteSample(list, i - 1, SampleRow{number, "C30", "150*150", "2010-02-23", variant == 2 ? 10 : 3});
    }
}

} // namespace vo
