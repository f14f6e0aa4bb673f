/*
 * Works out what the workbench page shows for a test code, user power and laboratory platform,
 * without touching a widget. TestPageControls starts from the defaults of PageControls, applies
 * the tab rules and lets ButtonsByPlatform settle the run buttons and the group button's caption.
 * ToolBarSplitWidth is separate arithmetic for the spacer in the tool bar.
 */
#include "main/records/page_controls.h"

#include <algorithm>

namespace {

const QString kNewGroup = QStringLiteral("新建试验编号");
const QString kFetchNumber = QStringLiteral("获取试验编号");

// Codes 51, 53 and 54 fall in the gap and are not of the family; 51 gets a branch of its own in
// the page build.
bool TensileFamily(int code) { return code <= 50 || code == 52 || code == 55; }

void ButtonsByPlatform(const PageControlInputs& in, PageControls& c)
{
    c.addCaption = kNewGroup;
    c.viewUploadShown = false;
    // With the exchange switch at anything but 1 the platform number is not looked at, and the
    // caption set above stays.
    if (in.uploadFlag != 1) {
        c.simEndShown = in.power >= 2 && in.mnkg;
        return;
    }
    const bool senior = in.power > 1;
    switch (in.ulServer) {
    case 1:
        c.simEndShown = senior;
        break;
    case 2:
    case 6:
        c.addCaption = kFetchNumber;
        c.simEndShown = senior;
        break;
    case 4:
    case 15:
    case 32:
    case 37:
        c.addCaption = kFetchNumber;
        c.simEndShown = false;
        break;
    case 7:
    case 8:
        c.addCaption = in.testCode >= 1 && in.testCode <= 60 ? kFetchNumber : kNewGroup;
        c.simEndShown = false;
        break;
    case 9:
        c.addCaption = kFetchNumber;
        c.simEndShown = true;
        c.viewUploadShown = true;
        break;
    case 11:
        c.addCaption = kFetchNumber;
        c.simEndShown = senior;
        c.newGroupShown = true;
        break;
    default:
        c.simEndShown = in.power >= 2;
        break;
    }
}

} // namespace

PageControls TestPageControls(const PageControlInputs& in)
{
    PageControls c;
    const int code = in.testCode;
    // The page build.
    if (TensileFamily(code) || code == 150 || code == 151) {
        c.ctrlTab = in.manualMode == 0;
        c.prevLastTabs = c.chartTabs = c.selectStrip = true;
        c.yieldCriteria1 = code != 23;
        c.funcPanel = code != 150 && code != 151;
    } else if (code == 51) {
        c.prevLastTabs = c.chartTabs = true;
    }
    // SetTestPageControls: the step tab returns for the tensile codes whatever the
    // manual mode was; the constant-load codes lose their parameter tabs.
    if (code < 53 || code == 150 || code == 151)
        c.ctrlTab = true;
    if (code >= 152 && code <= 154)
        c.prevLastTabs = c.ctrlTab = false;
    c.stabiliseButton = code == 157;
    c.systemParamsMenu = in.power > 1;
    ButtonsByPlatform(in, c);
    return c;
}

int ToolBarSplitWidth(int windowWidth, int testCode, int power, bool simEndVisible)
{
    int k;
    if (testCode <= 60) {
        if (power > 1)
            k = testCode == 51 ? 1242 : 1160;
        else
            k = testCode == 51 || simEndVisible ? 1160 : 1078;
    } else {
        k = power > 1 ? 1160 : 1078;
    }
    // A window of 1000 with code 51 and power 2 gives 1000 - 1242 = -242, so the spacer gets 0.
    return std::max(0, windowWidth - k);
}
