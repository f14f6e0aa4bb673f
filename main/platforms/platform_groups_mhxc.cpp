// The MHXC platform's group samples: the platform's own library lists them, the rows of
// the current test item fill the list, and OK makes the row's item the current test
// type before the group of the sample number is created.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "main/core/state.h"
#include "main/core/prompt.h"
#include "main/platforms/lookups.h"
#include "main/platforms/mhxc_library.h"
#include "main/platforms/mhxc_upload.h"
#include "main/platforms/platform_groups.h"
#include "main/platforms/platform_groups_detail.h"
#include "main/platforms/upload_settings.h"
#include "platform/numtext.h"

using namespace pgroups;

namespace {

// The integer of a reply field as decimal text (numbers and texts alike).
QString FieldText(const QJsonObject& o, const char* key)
{
    // A missing key gives an undefined value, which is no double and ends as "" in the last line.
    const QJsonValue v = o.value(QLatin1String(key));
    // JSON numbers are held as doubles; the cast drops a fraction, so 28.0 becomes "28" and 2.9
    // becomes "2".
    if (v.isDouble())
        return QString::number(static_cast<qint64>(v.toDouble()));
    return v.toVariant().toString().trimmed();
}

// Click copies the chosen row into the form and seriesName_, and Ok works from those two instead
// of reading the list again. MhxcChosenGroupNo and MhxcGroupListJson are shared with code outside
// the dialog, so Load and Cancel both empty them.
class MhxcSource : public PlatformGroupSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetSeriesID_MHXC"); }
    QString Caption() const override { return QStringLiteral("选择试件编号"); }
    QList<QPair<QString, QString>> Buttons() const override
    {
        return {{QStringLiteral("SpeedButton1"), QStringLiteral("...")}};
    }
    void Load(PlatformGroupList& l) override
    {
        MhxcChosenGroupNo.clear();
        MhxcGroupListJson.clear();
        l.form = InitNewGroupForm();
        l.form.count = QStringLiteral("2");
        // The passage fields are emptied after InitNewGroupForm, which assigns the whole form and
        // would overwrite earlier changes.
        l.form.passages.clear();
        l.form.passage.clear();
    }
    void Show(PlatformGroupList& l) override
    {
        // A TypeSign1 of 60 shows the age from "Instar", one of 59 the diameter from "Do".
        // TakeNumberAndDiameter splits at the same value, so an age is not taken as a diameter.
        const bool ageColumn = CurExpType.TypeSign1 > 59;
        l.headers = {QStringLiteral("序号"), QStringLiteral("组样编号"), QStringLiteral("项目名称"),
                     ageColumn ? QStringLiteral("龄期") : QStringLiteral("直径"), QStringLiteral("试件数量")};
        l.rows.clear();
        l.current = -1;
        MhxcLibrary* lib = MhxcLib();
        // Without a login or library the dialog keeps its headers and an empty list.
        if (MhxcLoginState != 1 || !lib)
            return;
        QString reply;
        if (!lib->getGroupSample(UploadSet.AppID_XC, QStringLiteral("Instar,Do"), &reply))
            return;
        MhxcReplyText = reply;
        // Stored before parsing, so a reply that cannot be parsed is still there for SpeedButton1
        // to show.
        MhxcGroupListJson = reply.trimmed();
        l.replyText = reply;
        QJsonParseError perr;
        const QJsonDocument doc = QJsonDocument::fromJson(MhxcGroupListJson.toUtf8(), &perr);
        if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("读取服务器试件编号错误。\r") + perr.errorString(), 1);
            return;
        }
        const QJsonObject root = doc.object();
        // toBool gives false for a missing field or one that is no JSON boolean, so such replies
        // leave the list empty without a message.
        if (root.value(QStringLiteral("success")).toBool() != true)
            return;
        const QString item = CurExpType.ExpName.trimmed();
        for (const QJsonValue& e : root.value(QStringLiteral("data")).toArray()) {
            const QJsonObject o = e.toObject();
            if (FieldText(o, "ItemName") != item)
                continue;
            // The number counts the rows kept, not the entries read: if the first two entries
            // belong to other items, the third still gets 1.
            l.rows << QStringList{QString::number(l.rows.size() + 1), FieldText(o, "GSNo"), FieldText(o, "ItemName"),
                                  FieldText(o, ageColumn ? "Instar" : "Do"), FieldText(o, "GSAmount")};
        }
        ClickFirstRow(*this, l);
    }
    void Click(PlatformGroupList& l, int row) override
    {
        // The row can be -1, the value Show gives l.current when nothing is chosen.
        if (row < 0 || row >= l.rows.size())
            return;
        TakeNumberAndDiameter(l, row, 3);
        seriesName_ = l.Cell(row, 2).isEmpty() ? CurExpType.ExpName.trimmed() : l.Cell(row, 2);
        // A count cell of "3" is taken over; an empty one or "abc" falls back to "2", the default
        // Load sets.
        l.form.count = IsIntText(l.Cell(row, 4)) ? l.Cell(row, 4) : QStringLiteral("2");
    }
    bool DoubleClickRunsOk() const override { return false; }
    bool Button(const QString& name, PlatformGroupList& l) override
    {
        if (name == QStringLiteral("SpeedButton1"))
            Prompt()->PlainMessage(QStringLiteral("接收到的数据："), l.replyText);
        return false;
    }
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        const QString n = l.form.series.trimmed();
        if (n.isEmpty())
            return CreateTestGroup(l.form, host); // the procedure's own message
        // The group belongs to the sample's test item: without that type there is no
        // group, rather than a group of the wrong type.
        if (!seriesName_.isEmpty() && seriesName_ != CurExpType.ExpName.trimmed()) {
            // Show lists rows of the item current at that time, so the names differ here once the
            // current type has changed since the list was filled.
            if (!SelectExpTypeByName(seriesName_))
                return NewGroupResult::StayOpen;
            host.ReopenWorkbench();
        }
        // Set before CreateTestGroup so that the number is in place while the group is made;
        // StayOpen takes it back, other results leave it set.
        MhxcChosenGroupNo = n;
        NewGroupVariant v;
        v.setPassage = false;
        v.platformNumber = true;
        const NewGroupResult r = CreateTestGroup(l.form, host, v);
        if (r == NewGroupResult::StayOpen)
            MhxcChosenGroupNo.clear();
        return r;
    }
    void Cancel(PlatformGroupList&) override
    {
        MhxcChosenGroupNo.clear();
        MhxcGroupListJson.clear();
    }

private:
    // The test item of the last clicked row; empty until a first click, and Ok then keeps the
    // current type.
    QString seriesName_;
};

} // namespace

std::unique_ptr<PlatformGroupSource> MakeMhxcSource() { return std::make_unique<MhxcSource>(); }
