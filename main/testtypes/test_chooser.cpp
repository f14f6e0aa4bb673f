/*
 * Turns the lists of active and recent test types into four button categories, and carries out a
 * click on one of the buttons. A button carries its type's ID in the hint, and the click finds the
 * type by that ID. The click works through shared state (CurExpType, RunParams, TestChooserShown)
 * and the display table, then has the host refresh itself.
 */
#include "main/testtypes/test_chooser.h"

#include "main/core/dm_xov.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/type_databases.h"
#include "main/testtypes/run_params.h"
#include "main/testtypes/type_config.h"
#include "platform/numtext.h"
#include "platform/paths.h"

namespace {

// An entry reads "ID=details": the text before the first '=' is the ID, the rest is parsed into
// the type's record.
ChooserButton ButtonOf(const QString& entry, int image, QString* kind = nullptr)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    FExpTypeInfo info;
    StrToExpTypeInfo(entry.mid(eq + 1), info);
    if (kind)
        *kind = info.ExpType.trimmed();
    return ChooserButton{info.ExpName, entry.left(eq).trimmed(), image};
}

} // namespace

std::array<ChooserCategory, 4> BuildChooserCategories()
{
    // Both lists must be refreshed before the loops below read them.
    DM_xov->SetExpsList();
    DM_xov->setLastExpsList();
    std::array<ChooserCategory, 4> c;
    c[0].title = QStringLiteral("最近试验");
    c[1].title = QStringLiteral("拉伸试验");
    c[2].title = QStringLiteral("抗压试验");
    c[3].title = QStringLiteral("抗折试验");
    for (const QString& e : RecentExpTypes)
        c[0].buttons.push_back(ButtonOf(e, 37));
    // Indexed by category: kind 2, 抗压试验, gets image 39. An entry whose kind equals none of the
    // titles gets no button outside the recent ones.
    const int images[4] = {37, 36, 39, 38};
    for (const QString& e : ActiveExpTypes) {
        QString kind;
        ChooserButton b = ButtonOf(e, 0, &kind);
        for (int k = 1; k < 4; ++k)
            if (kind == c[k].title) {
                b.imageIndex = images[k];
                c[k].buttons.push_back(b);
            }
    }
    const bool recent = !RecentExpTypes.isEmpty();
    c[0].collapsed = !recent;
    for (int k = 1; k < 4; ++k)
        c[k].collapsed = recent;
    return c;
}

bool AcceptChooserClick(const QString& caption, const QString& hint, TestChooserHost& host)
{
    if (caption.trimmed().isEmpty())
        return false;
    host.ForgetPlatformNumber();
    const QString id = hint.trimmed();
    MarkExpTypeUsed(id);

    QSqlQuery q = RunSql(TypeListDbPath(), QStringLiteral("select reserve1 from ExpTypeList where ExpID = ?"), {id});
    const QString code = q.next() ? FieldText(q, QStringLiteral("reserve1")) : QString();
    q.finish();
    if (!code.isEmpty()) {
        // A code that is no whole number is simply not 51.
        if (plat::StrToIntDef(code, 0) == 51) {
            const QString sys = plat::JoinPath(PathInfo.sDBPath, QStringLiteral("SystemInfo.mdb"));
            // The second extensometer's frame takes display place 8 from whichever frame held it.
            RunSql(sys, QStringLiteral("update UIParam set showIndex = 0 where showIndex = 8"));
            // Must follow the clearing; in reverse order that update would set this frame's 8 back
            // to 0.
            RunSql(sys, QStringLiteral("update UIParam set showIndex = 8 where UIName = '引伸计2'"));
            if (RunParams.IsExten)
                RunParams.IsExten2 = true;
        }
        // Runs for any non-empty code, not just 51, and after the table changes so that the frames
        // can show them.
        host.UIFrameRefreash();
    }
    if (host.WorkbenchVisible())
        host.TS_testShow();
    if (host.TestManagementVisible())
        host.TS_testmagShow();
    if (host.QueryVisible())
        host.TS_queryShow();
    host.SetTitle(CurExpType.ExpName.trimmed());
    // Flips the flag, so it must run once per accepted click; the early return above leaves it
    // alone.
    TestChooserShown = !TestChooserShown;
    return true;
}
