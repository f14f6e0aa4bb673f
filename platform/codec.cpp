// Text encodings through glibc iconv: it knows GB18030 and GBK completely, so no
// table of our own is needed.
#include "platform/codec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace plat {

namespace {

// How far to step over an input sequence iconv refused.
using SkipFn = size_t (*)(const char* p, size_t left);

size_t SkipOneByte(const char*, size_t) { return 1; }

// Length of the UTF-8 sequence at p (the input comes from QString::toUtf8, so it is
// well formed; the bound only guards against a truncated tail).
size_t SkipUtf8Char(const char* p, size_t left)
{
    const auto c = static_cast<unsigned char>(*p);
    size_t n = 1;
    if (c >= 0xF0)
        n = 4;
    else if (c >= 0xE0)
        n = 3;
    else if (c >= 0xC0)
        n = 2;
    return n < left ? n : left;
}

// Converts `in` from one encoding to another. A sequence the conversion cannot take
// is stepped over by `skip` and stands as `replacement` in the output, so a damaged
// file still reads as far as it is readable.
QByteArray Convert(const char* to, const char* from, const QByteArray& in,
                   const QByteArray& replacement, SkipFn skip)
{
    QByteArray out;
    if (in.isEmpty())
        return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;

    out.resize(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    size_t used = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + used;
        size_t outLeft = static_cast<size_t>(out.size()) - used;
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        used = static_cast<size_t>(outPtr - out.data());
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ (not representable / invalid) or EINVAL (truncated at the end).
        const size_t n = skip(inPtr, inLeft);
        inPtr += n;
        inLeft -= n;
        out.resize(qMax<qsizetype>(out.size(), static_cast<qsizetype>(used) + replacement.size() + 16));
        memcpy(out.data() + used, replacement.constData(), static_cast<size_t>(replacement.size()));
        used += static_cast<size_t>(replacement.size());
    }
    // Flush any shift state (none for these encodings, but it costs nothing).
    for (;;) {
        char* outPtr = out.data() + used;
        size_t outLeft = static_cast<size_t>(out.size()) - used;
        const size_t rc = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        used = static_cast<size_t>(outPtr - out.data());
        if (rc == static_cast<size_t>(-1) && errno == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        break;
    }
    iconv_close(cd);
    out.resize(static_cast<qsizetype>(used));
    return out;
}

// U+FFFD, made on use: a library linking this file builds nothing of Qt while it loads.
QByteArray Utf8Replacement() { return QByteArrayLiteral("\xEF\xBF\xBD"); }

} // namespace

bool IsValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false; // continuation byte in lead position, overlong C0/C1, or > F4
        }
        if (end - p <= n)
            return false;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += n + 1;
    }
    return true;
}

QString DecodeGb18030(const QByteArray& bytes)
{
    return QString::fromUtf8(Convert("UTF-8", "GB18030", bytes, Utf8Replacement(), SkipOneByte));
}

QByteArray EncodeGb18030(const QString& text)
{
    return Convert("GB18030", "UTF-8", text.toUtf8(), QByteArray("?"), SkipUtf8Char);
}

QString DecodeGbk(const QByteArray& bytes)
{
    return QString::fromUtf8(Convert("UTF-8", "GBK", bytes, Utf8Replacement(), SkipOneByte));
}

QByteArray EncodeGbk(const QString& text)
{
    return Convert("GBK", "UTF-8", text.toUtf8(), QByteArray("?"), SkipUtf8Char);
}

QString DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringConverter::Utf16LE);
        return dec(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringConverter::Utf16BE);
        return dec(bytes.mid(2));
    }
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return DecodeGb18030(bytes);
}

QString ReadTextFile(const QString& path, bool* ok)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return QString();
    }
    const QByteArray bytes = f.readAll();
    if (ok)
        *ok = f.error() == QFileDevice::NoError;
    return DecodeText(bytes);
}

bool WriteTextFileAtomic(const QString& path, const QString& text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace plat
