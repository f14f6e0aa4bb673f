// The platforms' item dialogs offscreen: the TORVI item map against a transfer
// database, the QNRS, WQB and QMWF relation dialogs, and the MHDK item codes; what
// each reads, what its save writes into the settings files and what it refuses.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "main/core/state.h"
#include "main/platforms/mhdk_codes_model.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/relation_model.h"
#include "main/platforms/ui/ut_rele.h"
#include "main/platforms/ui/ut_rele_mhdk.h"
#include "main/platforms/ui/ut_setulparam_lv.h"
#include "main/platforms/upload_settings.h"
#include "platform/db.h"

namespace {

// Drives the settings dialogs and the MHDK codes model through their widgets or cells and checks
// the results in the files themselves. A test stores its starting values first, since a dialog
// reads them as it opens, then edits, saves and reads the keys back through PzSet or TestTypeIni.
// The names of the active test types tie it together: they fill the grid rows and are the keys
// under which a relation is stored. Tests of a refused save compare the whole settings text before
// and after, so a partial write would show as well.
class ItemDialogsTest : public PlatformHome {
protected:
    // The base SetUp has to come first, and SetExpsList before the names are taken. Tests index
    // names up to names[2], so fewer than three active types fails here and the test body is not
    // run.
    void SetUp() override
    {
        PlatformHome::SetUp();
        DM_xov->SetExpsList();
        names = ActiveTypeNames();
        ASSERT_GE(names.size(), 3);
    }
    // Makes a new object at each call, so no test here keeps one open across a dialog's save.
    plat::IniFile TestTypeIni() const { return plat::IniFile(TestTypeIniPath()); }
    // The TORVI transfer database with the platform's items.
    void MakeTransferDb(const QString& file)
    {
        const QString path = Path(file);
        QSqlDatabase db = plat::OpenDatabase(path, true);
        ASSERT_TRUE(db.isOpen());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table TestItem (XMID text, xm_name text, TestCount text)"));
        for (const auto& [id, name, count] : {std::tuple{"12", "钢筋原材", "3"}, std::tuple{"15", "钢筋焊接", "3"},
                                              std::tuple{"20", "混凝土抗压", "3"}}) {
            q.prepare("insert into TestItem values (?, ?, ?)");
            q.addBindValue(QString::fromUtf8(id));
            q.addBindValue(QString::fromUtf8(name));
            q.addBindValue(QString::fromUtf8(count));
            ASSERT_TRUE(q.exec());
        }
        // The dialog has to find a finished file, so the connection used for filling is closed
        // before the path is stored. The path goes into the settings first and LoadUploadSettings
        // runs after it; a test calls this before it builds its dialog.
        plat::CloseAllDatabases();
        PzSet().writeString("SC_Param", "DataBasePath", path);
        LoadUploadSettings();
    }
    QStringList names; // the active test types in display order
};

// Gives the ids in list order, not in the order they were ticked or stored. That is why a stored
// "15/12" is expected back as 12, 15.
QStringList Ticked(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            out << list->topLevelItem(i)->text(0);
    return out;
}

// The rectangle is in viewport coordinates, so the dialog must be shown and the item scrolled into
// view before the click. The click aims at the middle of the row, not at the check box. An unknown
// id is recorded as a failure, but the calling test goes on.
void ClickItem(QTreeWidget* list, const QString& id)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == id) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            list->scrollToItem(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
            return;
        }
    ADD_FAILURE() << "no item " << id.toStdString();
}

// Walks the grid through rows 0, 1, 2 and back to 0, one stored value each. The order matters:
// whether the save button is on depends on the row left and on the ticks the new row sets.
TEST_F(ItemDialogsTest, TorviMapTicksTheStoredNumbersAndSavesTheTickedOnes)
{
    MakeTransferDb("transfer.mdb");
    // The dialog's rows follow the order by code, not the display order held in names, so row n is
    // byCode[n] throughout this test.
    const QStringList byCode = ActiveTypeNamesByCode();
    TestTypeIni().writeString("TestType", byCode[0], "15/12");
    // Split at "/" this gives "12 " and " 15", and neither equals the ids "12" and "15" of the
    // list, so row 1 shows no tick at all.
    TestTypeIni().writeString("TestType", byCode[1], "12 / 15");
    TestTypeIni().writeString("TestType", byCode[2], "12/99");

    TFrm_SetULParam_LV dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.LV_XMID->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.SG_XM->rowCount(), byCode.size());
    EXPECT_EQ(dlg.SG_XM->item(1, 1)->text(), byCode[1]);
    EXPECT_EQ(Ticked(dlg.LV_XMID), QStringList({"12", "15"}));
    EXPECT_FALSE(dlg.Btn_save->isEnabled()) << "the first row's ticks are the dialog's own filling";

    // Only "/" separates: the blanks stay with the parts, the captions are trimmed.
    dlg.SG_XM->setCurrentCell(1, 1);
    EXPECT_TRUE(Ticked(dlg.LV_XMID).isEmpty());
    EXPECT_FALSE(dlg.Btn_save->isEnabled());
    // Nothing was changed on row 0, so leaving it must not ask about unsaved data.
    EXPECT_TRUE(prompt_.Shown().empty());

    // A number the platform no longer lists is not ticked, and the next save drops it.
    dlg.SG_XM->setCurrentCell(2, 1);
    EXPECT_EQ(Ticked(dlg.LV_XMID), QStringList({"12"}));
    // The move from row 0 to row 1 took ticks away and left the button off; the move to row 2 sets
    // the tick of 12 and turns it on.
    EXPECT_TRUE(dlg.Btn_save->isEnabled()) << "ticks set by the selection count as changes";
    ClickItem(dlg.LV_XMID, "20");
    EXPECT_EQ(Ticked(dlg.LV_XMID), QStringList({"12", "20"}));
    dlg.Btn_save->click();
    // The new value is built from the ticks alone: the stored "12/99" with 20 added becomes
    // "12/20", and 99 is gone. The same text goes into the grid cell, and the button is off again.
    EXPECT_EQ(TestTypeIni().readString("TestType", byCode[2]), "12/20");
    EXPECT_EQ(dlg.SG_XM->item(2, 2)->text(), "12/20");
    EXPECT_FALSE(dlg.Btn_save->isEnabled());

    // Moving on from unsaved ticks asks; Yes saves for the row left, nothing ticked
    // gives an empty value.
    ClickItem(dlg.LV_XMID, "12");
    // These clicks take away the two ticks just saved, so row 2 is left with unsaved changes and
    // an empty selection.
    ClickItem(dlg.LV_XMID, "20");
    // The answer is queued before the move, because the question comes up inside setCurrentCell.
    prompt_.AnswerBox(6);
    dlg.SG_XM->setCurrentCell(0, 1);
    ASSERT_NE(prompt_.Last(), nullptr);
    EXPECT_EQ(prompt_.Last()->text, "数据未保存，是否需要保存数据？");
    EXPECT_TRUE(TestTypeIni().valueExists("TestType", byCode[2]));
    EXPECT_EQ(TestTypeIni().readString("TestType", byCode[2], "<none>"), "");
    EXPECT_EQ(Ticked(dlg.LV_XMID), QStringList({"12", "15"}));

    // Exit writes the region switch; the close rebuilds the item map.
    dlg.CB_lv->setChecked(true);
    dlg.Btn_exit->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(TestTypeIni().readString("Region", "IsRQLV"), "1");
    EXPECT_TRUE(UploadSet.IsRQLV);
    // An entry is the type's name, "=" and the value as stored, blanks included. The list was
    // rebuilt after the save, so the emptied row 2 appears as a name with nothing behind it.
    EXPECT_TRUE(UploadSet.TorviItemMap.contains(byCode[1] + "=12 / 15"));
    EXPECT_TRUE(UploadSet.TorviItemMap.contains(byCode[2] + "="));
}

// The dialog must close by itself without touching the type file, yet still rebuild the item map.
TEST_F(ItemDialogsTest, TorviMapWithoutItsTransferDatabaseSaysSoAndCloses)
{
    PzSet().writeString("SC_Param", "DataBasePath", Path("missing.mdb"));
    LoadUploadSettings();
    TestTypeIni().writeString("TestType", names[0], "12");
    // A planted entry that no type has: if it is gone afterwards, the map was rebuilt even though
    // the database could not be opened.
    UploadSet.TorviItemMap = {"stale=1"};
    // The bytes are taken after the write above, so the later comparison covers what the dialog
    // did and not the test's own preparation.
    const QByteArray before = [&] {
        QFile f(TestTypeIniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    TFrm_SetULParam_LV dlg;
    // Opened without blocking, so the test can run the event loop below and wait up to five
    // seconds for the dialog to close itself.
    dlg.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 5000));
    EXPECT_TRUE(prompt_.ShownTexts().contains("Tarvo中间库连接异常。"));
    EXPECT_FALSE(QFileInfo::exists(Path("missing.mdb"))) << "no empty database made in its place";
    QFile f(TestTypeIniPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(UploadSet.TorviItemMap.contains("stale=1"));
    // One entry per active type is expected, though this test gave a number to a single type.
    EXPECT_EQ(UploadSet.TorviItemMap.size(), ActiveTypeNamesByCode().size());
}

// Saving here writes the keys of the listed types and leaves the rest of the section alone. The
// first key belongs to a type that is not active: it has no row in the grid and must survive the
// save.
TEST_F(ItemDialogsTest, QnrsRelationTakesIdentifiersOnlyAndKeepsOtherTypes)
{
    PzSet().writeString("TestType_CS_QNRS", "退役的试验", "old_table");
    PzSet().writeString("TestType_CS_QNRS", names[0], "gjyc");
    TFrm_Rele_QNRS dlg;
    EXPECT_EQ(dlg.windowTitle(), "关联试验项目");
    EXPECT_EQ(dlg.SG_XM->rowCount(), names.size());
    EXPECT_EQ(dlg.SG_XM->item(0, 2)->text(), "gjyc");
    EXPECT_EQ(dlg.Edits[0]->text(), "S");
    EXPECT_FALSE(dlg.SG_XM->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(dlg.SG_XM->item(0, 2)->flags() & Qt::ItemIsEditable);

    // A table name that is no identifier would reach the platform's statements: refused,
    // nothing written.
    const QString before = PzSetText();
    for (const QString& bad : {QStringLiteral("gjyc;drop table x"), QStringLiteral("gj yc"), QStringLiteral("[gjyc]"),
                               QStringLiteral("gjyc--")}) {
        dlg.SG_XM->item(1, 2)->setText(bad);
        dlg.SaveButton->click();
        // A refused save must not end the dialog with Accepted, so the operator can correct the
        // cell and save again, as this test does further down.
        EXPECT_NE(dlg.result(), QDialog::Accepted) << bad.toStdString();
        EXPECT_EQ(PzSetText(), before) << bad.toStdString();
        EXPECT_TRUE(prompt_.Last()->text.contains("只能由字母、数字和下划线组成")) << bad.toStdString();
    }
    // Nor a line break in any value (it would add keys of its own).
    dlg.SG_XM->item(1, 2)->setText("hj_1");
    dlg.SG_XM->item(1, 3)->setText("C30\nUpExePath=/bin/sh");
    dlg.SaveButton->click();
    EXPECT_EQ(PzSetText(), before);
    EXPECT_EQ(prompt_.Last()->text, "参数中不能有换行符，请修改。");

    dlg.SG_XM->item(1, 3)->setText(" C30 ");
    // Letters are not limited to ASCII: a Chinese name with an underscore and a digit passes the
    // identifier check.
    dlg.SG_XM->item(2, 2)->setText("砼_抗压1");
    // Blanks alone do not end up in the settings: DataTypes is expected to read "S" after the
    // save.
    dlg.Edits[0]->setText("  ");
    dlg.SaveButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const plat::IniFile ini = PzSet();
    EXPECT_EQ(ini.readString("TestType_CS_QNRS", names[1]), "hj_1");
    EXPECT_EQ(ini.readString("Grade_CS_QNRS", names[1]), "C30");
    EXPECT_EQ(ini.readString("TestType_CS_QNRS", names[2]), "砼_抗压1");
    EXPECT_TRUE(ini.valueExists("Field_CS_QNRS", names[2])) << "an empty cell is written as an empty key";
    EXPECT_EQ(ini.readString("TestType_CS_QNRS", "退役的试验"), "old_table");
    EXPECT_EQ(ini.readString("SC_Param", "DataTypes"), "S");
}

// Unlike the QNRS save, this one replaces its section: the key of the inactive type disappears and
// one key per active type remains, empty cells included.
TEST_F(ItemDialogsTest, WqbSaveErasesItsSectionAndPausesItsButton)
{
    PzSet().writeString("TestType_WQB_HTTP", "退役的试验", "旧项目");
    PzSet().writeString("TestType_WQB_HTTP", names[0], "钢筋原材拉伸");
    TFrm_Rele_WQH_HTTP dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), "设置");
    EXPECT_EQ(dlg.SG_XM->item(0, 2)->text(), "钢筋原材拉伸");
    // Types listed, no connection keys stored: the edits are empty, not the form's texts.
    EXPECT_EQ(dlg.Edits[0]->text(), "");
    EXPECT_EQ(dlg.Edits[1]->text(), "");
    dlg.Edits[0]->setText(" http://127.0.0.1:8099/ext/lab/ ");
    dlg.Edits[1]->setText("46");
    dlg.SG_XM->item(1, 2)->setText("钢筋焊接");
    dlg.SaveButton->click();
    // The dialog stays open after a save and its button goes off at once; the wait at the end of
    // the test allows ten seconds for it to come back on.
    EXPECT_FALSE(dlg.SaveButton->isEnabled());
    EXPECT_TRUE(dlg.isVisible());
    const plat::IniFile ini = PzSet();
    EXPECT_FALSE(ini.valueExists("TestType_WQB_HTTP", "退役的试验"));
    EXPECT_EQ(ini.readSection("TestType_WQB_HTTP").size(), names.size());
    EXPECT_EQ(ini.readString("TestType_WQB_HTTP", names[1]), "钢筋焊接");
    EXPECT_TRUE(ini.valueExists("TestType_WQB_HTTP", names[2]));
    EXPECT_EQ(ini.readString("SC_Param", "WQB_HTTP_Addr"), "http://127.0.0.1:8099/ext/lab/");
    EXPECT_EQ(ini.readString("SC_Param", "WQB_HTTP_SBBH"), "46");
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.SaveButton->isEnabled(); }, 10000));
}

// Server and numbers go to separate sections, both trimmed, and the key of a type without a row is
// kept. A second dialog then has to show what the first one stored.
TEST_F(ItemDialogsTest, QmwfRelationWritesItsServerAndNumbers)
{
    PzSet().writeString("TestType_CS_QMWFKJ_Rela", "退役的试验", "P-0");
    TFrm_Rele_32QMWFKJ dlg;
    EXPECT_EQ(dlg.windowTitle(), "项目管理号设置");
    dlg.Edits[0]->setText(" api.lab.local ");
    dlg.Edits[1]->setText("8080");
    dlg.SG_XM->item(0, 2)->setText(" P-17 ");
    dlg.SaveButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const plat::IniFile ini = PzSet();
    EXPECT_EQ(ini.readString("TestType_CS_QMWFKJ_server", "serverIP"), "api.lab.local");
    EXPECT_EQ(ini.readString("TestType_CS_QMWFKJ_server", "port"), "8080");
    EXPECT_EQ(ini.readString("TestType_CS_QMWFKJ_Rela", names[0]), "P-17");
    EXPECT_EQ(ini.readString("TestType_CS_QMWFKJ_Rela", "退役的试验"), "P-0");

    TFrm_Rele_32QMWFKJ again;
    EXPECT_EQ(again.Edits[0]->text(), "api.lab.local");
    EXPECT_EQ(again.SG_XM->item(0, 2)->text(), "P-17");
}

TEST_F(ItemDialogsTest, WithoutActiveTypesTheRelationDialogsShowTheirFormTexts)
{
    // The stored "X" and "81" differ on purpose from the form's own "S" and "80". Seeing the
    // form's texts below therefore proves that the stored values were not loaded.
    PzSet().writeString("SC_Param", "DataTypes", "X");
    PzSet().writeString("TestType_CS_QMWFKJ_server", "port", "81");
    ActiveExpTypes.clear();
    TFrm_Rele_QNRS qnrs;
    TFrm_Rele_32QMWFKJ qmwf;
    TFrm_Rele_WQH_HTTP wqb;
    wqb.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wqb));
    EXPECT_EQ(qnrs.Edits[0]->text(), "S");
    EXPECT_EQ(qmwf.Edits[1]->text(), "80");
    EXPECT_TRUE(wqb.Edits[0]->text().endsWith("/ext/lab/"));
    EXPECT_EQ(wqb.Edits[1]->text(), "45");
    for (QTableWidget* grid : {qnrs.SG_XM, qmwf.SG_XM, wqb.SG_XM}) {
        // With no types to list, the grid keeps a single row with empty cells.
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 1)->text(), "");
    }
}

// The codes as the file gives them: name or name@age = code.
TEST_F(ItemDialogsTest, MhdkCodesLoadFromTheFileAsItHoldsThem)
{
    plat::IniFile ini = PzSet();
    ini.writeString("SC_Param", "Upload_MHDK", " /opt/mhdk/upload ");
    ini.writeString("TestType_MHDK", "钢筋原材检验", "1");
    // The code picks the grid row, the name goes to column 1 and the part after "@" to column 2:
    // this key gives "普通混凝土抗压" and "28" in row 61, and Save joins them to the same key again.
    ini.writeString("TestType_MHDK", "普通混凝土抗压@28", "61");
    ini.writeString("TestType_MHDK", "空值", "");
    ini.writeString("TestType_MHDK", "超出", "101");
    ini.writeString("TestType_MHDK", "后写的", "1"); // names code 1 again: the later key wins
    MhdkCodesModel m;
    QString message;
    ASSERT_TRUE(m.LoadItemCodes(&message));
    EXPECT_EQ(m.path, "/opt/mhdk/upload");
    EXPECT_EQ(m.grid.cell(1, 1), "后写的");
    EXPECT_EQ(m.grid.cell(1, 61), "普通混凝土抗压");
    EXPECT_EQ(m.grid.cell(2, 61), "28");
    ASSERT_TRUE(m.Save(&message)) << message.toStdString();
    const QStringList keys = PzSet().readSection("TestType_MHDK");
    // Five keys went in and two come out, in code order. The empty value, code 101 and the earlier
    // name of code 1 have no place in the grid, and Save writes the section from the grid alone.
    EXPECT_EQ(keys, QStringList({"后写的", "普通混凝土抗压@28"}));

    // A value that is no whole number ends the load; what follows it is not shown.
    ini.writeString("TestType_MHDK", "坏的", "7a");
    ini.writeString("TestType_MHDK", "其后", "9");
    MhdkCodesModel bad;
    EXPECT_FALSE(bad.LoadItemCodes(&message));
    EXPECT_TRUE(message.contains("7a"));
    // The failed load keeps what it had read before "7a": code 61 is there, while code 9, stored
    // after it, is not.
    EXPECT_EQ(bad.grid.cell(1, 61), "普通混凝土抗压");
    EXPECT_EQ(bad.grid.cell(1, 9), "");
}

// Name and age together must be unique, both compared without outer blanks. The message names the
// lowest code of the clash, whatever the order of entry: rows 40, 12 and 30 with the same name and
// age 28 give 12.
TEST_F(ItemDialogsTest, MhdkRefusesATestNamedTwiceWithTheSameAge)
{
    struct Case {
        const char* what;
        std::vector<std::tuple<int, QString, QString>> rows; // code, name, age
        QString duplicate;                                   // "" = accepted
    };
    const QString n = names[0];
    const Case cases[] = {
        {"ages 7 and 28", {{3, n, "7"}, {8, n, "28"}}, ""},
        {"no ages", {{9, n, ""}, {4, n, " "}}, "4"},
        {"ages 28 and none", {{2, n, "28"}, {5, n, ""}}, ""},
        {"same age", {{40, n, "28"}, {12, " " + n, "28"}, {30, n, "28"}}, "12"},
    };
    for (const Case& c : cases) {
        // Each case starts without the section, so finding none after a refusal proves that
        // nothing was written.
        PzSet().eraseSection("TestType_MHDK");
        MhdkCodesModel m;
        for (const auto& [code, name, age] : c.rows) {
            m.grid.setCell(1, code, name);
            m.grid.setCell(2, code, age);
        }
        QString message;
        const bool saved = m.Save(&message);
        if (c.duplicate.isEmpty()) {
            EXPECT_TRUE(saved) << c.what << ": " << message.toStdString();
            EXPECT_EQ(PzSet().readSection("TestType_MHDK").size(), static_cast<qsizetype>(c.rows.size())) << c.what;
        } else {
            EXPECT_FALSE(saved) << c.what;
            EXPECT_EQ(message, "无法保存！项目代号[" + c.duplicate + "]存在重复的试验名称设置，请确认。") << c.what;
            EXPECT_FALSE(PzSet().sectionExists("TestType_MHDK")) << c.what;
        }
    }
}

TEST_F(ItemDialogsTest, MhdkPathWithALineBreakIsRefused)
{
    PzSet().writeString("TestType_MHDK", names[0], "1");
    MhdkCodesModel m;
    // A null message pointer is accepted when the load succeeds. The bad path is set after
    // loading, as an operator's edit would be.
    ASSERT_TRUE(m.LoadItemCodes(nullptr));
    m.path = "/opt/mhdk/up\nUpExePath=/bin/sh";
    const QString before = PzSetText();
    QString message;
    EXPECT_FALSE(m.Save(&message));
    EXPECT_EQ(message, "参数中不能有换行符，请修改。");
    // The text is unchanged as a whole, so the codes were not written ahead of the check on the
    // path.
    EXPECT_EQ(PzSetText(), before);
}

} // namespace
