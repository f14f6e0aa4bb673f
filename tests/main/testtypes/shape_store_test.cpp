// The shape dimension store of the test-type page: the three numbers typed for the
// chosen shape replace its entry's dimensions, its flag kept; nothing is added for a
// shape without entry, and a text that is no number changes nothing.
#include <gtest/gtest.h>

#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/testtypes/type_config.h"
#include "testtypes_home.h"

namespace {

class ShapeStoreTest : public TestTypesHome {};

TEST_F(ShapeStoreTest, TheChosenShapesDimensionsAreReplacedAndNothingElse)
{
    ShapeParamList = {"圆形=1{|}20{|}0{|}0", "矩形=0{|}20{|}5{|}0"};
    EXPECT_TRUE(SaveShapeValue(" 矩形 ", "30", "6.5", " 1 "));
    ShapeSetting s;
    StrToChartParam(ShapeParamList[1].section('=', 1), s);
    EXPECT_EQ(s.flag, 0);
    EXPECT_FLOAT_EQ(s.v1, 30);
    EXPECT_FLOAT_EQ(s.v2, 6.5f);
    EXPECT_FLOAT_EQ(s.v3, 1);
    EXPECT_EQ(ShapeParamList[0], "圆形=1{|}20{|}0{|}0");
    EXPECT_FALSE(SaveShapeValue("三角形", "1", "2", "3"));
    EXPECT_FALSE(SaveShapeValue("", "1", "2", "3"));
    EXPECT_EQ(ShapeParamList.size(), 2);
    EXPECT_TRUE(prompt_.Shown().empty());
    // A text that is no number leaves the entry as it was, and says so.
    for (const char* bad : {"", "abc", "1e999"}) {
        EXPECT_FALSE(SaveShapeValue("圆形", bad, "2", "3")) << bad;
        EXPECT_EQ(ShapeParamList[0], "圆形=1{|}20{|}0{|}0");
        ASSERT_NE(prompt_.Last(), nullptr);
        EXPECT_EQ(prompt_.Last()->text, "形状尺寸必须是数字。");
    }
}

} // namespace
