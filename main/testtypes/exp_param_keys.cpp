/*
 * Holds one static table that ties a page edit to its ini section, key, defaults and number check,
 * and searches it two ways. FindEditKey goes from the edit's object name to the whole row, while
 * RunDefault goes from the ini key to the loader's default. Both scan from the top and stop at the
 * first match, so control names and keys have to stay unique across sections.
 */
#include "main/testtypes/exp_param_keys.h"

#include <QByteArray>

const std::vector<ExpParamEditKey>& ExpParamEditKeys()
{
    using C = EditCheck;
    // Built on the first call and shared afterwards, so the pointers FindEditKey hands out stay
    // valid and must not be freed. Page and loader defaults may differ on purpose: a missing
    // ZeroValue shows as 5 on the page but counts as 50 in a run.
    static const std::vector<ExpParamEditKey> keys{
        {"Et_ExpMag_DefCount", "BaseParam", "SampleCount", "1", "", C::Integer, false, ""},
        {"Et_tickout", "BaseParam", "Tickout", "2", "", C::Number, true, "2"},
        {"Et_TickIn", "BaseParam", "TickIn", "26", "", C::Number, true, "26"},
        {"Et_YsjProt", "BaseParam", "YsjProt", "2", "5", C::Number, true, "2"},
        {"Et_ZDLZC_Cnt", "BaseParam", "TickOut_ZDLZC_Cnt", "10", "10", C::Integer, true, "10"},
        {"Et_ExpMag_zero", "ExpParam", "ZeroValue", "5", "", C::Number, false, "50"},
        {"Et_ExpMag_PSPD", "ExpParam", "ValidLoad", "60", "", C::Number, false, "60"},
        {"Et_ExpMag_WYQX", "ExpParam", "WYQX", "2000", "", C::Number, false, "2000"},
        {"Et_ExpMag_BXTX", "ExpParam", "BXTX", "1", "", C::Number, false, "1"},
        {"Et_ExpMag_Line1", "ExpParam", "Line1", "5", "", C::Number, false, "5"},
        {"Et_ExpMag_Line2", "ExpParam", "Line2", "10", "", C::Number, false, "10"},
        {"Et_ExpMag_PYLXS", "ExpParam", "PYLXS", "1", "", C::Number, false, "1"},
        {"Et_ExpMag_kk", "ExpParam", "kk", "2", "", C::Number, false, "2"},
        {"Et_ExpMag_dLoad", "ExpParam", "LoadDigit", "3", "", C::Integer, false, "2"},
        {"Et_ExpMag_dPosi", "ExpParam", "PosiDigit", "3", "", C::Integer, false, "2"},
        {"Et_ExpMag_dBX", "ExpParam", "BXXS", "3", "", C::Integer, false, "2"},
        {"Et_ExpMag_FeStart", "ExpParam", "FeStart", "65", "", C::Number, true, "0"},
        {"Et_ExpMag_FeEnd", "ExpParam", "FeEnd", "85", "", C::Number, true, "100"},
        {"Et_TXML_BFB", "TXML", "BFB", "70", "70", C::Number, false, "70"},
        {"Et_TXML_Limit", "TXML", "limit", "12", "12", C::Number, false, "12"},
        {"Et_TXML_interpoint", "TXML", "Inter", "0", "0", C::Number, false, "0"},
        {"Et_TXML_Range", "TXML", "Range", "5", "5", C::Number, false, "5"},
        {"Et_ExpMag_IniLoad", "CurveParam", "IniLoad", "20", "", C::Number, false, "20"},
        {"Et_ExpMag_Iniposi", "CurveParam", "IniPosi", "20", "", C::Number, false, "20"},
        {"Et_ExpMag_Initime", "CurveParam", "IniTime", "20", "", C::Number, false, "20"},
        {"Et_ExpMag_IniBX", "CurveParam", "BXZBZ", "20", "", C::Number, false, "20"},
        {"Et_ExpMag_IniYL", "CurveParam", "YLZBZ", "20", "", C::Number, false, "20"},
        {"Et_ExpMag_IniYSL", "CurveParam", "YSLZBZ", "20", "", C::Number, false, "20"},
    };
    return keys;
}

const ExpParamEditKey* FindEditKey(const char* control)
{
    // The control name is compared with its case, unlike the key in RunDefault.
    for (const ExpParamEditKey& k : ExpParamEditKeys())
        if (qstrcmp(k.control, control) == 0)
            return &k;
    return nullptr;
}

QString RunDefault(const char* key)
{
    // The key is compared without regard to case and without its section.
    for (const ExpParamEditKey& k : ExpParamEditKeys())
        if (qstricmp(k.key, key) == 0)
            return QString::fromLatin1(k.runDefault);
    // SampleCount also yields "", because its row carries no run default.
    return QString();
}
