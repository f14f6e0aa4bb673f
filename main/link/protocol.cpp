/*
 * Builds Modbus RTU frames and reads them back, as raw bytes or as hex text. The builders put
 * together address, function and words, WithCrc closes the frame, and FrameBytesToText gives its
 * text form. FrameTextToBytes is the way back, on which FloatWrittenTo and ExpectedReplyLength
 * rely. No state is kept between calls; BuildWriteFloatFrame also reports to the registered
 * feedback.
 */
#include "main/link/protocol.h"

#include <cmath>
#include <cstring>

#include "main/link/linkfeedback.h"
#include "platform/numtext.h"

// Takes the byte lowest bit first, which is why the register shifts right and uses the mirrored
// polynomial 0xA001. Bytes must be fed in frame order, starting from 0xFFFF, to match ModbusCrc16.
quint16 ModbusCrcStep(quint8 byte, quint16 crc)
{
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        const bool out = crc & 1u;
        crc >>= 1;
        if (out)
            crc ^= 0xA001;
    }
    return crc;
}

quint16 ModbusCrc16(const QByteArray& bytes, int first, int last)
{
    quint16 crc = 0xFFFF;
    // The range includes both ends and is cut to the array; an empty one returns the start value
    // 0xFFFF.
    first = std::max(first, 0);
    last = std::min(last, int(bytes.size()) - 1);
    for (int i = first; i <= last; ++i)
        crc = ModbusCrcStep(quint8(bytes[i]), crc);
    return crc;
}

namespace {

QByteArray WithCrc(QByteArray frame)
{
    const quint16 crc = ModbusCrc16(frame, 0, int(frame.size()) - 1);
    // Low byte first, the reverse of the words AppendWord writes.
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

void AppendWord(QByteArray& frame, quint16 word)
{
    frame.append(char(word >> 8));
    frame.append(char(word & 0xFF));
}

} // namespace

QString BuildReadRegsFrame(quint16 start, quint16 count)
{
    QByteArray frame;
    frame.append(char(SlaveAddress));
    frame.append(char(FuncReadRegs));
    AppendWord(frame, start);
    AppendWord(frame, count);
    return FrameBytesToText(WithCrc(frame));
}

QByteArray WriteFloatFrameBytes(quint16 reg, Single value)
{
    QByteArray frame;
    frame.append(char(SlaveAddress));
    frame.append(char(FuncWriteRegs));
    AppendWord(frame, reg);
    AppendWord(frame, 2);
    frame.append(char(4));
    uchar raw[4];
    EncodeSingle(value, raw);
    frame.append(reinterpret_cast<const char*>(raw), 4);
    return WithCrc(frame);
}

QByteArray WriteEchoBytes(const QByteArray& writeFrame)
{
    // A write is acknowledged with its first six bytes (address, function, start, count) and a CRC
    // of their own.
    return WithCrc(writeFrame.left(6));
}

QString BuildWriteFloatFrame(quint16 reg, Single value)
{
    // The log and the panel are told when the frame is built, not when it is sent;
    // WriteFloatFrameBytes gives the same frame silently.
    if (LinkFeedback* fb = CurrentLinkFeedback()) {
        fb->FunctionLog(WriteFunctionLogLine(reg, value));
        fb->ShowBytePanel(BytePanelText(value));
    }
    return FrameBytesToText(WriteFloatFrameBytes(reg, value));
}

QString CompactFrameText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' '))
            out.append(c);
    return out.trimmed();
}

namespace {
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
} // namespace

std::optional<QByteArray> FrameTextToBytes(const QString& text, bool padOdd)
{
    QString hex = CompactFrameText(text);
    if (hex.size() % 2 != 0) {
        if (!padOdd)
            return std::nullopt;
        // The zero follows the last digit, so 123 becomes the bytes 12 30.
        hex.append(QLatin1Char('0'));
    }
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (int i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]);
        const int lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.append(char(hi * 16 + lo));
    }
    return out;
}

QString FrameBytesToText(const QByteArray& bytes, bool spaced)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * (spaced ? 3 : 2));
    for (char ch : bytes) {
        const quint8 b = quint8(ch);
        out.append(QLatin1Char(digits[b >> 4]));
        out.append(QLatin1Char(digits[b & 15]));
        if (spaced)
            out.append(QLatin1Char(' '));
    }
    return out;
}

std::optional<Single> FloatWrittenTo(const QString& text, int reg)
{
    const std::optional<QByteArray> b = FrameTextToBytes(text);
    if (!b || b->size() != 13 || quint8(b->at(1)) != FuncWriteRegs || FrameStartRegister(text) != reg)
        return std::nullopt;
    // The 13 bytes are seven of header, four of value and two of CRC, so the value starts at
    // offset 7.
    return DecodeSingle(reinterpret_cast<const uchar*>(b->constData()) + 7);
}

int FrameStartRegister(const QString& text)
{
    const QString hex = CompactFrameText(text);
    // Address and function take the first four digits, the register the next four; text cut off
    // after them still parses. The -1 cannot be mistaken for a register, which runs from 0 to
    // 65535.
    if (hex.size() < 8)
        return -1;
    int value = 0;
    for (int i = 4; i < 8; ++i) {
        const int d = HexDigit(hex[i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

int ExpectedReplyLength(const QString& frameText)
{
    const std::optional<QByteArray> f = FrameTextToBytes(frameText);
    if (!f || f->size() < ReadFrameLength)
        return 0;
    switch (quint8(f->at(1))) {
    case FuncReadRegs:
        // Address, function, byte count and CRC make 5, plus 2 per register: a read of 10
        // registers expects 25 bytes.
        return 5 + 2 * (quint8(f->at(4)) << 8 | quint8(f->at(5)));
    case FuncWriteRegs:
        return 8;
    default:
        return 0;
    }
}

QString WriteFunctionLogLine(quint16 reg, Single value)
{
    return QStringLiteral(">>>a：") + QString::number(reg) + QStringLiteral(" _v：")
        + plat::FormatFixed(double(value), 1);
}

QString BytePanelText(Single value)
{
    const double v = double(value);
    if (std::isfinite(v) && v != std::trunc(v))
        return plat::FormatFixed(v, 1);
    return plat::FloatToStr(v);
}

void EncodeSingle(Single value, uchar* out)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    // The shifts put the high byte first whatever the host's byte order: 1.0 goes out as 3F 80 00
    // 00.
    out[0] = uchar(bits >> 24);
    out[1] = uchar(bits >> 16);
    out[2] = uchar(bits >> 8);
    out[3] = uchar(bits);
}

Single DecodeSingle(const uchar* in)
{
    const quint32 bits = (quint32(in[0]) << 24) | (quint32(in[1]) << 16) | (quint32(in[2]) << 8) | quint32(in[3]);
    Single value;
    std::memcpy(&value, &bits, 4);
    return value;
}
