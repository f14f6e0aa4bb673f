#include "main/testtypes/type_save.h"

#include <cstdio>
#include <QFile>
#include <QFileInfo>

#include "main/core/app_error.h"
#include "main/core/type_databases.h"
#include "main/core/type_save_journal.h"
#include "platform/ini.h"

bool SaveTypeParams(const TypeSave& s, QString& error, const std::function<void(const char* step)>& reached)
{
    auto step = [&reached](const char* name) {
        if (reached)
            reached(name);
    };
    const QString temp = TypeSaveTempPath(s.iniPath);
    const QString journal = TypeSaveJournalPath(s.iniPath);
    try {
        // A save of this type cut short before is finished (or dropped) first.
        FinishTypeSave(s.iniPath, s.typeListDb);
        // 1. The new settings file, beside the old one.
        if (QFileInfo::exists(s.iniPath) && !QFile::copy(s.iniPath, temp))
            throw AppError(QStringLiteral("无法写入试验参数文件：") + temp);
        {
            plat::IniFile ini(temp);
            for (const IniValue& v : s.values)
                if (!ini.writeString(v.section, v.key, v.value))
                    throw AppError(QStringLiteral("无法写入试验参数文件：") + temp);
        }
        step("prepared");
        TypeRowsChange rows;
        rows.expID = s.expID;
        rows.expName = s.expName;
        rows.typeName = s.typeName;
        rows.standard = s.standard;
        rows.desc = s.desc;
        rows.module = s.module;
        rows.sCount = s.sCount;
        rows.shape = s.shape;
        rows.dims = s.dims;
        {
            // 2. Both rows, in transactions that stay open until the journal is there.
            const QSqlDatabase types = OpenDb(s.typeListDb);
            const QSqlDatabase params = OpenDb(s.paramDb);
            DbTransaction typesTx(types);
            DbTransaction paramsTx(params);
            ApplyTypeRowsChange(types, params, rows);
            // 3. From here on the save is made, whatever happens.
            WriteTypeSaveJournal(s.iniPath, rows);
            step("journal");
            // 4. Carried out.
            paramsTx.Commit();
            step("templates");
            typesTx.Commit();
            step("catalogue");
        }
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(s.iniPath).constData()) != 0)
            throw AppError(QStringLiteral("无法写入试验参数文件：") + s.iniPath);
        step("settings");
        QFile::remove(journal);
    } catch (const AppError& e) {
        if (!QFileInfo::exists(journal)) {
            QFile::remove(temp);
            error = e.text();
            return false;
        }
        // Made but not carried out to the end: the journal finishes it now, or at the
        // next start of the program.
        try {
            FinishTypeSave(s.iniPath, s.typeListDb);
        } catch (const AppError& again) {
            error = again.text();
            return false;
        }
    }
    return true;
}
