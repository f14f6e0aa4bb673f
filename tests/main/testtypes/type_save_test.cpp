// The save of a test type's parameters, killed at each of its steps in a child
// process: after the next start's check the type's settings file, its template row
// and its catalogue row are all as before the save or all as after it.
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/type_save_journal.h"
#include "main/testtypes/type_save.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "testtypes_home.h"

namespace {

class TypeSaveTest : public TestTypesHome {
protected:
    // What the three stores hold: the settings file's ZeroValue, the template's count
    // and the catalogue's description.
    QStringList Stores()
    {
        const QString zero = plat::IniFile(CurExpParamIniPath()).readString("ExpParam", "ZeroValue");
        const QString count = Value(ExpParamDbPath(CurExpType.DirName),
                                    "select sCount from moduleInfo where moduleName = 'HRB400E'");
        const QString desc = Value(TypeListDbPath(), "select ExpDesc from ExpTypeList where ExpID = ?", {kRebarID});
        plat::CloseAllDatabases();
        return {zero, count, desc};
    }

    TypeSave NewSave() const
    {
        TypeSave s;
        s.iniPath = CurExpParamIniPath();
        s.paramDb = ExpParamDbPath(CurExpType.DirName);
        s.typeListDb = TypeListDbPath();
        s.expID = kRebarID;
        s.expName = QStringLiteral("钢筋原材试验");
        s.typeName = QStringLiteral("拉伸试验");
        s.standard = QStringLiteral("GB/T 228.1-2021");
        s.desc = QStringLiteral("新的描述");
        s.module = QStringLiteral("HRB400E");
        s.sCount = 7;
        s.shape = QStringLiteral("圆形");
        s.dims = {16, 0, 0};
        s.values = {{"ExpParam", "ZeroValue", "123"}};
        return s;
    }

    // Runs the save in a child that kills itself when the step is done; true when
    // it died so.
    bool SaveKilledAfter(const char* step)
    {
        plat::CloseAllDatabases(); // no connection may cross the fork
        const TypeSave s = NewSave();
        const pid_t pid = fork();
        if (pid == 0) {
            QString error;
            SaveTypeParams(s, error, [step](const char* reached) {
                if (qstrcmp(reached, step) == 0)
                    raise(SIGKILL);
            });
            _exit(3); // the step never came
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    QStringList Leftovers() const
    {
        return QDir(TypeParamFolder(CurExpType.DirName)).entryList({"*.saving", "*.commit"}, QDir::Files);
    }
};

TEST_F(TypeSaveTest, AKilledSaveIsFinishedOrDroppedWhole)
{
    OpenType(kRebarID);
    const QStringList before = Stores();
    const QStringList after{"123", "7", QStringLiteral("新的描述")};
    ASSERT_NE(before, after);
    const struct {
        const char* step;
        bool made;
    } cases[] = {{"prepared", false}, {"journal", true}, {"templates", true}, {"catalogue", true}, {"settings", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // The type as it was before the save.
        {
            QString error;
            TypeSave old = NewSave();
            old.desc = before[2];
            old.sCount = before[1].toInt();
            old.values = {{"ExpParam", "ZeroValue", before[0]}};
            ASSERT_TRUE(SaveTypeParams(old, error)) << error.toStdString();
            plat::CloseAllDatabases();
        }
        ASSERT_EQ(Stores(), before);
        ASSERT_TRUE(SaveKilledAfter(c.step));
        // The next start of the program finishes what was made and drops the rest.
        FinishInterruptedTypeSaves();
        EXPECT_EQ(Stores(), c.made ? after : before);
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    }
}

TEST_F(TypeSaveTest, TheNextSaveOfTheTypeFinishesAKilledOneFirst)
{
    OpenType(kRebarID);
    ASSERT_TRUE(SaveKilledAfter("templates"));
    EXPECT_EQ(Leftovers().size(), 2) << "the journal and the new file wait";
    TypeSave next = NewSave();
    next.values = {{"ExpParam", "LoadDigit", "4"}};
    next.desc = QStringLiteral("再次保存");
    QString error;
    ASSERT_TRUE(SaveTypeParams(next, error)) << error.toStdString();
    EXPECT_EQ(Stores(), (QStringList{"123", "7", QStringLiteral("再次保存")})) << "the first save is in it";
    EXPECT_EQ(plat::IniFile(CurExpParamIniPath()).readString("ExpParam", "LoadDigit"), "4");
    EXPECT_TRUE(Leftovers().isEmpty());
}

} // namespace
