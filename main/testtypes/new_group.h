// Opening a new test group of the current test type: what the new-group dialog
// shows when it opens (group number, count, offered shapes and their dimensions,
// extension channel, template caption) and the group-creation procedure that the OK
// command of every new-group dialog runs. The platform dialogs reuse both and differ
// only in the variant choices of NewGroupVariant.
#pragma once

#include <array>
#include <functional>
#include <QString>
#include <QStringList>

#include "main/testtypes/type_config.h"

namespace plat { class IniFile; }

class GridModel;

// The controls of a new-group dialog as plain values.
struct NewGroupForm {
    QString series;                  // Et_series
    bool seriesReadOnly = false;
    QString count = QStringLiteral("2"); // Et_count (UpDown1 1 to 255)
    QStringList shapes;              // CB_shape: the shapes offered for new groups
    int shapeIndex = -1;
    std::array<QString, 3> dims;     // Et_NewGrp_Value1 to 3
    ShapeFieldLayout layout;         // labels and visibility of the dimension edits
    bool layoutShown = false;        // a shape's layout has been applied
    QStringList passages{QStringLiteral("位移"), QStringLiteral("引伸计")};
    QString passage = QStringLiteral("位移"); // CB_passage
    QString moduleCaption;           // Btn_module
    bool shapePanelVisible = true;   // Pnl_LS

    QString shape() const { return shapeIndex >= 0 && shapeIndex < shapes.size() ? shapes[shapeIndex] : QString(); }
    // Selects `shape` (no selection when it is not offered) and lays out its edits.
    void SelectShape(const QString& shape);
};

// The set-up of the plain dialog: the proposed group number, the saved count, the
// shapes of [ShapeParam] (ShapeParamList is rebuilt), the channel, the default shape
// with its dimensions and the template caption.
NewGroupForm InitNewGroupForm();
// Whether the dialog shows the shape and size panel Pnl_LS for the test code.
bool ShapePanelShown(int testCode);
// Pnl_LS and the preset count by the test code, as the dialog shows them.
void ApplyTestCodeLayout(NewGroupForm& form, int testCode);

// Where the dialogs differ (platform dialogs); the defaults are the plain dialog's.
struct NewGroupVariant {
    bool askBeforeReopen = true;      // a live group of the number: ask (else reopen at once)
    bool rememberAsLast = true;       // [LastSeries] LastSeriesID := the new group
    bool sgEditSign = false;          // also [LastSeries] SGEditSign := "1"
    bool copyFailureInBox = false;    // the copy failure through SetTitleStr (else the plain box)
    bool setSysPrimaryKey = false;    // CurSeries.sysPrimaryKey := sysPrimaryKey
    QString sysPrimaryKey;
    bool presetStepOne = false;       // control step 1 from the bar size
    bool resetCanCalc = true;         // KZKY_CanCalc and the group-evaluation flags := 0
    QString rootLabel = QStringLiteral("试验编号："); // specimen tree root
    enum class NextIndex { Two, One, TwoWhenSeveral } nextIndex = NextIndex::Two;
    enum class Grids { ByTestCode, TensileNot51, All, UserAndResult } grids = Grids::ByTestCode;
    bool touchEccentricity = true;    // EccentricityIndex and IsSGEdit set
    bool showSeriesSheet = false;     // group sheet shown, post-test sheet disabled
    // A number that comes from a laboratory platform is the platform's key: quotes in
    // it are kept (every statement binds it); path and list separators are refused
    // as for a typed number.
    bool platformNumber = false;
    bool setPassage = true;           // CurSeries.Passage := the channel
    // What the type's ExpParam.ini remembers of the new group.
    enum class Remember { All, CountAndShape, CountOnly } remember = Remember::All;
    bool enableStart = true;          // Btn_start1 enabled at the end
    // More group parameters, right after the group database got its rows.
    std::function<void()> moreGroupParams;
    // In place of CalcOrigArea (the sizes and area the platform gives).
    std::function<void()> origArea;
    // After the area: the platform's standard parameters of the type.
    std::function<void()> afterOrigArea;
    // After the group is registered as the type's last group: more [LastSeries] keys.
    std::function<void(plat::IniFile&)> lastSeriesKeys;
};

// What the procedure does to the workbench. Every entry has a do-nothing default so
// the procedure also runs without a workbench.
class NewGroupHost {
public:
    virtual ~NewGroupHost() = default;
    virtual void ClearCharts() {}
    // The workbench shown again, which opens the type and its remembered group.
    virtual void ReopenWorkbench() {}
    // Root node and "试件1" .. "试件<count>", expanded, the first specimen selected.
    virtual void BuildSpecimenTree(const QString& rootText, int count) {}
    virtual GridModel* SeriesGrid() { return nullptr; }
    virtual GridModel* PreTestGrid() { return nullptr; }
    virtual GridModel* PostTestGrid() { return nullptr; }
    // Stores the pre-test grid's edited cell before the grids are refilled.
    virtual void SavePendingPreTest() {}
    virtual void EnableStart() {}
    virtual void ShowSeriesSheet() {}
    // Control step 1 preset: load-rate control at `rate` (kN/s).
    virtual void PresetStepOne(const QString& rate) {}
    // The group's bar diameter given: control step 1, in force control, takes the
    // rate of that diameter, as when the diameter is typed into the pre-test grid.
    virtual void StepOneFromDiameter(const QString& diameter) {}
};

// A platform's number the procedure still refuses: it holds a separator of the
// "number=id" lists or of file names ("=\\/:*?<>|"). Quotes are the platform's business.
bool PlatformNumberRefused(const QString& number);
// What the operator is told for such a number: the characters it may not hold.
QString PlatformNumberRefusal();

// The checks every new-group dialog runs on what it was given, typed or taken from a
// platform: each gives the message that refuses the value, or "" when it is fine.
// A specimen count: a whole number from 1 to 255 (the specimen grid's limit).
QString SpecimenCountRefusal(const QString& count, int* value = nullptr);
// The sizes of a shape in the type whose parameter database is `expParamDb`: the
// shape must be one the type knows (table shapeInfo), and every size the shape has a
// finite number that a specimen can have (a length in mm or, for a size in mm², an
// area within the machine's bounds).
QString SpecimenSizeRefusal(const QString& shape, const std::array<QString, 3>& dims, const QString& expParamDb);

// The number in `form` names a live group of the current type whose size is known:
// `form` shows that group's shape and sizes in place of what it proposed. False, and
// `form` unchanged, otherwise (also for a shape the dialog does not offer).
bool ShowGroupSize(NewGroupForm& form);

enum class NewGroupResult { StayOpen, Reopened, Created };

// The OK command: checks the number and count, reopens or purges a group of the same
// number, copies the empty group database and only then registers the group (index
// row, last group, use of the type), so a failed copy leaves nothing behind; then
// writes the group's parameters and makes specimen 1 current. The sizes a group is
// made with (or, for a group reopened with its own shape, the sizes in the dialog) are
// kept as the group's own; a new group's go to the type as the pre-test grid gives
// them (area, a bar's gauge length, the rate of control step 1).
NewGroupResult CreateTestGroup(const NewGroupForm& form, NewGroupHost& host,
                               const NewGroupVariant& variant = NewGroupVariant());
