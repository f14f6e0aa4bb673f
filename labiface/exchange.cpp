/*
 * Carries requests to the receiving software and turns each outcome into stored data, a message or
 * a log entry. The login, instrument and sample methods each build a fixed-size record and pass it
 * to Exchange, which sends it behind a command byte and accepts one expected reply byte followed
 * by a fixed-size reply. They share one command connection, so a link in doubt is closed rather
 * than reused. UploadFile works apart from this, with a connection of its own for each file and no
 * reply read. Results and settings live in the data module.
 */
#include "labiface/exchange.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QString>

#include "labiface/data.h"
#include "labiface/gbk_text.h"
#include "platform/codec.h"

namespace vo {

namespace {

// The receiving software expects a short pause between a login or
// instrument-number request and its reply being read, and the upload connection
// to stay open a moment after a curve file.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

std::string Utf8FromGbk(const std::string& gbk)
{
    return plat::DecodeGbk(QByteArray::fromStdString(gbk)).toStdString();
}

// Strips spaces only, not tabs or line ends; a text of nothing but spaces becomes empty.
std::string TrimBlanks(const std::string& s)
{
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

} // namespace

std::string ReceiveLinks::ConnectionMessage(int port) const
{
    return "TCP方式连接主机 " + dm_.Settings().host + ":" + std::to_string(port)
           + " 失败，请检查网络、防火墙设置，接收软件是否启动等!";
}

std::string ReceiveLinks::TimeoutMessage(int port) const
{
    const int ms = dm_.Limits().replyMs;
    // Whole seconds are shown without a fraction, others with tenths cut off, not rounded: 3000
    // gives "3", 2500 gives "2.5" and 2480 gives "2.4".
    const std::string seconds =
        ms % 1000 == 0 ? std::to_string(ms / 1000) : std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100);
    return "接收软件（主机 " + dm_.Settings().host + ":" + std::to_string(port) + "）在" + seconds
           + "秒内没有应答（超时），请检查接收软件是否正常运行!";
}

bool ReceiveLinks::ConnectCommandLink()
{
    const ReceiveSettings& s = dm_.Settings();
    if (IdTCPClient2.Connected())
        return true;
    if (IdTCPClient2.Connect(s.host, s.commandPort, dm_.Limits().connectMs))
        return true;
    dm_.Tell(ConnectionMessage(s.commandPort), true);
    return false;
}

// Closing comes first, so a reply that arrives while the message is on display cannot reach the
// next exchange.
void ReceiveLinks::CommandLinkFailed(Outcome how)
{
    IdTCPClient2.Close();
    const int port = dm_.Settings().commandPort;
    dm_.Tell(how == Outcome::TimedOut ? TimeoutMessage(port) : ConnectionMessage(port), true);
}

void ReceiveLinks::DropUnreadTail()
{
    if (!IdTCPClient2.HasUnread())
        return;
    IdTCPClient2.Close();
    dm_.WriteLog("接收软件发来的数据多于应答的长度，多余部分已丢弃，命令连接已关闭并将重新连接。");
}

void ReceiveLinks::TellUnknownReply(uint8_t got)
{
    dm_.Tell("Norbec科技提醒：无法识别的通讯类型<" + std::to_string(got) + ">！", true);
}

ReceiveLinks::Outcome ReceiveLinks::Exchange(uint8_t command, const uint8_t* record, size_t size, bool settle,
                                             uint8_t expected, uint8_t* reply, size_t replySize, uint8_t* got)
{
    using Clock = std::chrono::steady_clock;
    // Only a timeout keeps its own outcome; other errors become Failed, which CommandLinkFailed
    // reports with the connection message.
    const auto outcomeOf = [](IoResult r) { return r == IoResult::Timeout ? Outcome::TimedOut : Outcome::Failed; };
    // A link closed after an earlier failure or an unknown reply is opened afresh; so
    // is one that holds bytes no exchange asked for, which arrived after the last
    // reply had been read.
    DropUnreadTail();
    // A failed connect is returned without a message, because the callers differ: login and sample
    // query tell the user, the instrument exchange only logs.
    if (!IdTCPClient2.Connected() &&
        !IdTCPClient2.Connect(dm_.Settings().host, dm_.Settings().commandPort, dm_.Limits().connectMs))
        return Outcome::Failed;
    std::vector<uint8_t> frame;
    // Reserving the full size keeps the insert from reallocating, which would leave a stray copy
    // of the record in freed memory beyond the reach of the wipe below.
    frame.reserve(size + 1);
    frame.push_back(command);
    frame.insert(frame.end(), record, record + size);
    const auto start = Clock::now();
    // One time budget covers the send, the pause, the reply byte and the reply record. With
    // replyMs at 5000 and 1200 ms spent, the next wait gets 3800; once the time is used up it gets
    // 0, never a negative number.
    const auto left = [&] {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        return std::max<int>(0, dm_.Limits().replyMs - int(spent));
    };
    const IoResult sent = IdTCPClient2.Send(frame.data(), frame.size(), left());
    // A login request holds the password: no copy of it outlives the send.
    explicit_bzero(frame.data(), frame.size());
    if (sent != IoResult::Ok)
        return outcomeOf(sent);
    if (settle)
        Settle();
    if (const IoResult r = IdTCPClient2.Read(got, 1, left()); r != IoResult::Ok)
        return outcomeOf(r);
    if (*got != expected) {
        // The rest of a reply no one understands has no known length: whatever of it
        // stayed on the link would be read as the next exchange's reply. The next
        // exchange opens a fresh link.
        IdTCPClient2.Close();
        return Outcome::OtherByte;
    }
    // The reply buffer may be partly filled when this read fails, so callers use it only after
    // Outcome::Reply.
    if (const IoResult r = IdTCPClient2.Read(reply, replySize, left()); r != IoResult::Ok)
        return outcomeOf(r);
    // The reply is complete; whatever came with it belongs to no exchange.
    DropUnreadTail();
    return Outcome::Reply;
}

bool ReceiveLinks::LoginExchange(std::string_view employeeNo, std::string_view password)
{
    Record<login_request::kSize> request{};
    WriteField(request.data() + login_request::GH.offset, login_request::GH.width, employeeNo);
    WriteField(request.data() + login_request::Password.offset, login_request::Password.width, password);
    Record<login_reply::kSize> reply{};
    uint8_t got = 0;
    const Outcome outcome =
        Exchange(kLoginRequest, request.data(), request.size(), true, kLoginReply, reply.data(), reply.size(), &got);
    explicit_bzero(request.data(), request.size()); // the password is not kept
    switch (outcome) {
    case Outcome::Reply:
        // Any nonzero result byte means accepted. On zero the peer's message field is converted
        // from GBK, since the messages here are UTF-8.
        if (reply[login_reply::Result.offset] != 0) {
            dm_.SetGH(std::string(employeeNo));
            return true;
        }
        dm_.Tell("Norbec科技提醒："
                 + Utf8FromGbk(ReadField(reply.data() + login_reply::Message.offset, login_reply::Message.width)));
        return false;
    case Outcome::OtherByte:
        TellUnknownReply(got);
        return false;
    case Outcome::TimedOut:
    case Outcome::Failed:
        CommandLinkFailed(outcome);
        return false;
    }
    return false;
}

void ReceiveLinks::InstrumentExchange()
{
    // Clearing before the exchange means a failure cannot leave the previous number in place for
    // UploadFile, which prefers a non-empty instrument number to the test id.
    dm_.ClearInstrumentNumber();
    Record<instrument_request::kSize> request{};
    WriteField(request.data(), instrument_request::Address.width, LocalIPAddress());
    Record<instrument_reply::kSize> reply{};
    uint8_t got = 0;
    const Outcome outcome = Exchange(kInstrumentRequest, request.data(), request.size(), true, kInstrumentReply,
                                     reply.data(), reply.size(), &got);
    if (outcome == Outcome::Failed || outcome == Outcome::TimedOut) {
        // No message: the sample dialog follows whatever this exchange yields.
        IdTCPClient2.Close();
        dm_.WriteLog(outcome == Outcome::TimedOut ? "仪器编号交换失败：" + TimeoutMessage(dm_.Settings().commandPort)
                                                  : std::string("仪器编号交换失败"));
        return;
    }
    if (outcome != Outcome::Reply)
        return; // the link is already closed
    const std::string yqxh = ReadField(reply.data() + instrument_reply::YQXH.offset, instrument_reply::YQXH.width);
    const std::string flag = ReadField(reply.data() + instrument_reply::Flag.offset, instrument_reply::Flag.width);
    // The flag must equal BACK_Y exactly once outer blanks are removed; any other text, an empty
    // one included, counts as false.
    dm_.SetInstrumentReply(yqxh, TrimBlanks(flag) == "BACK_Y");
}

bool ReceiveLinks::SampleQueryExchange(const Record<sample_query::kSize>& query)
{
    // Connecting here lets an unreachable host be reported once, by ConnectCommandLink, before a
    // query is attempted.
    if (!ConnectCommandLink())
        return false;
    SampleListBytes list{};
    uint8_t got = 0;
    const Outcome outcome =
        Exchange(kSampleQuery, query.data(), query.size(), false, kSampleList, list.data(), list.size(), &got);
    switch (outcome) {
    case Outcome::Reply:
        // The count is clamped and the signs are replaced in the local list, which is stored only
        // afterwards. After any other outcome the earlier list stays untouched.
        ClampSampleCount(list);
        ReplaceTimesSigns(list);
        dm_.SampleListData() = list;
        return true;
    case Outcome::OtherByte:
        TellUnknownReply(got);
        return false;
    case Outcome::TimedOut:
    case Outcome::Failed:
        CommandLinkFailed(outcome);
        return false;
    }
    return false;
}

// True means that all bytes were handed to the connection, not that the receiver confirmed them.
bool ReceiveLinks::UploadFile(const std::string& path, uint8_t kind, bool pause)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> content;
    if (in)
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that cannot be opened sets the fail bit without end-of-file and ends here. An empty
    // file passes and is sent as a header with size 0.
    if (!in && !in.eof()) {
        dm_.WriteLog(path + "文件无法读取！");
        return false;
    }
    // The header carries the size as a signed 32-bit number, so a larger file could not be
    // announced correctly.
    if (content.size() > size_t(INT32_MAX)) {
        dm_.WriteLog(path + "文件太大！");
        return false;
    }
    const ReceiveSettings& s = dm_.Settings();
    if (!IdTCPClient1.Connect(s.host, s.uploadPort, dm_.Limits().connectMs)) {
        dm_.WriteLog(ConnectionMessage(s.uploadPort));
        return false;
    }
    // This is a reference, so both the instrument number and the padding below are written back
    // into the string that TestId() hands out.
    std::string& testId = dm_.TestId();
    if (!dm_.InstrumentNumber().empty())
        testId = dm_.InstrumentNumber();
    // The copy into the header takes the whole string, so the id must be exactly 10 bytes: "A12"
    // gains seven blanks.
    testId = GbkPadded(testId, 10);

    Record<upload_header::kSize> header{};
    PutInt32LE(header.data() + upload_header::Size.offset, int32_t(content.size()));
    header[upload_header::Kind.offset] = kind;
    std::copy(testId.begin(), testId.end(), header.begin() + upload_header::Id.offset);
    IoResult sent = IdTCPClient1.Send(header.data(), header.size(), dm_.Limits().replyMs);
    // Content goes out in pieces of at most 400 bytes: 1000 bytes make 400, 400 and 200. Each
    // piece has the full replyMs to itself, unlike the shared budget in Exchange, and the first
    // failure ends the loop.
    for (size_t at = 0; sent == IoResult::Ok && at < content.size(); at += 400)
        sent = IdTCPClient1.Send(content.data() + at, std::min<size_t>(400, content.size() - at), dm_.Limits().replyMs);
    if (sent == IoResult::Ok && pause)
        Settle();
    IdTCPClient1.Close();
    if (sent != IoResult::Ok)
        dm_.WriteLog(path + "上传中断：" +
                     (sent == IoResult::Timeout ? TimeoutMessage(s.uploadPort) : ConnectionMessage(s.uploadPort)));
    return sent == IoResult::Ok;
}

} // namespace vo
