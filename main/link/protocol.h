// Modbus RTU as the controller speaks it: slave 1, function 3 (read holding
// registers) and function 16 (write one 32-bit float as two registers), CRC-16 with
// initial value FFFF and the reflected polynomial A001, sent low byte first.
// Frames travel through CommandQueue as text, two upper-case hex digits per byte.
#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

#include "main/core/records.h"

// The two status polls are fixed texts: registers 10 to 39 on serial and TCP,
// 10 to 37 on USB, whose 64-byte reports cannot carry the longer reply.
inline constexpr const char* StatusPollText = "01 03 00 0A 00 1E E5 C0";
inline constexpr const char* UsbStatusPollText = "01 03 00 0A 00 1C 64 01";

inline constexpr quint8 SlaveAddress = 1;
inline constexpr quint8 FuncReadRegs = 3;
inline constexpr quint8 FuncWriteRegs = 16;
inline constexpr int WriteFrameLength = 13;
inline constexpr int ReadFrameLength = 8;

// Folds one byte into a running CRC.
quint16 ModbusCrcStep(quint8 byte, quint16 crc);
// CRC of bytes[first..last]; FFFF for an empty range (last < first). Indexes outside
// the array are not read: the range is cut to the array.
quint16 ModbusCrc16(const QByteArray& bytes, int first, int last);

// The 8-byte read request as 16 hex digits without blanks.
QString BuildReadRegsFrame(quint16 start, quint16 count);
// The 13-byte write of one float as 26 hex digits without blanks. While a
// LinkFeedback is set (the main window exists) the write is noted in the function
// log and shown on the byte panel. Queues nothing: callers append to CommandQueue.
QString BuildWriteFloatFrame(quint16 reg, Single value);
// The same frame's bytes, noted nowhere.
QByteArray WriteFloatFrameBytes(quint16 reg, Single value);
// The controller's echo of a register write: the request's first six bytes with their CRC.
QByteArray WriteEchoBytes(const QByteArray& writeFrame);

// Frame text with every blank removed and trimmed.
QString CompactFrameText(const QString& text);
// Bytes of a frame text (blanks dropped). A text of odd length gets a "0" appended
// when padOdd is set (the USB path) and is refused otherwise; a text that is not
// hexadecimal is refused.
std::optional<QByteArray> FrameTextToBytes(const QString& text, bool padOdd = false);
// Two upper-case hex digits per byte; with `spaced` each byte is followed by a blank.
QString FrameBytesToText(const QByteArray& bytes, bool spaced = false);
// Start register of a frame: characters 5 to 8 of its blank-free text as a hex
// number; -1 when the text is too short or not hexadecimal there.
int FrameStartRegister(const QString& text);

// The value a one-float write frame writes to `reg`; nothing for any other frame.
std::optional<Single> FloatWrittenTo(const QString& text, int reg);

// Length in bytes of the reply a request frame asks for: a read of n registers
// 2n + 5, a write 8; 0 for a text that is no request.
int ExpectedReplyLength(const QString& frameText);

// The function-log line of a float write: ">>>a：" + register + " _v：" + "%.1f".
QString WriteFunctionLogLine(quint16 reg, Single value);
// The byte panel's text: "%.1f" when the value has a fractional part, otherwise
// the shortest plain number text.
QString BytePanelText(Single value);

// IEEE-754 single, most significant byte first, as on the wire.
void EncodeSingle(Single value, uchar* out);
Single DecodeSingle(const uchar* in);
