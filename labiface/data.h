// The library's one state from load to unload (the data module TDataModule1): its
// folder and settings, the operator and instrument numbers, the test id, the last
// sample list, the two links to the receiving software (IdTCPClient1 for uploads,
// IdTCPClient2 for commands) and the result table RxMemoryData. The exports are
// thin calls into it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "labiface/records.h"
#include "labiface/vo_log.h"

namespace vo {

class Messages;
class ReceiveLinks;
class RxMemoryData;

// How long the library waits for the receiving software.
struct Timeouts {
    int connectMs = 5000; // a connection, name lookup included
    int replyMs = 15000;  // a whole reply (byte and record) or a whole send
};

struct ReceiveSettings {
    std::string host; // UTF-8, trimmed
    int uploadPort = 0;
    int commandPort = 0;
};

class TDataModule1 {
public:
    // Shown as host until the settings file names one.
    static const char* const kUnknownHost;
    static const char* const kStartTestFirst;

    // The load: creates "Jcdata" and, when it is missing, the settings file with
    // its one key. Plain file work only; the settings are read at the first export
    // that needs them, when the host runs.
    explicit TDataModule1(std::string folder, Timeouts limits = {}, Clock clock = LocalNow);
    ~TDataModule1();
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    // The folder of the host program ($KALMORA_HOME when set), ending in "/".
    static std::string HostFolder();

    const std::string& Folder() const { return folder_; }
    std::string SettingsPath() const { return folder_ + "VoInterface.ini"; }
    std::string LogPath() const { return folder_ + "VoInterface.log"; }
    std::string ResultFilePath() const { return folder_ + "votemp.dbf"; }

    // Host and ports, read from the settings file once per load.
    const ReceiveSettings& Settings();

    // Exports (texts are GBK).
    bool GetSampleData(const std::array<std::string_view, 8>& args, uint8_t* buffer);
    bool GetBackFlag() const { return backFlag_; }
    bool GetLoginGH(uint8_t* buffer) const;
    void SetupGH(std::string_view employeeNo) { GH_ = std::string(employeeNo); }
    void StartTest(std::string_view testId);
    bool PutTestData(const uint8_t* record);
    bool EndTest();
    bool PutTestCurve(std::string_view path);

    // State shared by the exchanges and the dialogs.
    const std::string& GH() const { return GH_; }
    void SetGH(std::string gh) { GH_ = std::move(gh); }
    const std::string& InstrumentNumber();
    // Sets the instrument number and the back flag from a reply and writes the
    // number to the settings file.
    void SetInstrumentReply(const std::string& yqxh, bool back);
    void ClearInstrumentNumber();
    std::string& TestId() { return testId_; }
    SampleListBytes& SampleListData() { return sampleList_; }
    ReceiveLinks& Links() { return *links_; }
    RxMemoryData& Table() { return *table_; }

    const Timeouts& Limits() const { return limits_; }
    std::tm Now() const { return clock_(); }
    void WriteLog(std::string_view text) const { log_.Write(text); }
    // Shows a message; it goes to the log as well when `alsoLog` is set, and
    // instead when there is no one to show it to.
    void Tell(const std::string& text, bool alsoLog = false);
    // Not owned; nullptr leaves messages to the log.
    void SetMessages(Messages* messages) { messages_ = messages; }

private:
    void ReadSettings();

    std::string folder_;
    Timeouts limits_;
    Clock clock_;
    VoLog log_;
    Messages* messages_ = nullptr;

    bool settingsRead_ = false;
    ReceiveSettings settings_;
    std::string GH_;
    std::string YQXH_;
    bool backFlag_ = false;
    std::string testId_;
    SampleListBytes sampleList_{};
    std::unique_ptr<ReceiveLinks> links_;
    std::unique_ptr<RxMemoryData> table_;
};

} // namespace vo
