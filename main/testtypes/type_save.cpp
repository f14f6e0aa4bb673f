#include "main/testtypes/type_save.h"

#include <cstdio>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "main/core/app_error.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/numtext.h"

bool SaveTypeParams(const TypeSave& s, QString& error)
{
    // The new settings file is made beside the old one and takes its place last.
    const QString temp = s.iniPath + QStringLiteral(".saving");
    QFile::remove(temp);
    try {
        if (QFileInfo::exists(s.iniPath) && !QFile::copy(s.iniPath, temp))
            throw AppError(QStringLiteral("无法写入试验参数文件：") + temp);
        {
            plat::IniFile ini(temp);
            for (const IniValue& v : s.values)
                if (!ini.writeString(v.section, v.key, v.value))
                    throw AppError(QStringLiteral("无法写入试验参数文件：") + temp);
        }
        QSqlDatabase types = OpenDb(s.typeListDb);
        DbTransaction typesTx(types);
        RunSql(types,
               QStringLiteral("update ExpTypeList set expName = ?, TypeName = ?, ExpStand = ?, ExpDesc = ?, "
                              "moduleName = ?, IsActive = 1 where ExpID = ?"),
               {s.expName, s.typeName, s.standard, s.desc, s.module, s.expID});
        QSqlDatabase params = OpenDb(s.paramDb);
        DbTransaction paramsTx(params);
        RunSql(params,
               QStringLiteral("update moduleInfo set sCount = ?, shape = ?, v1 = ?, v2 = ?, v3 = ? where moduleName = ?"),
               {s.sCount, s.shape, s.dims[0], s.dims[1], s.dims[2], s.module});
        paramsTx.Commit();
        typesTx.Commit();
        // rename(2) replaces the old file in one step: a reader sees the old or the new file.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(s.iniPath).constData()) != 0)
            throw AppError(QStringLiteral("无法写入试验参数文件：") + s.iniPath);
    } catch (const AppError& e) {
        QFile::remove(temp);
        error = e.text();
        return false;
    }
    return true;
}
