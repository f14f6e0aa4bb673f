/*
 * Holds the program-wide variables and puts them back to their start values. Each start value
 * stands twice, in the definition and in ResetProgramState, so a change to one has to be made in
 * the other as well. The reset empties the records as well as the flags, which means that paths,
 * link settings and setup.ini values must be loaded after it, not before. Lists are cleared in
 * place, so references to them stay valid.
 */
#include "main/core/state.h"

#include "platform/system.h"

FPathInfo PathInfo;
FUserInfo CurUser;
FExpTypeInfo CurExpType;
FSeriesInfo CurSeries;
FLinkStatus LinkStatus;
FUIValue UIValueLoad, UIValuePosi, UIValueExtn1, UIValueExtn2;
FSltSeries SltSeries;
Tarr2 LoadCurve, StressCurve;
std::vector<Single> PosiCurve;

QStringList CommandQueue;
QStringList SlopeWindowPoints;
QStringList PlatformTestCodes;
QStringList ActiveExpTypes;
QStringList RecentExpTypes;
QStringList ModuleList;
QStringList ShapeParamList;
QStringList ChartAxisList;
QStringList WorkbenchSeriesList;
QStringList BarSizeTable;
QStringList UIParamList;
QStringList CalibUIList;
QStringList CtrlParamRows;
QStringList KrtmSampleList;

int InitialFlag = 0;
int ExcelSwitch = 0;
bool OutputCommFlag = false;
int ZeroMode = 2;
int SpdModCount = 1;
int FilterCount = 5;
int FilterRemoveCount = 2;
int XLJG = 5;
QString CaptionText;
int MachineCapacityT = 30;
QString FactoryName;
int LevelValue = 0;

int UploadFlag = 0;
int ULServer = 0;
QString KrtmAgeText, KrtmSizeText, KrtmKindText, KrtmGroupNo, KrtmSampleNo;

void ClearKrtmTexts()
{
    // The loop goes over pointers so that the variables themselves are emptied and not copies.
    // ResetProgramState relies on this list too, so a further KRTM text belongs here.
    for (QString* t : {&KrtmAgeText, &KrtmSizeText, &KrtmKindText, &KrtmGroupNo, &KrtmSampleNo})
        t->clear();
}

int RunState = 0;
int ProcessMode = 0;
bool NewDataFlag = false;
Single ExtnZero1 = 0, ExtnZero2 = 0;
Single LoadDiffValue = 0;
int ProtectArmed = 1;
bool LoadZeroedSinceStart = false;
Single EccentricityPercent = 0;
int YieldPickMode = 0;
int StressStrainChartIdx = -1, LoadTimeChartIdx = -1;
bool TestChooserShown = false;
bool StartupPending = true;
bool PostConnectDone = false;
int CalibScreenOpen = 0;
bool MainWindowUp = false;
bool HidStatusPollAllowed = true;
// Unlike the other plain values, this one gets a different value on reset: 0 here, the current
// tick there.
uint64_t LastUsbRemovalTick = 0;
int ExtnState = 0;
int MotorUpState = 0;
int CalibProtectChannel = 0;
int PressGroupCanCalc = 0, FlexGroupCanCalc = 0, EccentricityIndex = 0;
bool StepOnePresetFlag = false;
QString OkCaption = QStringLiteral("确定");
QString CancelCaption = QStringLiteral("取消");

void ResetProgramState()
{
    // The folder paths are empty from here until FillPathInfo runs again, so no path built on
    // PathInfo may be used in between.
    PathInfo = FPathInfo{};
    CurUser = FUserInfo{};
    CurExpType = FExpTypeInfo{}; // IsActive 1, texts empty
    CurSeries = FSeriesInfo{};   // SampleIndex and SampleCount -1, maxima 0
    LinkStatus = FLinkStatus{};  // iRWFlag 1, IsChangeBaud false
    // One default record is copied into the four display values, so they start out identical.
    UIValueLoad = UIValuePosi = UIValueExtn1 = UIValueExtn2 = FUIValue{};
    SltSeries = FSltSeries{};
    LoadCurve.clear();
    StressCurve.clear();
    PosiCurve.clear();

    // Names every list defined above; a list left out would carry its entries over a reset, for
    // instance from one test run into the next.
    for (QStringList* l : {&CommandQueue, &SlopeWindowPoints, &PlatformTestCodes, &ActiveExpTypes,
                           &RecentExpTypes, &ModuleList, &ShapeParamList, &ChartAxisList,
                           &WorkbenchSeriesList, &BarSizeTable, &UIParamList, &CalibUIList,
                           &CtrlParamRows, &KrtmSampleList})
        l->clear();

    // The start-up settings get the defaults of their setup.ini keys, so code that
    // runs before (or without) the settings reader never sees a zero filter length.
    InitialFlag = 0;
    ExcelSwitch = 0;
    OutputCommFlag = false;
    ZeroMode = 2;
    SpdModCount = 1;
    FilterCount = 5;
    FilterRemoveCount = 2;
    XLJG = 5;
    CaptionText.clear();
    MachineCapacityT = 30;
    FactoryName.clear();
    LevelValue = 0;

    UploadFlag = 0;
    ULServer = 0;
    ClearKrtmTexts();

    RunState = 0;
    ProcessMode = 0;
    NewDataFlag = false;
    ExtnZero1 = ExtnZero2 = 0;
    LoadDiffValue = 0;
    ProtectArmed = 1;
    LoadZeroedSinceStart = false;
    EccentricityPercent = 0;
    YieldPickMode = 0;
    StressStrainChartIdx = LoadTimeChartIdx = -1;
    TestChooserShown = false;
    StartupPending = true;
    PostConnectDone = false;
    CalibScreenOpen = 0;
    MainWindowUp = false;
    HidStatusPollAllowed = true;
    // Time since the last removal is counted from the reset. With 0 here, the difference to the
    // current tick would be the whole tick count.
    LastUsbRemovalTick = plat::TickMs();
    ExtnState = 0;
    MotorUpState = 0;
    CalibProtectChannel = 0;
    PressGroupCanCalc = FlexGroupCanCalc = EccentricityIndex = 0;
    StepOnePresetFlag = false;
    OkCaption = QStringLiteral("确定");
    CancelCaption = QStringLiteral("取消");
}
