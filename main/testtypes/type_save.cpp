#include "main/testtypes/type_save.h"

#include <cstdio>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "main/core/app_error.h"
#include "main/core/type_databases.h"
#include "platform/ini.h"
#include "platform/numtext.h"

const std::vector<ExpParamEditKey>& ExpParamEditKeys()
{
    using C = EditCheck;
    static const std::vector<ExpParamEditKey> keys{
        {"Et_ExpMag_DefCount", "BaseParam", "SampleCount", "1", "", C::Integer, false},
        {"Et_tickout", "BaseParam", "Tickout", "2", "", C::Number, true},
        {"Et_TickIn", "BaseParam", "TickIn", "26", "", C::Number, true},
        {"Et_YsjProt", "BaseParam", "YsjProt", "2", "5", C::Number, true},
        {"Et_ZDLZC_Cnt", "BaseParam", "TickOut_ZDLZC_Cnt", "10", "10", C::Integer, true},
        {"Et_ExpMag_zero", "ExpParam", "ZeroValue", "5", "", C::Number, false},
        {"Et_ExpMag_PSPD", "ExpParam", "ValidLoad", "60", "", C::Number, false},
        {"Et_ExpMag_WYQX", "ExpParam", "WYQX", "2000", "", C::Number, false},
        {"Et_ExpMag_BXTX", "ExpParam", "BXTX", "1", "", C::Number, false},
        {"Et_ExpMag_Line1", "ExpParam", "Line1", "5", "", C::Number, false},
        {"Et_ExpMag_Line2", "ExpParam", "Line2", "10", "", C::Number, false},
        {"Et_ExpMag_PYLXS", "ExpParam", "PYLXS", "1", "", C::Number, false},
        {"Et_ExpMag_kk", "ExpParam", "kk", "2", "", C::Number, false},
        {"Et_ExpMag_dLoad", "ExpParam", "LoadDigit", "3", "", C::Integer, false},
        {"Et_ExpMag_dPosi", "ExpParam", "PosiDigit", "3", "", C::Integer, false},
        {"Et_ExpMag_dBX", "ExpParam", "BXXS", "3", "", C::Integer, false},
        {"Et_ExpMag_FeStart", "ExpParam", "FeStart", "65", "", C::Number, true},
        {"Et_ExpMag_FeEnd", "ExpParam", "FeEnd", "85", "", C::Number, true},
        {"Et_TXML_BFB", "TXML", "BFB", "70", "70", C::Number, false},
        {"Et_TXML_Limit", "TXML", "limit", "12", "12", C::Number, false},
        {"Et_TXML_interpoint", "TXML", "Inter", "0", "0", C::Number, false},
        {"Et_TXML_Range", "TXML", "Range", "5", "5", C::Number, false},
        {"Et_ExpMag_IniLoad", "CurveParam", "IniLoad", "20", "", C::Number, false},
        {"Et_ExpMag_Iniposi", "CurveParam", "IniPosi", "20", "", C::Number, false},
        {"Et_ExpMag_Initime", "CurveParam", "IniTime", "20", "", C::Number, false},
        {"Et_ExpMag_IniBX", "CurveParam", "BXZBZ", "20", "", C::Number, false},
        {"Et_ExpMag_IniYL", "CurveParam", "YLZBZ", "20", "", C::Number, false},
        {"Et_ExpMag_IniYSL", "CurveParam", "YSLZBZ", "20", "", C::Number, false},
    };
    return keys;
}

const ExpParamEditKey* FindEditKey(const char* control)
{
    for (const ExpParamEditKey& k : ExpParamEditKeys())
        if (qstrcmp(k.control, control) == 0)
            return &k;
    return nullptr;
}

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
