/*
 * Checks the text conversions of plat against fixed byte sequences, so that an encoder and decoder
 * sharing the same mistake cannot pass by agreeing with each other. The tests go from the single
 * code pages through damaged input and UTF-8 validation to DecodeText, which has to pick the
 * encoding from the bytes alone. The last one takes text through real files in a temporary folder.
 * Most of them share one two-character word and its GB bytes.
 */
#include "platform/codec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kShiyan = QStringLiteral("试验");
const QByteArray kShiyanGb = QByteArray::fromHex("cad4d1e9");

TEST(Codec, Gb18030KnownBytesAndRoundTrip)
{
    EXPECT_EQ(plat::EncodeGb18030(kShiyan), kShiyanGb);
    EXPECT_EQ(plat::DecodeGb18030(kShiyanGb), kShiyan);
    // Four-byte sequences (outside GBK) and plain ASCII survive the round trip.
    const QString mixed = QStringLiteral("抗压 Test 123 😀 €");
    // This character lies above U+FFFF: two UTF-16 units in the QString, one four-byte sequence in
    // GB18030.
    EXPECT_EQ(plat::EncodeGb18030(QStringLiteral("😀")), QByteArray::fromHex("9439fc36"));
    EXPECT_EQ(plat::DecodeGb18030(plat::EncodeGb18030(mixed)), mixed);
    EXPECT_TRUE(plat::EncodeGb18030(QString()).isEmpty());
}

TEST(Codec, GbkReplacesWhatItCannotHold)
{
    EXPECT_EQ(plat::EncodeGbk(kShiyan), kShiyanGb);
    // The surrogate pair counts as one character and gives a single "?", not two.
    EXPECT_EQ(plat::EncodeGbk(QStringLiteral("a😀b")), QByteArray("a?b"));
    EXPECT_EQ(plat::DecodeGbk(kShiyanGb + "AB"), kShiyan + "AB");
}

TEST(Codec, DamagedBytesStillDecode)
{
    // A lead byte cut off at the end, and one followed by a byte that cannot trail it.
    EXPECT_EQ(plat::DecodeGb18030(QByteArray("A\x81", 2)), QStringLiteral("A\uFFFD"));
    // The literal is split before B because B is a hex digit and would otherwise be read as part
    // of the \xFF escape. How the bad byte itself decodes is left open; the text before and after
    // it must survive.
    const QString s = plat::DecodeGb18030(QByteArray("\xCA\xD4\xFF" "B", 4));
    EXPECT_TRUE(s.startsWith(QStringLiteral("试")));
    EXPECT_TRUE(s.endsWith(u'B'));
}

TEST(Codec, Utf8Validation)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {kShiyan.toUtf8(), true},
        {"\xF0\x9F\x98\x80", true},   // four bytes
        {"\xC0\x80", false},          // overlong NUL
        {"\xE0\x80\xAF", false},      // overlong "/"
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE8\xAF", false},          // cut short
        {"\x80", false},              // stray continuation byte
        {kShiyanGb, false},
    };
    // The bytes are printed as hex, since the invalid ones would not be readable in a failure
    // message.
    for (const Case& c : cases)
        EXPECT_EQ(plat::IsValidUtf8(c.bytes), c.valid) << c.bytes.toHex().constData();
}

TEST(Codec, DecodeTextChoosesTheEncoding)
{
    EXPECT_EQ(plat::DecodeText(kShiyan.toUtf8()), kShiyan);
    EXPECT_EQ(plat::DecodeText("\xEF\xBB\xBF" + kShiyan.toUtf8()), kShiyan);
    EXPECT_EQ(plat::DecodeText(kShiyanGb), kShiyan); // not UTF-8: older code page
    // The byte order mark FF FE announces little-endian UTF-16. utf16() gives units in the
    // machine's own order, so this input fits a little-endian host.
    QByteArray le("\xFF\xFE", 2);
    le.append(reinterpret_cast<const char*>(kShiyan.utf16()), kShiyan.size() * 2);
    EXPECT_EQ(plat::DecodeText(le), kShiyan);
    // The same two characters, U+8BD5 and U+9A8C, with the high byte first.
    const QByteArray be = QByteArray("\xFE\xFF", 2) + QByteArray::fromHex("8bd59a8c");
    EXPECT_EQ(plat::DecodeText(be), kShiyan);
}

TEST(Codec, TextFilesWriteUtf8AndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    ASSERT_TRUE(plat::WriteTextFileAtomic(path, kShiyan + "\n"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read through QFile, not ReadTextFile, to pin the bytes on disk: plain UTF-8 without a byte
    // order mark.
    EXPECT_EQ(f.readAll(), (kShiyan + "\n").toUtf8());
    bool ok = false;
    EXPECT_EQ(plat::ReadTextFile(path, &ok), kShiyan + "\n");
    EXPECT_TRUE(ok);
    // ok is still true from the read before, so the call has to set it to false itself.
    EXPECT_TRUE(plat::ReadTextFile(dir.filePath("missing"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(plat::WriteTextFileAtomic(dir.filePath("no/dir/t.txt"), "x"));
    // Hidden files are listed too, so a temporary file left behind by a write would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
}

} // namespace
