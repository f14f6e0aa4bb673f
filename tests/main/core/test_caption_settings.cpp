/*
 * Checks how the [System] section of setup.ini becomes the window caption, machine capacity, maker
 * name and level. One table drives the loader: each case writes its own ini, presets the globals,
 * loads, and compares the returned caption with the four globals left behind. A second table
 * covers the two text checks that replace unusable captions and maker names with defaults. The
 * loader's results live in globals, so they are reset for each case.
 */
#include "core_test_home.h"
#include "main/core/caption_settings.h"
#include "main/core/state.h"

namespace {

struct CaptionCase {
    const char* name;
    const char* ini; // [System] section body; nullptr: no setup.ini
    // Value of the global before loading. It shows whether the loader overwrote the level or left
    // it alone: with 77 preset, an empty Level keeps 77, a non-integer gives 31 and a missing key
    // gives 30.
    int levelBefore;
    const char* caption;   // expected window caption
    const char* captionText;
    int capacity;
    const char* factory;   // nullptr: the default maker name
    int level;
};

// The capacity is the integer between "(" and a later "吨", with blanks allowed, so "( 60 吨)" gives
// 60; anything else falls back to 30. An empty caption also overrides the maker: that case sets
// Factory and still expects the default name.
const CaptionCase kCaptionCases[] = {
    {"capacity between ( and 吨", "Caption=微机控制万能试验机(100吨)\nFactory= 某仪器厂 \nLevel=100\n", 0,
     "微机控制万能试验机(100吨)", "微机控制万能试验机(100吨)", 100, "某仪器厂", 100},
    {"blanks around the capacity", "Caption=试验机( 60 吨)\n", 0, "试验机( 60 吨)", "试验机( 60 吨)", 60,
     nullptr, 30},
    {"no ( gives 30", "Caption=试验机100吨\n", 0, "试验机100吨", "试验机100吨", 30, nullptr, 30},
    {"no 吨 gives 30", "Caption=试验机(100t)\n", 0, "试验机(100t)", "试验机(100t)", 30, nullptr, 30},
    {"吨 before ( gives 30", "Caption=吨位(100)\n", 0, "吨位(100)", "吨位(100)", 30, nullptr, 30},
    {"nothing between the signs gives 30", "Caption=试验机(吨)\n", 0, "试验机(吨)", "试验机(吨)", 30, nullptr, 30},
    {"no integer between the signs gives 30", "Caption=试验机(大吨)\n", 0, "试验机(大吨)", "试验机(大吨)", 30,
     nullptr, 30},
    {"a fraction is no integer", "Caption=试验机(2.5吨)\n", 0, "试验机(2.5吨)", "试验机(2.5吨)", 30, nullptr, 30},
    {"empty caption: product title and default maker", "Caption=\nFactory=某仪器厂\n", 0, nullptr, "", 30,
     nullptr, 30},
    {"empty Level leaves the value", "Caption=机(30吨)\nLevel=\n", 77, "机(30吨)", "机(30吨)", 30, nullptr, 77},
    {"Level no integer gives 31", "Caption=机(30吨)\nLevel=abc\n", 77, "机(30吨)", "机(30吨)", 30, nullptr, 31},
    {"missing file: product title, Level 30", nullptr, 0, nullptr, nullptr, 30, nullptr, 30},
};

class CaptionSettings : public CoreHome {};

TEST_F(CaptionSettings, ParsesCaptionCapacityFactoryAndLevel)
{
    for (const CaptionCase& c : kCaptionCases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file, so that the case without an ini really runs without
        // one.
        QFile::remove(Path("SystemSet/setup.ini"));
        if (c.ini)
            WriteFile("SystemSet/setup.ini", QByteArray("[System]\n") + c.ini);
        LevelValue = c.levelBefore;
        // -1 is no expected result, so a loader that fails to set the capacity cannot pass on a
        // value left by the case before.
        MachineCapacityT = -1;
        const QString caption = LoadCaptionSettings();
        EXPECT_EQ(caption, c.caption ? QString::fromUtf8(c.caption) : ProductTitle());
        EXPECT_EQ(CaptionText, c.captionText ? QString::fromUtf8(c.captionText) : ProductTitle());
        EXPECT_EQ(MachineCapacityT, c.capacity);
        EXPECT_EQ(FactoryName, c.factory ? QString::fromUtf8(c.factory) : MakerName());
        EXPECT_EQ(LevelValue, c.level);
    }
}

TEST_F(CaptionSettings, CheckTextsFallBackToTheDefaults)
{
    // Both checks trim first, and the reserved word sys is matched with its case, so SYS passes as
    // ordinary text. They differ on 默认: it is a valid caption but no maker name.
    struct {
        const char* in;
        const char* caption; // nullptr: product title
        const char* factory; // nullptr: maker name
    } cases[] = {
        {"", nullptr, nullptr},
        {"   ", nullptr, nullptr},
        {"sys", nullptr, nullptr},
        {" sys ", nullptr, nullptr},
        {"默认", "默认", nullptr},
        {"SYS", "SYS", "SYS"},
        {" 试验机(50吨) ", "试验机(50吨)", "试验机(50吨)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CheckCaptionText(QString::fromUtf8(c.in)), c.caption ? QString::fromUtf8(c.caption) : ProductTitle());
        EXPECT_EQ(CheckFactoryName(QString::fromUtf8(c.in)), c.factory ? QString::fromUtf8(c.factory) : MakerName());
    }
}

} // namespace
