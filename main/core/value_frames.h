// The row of live value frames above the workbench, as table UIParam describes it:
// which frames are shown, in which order, how wide, with which caption, unit,
// decimals, menus and look, plus the program-wide UIParamList and the four channel
// records the display timer reads. The main window builds its frames from this; a
// rebuild replaces the whole row.
#pragma once

#include <vector>
#include <QString>
#include <QStringList>

// One row of UIParam with a positive ShowIndex (texts as stored).
struct ValueFrameRow {
    QString ctrlName, showIndex, uiName, unitSign, digit, valueParam, jsxs, uiList;
};

// What one frame shows and offers.
struct ValueFrameSetup {
    QString name;          // trimmed UI_CtrlName, also the frame's object name
    int index = 0;         // position in UIParamList
    int width = 0;
    QString caption, unit; // trimmed UIName, UnitSign
    int digits = 0;
    QStringList digitList; // "保留0位小数" ... "保留5位小数"
    QStringList signList;  // UIList split at "(|)"; empty keeps the frame's own
    bool secondary = false; // maxima and rates: smaller grey fonts
    bool zeroButton = false; // load, position and the two extensometers
};

inline constexpr int kMaxValueFrames = 8;

// The shown rows of the system database, in ShowIndex order.
std::vector<ValueFrameRow> LoadValueFrameRows();

// Each of `count` frames on a screen `screenWidth` pixels wide: an equal share of
// the width less 8 pixels, kept within 140 to 180.
int ValueFrameWidth(int screenWidth, int count);

// Lays out the row: rebuilds UIParamList and fills the channel records UIValueLoad,
// UIValuePosi, UIValueExtn1 and UIValueExtn2 from their rows (a unit divisor of 0
// becomes 1). More than eight rows give no frames and an empty UIParamList, rather
// than a crowded row.
std::vector<ValueFrameSetup> InitialValueFrames(const std::vector<ValueFrameRow>& rows, int screenWidth);
