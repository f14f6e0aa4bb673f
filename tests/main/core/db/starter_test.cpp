// The starter installation: users, settings rows, live value channels and a
// catalogue whose types open and whose parameter tables hang together.
#include "installation_fixture.h"

#include <QSet>
#include <QSqlQuery>

#include "main/core/exptype.h"
#include "main/core/password.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"

namespace {

class StarterTest : public InstallationTest {};

TEST_F(StarterTest, UsersOfEachRoleWithTheirDocumentedPasswords)
{
    const QString db = PathInfo.sDBPath + "SystemInfo.mdb";
    const struct {
        const char* name;
        const char* password;
        int role;
    } users[] = {{"tester", "111111", 1}, {"admin", "999999", 9}, {"service", "101010", 10}};
    for (const auto& u : users) {
        QSqlQuery q = RunSql(db, "select password, RoleID from userinfo where UserName = ?", {u.name});
        // An assertion that ends the test, because the values below can only be read from a query
        // standing on a row.
        ASSERT_TRUE(q.next()) << u.name;
        const QString stored = q.value(0).toString();
        // A password stored in clear fails here. The digest is salted, so it can't be compared
        // with a fixed text and goes through VerifyPassword instead.
        EXPECT_TRUE(IsPasswordHash(stored)) << u.name;
        EXPECT_TRUE(VerifyPassword(u.password, stored)) << u.name;
        EXPECT_EQ(q.value(1).toInt(), u.role);
    }
    // the remembered login's rows exist before the first login
    EXPECT_EQ(Count(db, "select count(*) from SystemSet where SetName in ('LoginUser', 'Password', 'RemPassword')"), 3);
    EXPECT_EQ(Value(db, "select SetValue from SystemSet where SetName = 'RemPassword'"), "0");
}

TEST_F(StarterTest, LiveValueChannelsFitTheFrameRow)
{
    const QString db = PathInfo.sDBPath + "SystemInfo.mdb";
    for (const char* ch : {"Uiyali", "Uiweiyi", "Uiyinshen", "Uiyinshen2"})
        EXPECT_EQ(Count(db, "select count(*) from UIParam where UI_CtrlName = ?", {ch}), 1) << ch;
    // Only rows with a ShowIndex above 0 count as shown; the four channels above must exist but
    // may have any index.
    const int shown = Count(db, "select count(*) from UIParam where ShowIndex > 0");
    EXPECT_GE(shown, 1);
    EXPECT_LE(shown, 8);
    // No two shown channels share a place: indexes 1, 2, 2 would give three rows but two distinct
    // values, and fail.
    EXPECT_EQ(Count(db, "select count(distinct ShowIndex) from UIParam where ShowIndex > 0"), shown);
}

// Every starter type opens, with its code, rules, templates and settings file.
TEST_F(StarterTest, EveryTypeOpens)
{
    struct Expect {
        int code;
        const char* kind;
    };
    // The column order fixes the indexes used below: r[0] is the id, r[1] the name, r[2] the test
    // code, r[3] the kind, r[4] the folder and r[5] the default template.
    QSqlQuery types = RunSql(TypeListDbPath(), "select ExpID, ExpName, reserve1, TypeName, DirName, moduleName "
                                               "from ExpTypeList order by showOrder");
    std::vector<QStringList> rows;
    while (types.next())
        rows.push_back({types.value(0).toString(), types.value(1).toString(), types.value(2).toString(),
                        types.value(3).toString(), types.value(4).toString(), types.value(5).toString()});
    // The rows are copied out and the query is released before the loop, so no cursor stays active
    // on the type list while types are opened.
    types.finish();
    QSet<int> codes;
    for (const QStringList& r : rows) {
        SCOPED_TRACE(r[1].toStdString());
        // The id is the only input set here; the checks that follow compare what OpenExpType
        // leaves in the globals with the catalogue row.
        CurExpType.ExpID = r[0];
        OpenExpType();
        EXPECT_EQ(CurExpType.ExpName, r[1]);
        EXPECT_EQ(CurExpType.TypeSign1, r[2].toInt());
        EXPECT_EQ(CurExpType.ExpType, r[3]);
        EXPECT_EQ(CurExpType.DirName, r[4]);
        EXPECT_EQ(TypeDb.ExpParam, ExpParamDbPath(r[4]));
        EXPECT_FALSE(CurExpType.lModifyList.empty());
        // a fresh type has no group
        EXPECT_TRUE(CurSeries.SeriesID.isEmpty());
        // With no group the count is -1, which keeps this state apart from a count of 0.
        EXPECT_EQ(CurSeries.SampleCount, -1);
        // its default template exists and its settings file names the type
        bool found = false;
        // The "=" belongs to the match: without it a template "HRB400" would also be found in an
        // entry starting with "HRB400E=".
        for (const QString& e : ModuleList)
            found = found || e.startsWith(r[5] + "=");
        EXPECT_TRUE(found) << r[5].toStdString();
        // Built after OpenExpType, since the path is that of the current type.
        plat::IniFile ini(CurExpParamIniPath());
        EXPECT_EQ(ini.readString("BaseParam", "ExpID"), r[0]);
        EXPECT_EQ(ini.readString("BaseParam", "ExpName"), r[1]);
        EXPECT_EQ(ini.readString("BaseParam", "DefModule"), r[5]);
        EXPECT_EQ(ini.readString("BaseParam", "expType"), r[3]);
        // Collected for the check after the loop, which also fails on an empty catalogue, where
        // the loop itself would check nothing.
        codes << CurExpType.TypeSign1;
    }
    // metal tensile, concrete compression, mortar compression, flexure of both
    for (int c : {1, 61, 62, 63, 81, 82})
        EXPECT_TRUE(codes.contains(c)) << c;
}

// Every operand of every formula names a row of the same type for the row's shape.
TEST_F(StarterTest, FormulasReferToExistingParameters)
{
    QSqlQuery types = RunSql(TypeListDbPath(), "select DirName from ExpTypeList");
    QStringList dirs;
    while (types.next())
        dirs << types.value(0).toString();
    types.finish();
    for (const QString& dir : dirs) {
        const QString db = ExpParamDbPath(dir);
        QSqlQuery q = RunSql(db, "select ParamName, Shape, ParamSubType1, ParamSubvalue1, ParamSubType2, ParamSubvalue2, "
                                 "ParamSymbol from Exp_Std_Params");
        while (q.next()) {
            const QString shape = q.value(1).toString();
            // The two operands lie in neighbouring column pairs: op 0 reads columns 2 and 3, op 1
            // reads 4 and 5.
            for (int op = 0; op < 2; ++op) {
                const QString type = q.value(2 + 2 * op).toString();
                const QString name = q.value(3 + 2 * op).toString();
                // Without an operator the row takes its first operand alone, so whatever the
                // second pair holds is not checked.
                if (op == 1 && q.value(6).toString().isEmpty())
                    continue;
                // These kinds name no other row: an input is typed in, and a constant carries its
                // number in the operand itself.
                if (type.isEmpty() || type == "输入参数" || type == "常量参数")
                    continue;
                // A row for 圆形 may use operands of 圆形 or 无关 but not of 矩形, while a row for 无关 can
                // rely only on 无关 rows.
                EXPECT_GE(Count(db, "select count(*) from Exp_Std_Params where ParamType = ? and ParamName = ? "
                                    "and (Shape = ? or Shape = '无关')",
                                {type, name, shape}),
                          1)
                    << dir.toStdString() << ": " << q.value(0).toString().toStdString() << " -> "
                    << type.toStdString() << "/" << name.toStdString();
            }
        }
    }
}

TEST_F(StarterTest, RebarShapesAreOfferedAndDescribed)
{
    OpenType(kRebarID);
    plat::IniFile ini(CurExpParamIniPath());
    const QStringList shapes = ini.readSection("ShapeParam");
    // An empty list would let the loop below pass without checking a single shape.
    ASSERT_FALSE(shapes.isEmpty());
    for (const QString& s : shapes) {
        EXPECT_EQ(Count(TypeDb.ExpParam, "select count(*) from shapeInfo where shapeName = ?", {s}), 1) << s.toStdString();
        // Declared inside the loop, so each shape is parsed into a new setting and no flag carries
        // over from the one before.
        ShapeSetting setting;
        StrToChartParam(ini.readString("ShapeParam", s), setting);
        EXPECT_EQ(setting.flag, 1);
        // every shape has its area parameter
        EXPECT_GE(Count(TypeDb.ExpParam, "select count(*) from Exp_Std_Params where ParamName = '原始横截面积' and Shape = ?",
                        {s}),
                  1);
    }
}

} // namespace
