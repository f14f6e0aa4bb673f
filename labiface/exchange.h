// The two links to the laboratory's receiving software: the command link
// (IdTCPClient2, kept open for the load) carrying the login, instrument-number and
// sample-query exchanges, and the upload link (IdTCPClient1, one connection per
// file). Every wait is bounded (Timeouts); a link that fails, times out, brings a
// reply byte the exchange does not know or more bytes than the reply it asked for is
// closed, so a late or unread reply can never be taken for the next one, and the next
// exchange opens the link afresh.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "labiface/records.h"
#include "labiface/tcp_link.h"

namespace vo {

class TDataModule1;

class ReceiveLinks {
public:
    explicit ReceiveLinks(TDataModule1& dm) : dm_(dm) {}

    // Connects the command link unless it is open. On failure the connection
    // message is shown and logged.
    bool ConnectCommandLink();
    bool CommandLinkOpen() { return IdTCPClient2.Connected(); }

    // True when the receiving software accepts; the employee number is then the
    // one given. A refusal shows the peer's message.
    bool LoginExchange(std::string_view employeeNo, std::string_view password);
    // Asks for the instrument number; any failure ends it without a message.
    void InstrumentExchange();
    // True when a sample list came back; it replaces the library's list.
    bool SampleQueryExchange(const Record<sample_query::kSize>& query);
    // Sends one file on a new upload connection: kind 1 curve, 0 result file.
    bool UploadFile(const std::string& path, uint8_t kind, bool pause);

private:
    enum class Outcome { Reply, OtherByte, TimedOut, Failed };
    // Sends the command byte with its record and reads the reply byte and, when it
    // is the expected one, the reply record.
    Outcome Exchange(uint8_t command, const uint8_t* record, size_t size, bool settle, uint8_t expected,
                     uint8_t* reply, size_t replySize, uint8_t* got);
    // The command link failed during an exchange (TimedOut or Failed): closed, and
    // what happened shown and logged: the time-out as such, else the connection
    // message.
    void CommandLinkFailed(Outcome how);
    // Closes the command link when it holds bytes that no exchange has read: the tail
    // of a reply longer than its record would otherwise be read as the next reply.
    void DropUnreadTail();
    std::string ConnectionMessage(int port) const;
    // The receiving software on `port` let a reply (or a send) run out of its time.
    std::string TimeoutMessage(int port) const;
    void TellUnknownReply(uint8_t got);

    TDataModule1& dm_;
    TcpLink IdTCPClient1; // uploads
    TcpLink IdTCPClient2; // commands
};

} // namespace vo
