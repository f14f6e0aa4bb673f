#include "dllcaller/umc/umc_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "main/core/remote_record_layout.h"
#include "platform/shm_owner.h"

namespace umc {

namespace {
unsigned char* record = nullptr;
int recordFd = -1; // kept to ask whether the record's maker still runs
bool goneTold = false;
} // namespace

std::string PosixRecordName()
{
    const char* own = std::getenv(remote::NameVariable);
    std::string name = own && *own ? own : remote::DefaultName;
    // Trimmed as the main program trims it.
    const auto first = name.find_first_not_of(" \t\r\n");
    const auto last = name.find_last_not_of(" \t\r\n");
    name = first == std::string::npos ? std::string(remote::DefaultName) : name.substr(first, last - first + 1);
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return "/" + name;
}

namespace {

// Opens the object read-write if it is this user's and large enough; -1 otherwise.
int OpenOwn()
{
    const int fd = shm_open(PosixRecordName().c_str(), O_RDWR, 0);
    if (fd < 0)
        return -1;
    struct stat st{};
    // An object of another user could feed this side whatever it likes; one too
    // small would fault on the first access beyond its end.
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || st.st_size < remote::RecordSize) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool ProgramRuns()
{
    if (RecordAlive())
        return true;
    const int fd = OpenOwn();
    if (fd < 0)
        return false;
    const bool runs = plat::OwnerLockHeld(fd);
    ::close(fd);
    return runs;
}

unsigned char* Record() { return record; }

bool OpenRecord()
{
    if (record)
        return true;
    const int fd = OpenOwn();
    if (fd < 0)
        return false;
    void* p = mmap(nullptr, remote::RecordSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    record = static_cast<unsigned char*>(p);
    recordFd = fd;
    return true;
}

void CloseRecord()
{
    if (record)
        munmap(record, remote::RecordSize);
    if (recordFd >= 0)
        ::close(recordFd);
    record = nullptr;
    recordFd = -1;
}

bool RecordAlive()
{
    return record && plat::OwnerLockHeld(recordFd);
}

unsigned char* LiveRecord()
{
    if (!record)
        return nullptr;
    if (RecordAlive()) {
        goneTold = false;
        return record;
    }
    if (!goneTold) {
        goneTold = true;
        std::fprintf(stderr, "umc_dll: the main program is not running (its remote-control record has no maker)\n");
    }
    return nullptr;
}

// The other program writes while this side reads; a volatile copy keeps the compiler
// from reading a field twice or keeping it in a register across calls.
int32_t ReadInt(int offset)
{
    int32_t v = 0;
    if (record) {
        unsigned char b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<volatile unsigned char*>(record)[offset + i];
        std::memcpy(&v, b, 4);
    }
    return v;
}

float ReadFloat(int offset)
{
    const int32_t bits = ReadInt(offset);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

void WriteInt(int offset, int32_t value)
{
    if (!record)
        return;
    unsigned char b[4];
    std::memcpy(b, &value, 4);
    for (int i = 0; i < 4; ++i)
        static_cast<volatile unsigned char*>(record)[offset + i] = b[i];
}

void WriteFloat(int offset, float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteInt(offset, bits);
}

void TellOnce(const char* kind, double value, const std::string& why)
{
    static std::set<std::string> told;
    if (!told.insert(kind).second)
        return;
    std::fprintf(stderr, "umc_dll: %s %g ignored (%s)\n", kind, value, why.c_str());
}

std::string Utf8(const char16_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char16_t* p = text; *p; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // an unpaired half
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string FromGbk(const std::string& bytes)
{
    std::u16string out;
    if (bytes.empty())
        return out;
    // GB18030 reads every GBK text the same and never fails on a byte GBK lacks.
    iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    if (cd == iconv_t(-1))
        return out;
    std::string in = bytes;
    std::string buf(bytes.size() * 4 + 4, '\0');
    char* ip = in.data();
    size_t il = in.size();
    char* op = buf.data();
    size_t ol = buf.size();
    const size_t rc = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (rc == size_t(-1))
        return out; // a text cut inside a character is no JSON anyway
    const size_t n = (buf.size() - ol) / 2;
    out.resize(n);
    std::memcpy(out.data(), buf.data(), n * 2);
    return out;
}

} // namespace umc
