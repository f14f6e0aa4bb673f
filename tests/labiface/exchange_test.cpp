// The exchanges with the receiving software, against the stand-in: every byte the
// library sends, what it makes of each answer, and how it ends a wait that gets
// none.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <functional>

#include <QDir>
#include <QFileInfo>

#include "labiface/VoInterface.h"
#include "labiface/exchange.h"
#include "labiface/gbk_text.h"
#include "labiface/vo_test_support.h"
#include "platform/ini.h"

using namespace vo;

namespace {

const char* kConnectionText = "TCP方式连接主机 127.0.0.1:%1 失败，请检查网络、防火墙设置，接收软件是否启动等!";
const char* kTimeoutText = "接收软件（主机 127.0.0.1:%1）在%2秒内没有应答（超时），请检查接收软件是否正常运行!";

// Builds a fixed-width record field: shorter text is filled with zero bytes, longer text is cut to
// the width. Padded("HN", 3) gives 48 4E 00. The bytes pass through without conversion, so GBK
// text stays as it is.
QByteArray Padded(const std::string& text, int width)
{
    return QByteArray::fromStdString(text).leftJustified(width, '\0', true);
}

// The arguments stand in call order, which is not the order of the query record: the date in third
// place becomes the second field and "HN" the third. The views point at string literals, so they
// stay valid after the return.
std::array<std::string_view, 8> QueryArgs()
{
    return {"op7", "HN", "2024-03-05", "6", "40", "2023-11-26", "2024-03-05", "\xB1\xEA\xD1\xF8"}; // 标养
}

} // namespace

class VoExchange : public VoModuleTest {
protected:
    QString ConnectionText(int port) const { return QString::fromUtf8(kConnectionText).arg(port); }
    // The seconds are passed as text so that a limit of 500 ms can be written as "0.5". The first
    // arg call fills %1 with the port, the second fills %2.
    QString TimeoutText(int port, const char* seconds) const
    {
        return QString::fromUtf8(kTimeoutText).arg(port).arg(QLatin1String(seconds));
    }
    // Returns false if the file can't be opened or is written short. The file is closed on return,
    // so the bytes are on disk before the library is asked to upload it.
    bool CurveFile(const char* name, const QByteArray& bytes)
    {
        QFile f(PathOf(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // Opens the settings file afresh on each call, so it shows what the library has put on disk
    // and not what it holds in memory.
    QString IniValue(const char* key) const
    {
        return plat::IniFile(PathOf("VoInterface.ini")).readString(QStringLiteral("CONNECT"), QLatin1String(key));
    }
    // A caller's buffer for one whole list: a 4-byte count and 100 records of 88 bytes, 4 + 100 *
    // 88 = 8804. The 0xEE filling makes any write to it visible, so comparing a buffer with this
    // one proves that a failed call left it alone.
    std::array<uint8_t, 8804> untouched_ = [] {
        std::array<uint8_t, 8804> b;
        b.fill(0xEE);
        return b;
    }();
};

TEST_F(VoExchange, SampleQuerySendsTheRecordAndHandsOverTheList)
{
    // The "hex" values give exact bytes where plain JSON text would not do: A1 C1 is the
    // multiplication sign in GBK, and the third XMBH is exactly 20 bytes long, which fills its
    // field.
    StartStandIn(R"({"replies": [{"samples": [
        {"XMBH": "hn24-003", "QDDJ": "C30", "GGXH": {"hex": "3132A1C132"}, "WTRQ": "2024-03-01 08:00", "YPSL": 3},
        {"XMBH": "hn24-001", "QDDJ": "C35", "GGXH": "150*150", "WTRQ": "2024-02-28", "YPSL": 6},
        {"XMBH": {"hex": "4142434445464748494A4B4C4D4E4F5051525354"}, "QDDJ": "C40", "GGXH": "100", "WTRQ": "2024-02-27", "YPSL": 1}
    ]}]})");
    Load();
    std::array<uint8_t, 8804> buffer = untouched_;
    ASSERT_TRUE(dm_->GetSampleData(QueryArgs(), buffer.data()));

    // 0x03 and the 88-byte query, each argument at its own place.
    QByteArray expected(1, '\x03');
    // The field widths add up to the record: 20 + 11 + 3 + 5 + 6 + 11 + 11 + 21 = 88, so 89 bytes
    // go out with the leading 0x03.
    expected += Padded("op7", 20) + Padded("2024-03-05", 11) + Padded("HN", 3) + Padded("6", 5) + Padded("40", 6)
                + Padded("2023-11-26", 11) + Padded("2024-03-05", 11) + Padded("\xB1\xEA\xD1\xF8", 21);
    EXPECT_EQ(standIn_->Command().toHex(' '), expected.toHex(' '));

    const auto* list = reinterpret_cast<const SampleList*>(buffer.data());
    EXPECT_EQ(list->count, 3);
    EXPECT_STREQ(list->records[0].XMBH, "hn24-003");
    // The two bytes A1 C1 shrink to one, so five bytes sent become four characters. The fifth byte
    // compared is the zero that must follow the shortened text.
    EXPECT_EQ(QByteArray(list->records[0].GGXH, 5), QByteArray("12*2\0", 5)) << "the multiplication sign became *";
    // The 16 characters sent are cut to "2024-03-01 08:". With no zero in the field, a string
    // comparison would run on into the next one, so the length is given here and for the 20-byte
    // XMBH below.
    EXPECT_EQ(QByteArray(list->records[0].WTRQ, 14), QByteArray("2024-03-01 08:00").left(14))
        << "a text filling its field arrives without a terminator";
    EXPECT_EQ(list->records[0].YPSL, 3);
    EXPECT_STREQ(list->records[1].GGXH, "150*150");
    EXPECT_EQ(QByteArray(list->records[2].XMBH, 20), QByteArray("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(list->records[2].YPSL, 1);
    // Byte 268 is the first one after the three records. It held 0xEE before the call, so a zero
    // here means the copy does not stop at the last counted record.
    EXPECT_EQ(buffer[4 + 3 * 88], 0) << "the whole list is handed over";
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(VoExchange, SampleListCountOutsideItsRangeIsClamped)
{
    // Each reply holds one record but claims another count. A host that trusted 150 would read up
    // to byte 4 + 150 * 88 = 13204 of an 8804-byte buffer, so 150 must arrive as 100 and -3 as 0.
    StartStandIn(R"({"replies": [{"samples": [{"XMBH": "a1", "YPSL": 2}], "count": 150},
                                 {"samples": [{"XMBH": "a1", "YPSL": 2}], "count": -3}]})");
    Load();
    std::array<uint8_t, 8804> buffer = untouched_;
    ASSERT_TRUE(dm_->GetSampleData(QueryArgs(), buffer.data()));
    EXPECT_EQ(reinterpret_cast<const SampleList*>(buffer.data())->count, 100);
    // A list clamped to no records is still a successful query: the call returns true and shows no
    // message.
    ASSERT_TRUE(dm_->GetSampleData(QueryArgs(), buffer.data()));
    EXPECT_EQ(reinterpret_cast<const SampleList*>(buffer.data())->count, 0);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(VoExchange, UnknownReplyByteIsReportedAndLeavesTheBufferAlone)
{
    StartStandIn(R"({"replies": [{"raw": "07"}]})");
    Load();
    std::array<uint8_t, 8804> buffer = untouched_;
    EXPECT_FALSE(dm_->GetSampleData(QueryArgs(), buffer.data()));
    EXPECT_EQ(buffer, untouched_);
    // The reply byte appears in the message as a decimal number. For 07 that looks the same as
    // hex, but the 'A' in the next test is reported as 65.
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Norbec科技提醒：无法识别的通讯类型<7>！")});
    EXPECT_TRUE(Log().contains(QStringLiteral("无法识别的通讯类型<7>")));
}

// A reply the library does not know has no length it could skip: the link is closed
// so nothing of it is read as a later reply, and the next exchange opens a new one.
TEST_F(VoExchange, AnUnknownReplyNeverReachesTheNextExchange)
{
    // A long line of text where a reply byte belongs, and an instrument reply of the
    // wrong type whose 22 bytes begin with "A".
    const QByteArray longLine = QByteArray(1 << 20, 'A') + '\n';
    const QByteArray instrumentLike = QByteArray::fromHex("09") + QByteArray("ABC").leftJustified(22, '\0');
    const QByteArray samples = R"({"samples": [{"XMBH": "s1", "YPSL": 3}]})";
    const QString unknown = QStringLiteral("Norbec科技提醒：无法识别的通讯类型<65>！");
    // Each case names the bad first reply, the exchange that meets it and the messages the
    // operator should see. The lambdas reach dm_ through this when they run, so they use the
    // module loaded for their own case.
    const struct {
        const char* name;
        QByteArray first;
        std::function<void()> run;
        QStringList shown;
    } cases[] = {
        {"sample query", longLine,
         [this] {
             std::array<uint8_t, 8804> buffer = untouched_;
             EXPECT_FALSE(dm_->GetSampleData(QueryArgs(), buffer.data()));
             EXPECT_EQ(buffer, untouched_);
         },
         {unknown}},
        {"instrument number", instrumentLike,
         [this] {
             ASSERT_TRUE(dm_->Links().ConnectCommandLink());
             // The instrument exchange reports nothing to the operator, so a wrong reply byte
             // shows only as an emptied number and a closed link.
             dm_->Links().InstrumentExchange();
             EXPECT_EQ(dm_->InstrumentNumber(), "");
         },
         {}},
        {"login", longLine,
         [this] {
             ASSERT_TRUE(dm_->Links().ConnectCommandLink());
             EXPECT_FALSE(dm_->Links().LoginExchange("007", "pw"));
             EXPECT_EQ(dm_->GH(), "");
         },
         {unknown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message list outlives a pass of the loop. Without clearing it, the messages of one
        // case would be counted in the next.
        messages_.shown.clear();
        // The bad reply comes first, followed by one sample list for each of the three queries
        // below. If leftover bytes were read as a reply, a query would fail or miss its "s1".
        const QByteArray script =
            "{\"replies\": [{\"raw\": \"" + c.first.toHex() + "\"}, " + samples + ", " + samples + ", " + samples + "]}";
        StartStandIn(script.constData());
        Load();
        c.run();
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_FALSE(dm_->Links().CommandLinkOpen());
        // Every later query gets the server's answer, on a link of its own.
        for (int i = 0; i < 3; ++i) {
            std::array<uint8_t, 8804> buffer = untouched_;
            ASSERT_TRUE(dm_->GetSampleData(QueryArgs(), buffer.data())) << i << " " << Shown().join('|').toStdString();
            EXPECT_STREQ(reinterpret_cast<const SampleList*>(buffer.data())->records[0].XMBH, "s1");
        }
        // The same list as before the three queries, so none of them added a message.
        EXPECT_EQ(Shown(), c.shown);
        // One connection for the exchange that failed and one more that the three later queries
        // share.
        EXPECT_EQ(standIn_->Events().filter(QStringLiteral("connected")).size(), 2);
    }
}

// A reply longer than its record: what follows the record is no reply of the next
// exchange, whether it came with the reply or a moment later. The link is closed and
// logged, and the next query gets the answer the receiving software gives it.
TEST_F(VoExchange, BytesAfterACompleteReplyNeverBecomeTheNextReply)
{
    // A whole sample list of its own, as the tail: read as the next reply it would
    // hand over a list with "zz".
    QByteArray tail = QByteArray::fromHex("04") + QByteArray::fromHex("01000000") + QByteArray("zz");
    // Filled up to 1 + 8804 bytes, the tail is a complete reply: the byte 04, a little-endian
    // count of 1, and "zz" as the first XMBH. A shorter tail could fail for lack of bytes and
    // would not show whether it had been taken for a reply.
    tail = tail.leftJustified(1 + 8804, '\0');
    const QByteArray hex = tail.toHex();
    const struct {
        const char* name;
        QByteArray action;
        bool late;
    } cases[] = {
        {"with the reply", R"({"samples": [{"XMBH": "a1"}], "tail": ")" + hex + "\"}", false},
        {"after the reply", R"({"samples": [{"XMBH": "a1"}], "tail_after_ms": 100, "tail": ")" + hex + "\"}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.shown.clear();
        const QByteArray script = "{\"replies\": [" + c.action + R"(, {"samples": [{"XMBH": "b2"}]}]})";
        StartStandIn(script.constData());
        Load();
        std::array<uint8_t, 8804> buffer = untouched_;
        // The first query succeeds in both cases: surplus bytes do not spoil the complete record
        // in front of them.
        ASSERT_TRUE(dm_->GetSampleData(QueryArgs(), buffer.data()));
        EXPECT_STREQ(reinterpret_cast<const SampleList*>(buffer.data())->records[0].XMBH, "a1");
        // The second query must start after the tail has gone out. Without this wait it could run
        // first, and the late case would not be tested.
        if (c.late)
            ASSERT_TRUE(standIn_->WaitForEvent(QStringLiteral("tail sent")));
        ASSERT_TRUE(dm_->GetSampleData(QueryArgs(), buffer.data())) << Shown().join('|').toStdString();
        EXPECT_STREQ(reinterpret_cast<const SampleList*>(buffer.data())->records[0].XMBH, "b2");
        // The second connection proves that the link holding the surplus bytes was dropped and not
        // read on.
        EXPECT_EQ(standIn_->Events().filter(QStringLiteral("connected")).size(), 2);
        EXPECT_TRUE(Shown().isEmpty());
        EXPECT_TRUE(Log().contains(QStringLiteral("多于应答的长度"))) << Log().toStdString();
    }
}

TEST_F(VoExchange, LoginIsAcceptedOrRefusedByThePeer)
{
    // The refusal comes first, to show that it leaves the link usable: the accepted login follows
    // without another connect.
    StartStandIn(R"({"replies": [{"login": 0, "message": "口令错误"}, {"login": 1}]})");
    Load();
    ASSERT_TRUE(dm_->Links().ConnectCommandLink());
    EXPECT_FALSE(dm_->Links().LoginExchange("007", "pw123"));
    // The number is taken over only when the peer accepts it, so after a refusal it is still
    // empty.
    EXPECT_EQ(dm_->GH(), "");
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Norbec科技提醒：口令错误")});

    EXPECT_TRUE(dm_->Links().LoginExchange("007", "pw123"));
    EXPECT_EQ(dm_->GH(), "007");
    // The password goes to the peer as the protocol has it, and nowhere else.
    const QByteArray request = QByteArray(1, '\x01') + Padded("007", 20) + Padded("pw123", 20);
    // Each request is 1 + 20 + 20 = 41 bytes. Command() returns what has arrived so far, so both
    // requests appear one after the other.
    EXPECT_EQ(standIn_->Command(), request + request) << "both logins on the one kept-open link";
    EXPECT_FALSE(Log().contains(QStringLiteral("pw123")));
    EXPECT_FALSE(FileBytes(PathOf("VoInterface.ini")).contains("pw123"));
}

TEST_F(VoExchange, InstrumentNumberIsStoredSafelyWithTheBackFlag)
{
    // "OLD" is the number from the settings, in force until the first exchange. The blanks around
    // BACK_Y check that the flag is recognised with padding on both sides.
    StartStandIn(R"({"yqxh": "OLD", "replies": [
        {"instrument": "ABC", "flag": "  BACK_Y  "},
        {"instrument": {"hex": "5B415D3D0A425B"}, "flag": "BACK_N"},
        {"raw": "02"}
    ]})");
    Load();
    EXPECT_EQ(dm_->InstrumentNumber(), "OLD");
    ASSERT_TRUE(dm_->Links().ConnectCommandLink());

    dm_->Links().InstrumentExchange();
    EXPECT_EQ(dm_->InstrumentNumber(), "ABC");
    EXPECT_TRUE(dm_->GetBackFlag());
    EXPECT_EQ(IniValue("YQXH"), QStringLiteral("ABC"));

    // "[A]=<LF>B[": brackets, "=" and control characters could break the settings
    // file; they are dropped before the number is kept anywhere.
    dm_->Links().InstrumentExchange();
    EXPECT_EQ(dm_->InstrumentNumber(), "AB");
    EXPECT_FALSE(dm_->GetBackFlag());
    EXPECT_EQ(IniValue("YQXH"), QStringLiteral("AB"));
    // A bracket or line feed that got through could have started a section of its own, so CONNECT
    // must still be the only one.
    EXPECT_EQ(plat::IniFile(PathOf("VoInterface.ini")).readSections(), QStringList{QStringLiteral("CONNECT")});

    // Another reply byte: the number is cleared, file and flag stay, nothing shown.
    dm_->Links().InstrumentExchange();
    EXPECT_EQ(dm_->InstrumentNumber(), "");
    EXPECT_EQ(IniValue("YQXH"), QStringLiteral("AB"));
    EXPECT_TRUE(Shown().isEmpty());

    // Each request carries the workstation's address.
    const QByteArray sent = standIn_->Command();
    // Three requests of 1 + 20 bytes. The reply that cleared the number did not keep its request
    // from being sent.
    ASSERT_EQ(sent.size(), 3 * 21);
    EXPECT_EQ(sent.left(21), QByteArray(1, '\x05') + Padded(LocalIPAddress(), 20));
}

TEST_F(VoExchange, AnInstrumentNumberThatNeverComesIsSilentAndTheQueryFollows)
{
    StartStandIn(R"({"yqxh": "OLD", "replies": [{"silence": true}, {"samples": [{"XMBH": "a7"}]}]})");
    // Limits in milliseconds, which the time-out text gives in seconds: 500 becomes "0.5".
    Load(Timeouts{500, 500});
    ASSERT_TRUE(dm_->Links().ConnectCommandLink());
    dm_->Links().InstrumentExchange();
    EXPECT_EQ(dm_->InstrumentNumber(), "");
    EXPECT_FALSE(dm_->Links().CommandLinkOpen()) << "a late reply must not meet the next request";
    EXPECT_TRUE(Shown().isEmpty());
    // Only the number in memory is cleared. The settings file keeps the old one, because no new
    // number arrived to replace it.
    EXPECT_EQ(IniValue("YQXH"), QStringLiteral("OLD"));
    EXPECT_TRUE(Log().contains(QStringLiteral("仪器编号交换失败：") + TimeoutText(standIn_->CommandPort(), "0.5")))
        << Log().toStdString();

    // The sample query that follows opens the link again.
    Record<sample_query::kSize> query{};
    // No connect call comes before this: the exchange finds the link closed and opens it itself.
    // The query is all zeros, as only the answer matters here.
    EXPECT_TRUE(dm_->Links().SampleQueryExchange(query));
    EXPECT_EQ(ReadSample(dm_->SampleListData(), 0).XMBH, "a7");
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(VoExchange, LocalAddressIsNotLoopback)
{
    const std::string ip = LocalIPAddress();
    if (ip.empty())
        GTEST_SKIP() << "this machine has no IPv4 address but loopback";
    in_addr a{};
    ASSERT_EQ(inet_pton(AF_INET, ip.c_str(), &a), 1) << ip;
    EXPECT_NE(ip.rfind("127.", 0), 0u) << ip;
}

TEST_F(VoExchange, UploadsCarryHeaderAndFile)
{
    StartStandIn(R"({"yqxh": "ABC"})");
    Load();
    ASSERT_TRUE(CurveFile("c5.bin", QByteArray("\x01\x02\x03\x04\x05", 5)));
    // One byte shorter than the file that is accepted: four bytes are refused as faulty content,
    // five are uploaded.
    ASSERT_TRUE(CurveFile("c4.bin", QByteArray("\x01\x02\x03\x04", 4)));
    dm_->StartTest("LONGTESTID-123");

    EXPECT_FALSE(dm_->PutTestCurve(PathOf("c4.bin").toStdString()));
    EXPECT_FALSE(dm_->PutTestCurve(PathOf("none.bin").toStdString()));
    EXPECT_TRUE(Log().contains(PathOf("c4.bin") + QStringLiteral("文件内容有误！")));
    EXPECT_TRUE(Log().contains(PathOf("none.bin") + QStringLiteral("文件不存在！")));

    ASSERT_TRUE(dm_->PutTestCurve(PathOf("c5.bin").toStdString()));
    // A 15-byte header precedes the file: its length in four little-endian bytes, the kind (1 for
    // a curve), and the number padded with blanks to 10. The literal is split after \x01 because
    // the letters "ABC" would otherwise be read as part of the hex escape.
    EXPECT_EQ(standIn_->Upload(1).toHex(' '), QByteArray("\x05\x00\x00\x00\x01" "ABC       \x01\x02\x03\x04\x05", 20).toHex(' '));
    EXPECT_TRUE(Log().contains(QStringLiteral("ready to upload:") + PathOf("c5.bin")));
    EXPECT_EQ(standIn_->Events().filter(QStringLiteral("upload")).filter(QStringLiteral("connected")).size(), 1)
        << "no connection for refused files";

    // The result file goes the same way, kind 0, under the instrument number.
    ASSERT_TRUE(dm_->EndTest());
    const QByteArray upload = standIn_->Upload(2);
    // A4 01 00 00 is 420, the size of a result file without records: 419 bytes of header and one
    // closing byte.
    EXPECT_EQ(upload.left(15), QByteArray("\xA4\x01\x00\x00\x00" "ABC       ", 15));
    EXPECT_EQ(upload.mid(15), FileBytes(PathOf("votemp.dbf")));
    // The id given to StartTest has been replaced by the instrument number, including the blanks
    // that fill it up to 10 characters.
    EXPECT_EQ(dm_->TestId(), "ABC       ");
}

TEST_F(VoExchange, WithoutInstrumentNumberTheTestIdIsTheFileId)
{
    // The script sets no instrument number, so the header falls back to the id given to StartTest.
    StartStandIn(R"({})");
    Load();
    dm_->StartTest("T1");
    ASSERT_TRUE(dm_->EndTest());
    EXPECT_EQ(standIn_->Upload(1).left(15), QByteArray("\xA4\x01\x00\x00\x00" "T1        ", 15));

    dm_->StartTest("0123456789ABC");
    ASSERT_TRUE(dm_->EndTest());
    // Skips the four length bytes and the kind byte. Of the 13 characters given, the field keeps
    // the first 10.
    EXPECT_EQ(standIn_->Upload(2).mid(5, 10), QByteArray("0123456789"));
}

TEST_F(VoExchange, AResultFileThatCannotBeWrittenIsNotUploaded)
{
    StartStandIn(R"({})");
    Load();
    // A folder of that name makes opening the file for writing fail, whatever rights the user
    // running the test has.
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("votemp.dbf")));
    dm_->StartTest("T1");
    EXPECT_FALSE(dm_->EndTest());
    EXPECT_TRUE(Log().contains(QStringLiteral("无法写入")) && Log().contains(QStringLiteral("Is a directory")))
        << Log().toStdString();
    EXPECT_TRUE(standIn_->Events().filter(QStringLiteral("upload")).isEmpty());
}

TEST_F(VoExchange, ARefusedConnectionIsShownAndLogged)
{
    StartStandIn(R"({"command_connect": "refuse", "upload_connect": "refuse"})");
    Load();
    std::array<uint8_t, 8804> buffer = untouched_;
    EXPECT_FALSE(dm_->GetSampleData(QueryArgs(), buffer.data()));
    EXPECT_EQ(buffer, untouched_);
    EXPECT_EQ(Shown(), QStringList{ConnectionText(standIn_->CommandPort())});
    EXPECT_TRUE(Log().contains(ConnectionText(standIn_->CommandPort())));

    // The upload link only logs.
    dm_->StartTest("T1");
    EXPECT_FALSE(dm_->EndTest());
    // Still the one message from the query above: the failed upload added none.
    EXPECT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Log().contains(ConnectionText(standIn_->UploadPort())));
}

// A peer that stops answering costs a bounded wait: the link is closed (a late
// reply must not be read as the next one), the operator is told and the log keeps
// what happened (a reply that did not come in time as a time-out, a link that could
// not be made or broke as the connection message) and the call fails. Short limits
// here; the library's own are tested through its exports.
TEST_F(VoExchange, ASilentOrBrokenPeerEndsTheExchange)
{
    // The truncate values count the reply byte too: 1 leaves only that byte, 400 leaves it and 399
    // bytes of the 8804-byte list. A connection that is never completed also runs into a limit,
    // yet it is reported as a failed connection.
    const struct {
        const char* name;
        const char* script;
        bool timedOut;
    } cases[] = {
        {"no reply", R"({"replies": [{"silence": true}]})", true},
        {"reply byte only", R"({"replies": [{"samples": [], "truncate": 1, "after": "silence"}]})", true},
        {"short record", R"({"replies": [{"samples": [], "truncate": 400, "after": "silence"}]})", true},
        {"closed in the record", R"({"replies": [{"samples": [], "truncate": 400, "after": "close"}]})", false},
        {"no connection", R"({"command_connect": "silent"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.shown.clear();
        StartStandIn(c.script);
        Load(Timeouts{500, 500});
        std::array<uint8_t, 8804> buffer = untouched_;
        EXPECT_FALSE(dm_->GetSampleData(QueryArgs(), buffer.data()));
        // Holds for the cut-off records as well: the bytes that did arrive are not passed on to
        // the caller.
        EXPECT_EQ(buffer, untouched_);
        EXPECT_FALSE(dm_->Links().CommandLinkOpen());
        const QString told = c.timedOut ? TimeoutText(standIn_->CommandPort(), "0.5") : ConnectionText(standIn_->CommandPort());
        EXPECT_EQ(Shown(), QStringList{told});
        EXPECT_TRUE(Log().contains(told)) << Log().toStdString();
        // Checks both directions: the connection message must be in the log for a failed or broken
        // link and must be missing after a time-out.
        EXPECT_EQ(Log().contains(ConnectionText(standIn_->CommandPort())), !c.timedOut) << Log().toStdString();
    }
}

TEST_F(VoExchange, AClosedCommandLinkIsOpenedAgainForTheNextExchange)
{
    StartStandIn(R"({"replies": [{"samples": [{"XMBH": "a"}], "after": "close"}, {"samples": [{"XMBH": "b"}]}]})");
    Load();
    std::array<uint8_t, 8804> buffer{};
    ASSERT_TRUE(dm_->GetSampleData(QueryArgs(), buffer.data()));
    // Makes sure the peer has closed the link before the second query starts. Otherwise that query
    // might still go out on the old connection.
    ASSERT_TRUE(standIn_->WaitForEvent(QStringLiteral("closed by stand-in")));
    ASSERT_TRUE(dm_->GetSampleData(QueryArgs(), buffer.data()));
    EXPECT_STREQ(reinterpret_cast<const SampleList*>(buffer.data())->records[0].XMBH, "b");
    EXPECT_EQ(standIn_->Events().filter(QStringLiteral("connected")).size(), 2);
}

TEST_F(VoExchange, MissingSettingsFileIsCreatedWithItsOneKey)
{
    Load();
    const QByteArray ini = FileBytes(PathOf("VoInterface.ini"));
    EXPECT_EQ(QString::fromUtf8(ini), QStringLiteral("[CONNECT]\nReceiveHost=未知的接收主机名或IP地址\n"));
    // The mask covers the group and other bits of Qt's permission flags. The owner bits lie above
    // it and are not checked.
    EXPECT_EQ(QFile::permissions(PathOf("VoInterface.ini")) & 0x0077, 0) << "owner only";
    EXPECT_TRUE(QFileInfo(PathOf("Jcdata")).isDir());
    EXPECT_EQ(dm_->Settings().uploadPort, 8090);
    EXPECT_EQ(dm_->Settings().commandPort, 8093);

    // The second load reads the file the first one made, so its placeholder text is used as the
    // host name. The call must fail with that text in the message.
    Load(Timeouts{1000, 1000});
    std::array<uint8_t, 8804> buffer = untouched_;
    EXPECT_FALSE(dm_->GetSampleData(QueryArgs(), buffer.data()));
    EXPECT_EQ(Shown().value(0), QStringLiteral("TCP方式连接主机 未知的接收主机名或IP地址:8093 失败，请检查网络、防火墙设置，接收软件是否启动等!"));
}

TEST_F(VoExchange, APortThatIsNoNumberIsLoggedAndNeverDialled)
{
    QFile f(PathOf("VoInterface.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "80x3" starts with digits but is not read as 80, and the default 8093 does not step in
    // either: the port becomes 0. The upload port has no key here and keeps its default.
    f.write("[CONNECT]\nReceiveHost=127.0.0.1\nReceivePort2=80x3\n");
    f.close();
    Load();
    EXPECT_EQ(dm_->Settings().commandPort, 0);
    EXPECT_EQ(dm_->Settings().uploadPort, 8090);
    EXPECT_TRUE(Log().contains(QStringLiteral("ReceivePort2=80x3")));
    EXPECT_FALSE(dm_->Links().ConnectCommandLink());
}

TEST_F(VoExchange, LoginStampHoldsTheNumberAndTheTime)
{
    Load();
    std::array<uint8_t, 50> stamp;
    stamp.fill(0xEE);
    const auto before = stamp;
    // A number made only of blanks counts as none: the call fails and all 50 bytes stay as they
    // were.
    dm_->SetupGH("   ");
    EXPECT_FALSE(dm_->GetLoginGH(stamp.data()));
    EXPECT_EQ(stamp, before);

    dm_->SetupGH("ab");
    ASSERT_TRUE(dm_->GetLoginGH(stamp.data()));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(stamp.data()), 3), QByteArray("ab\0", 3));
    // The time starts at byte 20, right after the number's field: 19 characters and a zero, ending
    // at byte 39.
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(stamp.data()) + 20, 20), QByteArray("2024-03-05 09:30:00\0", 20));

    // A number longer than its field keeps 19 bytes and never half a character.
    dm_->SetupGH(std::string(18, '9') + "\xB0\xA1");
    ASSERT_TRUE(dm_->GetLoginGH(stamp.data()));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(stamp.data()), 20), QByteArray(18, '9') + QByteArray(2, '\0'));
}

TEST_F(VoExchange, LogStartsAgainOnceItOutgrowsItsLimit)
{
    Load();
    const QString path = PathOf("VoInterface.log");
    // The limit itself and one byte more. At 2097152 bytes the line is still appended, giving
    // 2097177; at 2097153 the old content is dropped and the file holds only the 25 bytes of the
    // new line. The size is therefore judged before writing, not after.
    for (const qint64 size : {qint64(2097152), qint64(2097153)}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(size));
        f.close();
        dm_->WriteLog("next");
        const QByteArray line = "2024-03-05 09:30:00>next\n";
        const qint64 expected = size == 2097152 ? size + line.size() : line.size();
        EXPECT_EQ(QFileInfo(path).size(), expected) << size;
        EXPECT_TRUE(FileBytes(path).endsWith(line));
    }
}
