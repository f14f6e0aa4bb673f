/*
 * Holds the state behind the library's exports and passes the work on: network exchanges to
 * ReceiveLinks, result rows to RxMemoryData, settings to an ini file read at first need. A test
 * goes through StartTest, PutTestData and EndTest in that order, and the last two refuse while the
 * table is not active. Operator and instrument numbers are kept as GBK bytes, while the host name
 * and file paths are UTF-8.
 */
#include "labiface/data.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include "labiface/exchange.h"
#include "labiface/gbk_text.h"
#include "labiface/messages.h"
#include "labiface/result_table.h"
#include "platform/codec.h"
#include "platform/ini.h"

namespace vo {

const char* const TDataModule1::kUnknownHost = "未知的接收主机名或IP地址";
const char* const TDataModule1::kStartTestFirst = "请先执行函数StartTest!";

namespace {

// The one section of the settings file (no QString at namespace scope: the library
// builds nothing of Qt while it loads).
inline QString Section() { return QStringLiteral("CONNECT"); }

// The cast matters: GBK bytes above 0x7F are negative where char is signed and would otherwise
// count as blank.
bool BlankOnly(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

// Strips control characters as well as spaces. Both bytes of a GBK character lie above the space,
// so none is cut in half.
std::string Trimmed(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

// A port text of the settings file: a decimal number from 1 to 65535, else 0 (no
// exchange on that port can succeed until the file is mended).
int PortFrom(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    return ok && port > 0 && port <= 65535 ? port : 0;
}

// An instrument number goes into the settings file as a value: a control
// character, a bracket or "=" could end the line or start a section or key there.
QString SafeInstrumentNumber(const std::string& gbk)
{
    QString text = plat::DecodeGbk(QByteArray::fromStdString(gbk));
    text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'[' || c == u']' || c == u'='; });
    return text;
}

// File names are appended directly to the folder, so it must end in a slash; an empty folder
// becomes "/".
std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

// A blank KALMORA_HOME counts as unset, and the folder of the running executable is used instead.
std::string TDataModule1::HostFolder()
{
    std::string folder;
    if (const char* home = std::getenv("KALMORA_HOME"))
        folder = Trimmed(home);
    if (folder.empty()) {
        char buf[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) {
            // readlink reports a length and adds no terminator, hence the explicit size. Cutting
            // after the last slash turns "/opt/lab/host" into "/opt/lab/".
            folder.assign(buf, size_t(n));
            folder.erase(folder.rfind('/') + 1);
        }
    }
    return WithSlash(folder);
}

// The initialisers depend on the member order in the class: log_ uses folder_ through LogPath()
// and also clock_, so both must be declared before it.
TDataModule1::TDataModule1(std::string folder, Timeouts limits, Clock clock)
    : folder_(WithSlash(std::move(folder))), limits_(limits), clock_(std::move(clock)), log_(LogPath(), clock_)
{
    ::mkdir((folder_ + "Jcdata").c_str(), 0755);
    const std::string ini = SettingsPath();
    if (FileSizeOf(ini) < 0) {
        // O_EXCL leaves a settings file alone that another process created since the size check.
        // Mode 0600 keeps the new file readable by its owner only.
        const int fd = ::open(ini.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const std::string text = std::string("[CONNECT]\nReceiveHost=") + kUnknownHost + "\n";
            const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            ::close(fd);
            // A partly written file is removed, because the next load would find it present and
            // not write the default again.
            if (!written)
                ::unlink(ini.c_str());
        }
    }
    // The links receive this object while it is still being constructed; table_ is null until the
    // next line, so their constructor must not use it.
    links_ = std::make_unique<ReceiveLinks>(*this);
    table_ = std::make_unique<RxMemoryData>();
}

// Defined here because destroying the two unique_ptr members needs the complete types, which the
// header only declares.
TDataModule1::~TDataModule1() = default;

void TDataModule1::ReadSettings()
{
    if (settingsRead_)
        return;
    // Set before the reading, so the file is read once per load whatever it contains; later edits
    // to it by hand take effect at the next load.
    settingsRead_ = true;
    const plat::IniFile ini(QString::fromStdString(SettingsPath()));
    settings_.host = ini.readString(Section(), QStringLiteral("ReceiveHost"), QString::fromUtf8(kUnknownHost))
                         .trimmed()
                         .toStdString();
    const struct {
        const char* key;
        const char* def;
        int* port;
    } ports[] = {{"ReceivePort1", "8090", &settings_.uploadPort}, {"ReceivePort2", "8093", &settings_.commandPort}};
    // An invalid port is stored as 0 and logged with the text found: "80a" gives 0, while a
    // missing key gives the default from the table above.
    for (const auto& p : ports) {
        const QString text = ini.readString(Section(), QLatin1String(p.key), QLatin1String(p.def));
        *p.port = PortFrom(text);
        if (*p.port == 0)
            WriteLog("VoInterface.ini [CONNECT] " + std::string(p.key) + "=" + text.toStdString()
                     + " 不是有效的端口号");
    }
    YQXH_ = plat::EncodeGbk(ini.readString(Section(), QStringLiteral("YQXH"))).toStdString();
}

const ReceiveSettings& TDataModule1::Settings()
{
    ReadSettings();
    return settings_;
}

const std::string& TDataModule1::InstrumentNumber()
{
    ReadSettings();
    return YQXH_;
}

void TDataModule1::ClearInstrumentNumber()
{
    // Reading first is needed: if the first read came later, it would bring the file's number
    // back. The clearing affects memory alone, and the file keeps its number.
    ReadSettings();
    YQXH_.clear();
}

void TDataModule1::SetInstrumentReply(const std::string& yqxh, bool back)
{
    // The settings must be loaded before the new values are stored, since a first load afterwards
    // would replace YQXH_ with whatever the file holds.
    ReadSettings();
    const QString safe = SafeInstrumentNumber(yqxh);
    YQXH_ = plat::EncodeGbk(safe).toStdString();
    plat::IniFile ini(QString::fromStdString(SettingsPath()));
    // A failed write is logged and nothing more: the new number and the flag still apply until the
    // library is unloaded.
    if (!ini.writeString(Section(), QStringLiteral("YQXH"), safe))
        WriteLog("VoInterface.ini 无法写入仪器编号");
    backFlag_ = back;
}

void TDataModule1::Tell(const std::string& text, bool alsoLog)
{
    // Without a Messages object, or when Show returns false, the text goes to the log, so it is
    // not lost.
    const bool shown = messages_ && messages_->Show(text);
    if (alsoLog || !shown)
        WriteLog(text);
}

bool TDataModule1::GetLoginGH(uint8_t* buffer) const
{
    if (!buffer || BlankOnly(GH_))
        return false;
    // The record is completed locally and copied in one go, after the checks that can refuse the
    // call.
    Record<login_stamp::kSize> stamp{};
    WriteField(stamp.data() + login_stamp::GH.offset, login_stamp::GH.width, GH_);
    WriteField(stamp.data() + login_stamp::Stamp.offset, login_stamp::Stamp.width, DateTimeText(clock_()));
    std::memcpy(buffer, stamp.data(), stamp.size());
    return true;
}

bool TDataModule1::GetSampleData(const std::array<std::string_view, 8>& args, uint8_t* buffer)
{
    if (!buffer || !links_->ConnectCommandLink())
        return false;
    // Cleared after the connection stands and before the query, so no samples of an earlier query
    // remain. If the connection fails, the previous list is kept.
    sampleList_.fill(0);
    Record<sample_query::kSize> query{};
    namespace q = sample_query;
    // The arguments come in the export's order, which is not the record's.
    const Field order[8] = {q::GH, q::Kind, q::DueDate, q::DiameterFrom, q::DiameterTo, q::EntrustFrom, q::EntrustTo, q::Curing};
    // Argument i goes to the field order[i], so this table and the export's parameter order must
    // be changed together.
    for (int i = 0; i < 8; ++i)
        WriteField(query.data() + order[i].offset, order[i].width, args[size_t(i)]);
    if (!links_->SampleQueryExchange(query))
        return false;
    std::memcpy(buffer, sampleList_.data(), sampleList_.size());
    return true;
}

void TDataModule1::StartTest(std::string_view testId)
{
    // Ten spaces are added whatever the length of the id, so testId_ has at least ten bytes even
    // for an empty one.
    testId_ = std::string(GbkCut(testId, 10)) + std::string(10, ' ');
    table_->Open();
}

bool TDataModule1::PutTestData(const uint8_t* record)
{
    if (!table_->Active()) {
        WriteLog(kStartTestFirst);
        return false;
    }
    // A null record is refused without a log entry. The employee number is the one set at the time
    // of this call, not at StartTest.
    return record && table_->Put(record, GH_);
}

bool TDataModule1::EndTest()
{
    if (!table_->Active()) {
        WriteLog(kStartTestFirst);
        return false;
    }
    std::string reason;
    // The file has to be written completely before the upload, which reads it by path; if writing
    // fails, nothing is sent.
    if (!WriteResultFile(*table_, ResultFilePath(), clock_(), &reason)) {
        WriteLog("结果文件" + ResultFilePath() + "无法写入：" + reason);
        return false;
    }
    return links_->UploadFile(ResultFilePath(), 0, false);
}

bool TDataModule1::PutTestCurve(std::string_view path)
{
    // The path is converted to UTF-8 once, and this form serves the log, the size check and the
    // upload alike.
    const std::string file = plat::DecodeText(QByteArray(path.data(), qsizetype(path.size()))).toStdString();
    WriteLog("ready to upload:" + file);
    const long long size = FileSizeOf(file);
    // A negative size means the file could not be found. This test comes before the one for fewer
    // than 5 bytes, which would also match and log the wrong message.
    if (size < 0) {
        WriteLog(file + "文件不存在！");
        return false;
    }
    if (size < 5) {
        WriteLog(file + "文件内容有误！");
        return false;
    }
    return links_->UploadFile(file, 1, true);
}

} // namespace vo
