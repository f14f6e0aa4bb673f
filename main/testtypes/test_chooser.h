// The test chooser's logic: the category buttons built from the active and recently
// used test types, and what a click on a button does (the type becomes current, its
// use is recorded, the live value frames and the visible pages of the main window
// are refreshed in a fixed order).
#pragma once

#include <array>
#include <vector>
#include <QString>

struct ChooserButton {
    QString caption; // ExpName
    QString expID;   // kept in the button's hint
    int imageIndex = 0;
};

struct ChooserCategory {
    QString title;
    std::vector<ChooserButton> buttons;
    bool collapsed = false;
};

// "最近试验", "拉伸试验", "抗压试验", "抗折试验", after refreshing ActiveExpTypes and
// RecentExpTypes. The recent category is open when it has buttons, the kinds otherwise.
std::array<ChooserCategory, 4> BuildChooserCategories();

// What the click needs of the main window.
class TestChooserHost {
public:
    virtual ~TestChooserHost() = default;
    virtual void ForgetPlatformNumber() {} // the MHXC dialog's remembered number
    virtual void UIFrameRefreash() {}
    virtual bool WorkbenchVisible() const { return false; }
    virtual void TS_testShow() {}
    virtual bool TestManagementVisible() const { return false; }
    virtual void TS_testmagShow() {}
    virtual bool QueryVisible() const { return false; }
    virtual void TS_queryShow() {}
    virtual void SetTitle(const QString& text) {}
};

// A click on a button with that caption and hint. False, with no effect, for an
// empty caption (the chooser stays open); otherwise the chooser is to hide.
bool AcceptChooserClick(const QString& caption, const QString& hint, TestChooserHost& host);
