#include "main/core/type_rules.h"

#include "main/core/state.h"
#include "main/core/type_databases.h"

void LoadModifyList()
{
    CurExpType.lModifyList.clear();
    CurExpType.lModifyList = ReadModifyList(TypeDb.ExpParam);
}

QString GetRoundRule(const QString& name, const QString& shape)
{
    return GetRoundRule(TypeDb.ExpParam, name, shape);
}

QString RoundParamValue(const QString& name, const QString& shape, const QString& value)
{
    return RoundByRule(value, GetRoundRule(name, shape));
}
