// GBK text fields and the sample list as the peer sends it.
#include <gtest/gtest.h>

#include "labiface/gbk_text.h"
#include "labiface/records.h"
#include "labiface/vo_test_support.h"

using namespace vo;

TEST(VoText, CutsOnlyAtCharacterBoundaries)
{
    const struct {
        std::string text;
        size_t max;
        std::string cut;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {"a\xB0\xA1z", 2, "a"},                 // the double-byte character does not fit whole
        {"a\xB0\xA1z", 3, "a\xB0\xA1"},
        {"\xB0\xA1\xB0\xA1", 3, "\xB0\xA1"},
        {"ab\x81", 3, "ab\x81"},                // a lone lead byte at the end is one byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(GbkCut(c.text, c.max), c.cut) << c.text << " / " << c.max;

    // A field keeps width - 1 bytes and a terminator.
    uint8_t field[6];
    std::memset(field, 0xEE, sizeof field);
    WriteField(field, 5, "ab\xB0\xA1\xB0\xA1");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 5), std::string("ab\xB0\xA1\0", 5));
    EXPECT_EQ(field[5], 0xEE) << "nothing written past the field";
}

TEST(VoText, ChangesCaseOfSingleBytesOnly)
{
    // 0x81 0x41 is one character ("丂") whose second byte reads as "A".
    EXPECT_EQ(GbkLower("SN\x81\x41" "Bc"), "sn\x81\x41" "bc");
    EXPECT_EQ(GbkUpper("kz\x81\x61"), "KZ\x81\x61");
    EXPECT_LT(GbkCompareNoCase("10", "2"), 0);
    EXPECT_EQ(GbkCompareNoCase("Ab1", "aB1"), 0);
}

TEST(VoText, ReplacesOnlyWholeMultiplicationSigns)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"12\xA1\xC1" "2", "12*2"},
        {"\xA1\xC1\xA1\xC1", "**"},
        // "啊" (B0 A1) followed by "脕" (C1 A1): the bytes A1 C1 straddle two characters.
        {"\xB0\xA1\xC1\xA1", "\xB0\xA1\xC1\xA1"},
        {"150*150", "150*150"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceTimesSign(c.in), c.out);
}

TEST(VoSampleList, CountIsClampedAndFieldsAreReadWithinTheirWidth)
{
    const struct {
        int32_t sent;
        int taken;
    } counts[] = {{-5, 0}, {0, 0}, {3, 3}, {100, 100}, {150, 100}};
    for (const auto& c : counts) {
        SampleListBytes list{};
        PutInt32LE(list.data(), c.sent);
        EXPECT_EQ(SampleCount(list), c.taken) << c.sent;
        ClampSampleCount(list);
        EXPECT_EQ(GetInt32LE(list.data()), c.taken) << "written back for every later reader";
    }

    // A record whose texts fill their fields without a terminator.
    SampleListBytes list{};
    PutInt32LE(list.data(), 1);
    uint8_t* r = list.data() + 4;
    std::memset(r, 'X', 20);
    std::memset(r + 20, 'Q', 20);
    const std::string ggxh = std::string(26, 'g') + "12\xA1\xC1";
    std::memcpy(r + 40, ggxh.data(), 30);
    std::memset(r + 70, 'W', 14);
    PutInt32LE(r + 84, 6);
    const SampleListBytes before = list;
    const SampleRow row = ReadSample(list, 0);
    EXPECT_EQ(row.XMBH, std::string(20, 'X'));
    EXPECT_EQ(row.QDDJ, std::string(20, 'Q'));
    EXPECT_EQ(row.WTRQ, std::string(14, 'W'));
    EXPECT_EQ(row.YPSL, 6);

    ReplaceTimesSigns(list);
    EXPECT_EQ(ReadSample(list, 0).GGXH, std::string(26, 'g') + "12*");
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 4 + 40, list.begin())) << "other fields unchanged";
    EXPECT_TRUE(std::equal(before.begin() + 4 + 70, before.end(), list.begin() + 4 + 70));
}
