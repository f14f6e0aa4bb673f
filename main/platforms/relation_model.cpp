/*
 * Turns three platform descriptions into one editable grid plus connection edits, kept in the ini
 * file at PzSetIniPath. A static layout per platform supplies headers, sections and keys; the
 * model's constructor takes its shape from it, Fill reads the ini file into edits and cells, and
 * Save runs Check and then writes back. The methods rely on one convention: grid column s + 2
 * belongs to layout.sections[s], row 0 is the header, and the trimmed test name is the ini key.
 */
#include "main/platforms/relation_model.h"

#include "main/core/records.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/platforms/ini_writes.h"
#include "main/platforms/ulparam.h"
#include "platform/ini.h"

namespace {

const QString kParam = QStringLiteral("SC_Param");
const QString kQmwfServer = QStringLiteral("TestType_CS_QMWFKJ_server");

} // namespace

QStringList ActiveTypeNames()
{
    QStringList names;
    for (const QString& entry : ActiveExpTypes) {
        FExpTypeInfo info;
        // An entry without "=" is parsed whole, since indexOf gives -1 and the cut then starts at
        // 0.
        StrToExpTypeInfo(entry.mid(entry.indexOf(u'=') + 1), info);
        names << info.ExpName;
    }
    return names;
}

// The layouts are function-local statics because RelationModel keeps a reference to the one it
// gets; a temporary would leave that reference dangling. Each layout needs two more headers than
// sections, as QNRS has with 6 and 4.
const RelationLayout& RelationLayoutFor(RelationPlatform platform)
{
    static const RelationLayout qnrs{
        RelationPlatform::Qnrs,
        "TFrm_Rele_QNRS",
        QStringLiteral("关联试验项目"),
        {QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("关联表名"), QStringLiteral("强度等级名"),
         QStringLiteral("最力值字段"), QStringLiteral("屈服字段")},
        {QStringLiteral("TestType_CS_QNRS"), QStringLiteral("Grade_CS_QNRS"), QStringLiteral("Field_CS_QNRS"),
         QStringLiteral("QF_CS_QNRS")},
        {{"Et_type_qnrs", QStringLiteral("仪器厂商代号："), QStringLiteral("S"), kParam, QStringLiteral("DataTypes"),
          QStringLiteral("S"), true}},
        false};
    static const RelationLayout wqb{
        RelationPlatform::Wqb,
        "TFrm_Rele_WQH_HTTP",
        QStringLiteral("设置"),
        {QStringLiteral("序号"), QStringLiteral("试验项目名称"), QStringLiteral("服务器项目名称")},
        {QStringLiteral("TestType_WQB_HTTP")},
        {{"Et_addr", QStringLiteral("服务器地址："), QStringLiteral("http://127.0.0.1/ext/lab/"), kParam,
          QStringLiteral("WQB_HTTP_Addr"), QString(), true},
         {"Et_SBBH", QStringLiteral("设备编号："), QStringLiteral("45"), kParam, QStringLiteral("WQB_HTTP_SBBH"), QString(),
          true}},
        true};
    static const RelationLayout qmwf{
        RelationPlatform::Qmwf,
        "TFrm_Rele_32QMWFKJ",
        QStringLiteral("项目管理号设置"),
        {QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("项目管理号")},
        {QStringLiteral("TestType_CS_QMWFKJ_Rela")},
        {{"Et_serverIP", QStringLiteral("api服务器地址："), QStringLiteral("127.0.0.1"), kQmwfServer,
          QStringLiteral("serverIP"), QString(), false},
         {"Et_port", QStringLiteral("api端口："), QStringLiteral("80"), kQmwfServer, QStringLiteral("port"), QString(),
          false}},
        false};
    switch (platform) {
    case RelationPlatform::Qnrs: return qnrs;
    case RelationPlatform::Wqb: return wqb;
    case RelationPlatform::Qmwf: break;
    }
    return qmwf;
}

bool IsTableIdentifier(const QString& name)
{
    // isLetter accepts letters of any script, so a Chinese table name passes, while digits must be
    // ASCII. A blank, quote or hyphen fails; an empty name runs through the loop and passes.
    for (const QChar c : name)
        if (!c.isLetter() && !(c >= u'0' && c <= u'9') && c != u'_')
            return false;
    return true;
}

RelationModel::RelationModel(RelationPlatform platform) : layout(RelationLayoutFor(platform))
{
    for (const RelationEdit& e : layout.edits)
        edits << e.formText;
    grid = GridModel(static_cast<int>(layout.headers.size()), 2);
}

void RelationModel::Fill()
{
    for (int c = 0; c < grid.colCount(); ++c) {
        grid.setCell(c, 0, layout.headers[c]);
        grid.setCell(c, 1, QString());
    }
    // Drops the rows of an earlier, longer fill, so a repeated Fill starts from the header and one
    // blank row.
    grid.setRowCount(2);
    const QStringList names = ActiveTypeNames();
    // Without active types the ini file is not read, and the edits keep whatever they hold, which
    // after construction is the form text.
    if (names.isEmpty())
        return;
    const plat::IniFile ini(PzSetIniPath());
    for (std::size_t i = 0; i < layout.edits.size(); ++i) {
        const RelationEdit& e = layout.edits[i];
        // The INI layer hands values over trimmed already; the QMWF edits take them as
        // they come all the same.
        const QString v = ini.readString(e.section, e.key, e.def);
        edits[static_cast<int>(i)] = e.trimOnRead ? v.trimmed() : v;
    }
    grid.setRowCount(names.size() + 1);
    for (int r = 1; r <= names.size(); ++r) {
        const QString name = names[r - 1];
        grid.setCell(0, r, QString::number(r));
        grid.setCell(1, r, name);
        // The name is trimmed for the lookup just as Save trims it for the key, so a value saved
        // under a name is found again. A missing key leaves the cell empty.
        for (int s = 0; s < layout.sections.size(); ++s)
            grid.setCell(s + 2, r, ini.readString(layout.sections[s], name.trimmed()).trimmed());
    }
}

// Stops at the first problem: edits, then cells row by row from column 2, then the QNRS table
// names. An edit problem carries only the edit index and a cell problem only column and row; the
// unused ones stay -1.
RelationModel::Problem RelationModel::Check() const
{
    for (int i = 0; i < edits.size(); ++i)
        if (HasLineBreak(edits[i]))
            return {QStringLiteral("参数中不能有换行符，请修改。"), -1, -1, i};
    for (int r = 1; r < grid.rowCount(); ++r)
        for (int c = 2; c < grid.colCount(); ++c)
            if (HasLineBreak(grid.cell(c, r)))
                return {QStringLiteral("参数中不能有换行符，请修改。"), c, r, -1};
    if (layout.platform == RelationPlatform::Qnrs)
        for (int r = 1; r < grid.rowCount(); ++r)
            if (!IsTableIdentifier(grid.cell(2, r).trimmed()))
                return {QStringLiteral("【%1】的关联表名“%2”无效：表名只能由字母、数字和下划线组成。")
                            .arg(grid.cell(1, r).trimmed(), grid.cell(2, r).trimmed()),
                        2, r, -1};
    return {};
}

bool RelationModel::Save(QString* message)
{
    const Problem p = Check();
    if (!p.message.isEmpty()) {
        if (message)
            *message = p.message;
        return false;
    }
    // Created only after Check has passed, so a refused value leaves the file untouched. The puts
    // below are handed over together by Run, whose result becomes the result of Save.
    IniWrites writes(PzSetIniPath());
    auto rows = [&] {
        for (int r = 1; r < grid.rowCount(); ++r) {
            const QString name = grid.cell(1, r).trimmed();
            // Rows without a test name relate nothing (the blank row of an empty list).
            if (name.isEmpty())
                continue;
            for (int s = 0; s < layout.sections.size(); ++s)
                writes.Put(layout.sections[s], name, grid.cell(s + 2, r).trimmed());
        }
    };
    // The edits are addressed by position here, and the keys repeat those of the layout, so
    // reordering a layout's edits or renaming a key has to be done in both places.
    switch (layout.platform) {
    case RelationPlatform::Qnrs:
        rows();
        // The default goes into the edit itself, so the model shows the same "S" that is written.
        if (edits[0].trimmed().isEmpty())
            edits[0] = QStringLiteral("S");
        writes.Put(kParam, QStringLiteral("DataTypes"), edits[0]);
        break;
    case RelationPlatform::Wqb:
        writes.Put(kParam, QStringLiteral("WQB_HTTP_SBBH"), edits[1].trimmed());
        writes.Put(kParam, QStringLiteral("WQB_HTTP_Addr"), edits[0].trimmed());
        // Has to come before rows(): it clears the keys of types that are no longer active, and
        // after rows() it would take the new relations with it.
        writes.Erase(layout.sections[0]);
        rows();
        break;
    case RelationPlatform::Qmwf:
        writes.Put(kQmwfServer, QStringLiteral("serverIP"), edits[0].trimmed());
        writes.Put(kQmwfServer, QStringLiteral("port"), edits[1].trimmed());
        rows();
        break;
    }
    return writes.Run(message);
}
