/*
 * Turns the 396-byte records of a test into table rows and writes those rows to a dBASE file. Once
 * Open has been called, Put decodes a record, looks for the row with the same sample and XH, and
 * replaces it or appends a new one. The kind table links the two letters in front of a sample
 * number with the two-digit LBDH kept in the row. WriteResultFile walks a sorted copy of the rows
 * and stops at the first step that fails, leaving what it has written so far in place.
 */
#include "labiface/result_table.h"

#include <algorithm>
#include <cstdio>

#include "labiface/gbk_text.h"
#include "labiface/records.h"

namespace vo {

namespace {

// The index is the kind number less one. "sn" stands for 4 and 5, "zq" for 10 and 16, "yj" for 17
// and 18, so the way back from code to number needs a rule of its own.
constexpr std::string_view kKindCodes[18] = {"hn", "kz", "sj", "sn", "sn", "qx", "gj", "gl", "gg",
                                             "zq", "qk", "ql", "xx", "wa", "wb", "zq", "yj", "yj"};

// "抗折" (flexural) in GBK: the test item that gives cement and grout their
// flexural kind numbers.
constexpr std::string_view kFlexural = "\xBF\xB9\xD5\xDB";

int LbdhNumber(const std::string& lbdh)
{
    // Anything but two digits gives 0, which KindCodeTable answers with an empty code.
    if (lbdh.size() != 2 || lbdh[0] < '0' || lbdh[0] > '9' || lbdh[1] < '0' || lbdh[1] > '9')
        return 0;
    return (lbdh[0] - '0') * 10 + (lbdh[1] - '0');
}

std::string Text(const uint8_t* record, Field f) { return ReadField(record + f.offset, f.width); }

// The kind letters of a report compare without regard to case, the sample number
// after them exactly.
bool SameSample(const ResultRow& row, const std::string& s)
{
    // Rebuilds the text a record carries from the two parts the row stores: LBDH "01" and XMBH
    // "10-00001" give "hn10-00001". LBDH "04" and "05" both give "sn", so the flexural and the
    // other number of a sample lead to the same key.
    const std::string key = std::string(KindCodeTable(LbdhNumber(row.LBDH))) + row.XMBH;
    // The length test comes first because compare(2, ...) below throws on a string shorter than
    // two characters.
    if (key.size() != s.size() || key.size() < 2)
        return false;
    return GbkCompareNoCase(key.substr(0, 2), s.substr(0, 2)) == 0 && key.compare(2, std::string::npos, s, 2) == 0;
}

bool IsFlexural(const std::string& sc) { return sc == kFlexural || GbkUpper(sc) == "KZ"; }

} // namespace

std::string_view KindCodeTable(int number)
{
    return number >= 1 && number <= 18 ? kKindCodes[number - 1] : std::string_view();
}

std::string KindCodeToLbdh(std::string_view code)
{
    // The search runs upwards and the first match wins, so "zq" gives "10" and not "16". The
    // comparison minds case, which is why Put lowers the code before calling.
    for (int n = 1; n <= 18; ++n) {
        if (kKindCodes[n - 1] == code) {
            // Room for two digits and the terminating zero.
            char buf[3];
            std::snprintf(buf, sizeof buf, "%02d", n);
            return buf;
        }
    }
    return "13";
}

const std::vector<ResultColumn>& ResultColumns()
{
    // The widths here are also the limits Put cuts the values to, so a change affects the stored
    // rows as well as the grid. An entry has either a member pointer or a share number from 1 to
    // 6.
    static const std::vector<ResultColumn> columns = {
        {"LBDH", 20, &ResultRow::LBDH, 0}, {"XMBH", 20, &ResultRow::XMBH, 0}, {"XH", 20, &ResultRow::XH, 0},
        {"GGXH", 20, &ResultRow::GGXH, 0}, {"ZDL", 20, &ResultRow::ZDL, 0},   {"QFL", 20, &ResultRow::QFL, 0},
        {"SC", 20, &ResultRow::SC, 0},     {"LQ", 20, &ResultRow::LQ, 0},     {"RQ", 20, &ResultRow::RQ, 0},
        {"GH", 20, &ResultRow::GH, 0},     {"SJ", 8, &ResultRow::SJ, 0},      {"SHARE1", 60, nullptr, 1},
        {"SHARE2", 60, nullptr, 2},        {"SHARE3", 60, nullptr, 3},        {"SHARE4", 60, nullptr, 4},
        {"SHARE5", 60, nullptr, 5},        {"SHARE6", 60, nullptr, 6},
    };
    return columns;
}

std::string ColumnValue(const ResultRow& row, const ResultColumn& column)
{
    return column.field ? row.*column.field : row.SHARE[size_t(column.share - 1)];
}

void RxMemoryData::Open()
{
    rows_.clear();
    active_ = true;
}

bool RxMemoryData::Put(const uint8_t* record, const std::string& gh)
{
    if (!active_)
        return false;
    // Kind letters and sample number arrive as one text and are kept together for the search; they
    // are split further down.
    const std::string s = Text(record, test_result::KindAndXMBH);
    const std::string x = Text(record, test_result::XH);
    auto it = std::find_if(rows_.begin(), rows_.end(),
                           [&](const ResultRow& r) { return SameSample(r, s) && r.XH == x; });
    // The row is built in a copy and stored at the end. rows_ is not changed in between, so `it`
    // stays valid until then.
    ResultRow row = it != rows_.end() ? *it : ResultRow{};

    row.XMBH = s.size() > 2 ? s.substr(2) : std::string();
    // The length is limited so that a text of one letter or none still gives a code, which then
    // falls to "13".
    const std::string code = GbkLower(s.substr(0, std::min<size_t>(2, s.size())));
    const std::string sc = Text(record, test_result::SC);
    // Two kinds have separate numbers for the flexural test, chosen by SC: "sn" with SC "KZ"
    // becomes "05", with another SC "04". SC is then cleared, since the number already tells the
    // two apart.
    if (code == "sn" || code == "yj") {
        const bool flexural = IsFlexural(sc);
        row.LBDH = code == "sn" ? (flexural ? "05" : "04") : (flexural ? "18" : "17");
        row.SC.clear();
    } else {
        row.LBDH = KindCodeToLbdh(code);
        row.SC = sc;
    }
    row.XH = x;
    row.GGXH = Text(record, test_result::GGXH);
    row.ZDL = Text(record, test_result::ZDL);
    row.QFL = Text(record, test_result::QFL);
    row.LQ = Text(record, test_result::LQ);
    row.RQ = Text(record, test_result::RQ);
    row.SJ = Text(record, test_result::SJ);
    for (int i = 0; i < 6; ++i)
        row.SHARE[size_t(i)] = Text(record, test_result::Share(i + 1));
    row.GH = gh;
    // A value longer than its column is cut to the column's width.
    for (const ResultColumn& c : ResultColumns()) {
        // The same choice as in ColumnValue, but by reference, so that the cut changes the row
        // itself.
        std::string& v = c.field ? row.*c.field : row.SHARE[size_t(c.share - 1)];
        v = std::string(GbkCut(v, size_t(c.width)));
    }
    if (it != rows_.end())
        *it = std::move(row);
    else
        rows_.push_back(std::move(row));
    return true;
}

std::vector<ResultRow> RxMemoryData::OrderedByXH() const
{
    // Sorts a copy, so rows_ keeps the order in which the rows were first put in.
    std::vector<ResultRow> rows = rows_;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ResultRow& a, const ResultRow& b) { return GbkCompareNoCase(a.XH, b.XH) < 0; });
    return rows;
}

std::vector<ResultRow> RxMemoryData::OrderedByXMBHAndXH() const
{
    std::vector<ResultRow> rows = rows_;
    std::stable_sort(rows.begin(), rows.end(), [](const ResultRow& a, const ResultRow& b) {
        // XH decides only between rows whose XMBH compare equal.
        const int c = GbkCompareNoCase(a.XMBH, b.XMBH);
        return c != 0 ? c < 0 : GbkCompareNoCase(a.XH, b.XH) < 0;
    });
    return rows;
}

std::vector<DbfFieldDescriptor> ResultFileFields()
{
    const struct {
        const char* name;
        int width;
    } columns[] = {{"SYXH", 6}, {"XMBH", 11}, {"LBDH", 3}, {"XH", 3}, {"GGXH", 14}, {"ZDL", 6},
                   {"QFL", 6},  {"SC", 11},   {"GH", 7},   {"LQ", 4}, {"RQ", 11},   {"SJ", 9}};
    std::vector<DbfFieldDescriptor> fields;
    // Byte 0 of a dBASE record is the deletion flag, so the first column starts at 1. SYXH takes 1
    // to 6, XMBH starts at 7 and LBDH at 18.
    int offset = 1;
    for (const auto& c : columns) {
        fields.push_back({c.name, 'C', c.width, 0, offset});
        offset += c.width;
    }
    return fields;
}

bool WriteResultFile(const RxMemoryData& table, const std::string& path, const std::tm& date, std::string* reason)
{
    TDbfData dbf;
    // Shared exit for the failing steps; `reason` may be null when the caller does not want the
    // text.
    const auto fail = [&] {
        if (reason)
            *reason = dbf.Error().empty() ? std::string("unknown error") : dbf.Error();
        return false;
    };
    if (!dbf.CreateTable(path, ResultFileFields(), date) || !dbf.OpenTable(path))
        return fail();
    int n = 0;
    for (const ResultRow& row : table.OrderedByXH()) {
        if (dbf.AppendBlank() == 0)
            return fail();
        // SYXH is a running number from 1 in XH order, not something the row stores. Values are
        // set by column name, so their order here need not follow ResultFileFields, but the names
        // must match it.
        const std::pair<const char*, std::string> values[] = {
            {"SYXH", std::to_string(++n)}, {"LBDH", row.LBDH}, {"XMBH", GbkLower(row.XMBH)}, {"XH", row.XH},
            {"GGXH", row.GGXH},            {"ZDL", row.ZDL},   {"QFL", row.QFL},             {"SC", row.SC},
            {"RQ", row.RQ},                {"LQ", row.LQ},     {"SJ", row.SJ},               {"GH", row.GH},
        };
        for (const auto& [name, value] : values)
            if (dbf.SetFieldValue(name, value) == 0)
                return fail();
        // The count is written after each row, so when a later row fails it has already been
        // brought up to date for the rows before.
        if (!dbf.WriteRecordCount())
            return fail();
    }
    return true;
}

} // namespace vo
