/*
 * Lays out a table file on disk and edits it in place, while the object keeps only the path,
 * lengths, field list, record count and current record. CreateTable or OpenTable must succeed
 * first, because the other operations take path and layout from them. AppendBlank adds a record
 * and makes it current, and SetFieldValue then overwrites one field's bytes in it. The count in
 * the file's header is brought up to date only by WriteRecordCount, so that call belongs after the
 * last append.
 */
#include "labiface/dbf.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "labiface/gbk_text.h"

namespace vo {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void Put16(uint8_t* p, int v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Shifting an unsigned copy puts the lowest byte first whatever the host's byte order: 258 becomes
// 02 01 00 00.
void Put32(uint8_t* p, int v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

int Get16(const uint8_t* p) { return p[0] | p[1] << 8; }
int Get32(const uint8_t* p) { return int(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// Closes the file and tells whether everything written reached it.
bool CloseChecked(File& f)
{
    // fwrite may only have filled the stream's buffer, so a full disk can first show at the flush
    // or at the close; both results count.
    const bool ok = std::fflush(f.get()) == 0 && !std::ferror(f.get());
    // release() gives up ownership before fclose, otherwise FileCloser would close the same stream
    // a second time.
    const bool closed = std::fclose(f.release()) == 0;
    return ok && closed;
}

bool WriteAt(std::FILE* f, long at, const void* data, size_t n)
{
    return std::fseek(f, at, SEEK_SET) == 0 && std::fwrite(data, 1, n, f) == n;
}

} // namespace

// The system's reason is added only when errno is set. The operations zero errno at their start,
// so a short read that sets none is not blamed on an older error.
bool TDbfData::Fail(const std::string& what)
{
    error_ = what + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
}

bool TDbfData::CreateTable(const std::string& path, std::vector<DbfFieldDescriptor> fields, const std::tm& date)
{
    errno = 0;
    error_.clear();
    path_ = path;
    current_ = 0;
    recordCount_ = 0;
    fieldCount_ = int(fields.size());
    // Two fields declare 32 * 2 + 35 = 99 bytes, while the buffer below holds 34 + 64 + 2 = 100.
    // The extra byte lies at offset 99, exactly where the first record will start.
    headerLength_ = 32 * fieldCount_ + 35;
    // Starting at 1 makes widths 8 and 10 yield offsets 1 and 9 and a record length of 19.
    recordLength_ = 1;
    reserved_ = 0;
    for (DbfFieldDescriptor& d : fields) {
        switch (d.type) {
        case 'C': d.decimals = 0; break;
        case 'D': d.width = 8; break;
        case 'L': d.width = 1; d.decimals = 0; break;
        case 'M': d.width = 10; d.decimals = 0; break;
        case 'N':
            // The width must exceed the decimals by two, for the point and one digit: width 3 with
            // 2 decimals becomes 4.
            if (d.width <= d.decimals + 1)
                d.width = d.decimals + 2;
            break;
        default: d.decimals = 0; break;
        }
        d.offset = recordLength_;
        // The cut keeps the name within bytes 0 to 10 of its descriptor; the memcpy below relies
        // on it, as byte 11 holds the type.
        d.name = Upper(d.name.substr(0, 11));
        recordLength_ += d.width;
    }
    fields_ = std::move(fields);

    std::vector<uint8_t> header(size_t(34 + 32 * fieldCount_ + 2), 0);
    header[0] = 0x03;
    // tm_year counts from 1900 and the stored byte from 2000: for 2024, 124 + 1900 - 2000 gives
    // 24.
    header[1] = uint8_t(date.tm_year + 1900 - 2000);
    header[2] = uint8_t(date.tm_mon + 1);
    header[3] = uint8_t(date.tm_mday);
    Put32(&header[4], 0);
    Put16(&header[8], headerLength_);
    Put16(&header[10], recordLength_);
    for (int i = 0; i < fieldCount_; ++i) {
        uint8_t* d = &header[size_t(34 + 32 * i)];
        const DbfFieldDescriptor& f = fields_[size_t(i)];
        std::memcpy(d, f.name.data(), f.name.size());
        d[11] = uint8_t(f.type);
        d[12] = uint8_t(f.offset);
        d[16] = uint8_t(f.width);
        d[17] = uint8_t(f.decimals);
    }
    header[header.size() - 2] = 0x0A;
    header[header.size() - 1] = 0x0A;

    File f(std::fopen(path.c_str(), "wb"));
    if (!f)
        return Fail("cannot create " + path);
    if (std::fwrite(header.data(), 1, header.size(), f.get()) != header.size() || !CloseChecked(f))
        return Fail("cannot write " + path);
    return true;
}

bool TDbfData::OpenTable(const std::string& path)
{
    errno = 0;
    path_ = path;
    // No record is selected by opening, so SetFieldValue returns 0 until AppendBlank has
    // succeeded.
    current_ = 0;
    File f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return Fail("cannot open " + path);
    uint8_t head[34];
    if (std::fread(head, 1, sizeof head, f.get()) != sizeof head)
        return Fail("short header in " + path);
    recordCount_ = Get32(head + 4);
    headerLength_ = Get16(head + 8);
    // Reverses CreateTable's sum: a header length of 99 gives (99 - 35) / 32 = 2 fields.
    fieldCount_ = (headerLength_ - 35) / 32;
    recordLength_ = Get16(head + 10);
    reserved_ = Get16(head + 12);
    fields_.clear();
    for (int i = 0; i < fieldCount_; ++i) {
        uint8_t d[32];
        if (std::fread(d, 1, sizeof d, f.get()) != sizeof d)
            return Fail("short field list in " + path);
        DbfFieldDescriptor fd;
        fd.name.assign(reinterpret_cast<const char*>(d), 11);
        // Names are padded with zero bytes; blanks and control characters go too.
        while (!fd.name.empty() && static_cast<unsigned char>(fd.name.back()) <= ' ')
            fd.name.pop_back();
        size_t start = 0;
        while (start < fd.name.size() && static_cast<unsigned char>(fd.name[start]) <= ' ')
            ++start;
        fd.name.erase(0, start);
        fd.type = char(d[11]);
        fd.offset = d[12];
        fd.width = d[16];
        fd.decimals = d[17];
        fields_.push_back(fd);
    }
    return true;
}

int TDbfData::AppendBlank()
{
    errno = 0;
    if (path_.empty())
        return 0;
    File f(std::fopen(path_.c_str(), "r+b"));
    if (!f) {
        Fail("cannot open " + path_);
        return 0;
    }
    // The new record starts on the file's last byte: the end marker, or the second
    // line feed of a table without records.
    if (std::fseek(f.get(), 0, SEEK_END) != 0) {
        Fail("cannot seek in " + path_);
        return 0;
    }
    const long end = std::ftell(f.get());
    if (end < 1) {
        Fail("empty table file " + path_);
        return 0;
    }
    // The additional byte carries the new end marker, which the next append overwrites in its
    // turn.
    std::vector<uint8_t> blank(size_t(recordLength_) + 1, 0);
    blank.back() = 0x1A;
    if (!WriteAt(f.get(), end - 1, blank.data(), blank.size()) || !CloseChecked(f)) {
        Fail("cannot write " + path_);
        return 0;
    }
    // Count and current record move only after a clean close, so a failed append leaves both as
    // they were.
    current_ = ++recordCount_;
    return recordCount_;
}

int TDbfData::SetFieldValue(std::string_view name, std::string_view value)
{
    errno = 0;
    if (path_.empty() || current_ < 1 || current_ > recordCount_)
        return 0;
    int at = 0;
    const DbfFieldDescriptor* field = nullptr;
    for (const DbfFieldDescriptor& d : fields_) {
        // When two fields share a name, the first one is taken.
        if (GbkCompareNoCase(d.name, name) == 0) {
            field = &d;
            break;
        }
        at += d.width;
    }
    if (!field || field->width < 1)
        return 0;
    // Each value stands from the record's first byte on (one byte before the offset
    // its descriptor declares), blank-padded, with a zero in the field's last byte.
    std::string bytes = GbkPadded(value, size_t(field->width - 1));
    bytes.push_back('\0');
    File f(std::fopen(path_.c_str(), "r+b"));
    // With header length 99 and widths 8 and 10, the second field of record 2 starts at 99 + 1 *
    // 19 + 8 = 126.
    const long pos = long(headerLength_) + long(current_ - 1) * recordLength_ + at;
    if (!f || !WriteAt(f.get(), pos, bytes.data(), bytes.size()) || !CloseChecked(f)) {
        Fail("cannot write " + path_);
        return 0;
    }
    return current_;
}

bool TDbfData::WriteRecordCount()
{
    errno = 0;
    if (path_.empty())
        return false;
    uint8_t count[4];
    Put32(count, recordCount_);
    File f(std::fopen(path_.c_str(), "r+b"));
    if (!f || !WriteAt(f.get(), 4, count, sizeof count) || !CloseChecked(f))
        return Fail("cannot write " + path_);
    return true;
}

} // namespace vo
