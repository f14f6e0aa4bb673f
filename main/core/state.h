// Program-wide state of the main program. Every subsystem reads and writes these
// directly, on the user-interface thread only, so there are no locks and no accessors.
// ResetProgramState() gives every item its start value (the data module's creation
// calls it first; tests call it to start clean).
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "main/core/records.h"

// Records
extern FPathInfo PathInfo;
extern FUserInfo CurUser;
extern FExpTypeInfo CurExpType;
extern FSeriesInfo CurSeries;
extern FLinkStatus LinkStatus;
extern FUIValue UIValueLoad, UIValuePosi, UIValueExtn1, UIValueExtn2;
extern FSltSeries SltSeries;
extern Tarr2 LoadCurve, StressCurve;
extern std::vector<Single> PosiCurve;

// Lists (never replaced, only cleared and refilled)
extern QStringList CommandQueue;       // controller frames as hex text
extern QStringList SlopeWindowPoints;  // "load=extension", at most XLJG entries
extern QStringList PlatformTestCodes;  // "code=test name"
extern QStringList ActiveExpTypes;     // "ExpID=fields joined by {|}"
extern QStringList RecentExpTypes;     // up to five entries of ActiveExpTypes
extern QStringList ModuleList;         // "moduleName=fields joined by [(\/)]"
extern QStringList ShapeParamList;     // "shape=ShapeSetting text"
extern QStringList ChartAxisList;      // "CTn_Setting=value"
extern QStringList WorkbenchSeriesList;// "group number=SeriesID{|}SampleTotal"
extern QStringList BarSizeTable;       // "N_d=rate", "H_d=area"
extern QStringList UIParamList;        // "UI_CtrlName=fields joined by {|}"
extern QStringList CalibUIList;
extern QStringList CtrlParamRows;
extern QStringList KrtmSampleList;

// Start-up settings of setup.ini
extern int InitialFlag;
extern int ExcelSwitch;
extern bool OutputCommFlag;
extern int ZeroMode;
extern int SpdModCount;
extern int FilterCount;
extern int FilterRemoveCount;
extern int XLJG;
extern QString CaptionText;
extern int MachineCapacityT;
extern QString FactoryName;
extern int LevelValue;

// Laboratory exchange
extern int UploadFlag;
extern int ULServer;
// Context of the KRTM platform's result writer for the specimen just ended: the
// group's age and size texts and the kind word ("抗压", "抗折") of compressive and
// flexural specimens, and, for platform 9, the group and specimen numbers.
extern QString KrtmAgeText, KrtmSizeText, KrtmKindText, KrtmGroupNo, KrtmSampleNo;
// Empties the KRTM texts (the start of every specimen).
void ClearKrtmTexts();

// Run, display and link state
extern int RunState;
extern int ProcessMode;
extern bool NewDataFlag;
extern Single ExtnZero1, ExtnZero2;
extern Single LoadDiffValue;
extern int ProtectArmed;
extern bool LoadZeroedSinceStart;
extern Single EccentricityPercent;
extern int YieldPickMode;
extern int StressStrainChartIdx, LoadTimeChartIdx;
extern bool TestChooserShown;
extern bool StartupPending;
extern bool PostConnectDone;
extern int CalibScreenOpen;
extern bool MainWindowUp;
extern bool HidStatusPollAllowed;
extern uint64_t LastUsbRemovalTick;
extern int ExtnState;
extern int MotorUpState;
// The channel of the calibration run under way: 1 load, 2 position, 0 none (also
// while an extensometer is calibrated). The run sets it; the display's capacity and
// protection checks read it.
extern int CalibProtectChannel;
extern int PressGroupCanCalc, FlexGroupCanCalc, EccentricityIndex;
extern bool StepOnePresetFlag;
extern QString OkCaption, CancelCaption;

void ResetProgramState();
