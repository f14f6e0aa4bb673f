// Filling a report: the template's specimen or calibration rows are repeated once
// per specimen or calibration point in the print copies, and every data label gets
// its value from the group's databases, the calibration table or the clock.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "report/model.h"
#include "report/startup.h"

namespace rpt {

inline const QString kMissingValue = QStringLiteral("--");
inline const QString kFillFailed = QStringLiteral("未读取到试验数据，请检查模板文件和数据库文件是否正确 ！");
// A test-record report started before the main program handed a group over (a new
// installation, or the report program started on its own).
inline const QString kNoGroupHandedOver =
    QStringLiteral("还没有交来的试验组：请先在主程序中打印一个试验组（工作台的“打印”或查询页的“预览/打印”）。");

// A test record whose group has no specimen to print (none handed over, or none of the
// group's finished): printed without a window it would be a page of empty rows.
inline const QString kNothingToPrint = QStringLiteral("交来的试验组没有试验完成的试件，没有可打印的试验记录。");

// Where the databases of a report lie, from the start-up settings.
QString GroupDbPath(const ReportSettings& s);
QString ExpsListPath(const ReportSettings& s);
QString ExpParamPath(const ReportSettings& s);

// What a fill asks of a group's database: the group fields by their display names
// (the SeriesInfo column of each, a known spelling), the names of group parameters
// (SeriesParam) and of specimen values (SampleParam).
struct GroupRequest {
    QHash<QString, QString> infoColumns;
    QStringList groupParams;
    QStringList sampleParams;
    // The specimen saves the report prints (sampleID): the group's date is theirs.
    QStringList printed;
    int specimens = 0; // how many specimens the fill expects: room for their values is made at once
};

// The values of one group, each table read once, inside one read transaction: one
// state of the group for the whole report while the main program may store. Names
// compare as the database compares them; where a name stands twice the first row
// counts.
class GroupValues {
public:
    bool found = false; // the group has its SeriesInfo row
    QString shape;
    // A group field by display name; "--" when missing or empty.
    QString field(const QString& display) const;
    // A specimen's value; "--" when missing or empty. The text is the group's own: it
    // lasts as long as these values do.
    QStringView param(const QString& sampleID, const QString& name) const;
    // The same by the place of an asked name (slotOf, -1 when it was not asked): a fill
    // looks each label's name up once, not once per specimen.
    int slotOf(const QString& name) const;
    QStringView param(const QString& sampleID, int slot) const;

private:
    friend GroupValues ReadGroupValues(const QString& groupDb, const QString& seriesID, const GroupRequest& asked);
    // A value, trimmed, as a stretch of text_. A group of ten thousand specimens holds a
    // hundred thousand values, and most are asked for once: kept as strings each, they
    // would cost the reading an allocation apiece.
    struct Slot {
        qsizetype offset = -1; // -1: the specimen has no such value
        qsizetype length = 0;
    };
    QHash<QString, QString> fields_;
    QHash<QString, int> names_;   // asked specimen value name (folded) → its place in a specimen's slots
    QHash<QString, int> samples_; // sampleID (folded) → the specimen's first slot
    std::vector<Slot> slots_;
    QString text_;
    // The specimen asked for last (a fill asks for the values of one after another).
    mutable QString lastSample_;
    mutable int lastFirst_ = -1;
    mutable bool looked_ = false;
};

// ReportError when the database cannot be opened or read.
GroupValues ReadGroupValues(const QString& groupDb, const QString& seriesID, const GroupRequest& asked);

class ReportFiller {
public:
    using Now = std::function<QDateTime()>;
    ReportFiller(ReportModel& model, const ReportSettings& settings, QString exchangeDb,
                 Now now = [] { return QDateTime::currentDateTime(); });
    ~ReportFiller();

    // The binding vocabulary of the current mode (the data-field tree's leaves).
    void buildBindings();
    // groupids from PrintList of the exchange database, in specimen-number order.
    void readgroupids();
    // Fills the print copies from the template lists.
    void PreviewReport();
    void insertlbdatas();
    void adj_LBdatas(const QString& sampleID, int number, int k);
    void adj_BDdatas(const QString& ldStr);

private:
    // A data label of the print copy by its own (base) name, read once per fill.
    struct BaseLabel {
        QString base, text, display;
        QString rest; // the label's fields after its name, as stored with each value
        QStringList binding; // type, table, key field, value field; empty without a binding
        int type = -1;
        int slot = -1; // of a specimen value, in the group's values once they are read
        // A value the group rule judges: marked in the rows of the specimens it left out.
        bool judged = false;
    };

    QString clockValue(const QString& field) const;
    void store(const QString& labelText, const QString& target, const QString& value);
    // Labels of the print copy by their own (base) names, as insertlbdatas left them.
    void collectBaseLabels();
    // The group's values the labels ask for, read at the first specimen of a fill.
    const GroupValues& group();
    // The table of the print copies the hand-over's note goes below.
    int NoteTable() const;

    ReportModel& m_;
    ReportSettings s_;
    QString exchangeDb_;
    Now now_;
    std::vector<BaseLabel> labels_;
    std::optional<GroupValues> group_;
};

struct FillOutcome {
    int statusCode = 0; // 0 ok, 3 the template or the data could not be read
    QString caption;
    QString text;
};

// The preview-and-exit start: the specimens of PrintList (test records), the
// template LastModule, the fill. A missing template or a failing database gives
// status 3 with its message, never an empty report.
FillOutcome FillForPreview(ReportModel& model, const StartupState& start, ReportFiller::Now now = {});

} // namespace rpt
