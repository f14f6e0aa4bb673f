// Replies as byte streams into the receive path of the link: each case sends one
// frame through the scheduler, feeds the chunks the wire delivered and checks what
// was taken as a good reply, what reached RegImage and what was refused.
#include "link_test_support.h"

#include "main/link/protocol.h"
#include "main/link/regimage.h"

using namespace linktest;

namespace {

constexpr float Untouched = -7.0f;

struct StreamCase {
    std::string name;
    QByteArray sent;                // the frame the scheduler sent
    std::vector<QByteArray> chunks; // as the wire delivered them
    std::vector<int> goodAfter;     // good replies counted after each chunk
    std::map<int, float> regs;      // register -> value afterwards (Untouched: kept)
    int refused = 0;                // replies refused and logged as CRC errors
    int left = 0;                   // bytes left in the reply buffer, -1 any
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}


// A status reply whose single `k` carries the four bytes `raw`.
QByteArray WithRawSingle(int k, const QByteArray& raw)
{
    QByteArray r = StatusReply(1).left(3 + 60);
    r.replace(3 + 4 * k, 4, raw);
    return WithCrc(r);
}

std::vector<StreamCase> Cases()
{
    const QByteArray poll = Hex("01 03 00 0A 00 1E E5 C0");
    // A stop: a command word that moves the machine would go only after a status read.
    const QByteArray write = WriteRequest(28, 121);
    const QByteArray r = StatusReply(1);
    QByteArray bad = r;
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x5A);
    const QByteArray echo = WriteEcho(28);
    QByteArray badEcho = echo;
    badEcho[7] = char(badEcho[7] ^ 0x01);
    QByteArray sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += StatusReply(float(i));

    std::vector<float> fourteen(14, 2.0f), sixteenValues(16, 2.0f);
    return {
        {"whole_reply", poll, {r}, {1}, {{10, 1}, {38, 15}}, 0, 0},
        {"split_20_45", poll, {r.left(20), r.mid(20)}, {0, 1}, {{10, 1}, {38, 15}}, 0, 0},
        {"split_1_2_rest", poll, {r.left(1), r.mid(1, 2), r.mid(3)}, {0, 0, 1}, {{12, 2}}, 0, 0},
        {"two_merged", poll, {StatusReply(1) + StatusReply(100)}, {2}, {{10, 100}, {38, 114}}, 0, 0},
        {"garbage_prefix", poll, {Hex("00 FF 05") + r}, {1}, {{10, 1}}, 0, 0},
        // "01 03 01" reads as a reply of one byte: refused on its header, then resynchronised.
        {"header_like_garbage", poll, {Hex("01 03") + r}, {1}, {{10, 1}}, 1, 0},
        {"count_byte_zero", poll, {Hex("01 03 00") + r}, {1}, {{10, 1}}, 0, 0},
        {"bad_crc", poll, {bad}, {0}, {{10, Untouched}, {38, Untouched}}, 1, 3},
        {"bad_crc_then_good", poll, {bad + r}, {1}, {{10, 1}}, 1, 0},
        {"bad_crc_split_then_good", poll, {bad.left(30), bad.mid(30), r}, {0, 0, 1}, {{10, 1}}, 1, 0},
        {"over_long_reply", poll, {ReadReply(sixteenValues)}, {0}, {{10, Untouched}}, 1, 3},
        {"short_reply", poll, {ReadReply(fourteen)}, {0}, {{10, Untouched}}, 1, 3},
        {"past_reg_image", ReadRequest(700, 28), {ReadReply(fourteen)}, {0}, {{700, Untouched}}, 1, 3},
        {"echo_in_two_parts", write, {echo.left(5), echo.mid(5)}, {0, 1}, {}, 0, 0},
        {"echo_of_six_waits", write, {echo.left(6)}, {0}, {}, 0, 6},
        {"bad_echo_then_good", write, {badEcho + echo}, {1}, {}, 0, 0},
        {"read_reply_while_write_expected", write, {r}, {0}, {{10, Untouched}}, 0, 3},
        {"no_value_pattern", poll, {WithRawSingle(2, Hex("7F FF FF FF"))}, {1},
         {{10, 1}, {12, 2}, {14, Untouched}, {16, 4}}, 0, 0},
        {"value_out_of_range", poll, {WithRawSingle(3, Hex("FF FF FF FF"))}, {1},
         {{14, 3}, {16, Untouched}, {18, 5}}, 0, 0},
        {"sixteen_replies_in_one_chunk", poll, {sixteen}, {16}, {{10, 15}, {38, 29}}, 0, 0},
        {"documented_hold_echo", write, {Hex("01 10 00 1C 00 02 80 0E")}, {1}, {}, 0, 0},
    };
}

class ReplyStream : public LinkHome, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(ReplyStream, TakesWhatIsGoodAndRefusesTheRest)
{
    const StreamCase& c = GetParam();
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1; // the serial port stays closed: frames are only prepared
    RegImage.fill(Untouched);
    CommandQueue = QStringList{HexText(c.sent)};
    LinkRuntime.ReplyDone = true;
    link.Tm_com1Timer();
    ASSERT_TRUE(CommandQueue.isEmpty());
    ASSERT_EQ(LinkRuntime.LastFrame, FrameBytesToText(c.sent, true).trimmed());

    for (size_t i = 0; i < c.chunks.size(); ++i) {
        link.ReceiveChunk(c.chunks[i]);
        EXPECT_EQ(int(link.goodReplies()), c.goodAfter[i]) << "after chunk " << i;
    }
    for (const auto& [reg, v] : c.regs)
        EXPECT_EQ(RegValue(reg), v) << "register " << reg;
    EXPECT_EQ(LogCount(QStringLiteral("---CRC Error > ")), c.refused);
    if (c.left >= 0) {
        EXPECT_EQ(LinkRuntime.ReplyLen, c.left);
    }
    EXPECT_LE(LinkRuntime.ReplyLen, ReplyBufCapacity);

    const bool good = c.goodAfter.back() > 0;
    EXPECT_EQ(LinkRuntime.ReplyDone, good);
    EXPECT_EQ(link.LinkLabel(), good ? ControllerLink::OnlineText : QString());
    if (good) {
        EXPECT_EQ(LinkRuntime.NoReplyTicks, 0);
    }
    const bool anyRead = c.sent[1] == '\x03' && good;
    EXPECT_EQ(NewDataFlag, anyRead);
}

INSTANTIATE_TEST_SUITE_P(Streams, ReplyStream, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<StreamCase>& i) { return i.param.name; });

TEST_F(LinkHome, RefusedReplyIsRecordedInTheDailyCrcLog)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    CommandQueue = QStringList{QStringLiteral("01 03 00 0A 00 1E E5 C0")};
    link.Tm_com1Timer();
    QByteArray bad = StatusReply(1);
    bad[10] = char(bad[10] ^ 1);
    link.ReceiveChunk(bad);
    // Written once the burst is over (the file's sync would hold up the repeats).
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/xovlog.ini")));
    link.ReceiveChunk(StatusReply(2));

    const plat::IniFile xovlog(dir.path() + QStringLiteral("/xovlog.ini"));
    const QStringList keys = xovlog.readSection(QStringLiteral("Log"));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(xovlog.readString(QStringLiteral("Log"), keys.first()), QStringLiteral("CRC Error > ") + HexText(bad));
}

TEST_F(LinkHome, UndecodableValueIsLoggedWithItsBytesLeastSignificantFirst)
{
    ControllerLink link(std::make_unique<FakeHidBackend>());
    LinkStatus.LinkType = 1;
    CommandQueue = QStringList{QStringLiteral("01 03 00 0A 00 1E E5 C0")};
    link.Tm_com1Timer();
    link.ReceiveChunk(WithRawSingle(3, Hex("FF 80 00 01")));
    // Element 5 + 3 = 8, bytes b3_b2_b1_b0 in decimal.
    EXPECT_EQ(LogCount(QStringLiteral("---Error> Set_all1[8]:1_0_128_255")), 1);
}

} // namespace
