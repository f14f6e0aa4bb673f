/*
 * Wraps the platform's C library in an object and tests whether a network host answers.
 * LoadUpLoadDll opens the library and keeps it in one place for the run; callers fetch it with
 * MhxcLib and must expect null before a successful load. Texts are converted to GBK on the way in
 * and from GBK on the way out. The host test sends a hand-built ICMP echo request and waits for
 * the matching reply, unless another check has been set in its place.
 */
#include "main/platforms/mhxc_library.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include "main/core/prompt.h"
#include "main/core/records.h"
#include "main/core/state.h"
#include "platform/codec.h"

int MhxcLoginState = 0;
QString MhxcReplyText;

namespace {

// The library's calls: a one-byte Boolean result, texts as NUL-terminated GBK.
using UserLoginFn = unsigned char (*)();
using GetGroupSampleFn = unsigned char (*)(int32_t appID, char** reply, const char* fields);
using TestStartFn = unsigned char (*)(const char* groupNo, int32_t appID, int32_t sampleNo);
using CancelTestSourceFn = unsigned char (*)(const char* groupNo, const char* kind, int32_t sampleNo);
using UploadTestSourceFn = unsigned char (*)(const char* const* request, int32_t* unused, char** message);

// A reply of the library read up to the capacity (a text without its NUL stops there).
QString ReplyText(const char* p)
{
    // A null pointer reads as an empty text, so an entry that leaves its reply unset does no harm
    // here.
    if (!p)
        return QString();
    return plat::DecodeGbk(QByteArray(p, int(strnlen(p, kMhxcReplyCapacity))));
}

// Owns the handle it is given and closes it at the end. An entry the library lacks stays a null
// pointer, which each call tests before use.
class DlMhxcLibrary final : public MhxcLibrary {
public:
    explicit DlMhxcLibrary(void* handle)
        : handle_(handle)
    {
        userlogin_ = reinterpret_cast<UserLoginFn>(dlsym(handle, "userlogin"));
        getGroupSample_ = reinterpret_cast<GetGroupSampleFn>(dlsym(handle, "getGroupSample"));
        testStart_ = reinterpret_cast<TestStartFn>(dlsym(handle, "testStart"));
        cancel_ = reinterpret_cast<CancelTestSourceFn>(dlsym(handle, "CancelTestSource"));
        upload_ = reinterpret_cast<UploadTestSourceFn>(dlsym(handle, "UploadTestSource"));
    }
    // After the close the five entry pointers lead nowhere, so no pointer from MhxcLib may be used
    // once this object is gone.
    ~DlMhxcLibrary() override { dlclose(handle_); }

    bool Has(Entry entry) const override
    {
        switch (entry) {
        case Entry::userlogin: return userlogin_ != nullptr;
        case Entry::getGroupSample: return getGroupSample_ != nullptr;
        case Entry::testStart: return testStart_ != nullptr;
        case Entry::CancelTestSource: return cancel_ != nullptr;
        case Entry::UploadTestSource: return upload_ != nullptr;
        }
        return false;
    }

    bool userlogin() override { return userlogin_ && userlogin_() != 0; }

    bool getGroupSample(int appID, const QString& fields, QString* reply) override
    {
        if (!getGroupSample_)
            return false;
        char* text = nullptr;
        // The encoded bytes are held in a local variable so that the pointer handed to the library
        // stays valid during the call.
        const QByteArray f = plat::EncodeGbk(fields);
        const bool ok = getGroupSample_(appID, &text, f.constData()) != 0;
        // The reply is copied into a QString at once, as the memory belongs to the library. On
        // failure the caller's text is emptied, so no older list remains in it.
        if (reply)
            *reply = ok ? ReplyText(text) : QString();
        return ok;
    }

    bool testStart(const QString& groupNo, int appID, int sampleNo) override
    {
        const QByteArray g = plat::EncodeGbk(groupNo);
        return testStart_ && testStart_(g.constData(), appID, sampleNo) != 0;
    }

    bool CancelTestSource(const QString& groupNo, const QString& kind, int sampleNo) override
    {
        const QByteArray g = plat::EncodeGbk(groupNo);
        const QByteArray k = plat::EncodeGbk(kind);
        return cancel_ && cancel_(g.constData(), k.constData(), sampleNo) != 0;
    }

    bool UploadTestSource(const QString& request, QString* message) override
    {
        if (!upload_)
            return false;
        const QByteArray r = plat::EncodeGbk(request);
        // The library expects a pointer to the text pointer, hence the extra variable.
        const char* text = r.constData();
        int32_t unused = 0;
        char* answer = nullptr;
        const bool ok = upload_(&text, &unused, &answer) != 0;
        // The answer is read on refusal too, unlike in getGroupSample, because the upload pass
        // needs the platform's reason for it.
        if (message)
            *message = ReplyText(answer);
        return ok;
    }

private:
    void* handle_;
    UserLoginFn userlogin_ = nullptr;
    GetGroupSampleFn getGroupSample_ = nullptr;
    TestStartFn testStart_ = nullptr;
    CancelTestSourceFn cancel_ = nullptr;
    UploadTestSourceFn upload_ = nullptr;
};

std::unique_ptr<MhxcLibrary>& Loaded()
{
    static std::unique_ptr<MhxcLibrary> lib;
    return lib;
}

HostCheck& CurrentHostCheck()
{
    static HostCheck check;
    return check;
}

// The Internet checksum: 16-bit words, high byte first, are added and the sum is inverted. The
// bytes 08 00 00 01 add up to 0x0801 and give 0xF7FE.
uint16_t IcmpChecksum(const unsigned char* data, size_t len)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < len; i += 2)
        sum += uint32_t(data[i]) << 8 | data[i + 1];
    if (len & 1)
        sum += uint32_t(data[len - 1]) << 8;
    // Carries above 16 bits are added back in at the low end: 0x10001 becomes 0x0002. The loop
    // repeats in case that addition carries again.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

bool ResolveIPv4(const QString& host, in_addr* out)
{
    const QByteArray name = host.trimmed().toUtf8();
    if (name.isEmpty())
        return false;
    // An address written in digits is taken directly, so it needs no name lookup. For a name, the
    // first IPv4 result is used.
    if (inet_pton(AF_INET, name.constData(), out) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &res) != 0 || !res)
        return false;
    *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

} // namespace

QString MhxcLibraryPath()
{
    return PathInfo.sRootPath + QStringLiteral("AppUpLoad.so");
}

std::unique_ptr<MhxcLibrary> OpenMhxcLibrary(const QString& path, QString* error)
{
    // Only the file named, never a library found along the system's search path.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("文件不存在：") + path;
        return nullptr;
    }
    // The absolute path contains a slash, which keeps dlopen from searching. RTLD_NOW resolves the
    // functions the library needs at once, so a missing one shows up here and not in the middle of
    // an upload.
    void* handle = dlopen(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    return std::make_unique<DlMhxcLibrary>(handle);
}

MhxcLibrary* MhxcLib()
{
    return Loaded().get();
}

bool LoadUpLoadDll()
{
    // A loaded library is kept, so repeated logins cost nothing. A failed load leaves the place
    // empty, and the next call tries again.
    if (Loaded())
        return true;
    QString error;
    Loaded() = OpenMhxcLibrary(MhxcLibraryPath(), &error);
    if (Loaded())
        return true;
    Prompt()->PlainMessage(QStringLiteral("提示"),
                           QStringLiteral("初始化失败，本系统上没有MHXC平台的上传库，请检查软件安装目录下是否有AppUpLoad.so文件。\r")
                               + error);
    return false;
}

void UnloadMhxcLibrary()
{
    // The login state goes together with the library, so that no caller takes the station for
    // logged in without one.
    Loaded().reset();
    MhxcLoginState = 0;
    MhxcReplyText.clear();
}

bool PingHost(const QString& host, int timeoutMs)
{
    in_addr addr{};
    if (!ResolveIPv4(host, &addr))
        return false;
    // An unprivileged echo socket where the system allows it, else a raw one.
    bool raw = false;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (fd < 0)
        return false;
    // The identifier is the low 16 bits of the process number: 70000 becomes 4464.
    const uint16_t id = uint16_t(getpid() & 0xFFFF);
    const uint16_t seq = 1;
    // An 8-byte header and 24 bytes of content. The checksum field, bytes 2 and 3, must still be
    // zero when the sum is taken, so it is filled in last.
    unsigned char packet[8 + 24] = {};
    packet[0] = ICMP_ECHO;
    packet[4] = uint8_t(id >> 8);
    packet[5] = uint8_t(id);
    packet[6] = uint8_t(seq >> 8);
    packet[7] = uint8_t(seq);
    for (int i = 8; i < int(sizeof packet); ++i)
        packet[i] = uint8_t(i);
    const uint16_t sum = IcmpChecksum(packet, sizeof packet);
    packet[2] = uint8_t(sum >> 8);
    packet[3] = uint8_t(sum);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = addr;
    bool answered = false;
    if (sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == ssize_t(sizeof packet)) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // The time left is worked out again in each round, so unrelated packets cannot stretch
            // the wait: with 8000 ms allowed and 300 gone, the next poll gets 7700.
            const int left = timeoutMs - int(clock.elapsed());
            if (left <= 0)
                break;
            pollfd p{fd, POLLIN, 0};
            const int n = poll(&p, 1, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            unsigned char buf[1500];
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t got = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (got <= 0)
                break;
            size_t off = 0;
            // For a raw socket the low four bits of the first byte give the IP header's length in
            // 4-byte words: 0x45 means 5 * 4 = 20 bytes, and the ICMP part starts there.
            if (raw) {
                // A raw socket sees every ICMP packet, with its IP header.
                off = size_t(buf[0] & 0x0F) * 4;
                if (from.sin_addr.s_addr != addr.s_addr)
                    continue;
            }
            // Anything too short for the 8 header bytes read below is passed over, and the wait
            // goes on.
            if (size_t(got) < off + 8)
                continue;
            const unsigned char* icmp = buf + off;
            const int type = icmp[0];
            if (type == ICMP_ECHO)
                continue; // our own request, seen on the loopback
            if (type == ICMP_ECHOREPLY) {
                const uint16_t rseq = uint16_t(icmp[6] << 8 | icmp[7]);
                const uint16_t rid = uint16_t(icmp[4] << 8 | icmp[5]);
                // The kernel picks the identifier of an unprivileged echo socket.
                if (rseq != seq || (raw && rid != id))
                    continue;
                answered = true;
            }
            break; // any other reply counts as no answer
        }
    }
    // Every way out of the loop above is a break, so the socket is closed whatever happened.
    close(fd);
    return answered;
}

void SetMhxcHostCheck(HostCheck check)
{
    CurrentHostCheck() = std::move(check);
}

bool MhxcHostReachable(const QString& host, int timeoutMs)
{
    if (CurrentHostCheck())
        return CurrentHostCheck()(host, timeoutMs);
    return PingHost(host, timeoutMs);
}
