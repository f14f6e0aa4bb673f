/*
 * Moves values between the fixed byte records and C++ types, and has the compiler prove that the
 * field tables leave no byte unaccounted for. Integers go through GetInt32LE and PutInt32LE; texts
 * go through ReadField and WriteField at the offsets from the header. A sample list is a four-byte
 * count followed by 100 slots of 88 bytes. Samples and ReplaceTimesSigns take their loop limit
 * from SampleCount, so a count sent by the peer cannot carry them past the last slot.
 */
#include "labiface/records.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "labiface/VoInterface.h"
#include "labiface/gbk_text.h"

namespace vo {

namespace {

// True when the fields follow one another without gap or overlap and end at `size`.
constexpr bool Tiles(std::initializer_list<Field> fields, size_t size)
{
    // `at` is the end of the fields seen so far, and the next field has to start there. For
    // login_reply it goes from 0 to 1 to 81, which equals kSize; a Message at offset 2 would stop
    // the build.
    size_t at = 0;
    for (const Field& f : fields) {
        if (f.offset != at || f.width == 0)
            return false;
        at += f.width;
    }
    return at == size;
}

static_assert(Tiles({login_request::GH, login_request::Password}, login_request::kSize));
static_assert(Tiles({login_reply::Result, login_reply::Message}, login_reply::kSize));
static_assert(Tiles({instrument_request::Address}, instrument_request::kSize));
static_assert(Tiles({instrument_reply::YQXH, instrument_reply::Flag}, instrument_reply::kSize));
static_assert(Tiles({sample_query::GH, sample_query::DueDate, sample_query::Kind, sample_query::DiameterFrom,
                     sample_query::DiameterTo, sample_query::EntrustFrom, sample_query::EntrustTo,
                     sample_query::Curing},
                    sample_query::kSize));
static_assert(Tiles({sample_record::XMBH, sample_record::QDDJ, sample_record::GGXH, sample_record::WTRQ,
                     sample_record::YPSL},
                    sample_record::kSize));
// 4 bytes of count plus 100 slots of 88 bytes.
static_assert(sample_list::kSize == 8804);
static_assert(Tiles({upload_header::Size, upload_header::Kind, upload_header::Id}, upload_header::kSize));
// The fields up to SJ end at 87 + 9 = 96, where Share(1) begins. Share(6) starts at 96 + 5 * 50 =
// 346 and ends at 396, the record's size.
static_assert(Tiles({test_result::Unused, test_result::KindAndXMBH, test_result::XH, test_result::GGXH,
                     test_result::ZDL, test_result::QFL, test_result::SC, test_result::LQ, test_result::RQ,
                     test_result::SJ, test_result::Share(1), test_result::Share(2), test_result::Share(3),
                     test_result::Share(4), test_result::Share(5), test_result::Share(6)},
                    test_result::kSize));
static_assert(Tiles({login_stamp::GH, login_stamp::Stamp}, login_stamp::kSize));

// The public header's structures describe the same bytes.
static_assert(sizeof(SampleList) == sample_list::kSize);
// These offsets fail to match if the compiler pads the public structures, so a change of member
// order, type or packing there shows up here.
static_assert(offsetof(SampleList, records) == 4);
static_assert(offsetof(SampleListRecord, XMBH) == sample_record::XMBH.offset);
static_assert(offsetof(SampleListRecord, QDDJ) == sample_record::QDDJ.offset);
static_assert(offsetof(SampleListRecord, GGXH) == sample_record::GGXH.offset);
static_assert(offsetof(SampleListRecord, WTRQ) == sample_record::WTRQ.offset);
static_assert(offsetof(SampleListRecord, YPSL) == sample_record::YPSL.offset);
static_assert(offsetof(LoginStamp, stamp) == login_stamp::Stamp.offset);
static_assert(VO_TEST_RESULT_RECORD_SIZE == test_result::kSize);

// Slot 2 starts at 4 + 2 * 88 = 180. The slot is not checked, so callers keep it within 0 to 99.
uint8_t* Slot(SampleListBytes& list, int slot) { return list.data() + 4 + size_t(slot) * sample_record::kSize; }
const uint8_t* Slot(const SampleListBytes& list, int slot)
{
    return list.data() + 4 + size_t(slot) * sample_record::kSize;
}

} // namespace

int32_t GetInt32LE(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more would
    // otherwise be shifted into the sign bit of an int. The result does not depend on the host's
    // byte order.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void PutInt32LE(uint8_t* p, int32_t v)
{
    // Shifting the unsigned value gives negative numbers a defined byte pattern; 300 is stored as
    // 2C 01 00 00.
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int SampleCount(const SampleListBytes& list)
{
    // A count of -1 is taken as 0 and one of 250 as 100. The stored bytes stay as they are until
    // ClampSampleCount rewrites them.
    return std::clamp<int32_t>(GetInt32LE(list.data()), 0, sample_list::kSlots);
}

void ClampSampleCount(SampleListBytes& list)
{
    PutInt32LE(list.data(), SampleCount(list));
}

SampleRow ReadSample(const SampleListBytes& list, int slot)
{
    // The slot is not compared with the list's count, so a slot beyond the count yields whatever
    // bytes lie there.
    const uint8_t* r = Slot(list, slot);
    SampleRow s;
    s.XMBH = ReadField(r + sample_record::XMBH.offset, sample_record::XMBH.width);
    s.QDDJ = ReadField(r + sample_record::QDDJ.offset, sample_record::QDDJ.width);
    s.GGXH = ReadField(r + sample_record::GGXH.offset, sample_record::GGXH.width);
    s.WTRQ = ReadField(r + sample_record::WTRQ.offset, sample_record::WTRQ.width);
    s.YPSL = GetInt32LE(r + sample_record::YPSL.offset);
    return s;
}

void WriteSample(SampleListBytes& list, int slot, const SampleRow& row)
{
    // Writes the record alone. The count at the head of the list is the caller's to set, or
    // Samples will not return the new row.
    uint8_t* r = Slot(list, slot);
    WriteField(r + sample_record::XMBH.offset, sample_record::XMBH.width, row.XMBH);
    WriteField(r + sample_record::QDDJ.offset, sample_record::QDDJ.width, row.QDDJ);
    WriteField(r + sample_record::GGXH.offset, sample_record::GGXH.width, row.GGXH);
    WriteField(r + sample_record::WTRQ.offset, sample_record::WTRQ.width, row.WTRQ);
    PutInt32LE(r + sample_record::YPSL.offset, row.YPSL);
}

std::vector<SampleRow> Samples(const SampleListBytes& list)
{
    std::vector<SampleRow> rows;
    const int n = SampleCount(list);
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        rows.push_back(ReadSample(list, i));
    return rows;
}

void ReplaceTimesSigns(SampleListBytes& list)
{
    const int n = SampleCount(list);
    for (int i = 0; i < n; ++i) {
        // Points into the list itself, so the replacement happens in place and slots beyond the
        // count are left untouched.
        uint8_t* field = Slot(list, i) + sample_record::GGXH.offset;
        const std::string text = ReadField(field, sample_record::GGXH.width);
        const std::string replaced = ReplaceTimesSign(text);
        // A field without a sign keeps its bytes as they came.
        if (replaced != text)
            WriteField(field, sample_record::GGXH.width, replaced);
    }
}

} // namespace vo
