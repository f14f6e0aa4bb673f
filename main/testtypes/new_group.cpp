/*
 * Prepares the new-group form, checks what was entered, and then creates a test group or reopens
 * the one that already has the number. InitNewGroupForm fills the form from the type's ini file
 * and rebuilds ShapeParamList; ApplyTestCodeLayout and ShowGroupSize adjust it. CreateTestGroup
 * runs the refusals first, then copies the group's database, registers the group, fills CurSeries
 * and finally updates the window through the host. That order matters: later steps work from
 * CurSeries, and a group is not registered before its file exists.
 */
#include "main/testtypes/new_group.h"

#include <cmath>

#include <QFile>

#include "main/core/app_error.h"
#include "main/core/dm_xov.h"
#include "main/core/exptype.h"
#include "main/core/grid_model.h"
#include "main/core/grids.h"
#include "main/core/group_size.h"
#include "main/core/machine_bounds.h"
#include "main/core/params.h"
#include "main/core/prompt.h"
#include "main/core/series.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/type_databases.h"
#include "main/testtypes/exp_param_keys.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {

const QString kLastSeries = QStringLiteral("LastSeries");
const QString kLastSeriesID = QStringLiteral("LastSeriesID");

const QString kCountRefusal = QStringLiteral("试件数量必须是1到255之间的整数，请确认！");

// A size in mm² is an area (the irregular shape's only size); any other is a length.
bool IsAreaSize(const QString& name, const QString& unit)
{
    // 0x00B2 is the superscript two. The name is tested too, so an area whose unit is written
    // another way, such as "mm^2", is still recognised.
    return unit.contains(QChar(0x00B2)) || name.contains(QStringLiteral("面积"));
}

// Makes an existing group the latest one: new dates for the group and its type, and its id as the
// last series in the ini file. Showing the group is left to the caller.
void Reopen(const QString& id, NewGroupHost& host)
{
    const QString now = DbDateText(DbNow());
    RunSql(TypeDb.ExpsList, QStringLiteral("update SeriesInfo set ExpDate = ? where seriesID = ?"), {now, id});
    RunSql(TypeListDbPath(), QStringLiteral("update ExpsList set ExpDate = ? where ExpID = ?"),
           {now, CurExpType.ExpID.trimmed()});
    plat::IniFile(CurExpParamIniPath()).writeString(kLastSeries, kLastSeriesID, id);
}

// A deleted group of the number gives its number back: rows and database go.
void Purge(const QString& id)
{
    {
        // The specimens and the group go in one transaction, so neither is deleted without the
        // other. The block closes the transaction before the file is touched.
        QSqlDatabase db = OpenDb(TypeDb.ExpsList);
        DbTransaction tx(db);
        RunSql(db, QStringLiteral("delete from sampleInfo where SeriesID = ?"), {id});
        RunSql(db, QStringLiteral("delete from seriesInfo where SeriesID = ?"), {id});
        tx.Commit();
    }
    // Removed after the commit, so a failing delete that throws leaves the registered group with
    // its file.
    const QString file = GroupDbPath(CurExpType.DirName.trimmed(), id);
    if (QFile::exists(file))
        QFile::remove(file);
}

void RecordTypeUse()
{
    const QString id = CurExpType.ExpID.trimmed();
    const QString now = DbDateText(DbNow());
    // A type may have no row in the list yet, so the date is updated or a row is inserted. Note
    // that the two statements bind id and date in opposite order.
    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select ExpID from ExpsList where ExpID = ?"), {id});
    if (q.next())
        RunSql(TypeListDbPath(), QStringLiteral("update ExpsList set ExpDate = ? where ExpID = ?"), {now, id});
    else
        RunSql(TypeListDbPath(), QStringLiteral("insert into ExpsList(ExpID, ExpDate) values(?, ?)"), {id, now});
}

void PresetStepOne(const QString& shape, const QString& d1, NewGroupHost& host)
{
    // Cleared on entry, so a group that does not qualify does not inherit the flag from the one
    // before.
    StepOnePresetFlag = false;
    const int code = CurExpType.TypeSign1;
    // Applies to codes 1 to 59 with a round shape and a first size.
    if (code < 1 || code > 59 || shape != QStringLiteral("圆形") || d1.isEmpty())
        return;
    StepOnePresetFlag = true;
    const bool hot = code == 2 || code == 9 || code == 12;
    // The fraction is cut off, not rounded: "12.7" gives 12, and so the key "H_12" for code 2 or
    // "N_12" for code 1. Text that is no number gives 0.
    const long long whole = static_cast<long long>(plat::StrToFloatDef(d1, 0));
    const QString key = (hot ? QStringLiteral("H_") : QStringLiteral("N_")) + QString::number(whole);
    // The rate used when the table has no entry for the key.
    QString rate = QStringLiteral("1");
    for (const QString& e : BarSizeTable)
        if (e.section(QLatin1Char('='), 0, 0).trimmed() == key) {
            // Takes everything after the first "="; the first matching entry counts.
            rate = e.section(QLatin1Char('='), 1);
            break;
        }
    host.PresetStepOne(rate);
}

bool WantsGrids(const NewGroupVariant& v)
{
    const int c = CurExpType.TypeSign1;
    switch (v.grids) {
    case NewGroupVariant::Grids::ByTestCode:
        // Codes up to 60 except 51, and 150 and 151: 60 gets the grids, 61 does not.
        return (c < 61 && c != 51) || c == 150 || c == 151;
    case NewGroupVariant::Grids::TensileNot51:
        return CurExpType.ExpType == QStringLiteral("拉伸试验") && c != 51;
    default:
        // Covers UserAndResult as well; CreateTestGroup treats that case apart when it fills the
        // grids.
        return true;
    }
}

} // namespace

// The characters of a typed number that a platform's number may still not hold: they
// would split a "number=id" list entry or a file name made from the number.
bool PlatformNumberRefused(const QString& n)
{
    static const QString forbidden = QStringLiteral("=\\/:*?<>|");
    for (QChar c : n)
        if (forbidden.contains(c))
            return true;
    return false;
}

QString PlatformNumberRefusal()
{
    return QStringLiteral("试验组号不能含有以下任何字符：\n\\/:*?<>|=。");
}

QString SpecimenCountRefusal(const QString& text, int* value)
{
    // A text that is no whole number is refused like one out of range, so "0", "256" and "2.5"
    // give the same message, while "1" and "255" pass.
    const auto v = plat::ParseInt(text.trimmed());
    if (!v || *v < 1 || *v > 255)
        return kCountRefusal;
    // Written on success alone, so a caller's variable keeps its value after a refusal. The
    // pointer may be null when just the check is wanted.
    if (value)
        *value = static_cast<int>(*v);
    return QString();
}

QString SpecimenSizeRefusal(const QString& shape, const std::array<QString, 3>& dims, const QString& expParamDb)
{
    QSqlQuery q = RunSql(expParamDb, QStringLiteral("select * from shapeInfo where shapeName = ?"), {shape.trimmed()});
    if (!q.next())
        return QStringLiteral("系统中不存在该形状参数，请先添加该形状参数。");
    for (int i = 0; i < 3; ++i) {
        // The shape's row names up to three sizes. A size without a name is not used by the shape,
        // so whatever the form holds for it is not checked.
        const QString name = FieldText(q, QStringLiteral("calcName%1").arg(i + 1));
        if (name.isEmpty())
            continue;
        const QString unit = FieldText(q, QStringLiteral("beforeSign%1").arg(i + 1)).trimmed();
        const auto v = plat::ParseReal(dims[size_t(i)].trimmed());
        // Written as "not greater than 0" so that a NaN, which fails every comparison, is refused
        // too.
        if (!v || !(*v > 0))
            return QStringLiteral("试件尺寸【") + name + QStringLiteral("】必须大于0，请输入！");
        // Areas and lengths have separate limits, and the message quotes the pair that applied,
        // with the size's unit.
        const bool area = IsAreaSize(name, unit);
        const double low = area ? bounds::MinArea : bounds::MinSpecimenSize;
        const double high = area ? bounds::Area : bounds::SpecimenSize;
        if (!std::isfinite(*v) || *v < low || *v > high)
            return QStringLiteral("试件尺寸【") + name + QStringLiteral("】必须在") + plat::FloatToStr(low) +
                   QStringLiteral("到") + plat::FloatToStr(high) + unit + QStringLiteral("之间，请确认！");
    }
    return QString();
}

void NewGroupForm::SelectShape(const QString& s)
{
    layoutShown = SelectShapeFields(shapes, s, shapeIndex, layout, dims);
}

NewGroupForm InitNewGroupForm()
{
    NewGroupForm f;
    const plat::IniFile ini(CurExpParamIniPath());
    const QString next = NextSeriesName();
    // Without a next name the form keeps the series it was constructed with.
    if (!next.isEmpty())
        f.series = next;
    f.count = QString::number(ini.readInteger(kBaseSection, QStringLiteral("SampleCount"), 1));

    // Rebuilt in the order of the ini keys, which TemplateDialogModel::Open relies on when it
    // pairs the two by position.
    ShapeParamList.clear();
    const QStringList keys = ini.readSection(QStringLiteral("shapeParam"));
    if (keys.isEmpty()) {
        f.dims = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    } else {
        for (const QString& key : keys) {
            const QString value = ini.readString(QStringLiteral("shapeParam"), key).trimmed();
            // Every key goes into the list, offered or not; just those with flag 1 reach the
            // form's shapes.
            ShapeParamList << key.trimmed() + QLatin1Char('=') + value;
            ShapeSetting s;
            StrToChartParam(value, s);
            if (s.flag == 1)
                f.shapes << key.trimmed();
        }
        const QString passage = ini.readString(kBaseSection, QStringLiteral("Passage")).trimmed();
        // No stored passage means the first one; a stored one the form does not know leaves the
        // field empty, so that the user's choice is not replaced silently.
        f.passage = passage.isEmpty() ? f.passages.first() : (f.passages.contains(passage) ? passage : QString());
        // Must follow the loop, as the shape is looked up among the shapes collected there.
        const QString def = ini.readString(kBaseSection, QStringLiteral("DefShape")).trimmed();
        if (!def.isEmpty())
            f.SelectShape(def);
        else if (!f.shapes.isEmpty())
            f.SelectShape(f.shapes.first());
    }
    const QString module = CurExpType.DefModule.trimmed();
    f.moduleCaption = module.isEmpty() ? QStringLiteral("选择试验组模板") : QStringLiteral("试验组模板：") + module;
    return f;
}

bool ShapePanelShown(int c)
{
    // True up to 60 except 51, 53 and 54, and for 150 and 151; codes 61 to 149 have no shape
    // panel. CreateTestGroup uses the same test to decide whether the sizes count.
    return c != 51 && c != 53 && c != 54 && (c <= 60 || c == 150 || c == 151);
}

void ApplyTestCodeLayout(NewGroupForm& form, int c)
{
    form.shapePanelVisible = ShapePanelShown(c);
    // Other codes keep the count read from the ini file, and so do codes above 60 that are not
    // listed, such as 70.
    if (c > 60 && c != 150 && c != 151) {
        if (c == 61 || c == 64 || c == 66 || c == 81 || c == 87)
            form.count = QStringLiteral("3");
        else if (c == 62 || c == 69)
            form.count = QStringLiteral("6");
        else if (c == 63) // mortar cubes by the edition of JGJ 70 the type names
            form.count = NamesMortarEdition1990(CurExpType.Standard) ? QStringLiteral("6") : QStringLiteral("3");
        else if (c == 68)
            form.count = QStringLiteral("9");
    }
}

bool ShowGroupSize(NewGroupForm& form)
{
    const QString n = form.series.trimmed();
    if (n.isEmpty())
        return false;
    try {
        QSqlQuery q = RunSql(TypeDb.ExpsList, QStringLiteral("select seriesID, DelTotal, Shape from SeriesInfo where SeriesName = ?"),
                             {n});
        // A deleted group's number counts as free, as CreateTestGroup purges such a group and
        // starts anew.
        if (!q.next() || FieldInt(q, QStringLiteral("DelTotal"), 0) != 0)
            return false;
        const QString id = FieldText(q, QStringLiteral("seriesID"));
        const QString shape = FieldText(q, QStringLiteral("Shape"));
        // The fields are already copied, so the query is released before the group's sizes are
        // read.
        q.finish();
        if (!form.shapes.contains(shape))
            return false;
        const auto sizes = GroupShapeSizes(id, shape);
        if (!sizes)
            return false;
        // Selected before the sizes are filled in, since selecting a shape works on dims. A size
        // stored as empty then leaves what the selection put there.
        form.SelectShape(shape);
        for (size_t i = 0; i < 3; ++i)
            if (!(*sizes)[i].isEmpty())
                form.dims[i] = (*sizes)[i];
        return true;
    } catch (const AppError&) {
        // The lookup merely prefills the dialog, so a database error counts as "no sizes found"
        // and does not stop the user.
        return false;
    }
}

NewGroupResult CreateTestGroup(const NewGroupForm& form, NewGroupHost& host, const NewGroupVariant& v)
{
    // Trimmed copies are used for the checks and for what is stored, so a number typed with blanks
    // around it finds the same group.
    const QString n = form.series.trimmed();
    const QString s = form.shape().trimmed();
    const QString d1 = form.dims[0].trimmed(), d2 = form.dims[1].trimmed(), d3 = form.dims[2].trimmed();
    const QString p = form.passage.trimmed();
    const QString dir = CurExpType.DirName.trimmed();

    if (n.isEmpty()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("试验组号不能为空，请在左侧列表中选择！"), 1);
        return NewGroupResult::StayOpen;
    }
    // Platform groups have their own rule and message; the other rule gets the text untrimmed.
    if (v.platformNumber ? PlatformNumberRefused(n) : GroupNumberRefused(form.series)) {
        Prompt()->PlainMessage(QStringLiteral("提示"), v.platformNumber ? PlatformNumberRefusal() : GroupNumberRefusal());
        return NewGroupResult::StayOpen;
    }
    // The area of every specimen comes from these sizes: a size of 0 would give no
    // stress and no strength at all, one no specimen has a strength no one can use.
    if (ShapePanelShown(CurExpType.TypeSign1) && !s.isEmpty() && !v.origArea) {
        const QString refusal = SpecimenSizeRefusal(s, {d1, d2, d3}, TypeDb.ExpParam);
        if (!refusal.isEmpty()) {
            Prompt()->SetTitleStr(kTipCaption, refusal, 1);
            return NewGroupResult::StayOpen;
        }
    }
    // Filled by the check below and used from there on in place of the form's text.
    int count = 0;
    if (const QString refusal = SpecimenCountRefusal(form.count, &count); !refusal.isEmpty()) {
        Prompt()->SetTitleStr(kTipCaption, refusal, 1);
        return NewGroupResult::StayOpen;
    }

    // True when the type has a shape panel and a shape is chosen; it decides below how the area is
    // computed and whether sizes are kept for the group.
    const bool ownSizes = ShapePanelShown(CurExpType.TypeSign1) && !s.isEmpty();
    {
        QSqlQuery q = RunSql(TypeDb.ExpsList,
                             QStringLiteral("select seriesID, DelTotal, Shape from SeriesInfo where SeriesName = ?"), {n});
        if (q.next()) {
            const QString id = FieldText(q, QStringLiteral("seriesID"));
            // DelTotal 0 marks a group still in use, which is reopened. Otherwise the number
            // belongs to a deleted group: it is purged, and the code goes on to create a new group
            // under it.
            if (FieldInt(q, QStringLiteral("DelTotal"), 0) == 0) {
                const QString groupShape = FieldText(q, QStringLiteral("Shape"));
                // The shape is copied first, because the query must be finished before the group's
                // data are written below.
                q.finish();
                // Any answer but 6 returns to the dialog with nothing changed.
                if (v.askBeforeReopen &&
                    Prompt()->SetTitleStr(kTipCaption, QStringLiteral("试验编号【") + n + QStringLiteral("】已经存在，是否要读取？"), 2) != 6)
                    return NewGroupResult::StayOpen;
                // The dialog shows the group's own sizes for its number; what it holds
                // at OK is the size the group's next specimens are tested as.
                if (ownSizes && !v.origArea && s == groupShape)
                    KeepGroupShapeSizes(id, s, {d1, d2, d3});
                Reopen(id, host);
                // The grid is optional: a host that returns null has nothing to fill.
                if (v.askBeforeReopen && host.PreTestGrid())
                    ShowUserParams(*host.PreTestGrid(), QString(), CurSeries.shape, 2);
                host.ReopenWorkbench();
                return NewGroupResult::Reopened;
            }
            q.finish();
            Purge(id);
        }
    }

    host.ClearCharts();

    // The group's database comes first: only a group whose file exists is registered.
    const QString seriesID = DM_xov->gen_guid();
    const int copied = DM_xov->copyfile1(TypeParamFolder(dir), TypeDataFolder(dir), QStringLiteral("ExpResult.mdb"),
                                         seriesID + QStringLiteral(".mdb"));
    // A failed copy may leave a partial file, which is removed so that nothing remains without a
    // registration.
    if (copied != 1) {
        QFile::remove(GroupDbPath(dir, seriesID));
        const QString text = QStringLiteral("新试验的数据库文件创建失败，请检查磁盘空间或者DB文件夹是否可写！");
        if (v.copyFailureInBox)
            Prompt()->SetTitleStr(kTipCaption, text, 1);
        else
            Prompt()->PlainMessage(QStringLiteral("提示"), text);
        return NewGroupResult::StayOpen;
    }

    plat::IniFile ini(CurExpParamIniPath());
    try {
        QSqlDatabase db = OpenDb(TypeDb.ExpsList);
        DbTransaction tx(db);
        RunSql(db,
               QStringLiteral("insert into SeriesInfo(seriesID, seriesName, Username, expdate, SampleTotal, Shape, status) "
                              "values(?, ?, ?, ?, ?, ?, 0)"),
               {seriesID, n, CurUser.UserName.trimmed(), DbDateText(DbNow()), count, s});
        tx.Commit();
    } catch (...) {
        // The file was created before the row, so if the registration throws the file is taken
        // away again, and the error goes on to the caller.
        QFile::remove(GroupDbPath(dir, seriesID));
        throw;
    }
    RecordTypeUse();
    // From here the new group is the current one. SampleID is cleared because it still names a
    // specimen of the previous group.
    CurSeries.SeriesID = seriesID;
    CurSeries.SampleID.clear();
    if (v.rememberAsLast) {
        ini.writeString(kLastSeries, kLastSeriesID, seriesID);
        if (v.sgEditSign)
            ini.writeString(kLastSeries, QStringLiteral("SGEditSign"), QStringLiteral("1"));
        if (v.lastSeriesKeys)
            v.lastSeriesKeys(ini);
    }

    // Name, count and shape have to be set before CreateSeries and the grid calls further down,
    // which work on the current group.
    CurSeries.SeriesName = n;
    CurSeries.SampleCount = count;
    CurSeries.shape = s;
    if (v.presetStepOne)
        PresetStepOne(s, d1, host);
    if (v.setPassage)
        CurSeries.Passage = p;
    if (v.setSysPrimaryKey)
        CurSeries.sysPrimaryKey = v.sysPrimaryKey.trimmed();
    ClearSampleState();

    if (!form.count.trimmed().isEmpty())
        ini.writeString(kBaseSection, QStringLiteral("SampleCount"), form.count.trimmed());
    using Remember = NewGroupVariant::Remember;
    // CountOnly stops at the count saved above, and All adds the sizes and the passage to the
    // shape. With sizes 10, 20 and 30 the shape's text becomes "1{|}10{|}20{|}30".
    if (!s.isEmpty() && v.remember != Remember::CountOnly) {
        ini.writeString(kBaseSection, QStringLiteral("DefShape"), s);
        if (v.remember == Remember::All)
            ini.writeString(QStringLiteral("ShapeParam"), s,
                            QStringLiteral("1{|}") + d1 + QStringLiteral("{|}") + d2 + QStringLiteral("{|}") + d3);
    }
    if (!p.isEmpty() && v.setPassage && v.remember == Remember::All)
        ini.writeString(kBaseSection, QStringLiteral("Passage"), p);
    // The stored setting and both values in memory are reset together, so they do not disagree
    // until the type is next loaded.
    if (v.resetCanCalc) {
        ini.writeInteger(kBaseSection, QStringLiteral("KZKY_CanCalc"), 0);
        PressGroupCanCalc = 0;
        FlexGroupCanCalc = 0;
    }

    CreateSeries();
    if (v.moreGroupParams)
        v.moreGroupParams();
    // One of three routes gives the area: the variant's own function, then the shape sizes passed
    // through the type's settings to the host, and otherwise a direct calculation from the trimmed
    // texts.
    if (v.origArea)
        v.origArea();
    else if (ownSizes)
        host.StepOneFromDiameter(GiveTypeShapeSizes(s, {d1, d2, d3}));
    else
        CalcOrigArea(s, d1, d2, d3);
    if (v.afterOrigArea)
        v.afterOrigArea();
    // Comes after the area step and stores what TypeShapeSizes returns then, not the texts of the
    // form, under the new group's id.
    if (ownSizes)
        KeepGroupShapeSizes(seriesID, s, TypeShapeSizes(s));
    host.BuildSpecimenTree(v.rootLabel + n, count);
    CurSeries.SampleIndex = 1;
    // The first specimen is current. TwoWhenSeveral gives 2 for a count of 3, but 1 for a count of
    // 1, where there is no second specimen to go on to.
    switch (v.nextIndex) {
    case NewGroupVariant::NextIndex::Two: CurSeries.NextIndex1 = 2; break;
    case NewGroupVariant::NextIndex::One: CurSeries.NextIndex1 = 1; break;
    case NewGroupVariant::NextIndex::TwoWhenSeveral: CurSeries.NextIndex1 = count > 1 ? 2 : 1; break;
    }
    if (GridModel* g = host.SeriesGrid())
        ShowSeriesParams(*g, CurSeries.SeriesID, 2);
    if (WantsGrids(v)) {
        const bool userAndResultOnly = v.grids == NewGroupVariant::Grids::UserAndResult;
        // Saves what is still pending in the pre-test grid before ShowUserParams refills it below;
        // the UserAndResult variant goes without this step.
        if (!userAndResultOnly)
            host.SavePendingPreTest();
        if (GridModel* g = host.PreTestGrid())
            ShowUserParams(*g, QString(), CurSeries.shape, 1);
        if (GridModel* g = host.PostTestGrid())
            ShowResultParams(*g, QString(), CurSeries.shape, 1);
    }
    if (v.touchEccentricity)
        EccentricityIndex = 0;
    // Cleared a second time, after the specimen tree and the grids have been filled.
    host.ClearCharts();
    if (v.enableStart)
        host.EnableStart();
    if (v.showSeriesSheet)
        host.ShowSeriesSheet();
    // Empties the type's result values for this shape and for the rows marked "无关", which belong
    // to no particular shape, so the new group does not start with results of an earlier one.
    RunSql(TypeDb.ExpParam,
           QStringLiteral("update Exp_Std_Params set ParamValue = null where paramType = '结果参数' and (shape = ? or shape = '无关')"),
           {CurSeries.shape});
    if (v.touchEccentricity) {
        CurSeries.IsSGEdit = 1;
        EccentricityIndex = 0;
    }
    return NewGroupResult::Created;
}
