/*
 * Counts, ends and starts the report program by the one path that ReportProgramFile builds.
 */
#include "main/core/report_program.h"

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "platform/system.h"

#include <QDir>

QString ReportProgramFile()
{
    // Backslashes are replaced first because cleanPath does not convert them on every platform; it
    // then folds the double slash where the parts meet.
    return QDir::cleanPath(QString(PathInfo.sBinPath).replace(u'\\', u'/') + QStringLiteral("/xovreport"));
}

int RunningReportPrograms()
{
    return plat::CountProgramsAt(ReportProgramFile());
}

bool EndReportPrograms(bool ask)
{
    const QString program = ReportProgramFile();
    if (plat::CountProgramsAt(program) == 0)
        return true;
    // Only 6 goes on: a closed box (2) or a refused one (-1) counts as declined.
    if (ask
        && Prompt()->SetTitleStr(QStringLiteral("提  示"),
                                 QStringLiteral("报表程序正在运行，关闭它并继续吗？"), 2)
               != 6)
        return false;
    plat::EndProgramsAt(program);
    return true;
}

QString StartReportProgram()
{
    const plat::ShellResult r = plat::ShellExecute(QStringLiteral("open"), ReportProgramFile());
    return r.ok() ? QString() : plat::ShellErrorText(r.code);
}
