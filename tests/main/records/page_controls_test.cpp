// Which tabs, strips and tool-bar buttons the workbench gets by test code, user level
// and platform, and the tool-bar spacer width.
#include <gtest/gtest.h>

#include "main/records/grid_looks.h"
#include "main/records/page_controls.h"

namespace {

// Feeds each row's code and manual mode to TestPageControls and compares seven flags of the
// result. Manual mode matters by code: code 55 loses ctrlTab when it goes from 0 to 1 and keeps
// its other flags, while code 1 gives the same result in both modes.
TEST(PageControls, TabsByTestCode)
{
    // Rows are initialised by position, so the field order must match the columns: a swap of two
    // bools would still compile and check the wrong flag. Row 23, for example, has its first false
    // in the eighth column, which is criteria1.
    struct Case {
        int code, manualMode;
        bool ctrl, prevLast, charts, select, func, criteria1, stabilise;
    } cases[] = {
        {1, 0, true, true, true, true, true, true, false},
        // The step tab comes back for the tensile codes even in manual mode.
        {1, 1, true, true, true, true, true, true, false},
        {23, 0, true, true, true, true, true, false, false},
        {51, 0, true, true, true, false, true, true, false},
        {53, 0, false, false, false, false, true, true, false},
        {55, 1, false, true, true, true, true, true, false},
        {55, 0, true, true, true, true, true, true, false},
        {70, 0, false, false, false, false, true, true, false},
        {150, 0, true, true, true, true, false, true, false},
        {152, 0, false, false, false, false, true, true, false},
        {157, 0, false, false, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        // The expectations below don't stop the loop, so one run can report several rows; the
        // trace tells which row a failure came from.
        SCOPED_TRACE(testing::Message() << "code " << c.code << " manual " << c.manualMode);
        PageControlInputs in;
        in.testCode = c.code;
        in.manualMode = c.manualMode;
        const PageControls p = TestPageControls(in);
        EXPECT_EQ(p.ctrlTab, c.ctrl);
        EXPECT_EQ(p.prevLastTabs, c.prevLast);
        EXPECT_EQ(p.chartTabs, c.charts);
        EXPECT_EQ(p.selectStrip, c.select);
        EXPECT_EQ(p.funcPanel, c.func);
        EXPECT_EQ(p.yieldCriteria1, c.criteria1);
        EXPECT_EQ(p.stabiliseButton, c.stabilise);
    }
}

// The server number counts only while upload is 1: server 7 with upload 0 keeps the 新建 caption,
// but with upload 1 and code 3 it turns to 获取. The code counts too, since server 7 with code 61
// stays at 新建. Server 9 shows the simulated end even at power 1, where servers 1 and 99 don't.
TEST(PageControls, GroupButtonAndSimulatedEndByPlatform)
{
    const QString fresh = QStringLiteral("新建试验编号"), fetch = QStringLiteral("获取试验编号");
    struct Case {
        int upload, server, code, power;
        bool mnkg;
        QString caption;
        bool simEnd, viewUpload;
    } cases[] = {
        {0, 0, 1, 1, true, fresh, false, false},  // a tester never ends by simulation
        {0, 0, 1, 9, false, fresh, false, false}, // off unless mnkg
        {0, 0, 1, 9, true, fresh, true, false},
        {0, 7, 1, 9, false, fresh, false, false}, // the platform only counts with the exchange on
        {1, 1, 1, 9, false, fresh, true, false},
        {1, 1, 1, 1, false, fresh, false, false},
        {1, 2, 1, 2, false, fetch, true, false},
        {1, 4, 1, 9, false, fetch, false, false},
        {1, 7, 3, 9, false, fetch, false, false},
        {1, 7, 61, 9, false, fresh, false, false},
        {1, 8, 60, 9, false, fetch, false, false},
        {1, 9, 1, 1, false, fetch, true, true},
        {1, 11, 1, 9, false, fetch, true, false},
        {1, 15, 1, 9, false, fetch, false, false},
        {1, 99, 1, 2, false, fresh, true, false},
        {1, 99, 1, 1, true, fresh, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "upload " << c.upload << " server " << c.server << " code " << c.code
                                        << " power " << c.power);
        // Positional again, with 0 for manual mode; the five leading numbers must keep the order
        // of PageControlInputs' fields.
        const PageControls p = TestPageControls({c.code, 0, c.upload, c.server, c.power, c.mnkg});
        EXPECT_EQ(p.addCaption, c.caption);
        EXPECT_EQ(p.simEndShown, c.simEnd);
        EXPECT_EQ(p.viewUploadShown, c.viewUpload);
        // Has no column of its own because it is expected to follow the user level alone, whatever
        // the platform or code.
        EXPECT_EQ(p.systemParamsMenu, c.power > 1);
    }
}

// Expected widths are the window width less what the buttons take, which moves in steps of 82. For
// code 1 that is 1078 at power 1, and 1160 at power 9 or with the simulated end shown. Code 70 at
// power 1 with the simulated end takes only 1078.
TEST(PageControls, ToolBarSpacerWidth)
{
    struct Case {
        int code, power;
        bool simEnd;
        int width;
    } cases[] = {
        {51, 1, false, 2000 - 1160}, {51, 9, false, 2000 - 1242}, {1, 9, false, 2000 - 1160},
        {1, 1, false, 2000 - 1078},  {1, 1, true, 2000 - 1160},   {70, 9, false, 2000 - 1160},
        {70, 1, true, 2000 - 1078},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolBarSplitWidth(2000, c.code, c.power, c.simEnd), c.width) << c.code << " " << c.power;
    // The same inputs take 1160 above, so 800 - 1160 would be -360 without the clamp.
    EXPECT_EQ(ToolBarSplitWidth(800, 1, 9, false), 0); // a narrow window gets no spacer, not a negative one
}

} // namespace

namespace {

// Even rows below the header are shaded, and a highlight wins over shading: 弹性模量 on row 2 of the
// Last grid is highlighted for code 7, while 最大力 on that row for code 3 is merely shaded.
TEST(GridLooks, ShadingAndHighlightsByGridAndCode)
{
    struct Case {
        WorkbenchGrid grid;
        int row;
        const char* name;
        int code;
        CellLook look;
    } cases[] = {
        {WorkbenchGrid::Prev, 0, "试验前参数", 1, CellLook::Plain}, // header
        {WorkbenchGrid::Prev, 1, "直径", 1, CellLook::Plain},
        {WorkbenchGrid::Prev, 2, "原始标距", 1, CellLook::Shaded},
        {WorkbenchGrid::Series, 3, "平均值(MPa)", 70, CellLook::Highlighted},
        {WorkbenchGrid::Series, 4, "试件规格(mm)", 70, CellLook::Shaded},
        {WorkbenchGrid::Last, 1, "最大力", 1, CellLook::Highlighted},
        {WorkbenchGrid::Last, 1, "下屈服强度", 11, CellLook::Highlighted},
        {WorkbenchGrid::Last, 1, "弹性模量", 1, CellLook::Plain}, // only codes 4 and 7
        {WorkbenchGrid::Last, 2, "弹性模量", 7, CellLook::Highlighted},
        {WorkbenchGrid::Last, 2, "最大力", 3, CellLook::Shaded},
        {WorkbenchGrid::Prev, 3, "最大力", 1, CellLook::Plain}, // the pre-test grid highlights nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridCellLook(c.grid, c.row, QString::fromUtf8(c.name), c.code), c.look) << c.name << " " << c.code;
}

} // namespace
