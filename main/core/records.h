// The shared records of the main program. Field order, types and names are those
// every subsystem reads and writes; Integer is 32-bit, Single a 32-bit float on purpose
// (values are kept and compared at the controller's precision).
#pragma once

#include <cstdint>
#include <vector>
#include <QString>
#include <QStringList>

using Single = float;

struct FPathInfo {
    QString sRootPath; // program folder, ends with "/"
    QString sDBPath;   // + "DataBase/"
    QString sCtrlPath; // + "Controllers/"
    QString sExpPath;  // + "Experiments/"
    QString sSysPath;  // + "SystemSet/"
    QString sBinPath;  // + "Bin/"
};

struct FUserInfo {
    QString UserName;
    int Power = 0; // role level: 1 tester, 9 administrator, 10 service, 15, 20
};

struct FLinkStatus {
    int LinkType = 0; // 1 serial, 2 TCP, 3 USB HID, 0 none
    QString EQIP;
    QString EQPort;
    QString LocIP;
    QString ComIdx;
    QString ms;
    int BaudRate = 0;
    int preBaud = 0;
    bool IsChangeBaud = false;
    int Vid = 0;
    int Pid = 0;
    int iRWFlag = 1; // USB sequence byte, alternates 1 and 2
};

// One rounding rule interval of a result parameter.
struct TModifyData {
    bool IsVaild = false;
    int FUpQJ = 0;   // 1 closed, 0 open
    QString sUpValue;
    int FDownQJ = 0; // 1 closed, 0 open
    QString sDownValue;
    QString sMdyValue; // the rounding step
};

// Rounding rules of one parameter: its name, shape and the intervals of its rule text.
struct ModifyRule {
    QString ParamName;
    QString Shape;
    QString RuleText;
    std::vector<TModifyData> Intervals;
};

struct FExpTypeInfo {
    QString ExpID;
    QString ExpName;
    QString ExpType; // kind text: "拉伸试验", "抗压试验", "抗折试验", ...
    QString Desc;
    int IsActive = 1;
    QString Standard;
    QString DirName;
    QString DefModule;
    int TypeSign1 = 0; // the test code
    std::vector<ModifyRule> lModifyList; // rounding rules of the type
    int sampleNum = 0;
};

struct FSeriesInfo {
    QString SeriesID;
    QString sysPrimaryKey;
    QString SeriesName;
    QString SampleID;
    int SampleIndex = -1;
    int NextIndex1 = 0;
    int SampleCount = -1;
    QString Passage;
    Single area = 0, Le1 = 0, Le2 = 0, oGauge = 0, parallel = 0;
    QString shape;
    Single MaxSec = 0, MaxLoad = 0, MaxPosi = 0, MaxExtn = 0, MaxExpd = 0, MaxExpd1 = 0, MaxExpd2 = 0;
    int maxIndex = 0;
    Single kx = 0;
    int IsSGEdit = 0;
    bool IsContinue = false;
    int InterValTime = 0;
    Single WYQXZ_PosiV = 0;
};

struct FUIValue {
    int iCntIdx = 0;
    int iCntXS = 0;
    int ShowIndex = 0;
    QString UIname;
    QString UnitSign;
    int digit = 0;
};

struct FSltSeries {
    int IsSelect = 0;
    QString SeriesName;
    QString SeriesID;
    int sCount = 0;
    QString sampleID;
    QString sampleNo;
    QString shape;
    Single k = 0, kX = 0;
    int maxIdx = 0, FeHIdx = 0, FeLIdx = 0;
    QString SXYS, ZYS, bxfdbs;
};

struct FModule {
    QString mParam;
    QString mValue;
    int sCount = 0;
    QString shape;
    Single v1 = 0, v2 = 0, v3 = 0;
    QString reserve;
};

struct FChart {
    QString Caption;
    QString Sign;
    int ratio = 0;
    QString Param;
    Single MaxV = 0;
};

// Settings of one specimen shape: flag -1 not configured, 0 off, 1 offered.
struct ShapeSetting {
    int flag = -1;
    Single v1 = 0, v2 = 0, v3 = 0;
};

struct TArr {
    Single x = 0;
    Single y = 0;
};
using Tarr2 = std::vector<TArr>;
using TProcArray1 = std::vector<uint8_t>;
