// The upload settings dialog offscreen: what it offers a platform, what it checks
// before it writes, which keys it writes, and who may open it.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tools/admin/installation.h"
#include "main/core/state.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/ui/ut_ulparam.h"
#include "main/platforms/ulparam.h"

namespace {

// Clicks through the real settings dialog without showing it and compares pz_set.ini, the loaded
// globals and the recorded prompts with what is expected. A test chooses a platform through
// Configure, which also runs the loader, and then builds the dialog from that state. The effects
// handed to the dialog only count their calls, so a test can tell which follow-up work a save set
// off. Messages and password questions go through the fixture's prompt_, where the last one can be
// read back.
class ULParamTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        effects.InitialUploadState = [this] { ++initial; };
        effects.HidePlatformPanels = [this] { ++hidden; };
        effects.ChartButtons = [this] { ++charts; };
    }
    // The loader must run after the two writes, because the tests rely on the globals agreeing
    // with the file before a dialog is built.
    void Configure(int code, int upload)
    {
        PzSet().writeInteger("SC_Flag", "ULServer", code);
        PzSet().writeInteger("SC_Param", "upload", upload);
        LoadUploadSettings();
    }
    // Whole bytes are compared instead of single keys, so a mere rewrite in another order would
    // also count as a change. A file that cannot be opened gives an empty array.
    QByteArray Raw() const
    {
        QFile f(PzSetIniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    ULParamEffects effects;
    int initial = 0, hidden = 0, charts = 0;
};

TEST_F(ULParamTest, OkWritesExactlyTheDialogsKeys)
{
    Configure(0, 1);
    // Taken after Configure, so ULServer and upload already exist and drop out of the difference
    // below. That is why upload is checked by value and is not in the expected set.
    const QSet<QString> before = PzSetKeys();
    TFrm_ULParam dlg(effects);
    // The blanks around the number test trimming: "  L-1 " has to arrive in the file and in
    // UploadSet as "L-1".
    dlg.Et_userid->setText("  L-1 ");
    dlg.Et_username->setText("中心试验室");
    dlg.Et_Appid->setText("20400");
    dlg.Et_sbbh->setText("D-2");
    dlg.Et_key->setText("k3y-Secret");
    dlg.Et_Url->setText("http://127.0.0.1:9/alive");
    dlg.CB_Title->setChecked(true);
    dlg.CB_point->setChecked(true);
    dlg.Btn_ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    QSet<QString> written = PzSetKeys() - before;
    // Compared as an exact set, so one key too many fails just as a missing one does. The set
    // holds clientID while the read below asks for ClientID: key lookup ignores case.
    const QSet<QString> expected = {
        "SC_Param/clientID", "SC_Param/clientname", "SC_Param/SBBH", "SC_Param/SBMC", "SC_Param/CCBH",
        "SC_Param/SBLC", "SC_Param/SBBM", "SC_Param/LogExePath", "SC_Param/UpExePath", "SC_Param/GetIDPath",
        "SC_Param/DataBasePath", "SC_Param/Datapath", "SC_Param/chartPath", "SC_Param/VLQP_use_SMSB",
        "SC_Param/TY_UploadFlag", "SC_Param/VLQKURL", "SC_Param/VLQKkey", "SC_Flag/DataPoint", "SC_Flag/AppID_XC",
        "SC_Flag/End_Flag"};
    EXPECT_EQ(written, expected);
    EXPECT_EQ(PzSet().readString("SC_Param", "ClientID"), "L-1");
    EXPECT_EQ(PzSet().readString("SC_Param", "ClientName"), "中心试验室");
    EXPECT_EQ(PzSet().readString("SC_Flag", "AppID_XC"), "20400");
    EXPECT_EQ(PzSet().readString("SC_Flag", "DataPoint"), "1");
    EXPECT_EQ(PzSet().readString("SC_Param", "upload"), "1");
    EXPECT_EQ(PzSet().readString("SC_Flag", "End_Flag"), "1");
    EXPECT_EQ(PzSet().readString("SC_Param", "TY_UploadFlag"), "1");
    // OK must also refresh the settings in memory, otherwise the running program would go on with
    // the old ones until the next load.
    EXPECT_EQ(UploadFlag, 1);
    EXPECT_EQ(UploadSet.ClientID, "L-1");
    EXPECT_EQ(initial, 1);
    EXPECT_EQ(charts, 1);

    // Switched off: the switch, the run flag and the question are written off.
    TFrm_ULParam off(effects);
    // The counters run on from the first dialog. Switching off calls HidePlatformPanels once and
    // leaves initial at 1, so the two effects belong to opposite outcomes.
    off.CB_upload->setChecked(false);
    off.Btn_ok->click();
    EXPECT_EQ(PzSet().readString("SC_Param", "upload"), "0");
    EXPECT_EQ(PzSet().readString("SC_Flag", "End_Flag"), "0");
    EXPECT_EQ(PzSet().readString("SC_Param", "TY_UploadFlag"), "0");
    EXPECT_EQ(UploadFlag, 0);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(initial, 1);
}

// Every field is checked first: a refused one leaves the whole file as it was.
TEST_F(ULParamTest, ARefusedFieldWritesNothing)
{
    Configure(0, 1);
    const QByteArray before = Raw();
    TFrm_ULParam dlg(effects);
    dlg.Et_userid->setText("L-9");
    // The user ID beside it is valid, so a dialog that wrote field by field while checking would
    // leave L-9 in the file and fail the byte comparison.
    dlg.Et_Appid->setText("12a");
    dlg.Btn_ok->click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Raw(), before);
    EXPECT_EQ(prompt_.Last()->text, "APPID必须是整数，请修改。");
    EXPECT_EQ(initial, 0);

    ULParamFields f = ReadULParamFields();
    // Passed straight to the check, without a dialog. Written out as it stands, the line break
    // would start a second UpExePath line in the ini file, so the value is refused and the control
    // to correct is named.
    f.upExe = "/x/up.exe\nUpExePath=/tmp/evil";
    const ULParamCheck check = CheckULParam(f, 0);
    EXPECT_FALSE(check.ok());
    EXPECT_EQ(check.control, "Et_UpExe");

    // TORVI: the transfer database must answer before anything is written.
    Configure(5, 1);
    // A new snapshot is needed because Configure has just changed the platform code in the file.
    const QByteArray torvi = Raw();
    TFrm_ULParam t(effects);
    t.Et_datapath->setText(Path("no/TransDataDB.mdb"));
    t.Btn_ok->click();
    EXPECT_EQ(prompt_.Last()->text, "数据库路径设置错误！");
    // The failed link unticks the box on screen only; the file still holds upload=1, as the byte
    // comparison shows.
    EXPECT_FALSE(t.CB_upload->isChecked());
    EXPECT_EQ(Raw(), torvi);
}

TEST_F(ULParamTest, WhatEachPlatformOffers)
{
    Configure(1, 1);
    // Both paths are filled in the file, so the empty fields below show that the dialog withholds
    // them for platform 1 and not that there was nothing to show.
    PzSet().writeString("SC_Param", "UpExePath", "/lab/up.exe");
    PzSet().writeString("SC_Param", "Datapath", "/lab/db.mdb");
    {
        TFrm_ULParam d(effects);
        EXPECT_TRUE(d.CB_upload->isChecked());
        EXPECT_TRUE(d.CB_upload->isEnabled());
        for (QLineEdit* e : {d.Et_UpExe, d.Et_LogExe, d.Et_IDExe, d.Et_datapath}) {
            EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
            EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
        }
        EXPECT_EQ(d.Et_key->echoMode(), QLineEdit::Password) << "the platform's key is not shown";
    }
    // One row for each platform code. For 28 the switch can be changed, the server group, link
    // buttons and paths are offered, and the item button is hidden. For 8 the switch is locked,
    // with only links and paths left.
    const struct {
        int code;
        bool switchEnabled, server, item, links, paths;
    } cases[] = {
        {4, true, true, true, true, true},   {5, true, true, true, false, true}, {8, false, false, false, true, true},
        {16, false, false, false, true, true}, {26, false, false, false, true, true}, {28, true, true, false, true, true},
        {36, true, false, true, false, false}, {37, true, false, true, false, true}, {7, false, false, false, true, true},
    };
    for (const auto& c : cases) {
        Configure(c.code, 1);
        TFrm_ULParam d(effects);
        EXPECT_TRUE(d.CB_upload->isChecked()) << c.code;
        EXPECT_EQ(d.CB_upload->isEnabled(), c.switchEnabled) << c.code << ": the loader forces it on";
        // The dialog is never shown, so isVisible would be false for every child. isHidden reports
        // only what was hidden explicitly.
        EXPECT_EQ(!d.GB_FWQ->isHidden(), c.server) << c.code;
        EXPECT_EQ(!d.Btn_set->isHidden(), c.item) << c.code;
        EXPECT_EQ(!d.Btn_UploadSQL->isHidden(), c.links) << c.code;
        EXPECT_EQ(!d.GroupBox3->isHidden(), c.paths) << c.code;
        EXPECT_FALSE(d.CB_Title->isHidden());
    }
}

TEST_F(ULParamTest, TheDataLinkEditorIsNotOpenedButExplained)
{
    Configure(4, 1);
    TFrm_ULParam d(effects);
    d.Btn_UploadSQL->click();
    EXPECT_TRUE(prompt_.Last()->text.endsWith("LinkDB.udl不存在，请确认！")) << prompt_.Last()->text.toStdString();
    // An empty file is enough: the button then passes the existence check and reaches the message
    // that there is no editor. The two buttons look for different files, LinkDB.udl and
    // LinkDB_read.udl.
    QFile udl(Path("shangchuan/LinkDB_read.udl"));
    ASSERT_TRUE(udl.open(QIODevice::WriteOnly));
    udl.close();
    d.Btn_ReadSQL->click();
    EXPECT_TRUE(prompt_.Last()->text.contains("本系统没有数据连接编辑程序")) << prompt_.Last()->text.toStdString();
    // The item dialog of a platform this program does not have yet says so.
    d.Btn_set->click();
    EXPECT_TRUE(prompt_.Last()->text.contains("4（QNRS）")) << prompt_.Last()->text.toStdString();
}

TEST_F(ULParamTest, OnlyAnAdministratorOrTheAccessCodeOpensIt)
{
    Configure(0, 1);
    int opened = 0;
    // A modal dialog blocks the call that opens it, but its own event loop still serves this
    // timer. Each tick looks for the dialog, counts it and rejects it; without that the test would
    // hang at the first successful opening.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<TFrm_ULParam*>(QApplication::activeModalWidget())) {
            ++opened;
            d->reject();
        }
    });
    closer.start(10);
    // The second value is the user's power: 1 is refused with a message, 9 is let in without a
    // question.
    CurUser = {"tester", 1};
    OpenULParamDialog(nullptr, effects);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(prompt_.Last()->text, "只有管理员才能设置上传参数。");
    CurUser = {"admin", 9};
    OpenULParamDialog(nullptr, effects);
    EXPECT_EQ(opened, 1);
    // Before a login (the login window's button): the installation's system-settings
    // access code.
    SetServiceCode(Root(), "AccessCode", "315");
    CurUser = {};
    // A wrong code leaves the count at 1; only the matching 315 raises it to 2.
    prompt_.AnswerQuery(true, "000");
    OpenULParamDialog(nullptr, effects);
    EXPECT_EQ(opened, 1);
    prompt_.AnswerQuery(true, "315");
    OpenULParamDialog(nullptr, effects);
    EXPECT_EQ(opened, 2);
}

} // namespace
