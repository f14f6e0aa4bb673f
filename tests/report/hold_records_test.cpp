// The records of the starter types that run by their own step programs (a load held,
// displacements read at given loads, a proof load held, the slip of a joint): the
// installation relates each type to its own record, and each field of that record is
// one the type stores, so a group recorded as the program records it fills every
// field and leaves none at "--".
#include <gtest/gtest.h>

#include <QFile>

#include "platform/db.h"
#include "platform/ini.h"
#include "report/database.h"
#include "report/fill.h"
#include "report/template_file.h"
#include "support/starter_home.h"

using namespace rpt;

namespace {

struct HoldRecord {
    const char* type;
    const char* file;
    const char* title;
    std::vector<const char*> results; // the specimen's results its window shows, in the columns' order
    // A group parameter the program renames (a constant-load group switched to a
    // displacement hold holds its total as "定荷总位移(mm)"): the record shows either.
    const char* renamed = "";
    const char* renamedTo = "";
};

const HoldRecord kRecords[] = {
    {"定荷试验", "定荷试验记录.tsr", "定荷试验记录", {"最大力"}, "定荷总载荷(kN)", "定荷总位移(mm)"},
    {"测定位移试验", "测定位移试验记录.tsr", "测定位移试验记录", {"位移值1", "位移值2"}},
    {"持荷试验", "持荷试验记录.tsr", "持荷试验记录", {"最大力"}},
    {"保证载荷试验", "保证载荷试验记录.tsr", "紧固件保证载荷试验记录", {"最大力"}},
    {"抗滑移系数试验", "抗滑移系数试验记录.tsr", "抗滑移系数试验记录", {"滑移载荷"}},
};

class HoldRecordsTest : public StarterHomeTest {
protected:
    void TearDown() override
    {
        CloseAllReadOnly();
        plat::CloseAllDatabases();
        StarterHomeTest::TearDown();
    }
    void Set(const QString& key, const QString& value)
    {
        plat::IniFile(Path("Bin/setup.ini")).writeString("report", key, value);
    }
    // The parameters of the type's starter group template, as a new group stores them.
    QStringList GroupParams(const HoldRecord& r) const
    {
        const QString types = Path(QStringLiteral("Experiments/%1/ExpParam/ExpParam.mdb").arg(QString::fromUtf8(r.type)));
        QSqlQuery q = RunSql(types, "select mParam from moduleInfo order by moduleID");
        EXPECT_TRUE(q.next());
        return q.value(0).toString().split(QStringLiteral("{|}"));
    }
    // A group G1 of two specimens of the record's type: group parameter k holds
    // "1k.5" (`from` stored under the name `to`), result k of specimen i "10k.i".
    void RecordGroup(const HoldRecord& r, const QString& from = {}, const QString& to = {})
    {
        const QString type = QString::fromUtf8(r.type);
        const QString group = Path("Experiments/" + type + "/ExpData/G1.mdb");
        QFile::remove(group);
        ASSERT_TRUE(QFile::copy(Path("Experiments/" + type + "/ExpParam/ExpResult.mdb"), group));
        RunSql(group, "insert into SeriesInfo(seriesID, seriesName, Username, expdate) values(?, ?, ?, ?)",
               {"G1", "G-001", "tester", "2024-03-05 09:00:00"});
        const QStringList params = GroupParams(r);
        for (int k = 0; k < params.size(); ++k)
            RunSql(group, "insert into SeriesParam(SeriesID, pName, pValue, pType) values('G1', ?, ?, ?)",
                   {params[k] == from ? to : params[k], QStringLiteral("1%1.5").arg(k), k});
        RunSql(Path("Bin/database/PrintList.mdb"), "delete from PrintList");
        for (int i = 1; i <= 2; ++i) {
            const QString id = QStringLiteral("S%1").arg(i);
            for (size_t k = 0; k < r.results.size(); ++k)
                RunSql(group,
                       "insert into sampleParam(sampleID, ParamType, ParamName, ParamValue, Shape) "
                       "values(?, '结果参数', ?, ?, '无关')",
                       {id, QString::fromUtf8(r.results[k]), QStringLiteral("10%1.%2").arg(k).arg(i)});
            RunSql(Path("Bin/database/PrintList.mdb"), "insert into PrintList(sampleID, sampleNo) values(?, ?)", {id, i});
        }
        Set("ExpPath", Root() + "/");
        Set("ExpPathName", type);
        Set("SeriesID", "G1");
        Set("ShowType", "2");
        Set("PrintType", "0");
        Set("LastModule", QString::fromUtf8(r.file));
    }
    // The filled text of each data label of the page, by the name it binds (a
    // specimen's label once per specimen, "名称#2" for the second).
    std::map<QString, QString> Fill()
    {
        CloseAllReadOnly();
        plat::CloseAllDatabases();
        m = ReportModel();
        const FillOutcome out = FillForPreview(m, DataModuleCreate(Path("Bin")), [this] { return now_; });
        EXPECT_EQ(out.statusCode, 0) << out.text.toStdString();
        std::map<QString, QString> filled;
        for (int i = 0; i < m.prt_lb_datas.size(); ++i) {
            const QStringList f = splitStr(m.prt_lb_datas.value(i));
            if (f.size() <= 11)
                continue;
            QString name = f[1].mid(1);
            for (int n = 2; filled.count(name); ++n)
                name = f[1].mid(1) + QStringLiteral("#%1").arg(n);
            filled[name] = f[11];
        }
        return filled;
    }

    ReportModel m;
};

} // namespace

TEST_F(HoldRecordsTest, EachTypeIsRelatedToItsOwnRecord)
{
    const plat::IniFile setup(Path("Bin/setup.ini"));
    for (const HoldRecord& r : kRecords) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(setup.readString("ReleReport", QString::fromUtf8(r.type), QString()), QString::fromUtf8(r.file));
        ReportModel t;
        readfile(t, Path(QStringLiteral("Bin/templet/") + QString::fromUtf8(r.file)));
        ASSERT_EQ(t.headlist.size(), 1);
        EXPECT_TRUE(t.headlist.value(0).contains(QString::fromUtf8(r.title)));
        EXPECT_EQ(t.chartslist.size(), 1) << "the curve is part of the record";
    }
}

// Every field filled from the group the type records: the group's programme values,
// each specimen's results in its row; none "--", none left empty but the total a
// constant-load group does not hold in its control mode.
TEST_F(HoldRecordsTest, EveryFieldOfTheRecordIsOneTheTypeStores)
{
    for (const HoldRecord& r : kRecords) {
        std::vector<std::pair<QString, QString>> variants = {{}};
        if (*r.renamed)
            variants.push_back({QString::fromUtf8(r.renamed), QString::fromUtf8(r.renamedTo)});
        for (const auto& [from, to] : variants) {
            SCOPED_TRACE(std::string(r.type) + " " + to.toStdString());
            RecordGroup(r, from, to);
            const std::map<QString, QString> filled = Fill();
            const QStringList params = GroupParams(r);
            // The group's values, each under its name as the group holds it.
            for (int k = 0; k < params.size(); ++k) {
                const QString name = params[k] == from ? to : params[k];
                if (name.startsWith(QStringLiteral("试件")))
                    continue; // each specimen's value: its row's result
                ASSERT_TRUE(filled.count(name)) << name.toStdString() << " is not on the page";
                EXPECT_EQ(filled.at(name), QStringLiteral("1%1.5").arg(k)) << name.toStdString();
            }
            for (int i = 1; i <= 2; ++i) {
                for (size_t k = 0; k < r.results.size(); ++k) {
                    const QString name =
                        QString::fromUtf8(r.results[k]) + (i > 1 ? QStringLiteral("#%1").arg(i) : QString());
                    ASSERT_TRUE(filled.count(name)) << name.toStdString();
                    EXPECT_EQ(filled.at(name), QStringLiteral("10%1.%2").arg(k).arg(i)) << name.toStdString();
                }
            }
            const QString absent = !from.isEmpty() ? from : QString::fromUtf8(r.renamedTo);
            for (const auto& [name, value] : filled) {
                EXPECT_NE(value, "--") << name.toStdString();
                if (name != absent) {
                    EXPECT_FALSE(value.isEmpty()) << name.toStdString();
                }
            }
        }
    }
}
