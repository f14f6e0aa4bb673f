// The platform dialogs that list a platform database: QNRS and LMPV (data links),
// RQTN, JQ, RWPZ and TORVI (the platforms' database files). Every value from the
// installation or the operator is bound; a table or column named by the settings
// goes into a statement only when the database has it.
#include <cmath>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "main/core/exptype.h"
#include "main/core/params.h"
#include "main/core/prompt.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_groups.h"
#include "main/platforms/platform_groups_detail.h"
#include "main/platforms/platform_programs.h"
#include "main/platforms/probes.h"
#include "main/platforms/upload_settings.h"
#include "main/core/dm_xov.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/system.h"

using namespace pgroups;

namespace {

// Must stay the same text as the literal TorviSource::Show passes to LinkDb. Ok looks the open
// link up under this name and does not open it itself.
const QString kTorviLink = QStringLiteral("TorviTransfer");
// One connection name serves the RQTN, JQ and RWPZ lists, which read different files. Each of them
// copies what it needs into rows and closes the connection before returning, so the name is free
// for the next file.
const QString kPlatformFile = QStringLiteral("PlatformFile");

// The data link `name`, opened from `path` when it is not open yet.
QSqlDatabase LinkDb(const char* name, const QString& path, QString* error)
{
    // A link that is already open is returned as it stands: path is not looked at and error is not
    // touched. A changed path therefore takes effect only after the link under this name has been
    // closed.
    QSqlDatabase db = PlatformDb(QString::fromLatin1(name));
    if (!db.isOpen())
        db = OpenPlatformDb(path, QString::fromLatin1(name), error);
    return db;
}

// A platform's number list that could not be read: what went wrong (a server that
// did not answer in time says so), that no number was read, and what to check.
QString NumbersNotReadText(const QString& error, const QString& check)
{
    QString text = QStringLiteral("读取服务器数据错误！");
    // The reason line is left out when there is no database error to quote, as when the configured
    // table was simply not found.
    if (!error.trimmed().isEmpty())
        text += QStringLiteral("\r原因：") + error.trimmed();
    return text + QStringLiteral("\r服务器上的试验编号未读取，列表为空，未新建试验组。\r解决方法：") + check;
}

QString Text(const QSqlQuery& q, const QString& column)
{
    // Trimmed so that a value padded with blanks still counts as empty in the checks below and
    // compares equal to a code or number.
    return FieldText(q, column).trimmed();
}

// A column the table has, as the database spells it; "" otherwise.
QString KnownColumn(const QSqlDatabase& db, const QString& table, const QString& column)
{
    // The columns as a query sees them: the ODBC driver's catalogue calls do not
    // reach every server's tables.
    QSqlQuery q(db);
    // The condition is false for every row, so nothing is fetched, yet the result still describes
    // its columns. The wanted column is only compared with that description and never becomes part
    // of this statement.
    if (!q.exec(QStringLiteral("select * from ") + db.driver()->escapeIdentifier(table, QSqlDriver::TableName) +
                QStringLiteral(" where 1 = 0")))
        return QString();
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return rec.fieldName(i);
    // A query that failed gives the same empty answer as a column that is absent, so callers treat
    // both as "not there".
    return QString();
}

// A count column as a whole number; a value no count can have is shown as the
// platform wrote it (and refused with the count's message), never wrapped round.
QString CountText(const QString& text)
{
    // The fraction is cut off, not rounded: "3.7" becomes "3". Text that is no number, and
    // anything from 2147483648 upwards in size, such as "3000000000", comes back unchanged. The
    // limit also keeps the cast within its range.
    const auto v = plat::ParseReal(text);
    if (!v || !std::isfinite(*v) || std::fabs(*v) >= 2147483648.0)
        return text;
    return QString::number(static_cast<long long>(*v));
}

QString Quoted(const QSqlDatabase& db, const QString& name)
{
    // An identifier cannot be bound as a parameter, so it is quoted the way the connected driver
    // wants it. The QNRS grade column goes through here as well as the table names.
    return db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

// ---------------------------------------------------------------- QNRS

const QString kConcrete = QStringLiteral("普通混凝土抗压");
const QString kMortarPress = QStringLiteral("水泥胶砂抗压");
const QString kMortarFlex = QStringLiteral("水泥胶砂抗折");

class QnrsSource : public PlatformGroupSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetSeriesID_QNRS"); }
    QList<QPair<QString, QString>> Buttons() const override
    {
        return {{QStringLiteral("Btn_Read"), QStringLiteral("读取")}};
    }
    // Fills one of two lists, chosen by TypeSign1, and then takes the first row as if it had been
    // clicked. The lists have different column orders, so Click has to make the same choice at the
    // same limit of 60.
    void Load(PlatformGroupList& l) override
    {
        l.form = InitNewGroupForm();
        // The number must come from a platform row or from the operator, so the one
        // InitNewGroupForm supplies is dropped before anything is read.
        l.form.series.clear();
        const int code = CurExpType.TypeSign1;
        if (code >= 60)
            l.form.shapePanelVisible = false;
        // This count stands until a row replaces it. For a type of 60 or above that is not one of
        // the three named concrete and mortar tests, Click leaves it alone.
        if (CurExpType.sampleNum > 0)
            l.form.count = QString::number(CurExpType.sampleNum);
        const QString name = CurExpType.ExpName.trimmed();
        const plat::IniFile ini(PzSetIniPath());
        QString error;
        QSqlDatabase db = LinkDb(kReadLinkName, ReadLinkPath(), &error);
        bool ok = db.isOpen();
        if (ok && code >= 60) {
            l.headers = {QStringLiteral("系统编号"), QStringLiteral("试验编号"), QStringLiteral("强度等级"),
                         QStringLiteral("龄期"),     QStringLiteral("试件数量"), QStringLiteral("试件规格")};
            // The table is set per test type, under the type's own name, with HNKY_CUR as the
            // default. An empty result means the database has no such table and makes the read
            // fail below.
            const QString table = KnownTableName(
                db, ini.readString(QStringLiteral("TestType_CS_QNRS"), name, QStringLiteral("HNKY_CUR")));
            const QString gradeSetting =
                ini.readString(QStringLiteral("Grade_CS_QNRS"), name, QStringLiteral("shejidengji"));
            const QString grade = table.isEmpty() ? QString() : KnownColumn(db, table, gradeSetting);
            // An empty grade setting is allowed and leaves the grade column blank. A setting that
            // names a column the table does not have fails the whole read, so the list is never
            // shown with its grades silently missing.
            ok = !table.isEmpty() && (gradeSetting.isEmpty() || !grade.isEmpty());
            // The text is put together even when the table or the grade column was not found. The
            // test on ok in front of Exec keeps such a statement from being run.
            QString sql = QStringLiteral("select samplenum, sysprimarykey");
            if (!grade.isEmpty())
                sql += QLatin1Char(',') + Quoted(db, grade) + QStringLiteral(" as grade");
            // The extra columns are asked for only by the types whose rows use them. The same name
            // tests come back in the row loop and must stay in step with these.
            if (name == kConcrete)
                sql += QStringLiteral(", yqlq,chicun ");
            else if (name == kMortarPress || name == kMortarFlex)
                sql += QStringLiteral(",chx_date ");
            // SQL substring counts from 1. A row is listed when character 11 is '0' and, besides,
            // character 3 is '0' or character 13 is not '0'. With '1' at 3 and '0' at 13 the row
            // is left out.
            sql += QStringLiteral(" from ") + Quoted(db, table) +
                   QStringLiteral(" where (substring(sampledisposephase,3,1)='0' or substring(sampledisposephase,13,1)<>'0' )"
                                  " and substring(sampledisposephase,11,1)='0'");
            QSqlQuery q(db);
            // The inner "=" is an assignment: a failed query turns ok false, which leads to the
            // message and the emptied list at the end of Load.
            if (ok && (ok = Exec(q, sql, {}, &error))) {
                while (q.next()) {
                    // The row has six cells from the start, so a column this type does not supply
                    // stays empty and the later ones keep the places Click reads.
                    QStringList row(6);
                    row[0] = Text(q, QStringLiteral("sysprimarykey"));
                    row[1] = Text(q, QStringLiteral("samplenum"));
                    if (!grade.isEmpty())
                        row[2] = Text(q, QStringLiteral("grade"));
                    if (name == kConcrete) {
                        row[3] = Text(q, QStringLiteral("yqlq"));
                        // The statement selects no specimen count for these types, so it is fixed
                        // by the test: 3 for concrete and mortar flexure, 6 for mortar
                        // compression.
                        row[4] = QStringLiteral("3");
                        // The multiplication sign becomes an asterisk, so "100×100×100" is listed,
                        // and later stored with the group, as "100*100*100".
                        row[5] = Text(q, QStringLiteral("chicun")).replace(QStringLiteral("×"), QStringLiteral("*"));
                    } else if (name == kMortarPress || name == kMortarFlex) {
                        // Mortar rows carry a date instead of an age, so the age is worked out at
                        // the moment the list is read.
                        row[3] = AgeOf(q.value(QStringLiteral("chx_date")));
                        row[4] = name == kMortarPress ? QStringLiteral("6") : QStringLiteral("3");
                    }
                    l.rows << row;
                }
            }
        } else if (ok) {
            // Here the key is the last column and column 0 only a running number, whereas the list
            // above has the key in column 0. The number is in column 1 in both.
            l.headers = {QStringLiteral("序号"), QStringLiteral("样品编号"), QStringLiteral("直径"), QStringLiteral("数量"),
                         QStringLiteral("主键")};
            const QString table = KnownTableName(db, GetQNRSTableName(name));
            // For these types the statement does not select da. The diameter cell stays empty,
            // which makes Click leave the form's diameter as it is.
            const bool carbon = name.contains(QStringLiteral("碳素结构钢"));
            QSqlQuery q(db);
            // With no table the query is skipped and error stays empty, so the message below is
            // shown without a reason line.
            ok = !table.isEmpty() &&
                 Exec(q,
                      (carbon ? QStringLiteral("Select Sysprimarykey, Samplenum, sampleamount from ")
                              : QStringLiteral("Select Sysprimarykey, Samplenum, da, sampleamount from ")) +
                          Quoted(db, table) + QStringLiteral(" where SubString(SampleDisposephase,3,1) = '0'"),
                      {}, &error);
            while (ok && q.next())
                l.rows << QStringList{QString::number(l.rows.size() + 1), Text(q, QStringLiteral("Samplenum")),
                                      carbon ? QString() : Text(q, QStringLiteral("da")),
                                      Text(q, QStringLiteral("sampleamount")), Text(q, QStringLiteral("Sysprimarykey"))};
        }
        if (!ok) {
            Prompt()->SetTitleStr(kTipCaption, NumbersNotReadText(error, QStringLiteral("请检查服务器是否连接正常。")), 1);
            l.rows.clear();
            return;
        }
        l.current = 0;
        Click(l, 0);
    }
    void Click(PlatformGroupList& l, int r) override
    {
        const QString name = CurExpType.ExpName.trimmed();
        // Column 1 holds the number in both lists, so this needs no test on the type. The key and
        // the count do.
        l.form.series = l.Cell(r, 1);
        if (CurExpType.TypeSign1 >= 60) {
            sysP_ = l.Cell(r, 0);
            if (name == kConcrete || name == kMortarPress || name == kMortarFlex) {
                l.form.count = IsIntText(l.Cell(r, 4)) ? l.Cell(r, 4) : QStringLiteral("2");
                // What the group takes from this row only: another row's grade never
                // travels to a group of a different number.
                carriedFor_ = l.Cell(r, 1);
                grade_ = l.Cell(r, 2);
                age_ = l.Cell(r, 3);
                size_ = l.Cell(r, 5);
            }
        } else if (!l.Cell(r, 1).isEmpty()) {
            // An empty cell keeps the diameter already in the form instead of wiping it.
            if (!l.Cell(r, 2).isEmpty())
                l.form.dims[0] = l.Cell(r, 2);
            // A count that is not a whole number is replaced by 2, so the form always gets an
            // integer from a clicked row.
            l.form.count = IsIntText(l.Cell(r, 3)) ? l.Cell(r, 3) : QStringLiteral("2");
            sysP_ = l.Cell(r, 4);
        }
    }
    bool Button(const QString& name, PlatformGroupList& l) override
    {
        // The result is true only when the scan really changed the form. An unknown button, an
        // empty field and a code without a match all give false.
        return name == QStringLiteral("Btn_Read") && ReadScanned(l);
    }
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        NewGroupVariant v = ListVariant();
        v.rememberAsLast = false;
        v.copyFailureInBox = true;
        v.setSysPrimaryKey = true;
        // The key comes from the row last clicked or from a successful scan, whichever happened
        // later, as both write sysP_.
        v.sysPrimaryKey = sysP_;
        const int code = CurExpType.TypeSign1;
        const QString n = l.form.series.trimmed();
        // The extra parameters are written only while the form still shows the number they were
        // read with. If row "A1" was clicked and the operator then typed "A2", the group is
        // created without A1's grade, age and size.
        if ((code == 61 || code == 62 || code == 82) && !carriedFor_.isEmpty() && carriedFor_ == n) {
            // The values are copied so that the lambda owns them and does not depend on this
            // object or on a later click.
            const QString grade = grade_, age = age_, size = size_;
            v.moreGroupParams = [grade, age, size] {
                if (!grade.isEmpty())
                    SetGroupParam(QStringLiteral("强度等级"), grade);
                if (!age.isEmpty())
                    SetGroupParam(QStringLiteral("试件龄期(天)"), age);
                if (!size.isEmpty())
                    SetGroupParam(QStringLiteral("试件规格(mm)"), size);
            };
        }
        return CreateTestGroup(l.form, host, v);
    }

private:
    // Tries the value as a date and time, then as text in the full format, then by its first ten
    // characters as a bare date. When all three fail the age is empty, and Ok then writes no age
    // parameter.
    static QString AgeOf(const QVariant& date)
    {
        QDateTime when = date.toDateTime();
        if (!when.isValid())
            when = QDateTime::fromString(date.toString().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!when.isValid()) {
            const QDate d = QDate::fromString(date.toString().trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                return QString();
            // With only a date known the age is counted from midnight of that day.
            when = QDateTime(d, QTime(0, 0));
        }
        // Whole days of 86400 seconds are counted, not calendar days: 27 hours are 97200 seconds
        // and give 1. A date in the future gives zero or less, which QnrsAgeText turns into "28".
        const qint64 secs = when.secsTo(DbNow());
        return QnrsAgeText(static_cast<int>(secs / 86400));
    }

    // Looks up the code scanned into the number field. On a match with a key the form and sysP_
    // take over that row, and the scanned code in the field is replaced by the sample number.
    bool ReadScanned(PlatformGroupList& l)
    {
        // An empty field would become the bare pattern "%", which fits any row that has a code.
        if (l.form.series.trimmed().isEmpty())
            return false;
        const QString link = ReadLinkPath();
        // The lookup has a connection of its own, so closing it at the end does not touch the link
        // that Load keeps open under kReadLinkName.
        const QString connection = QStringLiteral("QnrsScan");
        QString error;
        QString sql;
        bool changed = false;
        QSqlDatabase db = OpenPlatformDb(link, connection, &error);
        if (db.isOpen()) {
            const QString table = KnownTableName(
                db, plat::IniFile(PzSetIniPath())
                        .readString(QStringLiteral("TestType_CS_QNRS"), CurExpType.ExpName.trimmed(), QStringLiteral("HNKY_CUR")));
            // The escape character named here must be the one QnrsLikePattern puts in front of
            // wildcards; change both together. The statement is run only if the table was found,
            // but its text is also quoted in the error message.
            sql = QStringLiteral("Select Sysprimarykey, Samplenum, da, sampleamount from ") + Quoted(db, table) +
                  QStringLiteral(" where codebar like ? escape '!' and SubString(SampleDisposephase,3,1) = '0'");
            QSqlQuery q(db);
            if (!table.isEmpty() && Exec(q, sql, {QnrsLikePattern(l.form.series)}, &error)) {
                // Only the first matching row is used. Without a match the form keeps what it had.
                if (q.next()) {
                    const QString key = Text(q, QStringLiteral("Sysprimarykey"));
                    // Without a key the row is refused before anything is assigned, so the form,
                    // sysP_ and the carried values stay together as they were.
                    if (key.isEmpty()) {
                        Prompt()->PlainMessage(QStringLiteral("提示"),
                                               QStringLiteral("该编号的主键读取错误，请检查扫描的编号在服务器上是否存在。"));
                    } else {
                        sysP_ = key;
                        l.form.series = Text(q, QStringLiteral("Samplenum"));
                        l.form.count = Text(q, QStringLiteral("sampleamount"));
                        l.form.dims[0] = Text(q, QStringLiteral("da"));
                        // Grade, age and size belong to the clicked row, not to the scanned one.
                        // Emptying the number they were read for stops Ok from writing them, even
                        // if the scan found that same number.
                        carriedFor_.clear();
                        changed = true;
                    }
                }
            } else {
                db = QSqlDatabase();
                // A missing table produces no database error, so a word is put in its place: the
                // message below appears only when error is not empty.
                error = error.isEmpty() ? QStringLiteral("table") : error;
            }
        }
        // Also reached when the connection could not be opened. The SQL part of the message is
        // then empty, because no statement had been built yet.
        if (!error.isEmpty())
            Prompt()->PlainMessage(QStringLiteral("连接异常"),
                                   QStringLiteral("请检查") + link + QStringLiteral("设置是否正常。\nSQL:") + sql +
                                       QStringLiteral("\n") + error);
        ClosePlatformDb(connection);
        return changed;
    }

    QString sysP_, carriedFor_, grade_, age_, size_;
};

// ---------------------------------------------------------------- RQTN

class RqtnSource : public PlatformGroupSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetSeriesID_RQTN"); }
    void Load(PlatformGroupList& l) override
    {
        l.form = InitNewGroupForm();
        l.form.series.clear();
        // Number and count are fixed by the commission row, so the operator picks a row and does
        // not type them.
        l.seriesEditable = false;
        l.countEditable = false;
        l.headers = {QStringLiteral("序号"),     QStringLiteral("委托编号"), QStringLiteral("委托单位"),
                     QStringLiteral("公称直径"), QStringLiteral("项目名称"), QStringLiteral("试样数量")};
        QString error;
        QSqlDatabase db = OpenPlatformDb(UploadSet.DBPath, kPlatformFile, &error);
        QSqlQuery q(db);
        // Listed are the rows of this laboratory and this report class whose state is empty, '0'
        // or null. The two bound values must stay in the order of the question marks: class code
        // first, laboratory number second.
        if (!db.isOpen() ||
            !Exec(q,
                  QStringLiteral("select * from WTD where ((试验状态 = '') or (试验状态 = '0') or (试验状态 is Null)) \n"
                                 "and (试验报告类别编码 = ?) and (试验室编号 = ?) "),
                  {GetJSCLCode(), UploadSet.ClientID.trimmed()}, &error)) {
            Prompt()->PlainMessage(QStringLiteral("发生错误"),
                                   QStringLiteral("读取data.dll数据库错误！\r解决方法：请检查是否正确设置collect.dll路径。"));
            ClosePlatformDb(kPlatformFile);
            return;
        }
        while (q.next()) {
            // The nominal diameter is cut to a whole number, so "25.4" is listed as "25". A value
            // that cannot be read is listed as "0", and the PositiveNumber tests keep such a cell
            // from being used as the diameter.
            const auto d = plat::ParseReal(Text(q, QStringLiteral("F_GCZJ")));
            l.rows << QStringList{QString::number(l.rows.size() + 1), Text(q, QStringLiteral("委托编号")),
                                  Text(q, QStringLiteral("委托单位")),
                                  d ? QString::number(static_cast<long long>(*d)) : QStringLiteral("0"),
                                  Text(q, QStringLiteral("项目名称")), Text(q, QStringLiteral("试样数量"))};
        }
        // The result is released before the connection under it is closed.
        q.finish();
        ClosePlatformDb(kPlatformFile);
        if (l.rows.isEmpty())
            return;
        l.current = 0;
        l.form.series = l.Cell(0, 1);
        if (PositiveNumber(l.Cell(0, 3)))
            l.form.dims[0] = l.Cell(0, 3);
        l.form.count = l.Cell(0, 5);
    }
    void Click(PlatformGroupList& l, int r) override
    {
        // A line without a number changes nothing, so the form keeps the row chosen before.
        if (l.Cell(r, 1).isEmpty())
            return;
        l.form.series = l.Cell(r, 1);
        if (PositiveNumber(l.Cell(r, 3)))
            l.form.dims[0] = l.Cell(r, 3);
        // A clicked row without a count is taken as 3 specimens.
        l.form.count = l.Cell(r, 5).isEmpty() ? QStringLiteral("3") : l.Cell(r, 5);
    }
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        NewGroupVariant v = ListVariant();
        v.rememberAsLast = false;
        // The group's number is taken from the commission number in column 1, so the label calls
        // it that.
        v.rootLabel = QStringLiteral("委托编号：");
        v.grids = NewGroupVariant::Grids::UserAndResult;
        return CreateTestGroup(l.form, host, v);
    }
};

// ---------------------------------------------------------------- LMPV

class LmpvSource : public NumberColumnSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetSeriesID_LMPV"); }
    void Load(PlatformGroupList& l) override
    {
        l.form = InitNewGroupForm();
        l.seriesEditable = false;
        l.headers = {QStringLiteral("序号"), QStringLiteral("试验组号"), QStringLiteral("委托编号"),
                     QStringLiteral("采集编号"), QStringLiteral("试验类型")};
        QString error;
        // This link is left open after the read, and LinkDb returns it again the next time the
        // dialog is loaded.
        QSqlDatabase db = LinkDb(kUploadLinkName, UploadLinkPath(), &error);
        QSqlQuery q(db);
        // Without DM_xov the code is empty, and the query then asks for tasks whose F_RTCODE is
        // empty.
        const QString code = DM_xov ? DM_xov->GetTestTypeSign(CurExpType.ExpName).trimmed() : QString();
        if (!db.isOpen() ||
            !Exec(q, QStringLiteral("Select * from W_Pirle_XF where IS_TEST = 0 and F_RTCODE = ?"), {code}, &error)) {
            Prompt()->SetTitleStr(
                kTipCaption,
                NumbersNotReadText(error, QStringLiteral("请检查服务器是否连接正常或者表W_Pirle_XF是否正常。")), 1);
            // No task was read: no number of the form may become a group the platform
            // does not know.
            l.form.series.clear();
            return;
        }
        while (q.next()) {
            // The platform gives only a code. PlatformTestCodes holds "code=name" entries, and the
            // first one whose code matches supplies the name to show; without a match the cell is
            // left empty.
            const QString rtcode = Text(q, QStringLiteral("F_RTCODE"));
            QString testName;
            for (const QString& e : PlatformTestCodes)
                if (e.section(QLatin1Char('='), 0, 0).trimmed() == rtcode) {
                    // Takes everything after the first "=", so a name may contain that sign
                    // itself: "05=a=b" gives "a=b".
                    testName = e.section(QLatin1Char('='), 1).trimmed();
                    break;
                }
            l.rows << QStringList{QString::number(l.rows.size() + 1), Text(q, QStringLiteral("F_SJBH")),
                                  Text(q, QStringLiteral("F_WTBH")), Text(q, QStringLiteral("F_CJBH")), testName};
        }
        l.form.series = l.Cell(0, 1);
        // -1 marks that no row is selected when the platform has no open task of this type.
        l.current = l.rows.isEmpty() ? -1 : 0;
    }
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        NewGroupVariant v = ListVariant();
        v.askBeforeReopen = true;
        v.rememberAsLast = true;
        v.sgEditSign = true;
        v.presetStepOne = true;
        v.nextIndex = NewGroupVariant::NextIndex::TwoWhenSeveral;
        v.grids = NewGroupVariant::Grids::UserAndResult;
        return CreateTestGroup(l.form, host, v);
    }
};

// ---------------------------------------------------------------- JQ

class JqSource : public PlatformGroupSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetSeriesID_JQ"); }
    QList<QPair<QString, QString>> Buttons() const override
    {
        return {{QStringLiteral("Btn_ref"), QStringLiteral("刷新")}};
    }
    // Only the form is prepared here. The reading is done in Show, which the refresh button can
    // then run again by itself.
    void Load(PlatformGroupList& l) override
    {
        l.form = InitNewGroupForm();
        l.seriesEditable = false;
        l.countEditable = false;
    }
    void Show(PlatformGroupList& l) override
    {
        ShapeParamList.clear();
        // The last column has no title. It carries the date only so that Click can find it in the
        // row.
        l.headers = {QStringLiteral("序号"),     QStringLiteral("委托编号"), QStringLiteral("试件个数"),
                     QStringLiteral("直径"),     QStringLiteral("项目编号"), QStringLiteral("试验编号"),
                     QStringLiteral("试验名称"), QString()};
        l.rows.clear();
        l.current = -1;
        // Round is the one shape on offer, so the first size of the form is a diameter here and
        // takes the row's size cell.
        l.form.shapes = {QStringLiteral("圆形")};
        l.form.shapeIndex = 0;
        l.form.passage = QStringLiteral("位移");
        QString error;
        QSqlDatabase db = OpenPlatformDb(UploadSet.DataBasePath, kPlatformFile, &error);
        QSqlQuery q(db);
        // A failed read does not return here. It goes on to close the connection and then through
        // the branch for an empty list, which resets the form and the shared Jq values.
        if (!db.isOpen() || !Exec(q, QStringLiteral("select * from sys_testnum order by Id"), {}, &error)) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("读取平台数据库错误：") + error, 1);
        } else {
            while (q.next()) {
                // A date that can be read is stored in the form DbDateText gives it; anything else
                // is kept as the platform's own text rather than lost.
                const QDateTime at = q.value(QStringLiteral("zjdate")).toDateTime();
                l.rows << QStringList{QString::number(l.rows.size() + 2), Text(q, QStringLiteral("synum")),
                                      CountText(Text(q, QStringLiteral("testCount"))),
                                      Text(q, QStringLiteral("size")), Text(q, QStringLiteral("ItemId")),
                                      Text(q, QStringLiteral("modelId")), Text(q, QStringLiteral("modelName")),
                                      at.isValid() ? DbDateText(at) : Text(q, QStringLiteral("zjdate"))};
            }
        }
        q.finish();
        ClosePlatformDb(kPlatformFile);
        if (l.rows.isEmpty()) {
            l.form.series.clear();
            l.form.count = QStringLiteral("3");
            l.form.dims[0] = QStringLiteral("12");
            // These are shared variables that outlive the dialog. They are emptied so that the
            // identifiers of a row chosen earlier cannot be taken for those of a group made
            // without a platform row.
            JqItemId.clear();
            JqModelId.clear();
            JqModelName.clear();
            JqMakeDate.clear();
            return;
        }
        l.current = 0;
        Click(l, 0);
    }
    void Click(PlatformGroupList& l, int r) override
    {
        if (l.Cell(r, 1).isEmpty())
            return;
        l.form.series = l.Cell(r, 1);
        l.form.count = l.Cell(r, 2);
        l.form.dims[0] = l.Cell(r, 3);
        // The cells the form has no field for go to the shared variables. They are set together
        // with the number, so they belong to the same row.
        JqItemId = l.Cell(r, 4);
        JqModelId = l.Cell(r, 5);
        JqModelName = l.Cell(r, 6);
        JqMakeDate = l.Cell(r, 7);
    }
    bool Button(const QString& name, PlatformGroupList& l) override
    {
        if (name != QStringLiteral("Btn_ref"))
            return false;
        // The list is read anew and its first row selected, so the row chosen before the refresh
        // is not kept.
        Show(l);
        return true;
    }
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        NewGroupVariant v = ListVariant();
        v.rememberAsLast = false;
        v.grids = NewGroupVariant::Grids::UserAndResult;
        return CreateTestGroup(l.form, host, v);
    }
};

// ---------------------------------------------------------------- RWPZ

class RwpzSource : public PlatformGroupSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetSeriesID_RWPZ"); }
    QList<QPair<QString, QString>> Buttons() const override
    {
        return {{QStringLiteral("Btn_refresh"), QStringLiteral("刷新")}};
    }
    void Load(PlatformGroupList& l) override
    {
        l.form = InitNewGroupForm();
        l.form.series.clear();
        l.form.count = QStringLiteral("0");
        l.seriesEditable = false;
        l.headers = {QStringLiteral("序号"),     QStringLiteral("试验编号"),   QStringLiteral("试验次数"),
                     QStringLiteral("原始标距"), QStringLiteral("引伸计标距"), QStringLiteral("试样直径"),
                     QStringLiteral("试样边长"), QStringLiteral("试样外径"),   QStringLiteral("试样壁厚"),
                     QStringLiteral("试样面积")};
        l.form.shapes = {QStringLiteral("不规则"), QStringLiteral("圆形"), QStringLiteral("矩形"), QStringLiteral("管段")};
        // These defaults hold until a row is clicked. Ok writes whatever the two variables
        // contain, so they need a value even if the platform lists no test.
        RwpzGaugeLength = QStringLiteral("200");
        RwpzExtGaugeLength = QStringLiteral("100");
        // The platform's program writes the pending tests; a failed start is told and
        // the dialog lists what the database holds.
        const int started = StartPlatformProgram(UploadSet.GetIDPath);
        // As with ShellExecute, a value up to 32 is an error code and a larger one means the
        // program was started. The pause after a successful start gives it time to write its tests
        // before they are read.
        if (started <= 32)
            Prompt()->SetTitleStr(kTipCaption, plat::ShellErrorText(started), 1);
        else
            plat::PumpWait(21 * 50);
    }
    void Show(PlatformGroupList& l) override
    {
        l.rows.clear();
        l.current = -1;
        QString error;
        QSqlDatabase db = OpenPlatformDb(UploadSet.DataBasePath, kPlatformFile, &error);
        QSqlQuery q(db);
        // A database that does not open, a query that fails and an item name the platform does not
        // know all end in the same message. Past this test q stands on the item's row.
        if (!db.isOpen() ||
            !Exec(q, QStringLiteral("select * from TestItem where ItemName = ?"), {CurExpType.ExpName}, &error) ||
            !q.next()) {
            q.finish();
            ClosePlatformDb(kPlatformFile);
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("试验编号错误"), 1);
            return;
        }
        // Must be read before the next Exec, which reuses q and so replaces this row. The code is
        // also the value that query is bound to.
        RwpzItemCode = Text(q, QStringLiteral("ItemCode"));
        RwpzItemTable = Text(q, QStringLiteral("ItemTable"));
        if (Exec(q,
                 QStringLiteral("select distinct TestNo, TestCount, OrgGaugeLength, ExtGaugeLength, Dia, Border, OutDia, "
                                "InnerDia, Area from InputData where TestItem = ? and IsFinished = 0 order by TestNo"),
                 {RwpzItemCode}, &error)) {
            while (q.next()) {
                // The cells follow the order of this column list behind the running number: TestNo
                // is 1, TestCount 2, the gauge lengths 3 and 4, the sizes 5 to 8 and Area 9. Click
                // reads by these positions.
                QStringList row{QString::number(l.rows.size() + 1)};
                for (const char* c : {"TestNo", "TestCount", "OrgGaugeLength", "ExtGaugeLength", "Dia", "Border", "OutDia",
                                      "InnerDia", "Area"})
                    row << Text(q, QString::fromLatin1(c));
                l.rows << row;
            }
        }
        q.finish();
        ClosePlatformDb(kPlatformFile);
        if (!l.rows.isEmpty()) {
            l.current = 0;
            Click(l, 0);
        }
    }
    void Click(PlatformGroupList& l, int r) override
    {
        if (l.Cell(r, 1).isEmpty())
            return;
        l.form.series = l.Cell(r, 1);
        l.form.count = l.Cell(r, 2);
        // The platform names no shape; it follows from which of the four size cells are filled.
        const RwpzShape s = RwpzShapeOf(l.Cell(r, 5), l.Cell(r, 6), l.Cell(r, 7), l.Cell(r, 8));
        // The old sizes are emptied before the shape changes and the row's sizes are set last, so
        // nothing SelectShape does to the sizes can replace them.
        l.form.dims = {QString(), QString(), QString()};
        l.form.SelectShape(s.shape);
        l.form.dims = s.dims;
        RwpzGaugeLength = l.Cell(r, 3);
        RwpzExtGaugeLength = l.Cell(r, 4);
    }
    bool Button(const QString& name, PlatformGroupList& l) override
    {
        if (name != QStringLiteral("Btn_refresh"))
            return false;
        // The old rows are removed before the wait, so the list does not hold outdated tests while
        // the platform gets time to write new ones.
        l.rows.clear();
        plat::PumpWait(21 * 50);
        Show(l);
        return true;
    }
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        NewGroupVariant v = ListVariant();
        v.askBeforeReopen = true;
        v.rememberAsLast = true;
        v.grids = NewGroupVariant::Grids::UserAndResult;
        // The lambda captures nothing and reads both gauge lengths when it runs. It therefore
        // writes the values of the row last clicked.
        v.afterOrigArea = [] {
            SaveStdParamValue(QStringLiteral("无关"), QStringLiteral("原始标距"), RwpzGaugeLength);
            SaveStdParamValue(QStringLiteral("无关"), QStringLiteral("引伸计标距"), RwpzExtGaugeLength);
        };
        return CreateTestGroup(l.form, host, v);
    }
};

// ---------------------------------------------------------------- TORVI

class TorviSource : public PlatformGroupSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetId_TORVI"); }
    QString Caption() const override { return QStringLiteral("获取编号"); }
    QString GridName() const override { return QStringLiteral("SG_ID"); }
    void Load(PlatformGroupList& l) override
    {
        // The dialog shows no form. Ok builds its own one from the cells of the selected row.
        l.formShown = false;
        l.form.count = QStringLiteral("3");
        l.headers = {QStringLiteral("序号"),         QStringLiteral("试验编号"),       QStringLiteral("系统编号"),
                     QStringLiteral("试验项目"),     QStringLiteral("标准试验次数"),   QStringLiteral("当前已试验次数"),
                     QStringLiteral("直径"),         QStringLiteral("原始标距"),       QStringLiteral("面积"),
                     QStringLiteral("规格")};
    }
    void Show(PlatformGroupList& l) override
    {
        l.rows.clear();
        l.current = -1;
        QString error;
        // The link stays open after the list is filled, because Ok queries it again under the same
        // name.
        QSqlDatabase db = LinkDb("TorviTransfer", UploadSet.DataBasePath, &error);
        QSqlQuery q(db);
        if (!db.isOpen() || !Exec(q, QStringLiteral("select * from testnum order by synum"), {}, &error)) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("读取平台数据库错误：") + error, 1);
            return;
        }
        while (q.next()) {
            QStringList row{QString::number(l.rows.size() + 1)};
            // Ok reads the cells by position: synum is 1, keynum 2, xmid 3, testcount 4, size1 6,
            // specgl 7, area 8 and Guige 9. A column added in the middle would shift them.
            for (const char* c : {"synum", "keynum", "xmid", "testcount", "curorder", "size1", "specgl", "area", "Guige"})
                row << Text(q, QString::fromLatin1(c));
            l.rows << row;
        }
        if (!l.rows.isEmpty())
            l.current = 0;
    }
    // There is no form to fill, so a click only remembers the row for Ok.
    void Click(PlatformGroupList& l, int r) override { l.current = r; }
    // Works in three stages: check the row and find its test type, switch the workbench to that
    // type, create the group. The refusals all lie in the first stage, so a refused row leaves the
    // workbench on its present type and the dialog open.
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        const int r = l.current;
        auto refuse = [](const QString& text) {
            Prompt()->SetTitleStr(QStringLiteral("提示"), text, 1);
            return NewGroupResult::StayOpen;
        };
        const QString number = l.Cell(r, 1);
        if (r < 0 || number.isEmpty())
            return refuse(QStringLiteral("请选择一项试验编号！"));
        const int item = FindTorviItem(l.Cell(r, 3));
        if (item < 0)
            return refuse(QStringLiteral("获取试验类型错误，请先在系统设置——上传设置中设置。"));
        // A map entry reads "test name=item ids". The part before the first "=" is the name that
        // ExpTypeList is searched for.
        const QString testName = UploadSet.TorviItemMap[item].section(QLatin1Char('='), 0, 0).trimmed();
        TorviKeynum = l.Cell(r, 2);
        if (TorviKeynum.isEmpty())
            return refuse(QStringLiteral("系统编号不能为空，请确认！"));
        QSqlDatabase db = PlatformDb(kTorviLink);
        QSqlQuery q(db);
        QString error;
        // The row is read again by its key because the list may be older than the database, and
        // because grou_table is not among the listed cells.
        if (!Exec(q, QStringLiteral("select * from testnum where keynum = ?"), {TorviKeynum}, &error))
            return refuse(QStringLiteral("读取平台数据库错误：") + error);
        if (!q.next())
            return refuse(QStringLiteral("选择的系统编号不存在，请确认！"));
        TorviXmid = Text(q, QStringLiteral("xmid"));
        TorviGroupTable = Text(q, QStringLiteral("grou_table"));
        TorviSynum = number;
        q.finish();
        if (testName.isEmpty())
            return refuse(QStringLiteral("选择的试验项目不能为空，请确认！"));
        // Only a type that is active and not marked as deleted counts, so a map entry that still
        // names a removed type is refused.
        QSqlQuery t = RunSql(TypeListDbPath(),
                             QStringLiteral("select ExpID, DirName, reserve1 from ExpTypeList where expName = ? and "
                                            "deletesign = 0 and IsActive = 1"),
                             {testName});
        if (!t.next())
            return refuse(QStringLiteral("选择的试验项目无效，请确认！"));
        const QString expID = FieldText(t, QStringLiteral("ExpID"));
        const QString dirName = FieldText(t, QStringLiteral("DirName")).trimmed();
        // An unreadable code becomes 0. It is needed here because the checks below run before the
        // new type is loaded and cannot take the code from CurExpType.
        const int testCode = plat::StrToIntDef(FieldText(t, QStringLiteral("reserve1")), 0);
        t.finish();

        // The group must be possible before the workbench changes its type: a number,
        // count and sizes the procedure takes and the type's empty group database.
        const QString count = l.Cell(r, 4);
        const QString dia = l.Cell(r, 6);
        // Three cases follow from the size cell. "16" means a round specimen of that diameter;
        // "100*100" is no number and means an irregular one that uses the row's area; an empty
        // cell also gives the irregular shape, but the size check and the area calculation are
        // skipped.
        const bool diaNumber = plat::IsReal(dia);
        const QString shape = diaNumber ? QStringLiteral("圆形") : QStringLiteral("不规则");
        const QString gauge = l.Cell(r, 7), area = l.Cell(r, 8), taskText = l.Cell(r, 9);
        if (PlatformNumberRefused(number))
            return refuse(PlatformNumberRefusal());
        if (const QString why = SpecimenCountRefusal(count); !why.isEmpty())
            return refuse(why);
        // The area comes from the row only where it has a diameter (a number, or a
        // size text that leaves the row's area as the irregular shape's).
        if (!dia.isEmpty() && ShapePanelShown(testCode))
            if (const QString why = SpecimenSizeRefusal(shape, {diaNumber ? dia : area, QString(), QString()},
                                                        ExpParamDbPath(dirName));
                !why.isEmpty())
                return refuse(why);
        if (!QFile::exists(TypeParamFolder(dirName) + QStringLiteral("ExpResult.mdb")))
            return refuse(QStringLiteral("平台的试验编号【") + number + QStringLiteral("】不能建立试验组，请确认！"));

        // The type is loaded and opened before the workbench is rebuilt. Everything below counts
        // on this having happened, as CurExpParamIniPath and CurExpType must refer to the new
        // type, not to the one the dialog was opened from.
        LoadExpTypeRow(expID);
        OpenExpType();
        LoadModuleInfo();
        host.ReopenWorkbench();

        NewGroupForm f;
        f.series = number;
        f.count = count;
        // The shape derived from the row is the only entry, so index 0 selects it.
        f.shapes = {shape};
        f.shapeIndex = 0;
        f.passage = plat::IniFile(CurExpParamIniPath()).readString(QStringLiteral("BaseParam"), QStringLiteral("Passage"),
                                                                    QStringLiteral("位移"));
        // The default given to readString covers a missing key; this covers a key that is present
        // but empty.
        if (f.passage.isEmpty())
            f.passage = QStringLiteral("位移");
        NewGroupVariant v = ListVariant();
        v.rememberAsLast = true;
        v.remember = NewGroupVariant::Remember::CountOnly;
        v.enableStart = false;
        v.grids = NewGroupVariant::Grids::UserAndResult;
        // Writes the platform's identifiers of this task next to the last number. They come from
        // the shared Torvi variables that the checks above have filled.
        v.lastSeriesKeys = [](plat::IniFile& ini) {
            ini.writeString(QStringLiteral("LastSeries"), QStringLiteral("keynum"), TorviKeynum);
            ini.writeString(QStringLiteral("LastSeries"), QStringLiteral("xmid"), TorviXmid);
            ini.writeString(QStringLiteral("LastSeries"), QStringLiteral("grou_table"), TorviGroupTable);
        };
        // The row's values are captured by copy because they are locals of this call. For an
        // irregular specimen the diameter is passed empty, and the area from the row describes it.
        v.origArea = [shape, dia, diaNumber, gauge, area] {
            if (!dia.isEmpty())
                CalcOrigArea2(shape, diaNumber ? dia : QString(), QString(), QString(), gauge, area);
        };
        // CurExpType already describes the new type here. The size text is split into grade and
        // age only for codes above 60; for other types it is not used.
        if (CurExpType.TypeSign1 > 60 && !taskText.isEmpty())
            v.moreGroupParams = [taskText] {
                QString grade, age;
                TorviGradeAndAge(taskText, grade, age);
                if (!grade.isEmpty())
                    SetGroupParam(QStringLiteral("强度等级"), grade);
                if (!age.isEmpty())
                    SetGroupParam(QStringLiteral("试件龄期(天)"), age);
            };
        return CreateTestGroup(f, host, v);
    }
};

} // namespace

// Rounds elapsed days to a standard test age. Day 2 counts as 3, day 4 as 5, and days 6 to 8 as 7.
QString QnrsAgeText(int d)
{
    if (d == 1)
        return QStringLiteral("1");
    if (d == 2 || d == 3)
        return QStringLiteral("3");
    if (d == 4 || d == 5)
        return QStringLiteral("5");
    if (d >= 6 && d <= 8)
        return QStringLiteral("7");
    // Takes all that is left: 9 days and more, but also 0 and negative values, so a specimen made
    // today is shown with 28.
    return QStringLiteral("28");
}

// Turns a scanned code into a LIKE pattern that matches codes beginning with it. "A_1|x" is cut at
// the bar to "A_1", escaped to "A!_1" and ends up as "A!_1%".
QString QnrsLikePattern(const QString& scanned)
{
    QString code = scanned.trimmed();
    const int bar = code.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        code = code.left(bar);
    // "!" escapes alike in SQLite and in MariaDB, where a backslash in a literal is
    // an escape of its own.
    code.replace(QLatin1Char('!'), QStringLiteral("!!"));
    // The wildcards come after the "!" itself. In the other order "%" would first become "!%" and
    // then "!!%", which means a plain "!" followed by a live wildcard.
    code.replace(QLatin1Char('%'), QStringLiteral("!%"));
    code.replace(QLatin1Char('_'), QStringLiteral("!_"));
    return code + QLatin1Char('%');
}

// The first filled size decides, in the order diameter, border, tube, so a row with both a
// diameter and a border is round. A tube needs both of its diameters.
RwpzShape RwpzShapeOf(const QString& dia, const QString& border, const QString& outDia, const QString& innerDia)
{
    RwpzShape s;
    if (PositiveNumber(dia)) {
        s.shape = QStringLiteral("圆形");
        s.dims[0] = dia.trimmed();
    } else if (PositiveNumber(border)) {
        s.shape = QStringLiteral("矩形");
        // The platform gives one side length, so the rectangle is a square: a border of "10" gives
        // 10 by 10.
        s.dims[0] = s.dims[1] = border.trimmed();
    } else if (PositiveNumber(outDia) && PositiveNumber(innerDia)) {
        s.shape = QStringLiteral("管段");
        s.dims[0] = innerDia.trimmed();
        s.dims[1] = outDia.trimmed();
    } else {
        // With no usable size the shape is still round, and the diameter text is passed on as it
        // is, even if empty or "0".
        s.shape = QStringLiteral("圆形");
        s.dims[0] = dia.trimmed();
    }
    return s;
}

// Grade is the first part of the text and age the third: "C30/P6/28天" gives "C30" and "28". With
// only two parts, as in "C30/P6", the age stays empty, and text without a slash is all grade.
void TorviGradeAndAge(const QString& taskText, QString& grade, QString& age)
{
    // Both results are emptied first, so a caller never sees a value from before the call and can
    // test each for being empty.
    grade.clear();
    age.clear();
    const QString s = taskText.trimmed();
    if (!s.contains(QLatin1Char('/'))) {
        grade = s;
        return;
    }
    const QStringList parts = s.split(QLatin1Char('/'));
    grade = parts[0].trimmed();
    if (parts.size() > 2) {
        const int day = parts[2].indexOf(QStringLiteral("天"));
        // The third part counts as an age only if it has the day sign. What follows the sign is
        // dropped.
        if (day >= 0)
            age = parts[2].left(day).trimmed();
    }
}

// Returns the position of the entry in TorviItemMap, or -1 when the id is empty or no entry has
// it. Ok uses the position directly as an index.
int FindTorviItem(const QString& itemId)
{
    const QString id = itemId.trimmed();
    if (id.isEmpty())
        return -1;
    int found = -1;
    for (int i = 0; i < UploadSet.TorviItemMap.size(); ++i) {
        const QString ids = UploadSet.TorviItemMap[i].section(QLatin1Char('='), 1);
        // Ids are separated by slashes or blanks and compared whole, so "12" is not found in
        // "120/121". The loop does not stop at a hit: when several entries list the same id, the
        // last one wins.
        if (ids.split(QRegularExpression(QStringLiteral("[/\\s]+")), Qt::SkipEmptyParts).contains(id))
            found = i;
    }
    return found;
}

// The source classes sit in an unnamed namespace, so other files can create them only through
// these functions. The caller owns the object it gets.
std::unique_ptr<PlatformGroupSource> MakeQnrsSource() { return std::make_unique<QnrsSource>(); }
std::unique_ptr<PlatformGroupSource> MakeRqtnSource() { return std::make_unique<RqtnSource>(); }
std::unique_ptr<PlatformGroupSource> MakeLmpvSource() { return std::make_unique<LmpvSource>(); }
std::unique_ptr<PlatformGroupSource> MakeJqSource() { return std::make_unique<JqSource>(); }
std::unique_ptr<PlatformGroupSource> MakeRwpzSource() { return std::make_unique<RwpzSource>(); }
std::unique_ptr<PlatformGroupSource> MakeTorviSource() { return std::make_unique<TorviSource>(); }
