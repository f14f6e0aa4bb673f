// The fixed records the library exchanges with the receiving software and its
// hosts, laid out byte by byte (little-endian integers, GBK text fields). Each
// record is a byte array; its fields are offset and width pairs that are checked at
// compile time to tile the record exactly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vo {

// Command bytes to the receiving software and the reply bytes it answers with.
enum Command : uint8_t {
    kLoginRequest = 0x01,
    kLoginReply = 0x02,
    kSampleQuery = 0x03,
    kSampleList = 0x04,
    kInstrumentRequest = 0x05,
    kInstrumentReply = 0x06,
};

struct Field {
    size_t offset;
    size_t width;
};

template <size_t N>
using Record = std::array<uint8_t, N>;

int32_t GetInt32LE(const uint8_t* p);
void PutInt32LE(uint8_t* p, int32_t v);

namespace login_request {
inline constexpr size_t kSize = 40;
inline constexpr Field GH{0, 20}, Password{20, 20};
} // namespace login_request

namespace login_reply {
inline constexpr size_t kSize = 81;
inline constexpr Field Result{0, 1}, Message{1, 80};
} // namespace login_reply

namespace instrument_request {
inline constexpr size_t kSize = 20;
inline constexpr Field Address{0, 20};
} // namespace instrument_request

namespace instrument_reply {
inline constexpr size_t kSize = 22;
inline constexpr Field YQXH{0, 11}, Flag{11, 11};
} // namespace instrument_reply

namespace sample_query {
inline constexpr size_t kSize = 88;
inline constexpr Field GH{0, 20}, DueDate{20, 11}, Kind{31, 3}, DiameterFrom{34, 5}, DiameterTo{39, 6},
    EntrustFrom{45, 11}, EntrustTo{56, 11}, Curing{67, 21};
} // namespace sample_query

namespace sample_record {
inline constexpr size_t kSize = 88;
inline constexpr Field XMBH{0, 20}, QDDJ{20, 20}, GGXH{40, 30}, WTRQ{70, 14}, YPSL{84, 4};
} // namespace sample_record

namespace sample_list {
inline constexpr int kSlots = 100;
inline constexpr size_t kSize = 4 + kSlots * sample_record::kSize;
} // namespace sample_list

namespace upload_header {
inline constexpr size_t kSize = 15;
inline constexpr Field Size{0, 4}, Kind{4, 1}, Id{5, 10};
} // namespace upload_header

namespace test_result {
inline constexpr size_t kSize = 396;
inline constexpr Field Unused{0, 3}, KindAndXMBH{3, 20}, XH{23, 3}, GGXH{26, 14}, ZDL{40, 7}, QFL{47, 7},
    SC{54, 11}, LQ{65, 11}, RQ{76, 11}, SJ{87, 9};
inline constexpr Field Share(int n) { return Field{96 + size_t(n - 1) * 50, 50}; } // n = 1 … 6
} // namespace test_result

namespace login_stamp {
inline constexpr size_t kSize = 50;
inline constexpr Field GH{0, 20}, Stamp{20, 30};
} // namespace login_stamp

using SampleListBytes = Record<sample_list::kSize>;

// One sample as the dialogs and hosts read it (texts still GBK).
struct SampleRow {
    std::string XMBH, QDDJ, GGXH, WTRQ;
    int32_t YPSL = 0;
};

// The count of a sample list, taken as 0 to 100 whatever the peer sent.
int SampleCount(const SampleListBytes& list);
// Writes the clamped count back, so every later reader sees it.
void ClampSampleCount(SampleListBytes& list);
SampleRow ReadSample(const SampleListBytes& list, int slot);
void WriteSample(SampleListBytes& list, int slot, const SampleRow& row);
// The meaningful records, in list order.
std::vector<SampleRow> Samples(const SampleListBytes& list);
// Every multiplication sign of the meaningful records' GGXH becomes "*".
void ReplaceTimesSigns(SampleListBytes& list);

} // namespace vo
