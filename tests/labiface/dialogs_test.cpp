// The library's dialogs, driven as an operator drives them (offscreen), through the
// real exports of a loaded copy of the library and against the stand-in.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "e2e/window_driver.h"
#include "labiface/vo_library_fixture.h"
#include "labiface/vo_standin.h"
#include "platform/codec.h"
#include "platform/ini.h"

namespace {

const char* kThreeSamples = R"({"samples": [
    {"XMBH": "hn24-3", "QDDJ": "C30", "GGXH": "150*150", "WTRQ": "2024-03-01", "YPSL": 3},
    {"XMBH": "HN24-1", "QDDJ": "C35", "GGXH": {"hex": "3130A1C13130"}, "WTRQ": "2024-02-28", "YPSL": 6},
    {"XMBH": "hn24-2", "QDDJ": "C40", "GGXH": "100*100", "WTRQ": "2024-02-27", "YPSL": 1}]})";

// Reads through the grid's own model, so the row order is the one on screen and not the order in
// which the server sent the rows.
QString Cell(QTableView* grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

// Clears the field first, because a dialog shown again may still hold text. The assertion leaves
// only this function, not the calling test.
void Type(QWidget* dialog, const char* edit, const QString& text)
{
    auto* e = Child<QLineEdit>(dialog, edit);
    ASSERT_NE(e, nullptr) << edit;
    e->clear();
    QTest::keyClicks(e, text);
}

void Press(QWidget* dialog, const char* button)
{
    auto* b = Child<QPushButton>(dialog, button);
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Builds a fixed-width field as it appears on the wire: Field("007", 20) is three characters and
// 17 zero bytes. Text longer than the width is cut to it.
QByteArray Field(const QByteArray& text, int width) { return text.leftJustified(width, '\0', true); }

} // namespace

class VoDialogs : public VoLibraryTest {
protected:
    // The library is not loaded here but in Start, since each test first has to supply its own
    // script.
    void SetUp() override { VoTestApp(); }

    void Start(const QByteArray& script)
    {
        standIn_ = std::make_unique<VoStandIn>(Home(), script);
        ASSERT_TRUE(standIn_->Ready()) << standIn_->Error().toStdString();
        LoadLibrary();
        answers_.On(QStringLiteral("VoMessage"), [this](QWidget* box) {
            shown_ << static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->accept();
        });
        answers_.Start();
        // A fill that is not zero, so that a buffer the library merely cleared can be told from
        // one it never wrote to.
        list_.fill(0xEE);
    }
    // The login dialog answered with a number and password that the stand-in accepts.
    void LogIn()
    {
        answers_.On(QStringLiteral("TLoginForm"), [](QWidget* d) {
            Type(d, "Edit1", QStringLiteral("007"));
            Type(d, "Edit2", QStringLiteral("pw"));
            Press(d, "Button1");
        });
    }
    int LoginReceiveServer() { return vo.LoginReceiveServer(list_.data()); }
    // Meaningful only after a call that returned 1; before that the count is still made of fill
    // bytes.
    const SampleList& List() const { return *reinterpret_cast<const SampleList*>(list_.data()); }
    bool Untouched() const
    {
        return std::all_of(list_.begin(), list_.end(), [](uint8_t b) { return b == 0xEE; });
    }

    std::unique_ptr<VoStandIn> standIn_;
    ModalAnswers answers_;
    QStringList shown_;
    std::array<uint8_t, VO_SAMPLE_LIST_SIZE> list_{};
};

TEST_F(VoDialogs, LoginInstrumentNumberAndQueryHandOverTheList)
{
    // Three replies for three requests: login, instrument number, query. The script is joined from
    // pieces so that the sample list can be shared with another test.
    Start(QByteArray(R"({"replies": [{"login": 1}, {"instrument": "ABC", "flag": "BACK_Y"}, )") + kThreeSamples
          + "]}");
    QString loginHost, loginPorts, panelsAtFirst, gjPanels, sjPanels, countBefore, countAfter;
    QStringList gridRows;
    answers_.On(QStringLiteral("TLoginForm"), [&](QWidget* d) {
        loginHost = Child<QLabel>(d, "Label4")->text();
        loginPorts = Child<QLabel>(d, "Label5")->text();
        Type(d, "Edit1", QStringLiteral("007"));
        Type(d, "Edit2", QStringLiteral("pw"));
        Press(d, "Button1");
    });
    answers_.On(QStringLiteral("TQrySampleForm"), [&](QWidget* d) {
        // One digit per panel, 1 when visible: "100" means only GG_P is shown, "011" the other two
        // without it.
        const auto panels = [d] {
            QString s;
            for (const char* p : {"GG_P", "YJRQ_P", "YHTJ_P"})
                s += Child<QWidget>(d, p)->isVisible() ? '1' : '0';
            return s;
        };
        countBefore = Child<QLabel>(d, "Label5")->text();
        panelsAtFirst = panels();
        auto* kinds = Child<QComboBox>(d, "ComboBox1");
        ClickListItem(kinds, QStringLiteral("(GJ)钢筋原材"));
        gjPanels = panels();
        ClickListItem(kinds, QStringLiteral("(SJ)砂浆抗压"));
        sjPanels = panels();
        // Back to HN before querying, because the chosen kind goes into the request checked at the
        // end.
        ClickListItem(kinds, QStringLiteral("(HN)混凝土抗压"));
        // The grid is read straight after the click, so the query has to be finished when the
        // click returns.
        Press(d, "BitBtn1");
        auto* grid = Child<QTableView>(d, "DBGrid1");
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            gridRows << Cell(grid, r, 0) + '|' + Cell(grid, r, 2) + '|' + Cell(grid, r, 4);
        countAfter = Child<QLabel>(d, "Label5")->text();
        Press(d, "Button1");
    });

    EXPECT_EQ(LoginReceiveServer(), 1);
    EXPECT_EQ(loginHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(loginPorts, QStringLiteral("连接端口:%1,%2(TCP方式)").arg(standIn_->UploadPort()).arg(standIn_->CommandPort()));
    EXPECT_EQ(panelsAtFirst, QStringLiteral("111"));
    EXPECT_EQ(gjPanels, QStringLiteral("100"));
    EXPECT_EQ(sjPanels, QStringLiteral("011"));
    EXPECT_EQ(countBefore, QStringLiteral("总记录数："));
    EXPECT_EQ(countAfter, QStringLiteral("总记录数为：3"));
    // The grid is sorted by sample number, though the server sent 3, 1, 2.
    EXPECT_EQ(gridRows, (QStringList{QStringLiteral("HN24-1|10*10|6"), QStringLiteral("hn24-2|100*100|1"),
                                     QStringLiteral("hn24-3|150*150|3")}));
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();

    // The whole list goes to the host in the peer's order.
    EXPECT_EQ(List().count, 3);
    EXPECT_STREQ(List().records[0].XMBH, "hn24-3");
    // The server sent the bytes A1 C1 between the two tens; they reach both grid and host as a
    // single asterisk.
    EXPECT_STREQ(List().records[1].GGXH, "10*10");
    EXPECT_EQ(List().records[2].YPSL, 1);
    uint8_t stamp[VO_LOGIN_STAMP_SIZE];
    ASSERT_EQ(vo.GetLoginGH(stamp), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(stamp), "007");
    // Set by the flag BACK_Y in the instrument reply; the number ABC from the same reply is stored
    // in the ini file.
    EXPECT_EQ(vo.GetBackFlag(), 1);
    EXPECT_EQ(plat::IniFile(PathOf("VoInterface.ini")).readString(QStringLiteral("CONNECT"), QStringLiteral("YQXH")),
              QStringLiteral("ABC"));

    // Login, instrument number and query on the one command link, in that order.
    const QByteArray sent = standIn_->Command();
    // Login is 1 type byte and two fields of 20, making 41; the instrument request is 21; the
    // query is 1 + 20 + 11 + 3 + 5 + 6 + 11 + 11 + 21 = 89. The query therefore starts at offset
    // 41 + 21 = 62.
    ASSERT_EQ(sent.size(), 41 + 21 + 89);
    EXPECT_EQ(sent.left(41), QByteArray(1, '\x01') + Field("007", 20) + Field("pw", 20));
    EXPECT_EQ(sent.at(41), '\x05');
    const QDate today = QDate::currentDate();
    const QByteArray day = today.toString(Qt::ISODate).toLatin1();
    // Compared as spaced hex so that a mismatch can be read byte by byte. The two last dates are
    // the default range, from 100 days ago until today; a date is 10 characters, so a field of 11
    // ends in a zero byte.
    EXPECT_EQ(sent.mid(62).toHex(' '),
              (QByteArray(1, '\x03') + Field("007", 20) + Field(day, 11) + Field("HN", 3) + Field("0", 5)
               + Field("40", 6) + Field(today.addDays(-100).toString(Qt::ISODate).toLatin1(), 11) + Field(day, 11)
               + Field(plat::EncodeGbk(QStringLiteral("全部")), 21))
                  .toHex(' '));
}

TEST_F(VoDialogs, CancelledLoginReturnsFalseAndLeavesTheBuffer)
{
    Start(R"({"replies": [{"login": 1}]})");
    bool sampleDialog = false;
    answers_.On(QStringLiteral("TLoginForm"), [](QWidget* d) { Press(d, "Button2"); });
    // Should not run at all. It is registered so that a sample dialog opened by mistake fails the
    // check on sampleDialog instead of blocking the test.
    answers_.On(QStringLiteral("TQrySampleForm"), [&](QWidget* d) {
        sampleDialog = true;
        static_cast<QDialog*>(d)->reject();
    });
    EXPECT_EQ(LoginReceiveServer(), 0);
    EXPECT_TRUE(Untouched());
    EXPECT_FALSE(sampleDialog);
    EXPECT_TRUE(standIn_->Command().isEmpty()) << "nothing sent";
    uint8_t stamp[VO_LOGIN_STAMP_SIZE];
    EXPECT_EQ(vo.GetLoginGH(stamp), 0);
}

TEST_F(VoDialogs, BlankPasswordKeepsTheDialogAndARefusalEndsTheCall)
{
    Start(R"({"replies": [{"login": 0, "message": "用户不存在"}]})");
    int attempts = 0;
    QString keptNumber;
    bool sampleDialog = false;
    answers_.On(QStringLiteral("TLoginForm"), [&](QWidget* d) {
        // The handler runs once for each time the dialog waits for input. The first pass enters
        // only spaces as password, which counts as blank; the second reads the number before
        // typing, to show it was kept.
        if (++attempts == 1) {
            Type(d, "Edit1", QStringLiteral("007"));
            Type(d, "Edit2", QStringLiteral("  "));
        } else {
            keptNumber = Child<QLineEdit>(d, "Edit1")->text();
            Type(d, "Edit2", QStringLiteral("pw"));
        }
        Press(d, "Button1");
    });
    answers_.On(QStringLiteral("TQrySampleForm"), [&](QWidget* d) {
        sampleDialog = true;
        static_cast<QDialog*>(d)->reject();
    });
    EXPECT_EQ(LoginReceiveServer(), 0);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(keptNumber, QStringLiteral("007"));
    // The first text comes from the library's own check, the second carries the server's message
    // behind a fixed prefix.
    EXPECT_EQ(shown_, (QStringList{QStringLiteral("员工工号或登录口令不能为空！"),
                                   QStringLiteral("Norbec科技提醒：用户不存在")}));
    EXPECT_FALSE(sampleDialog);
    EXPECT_TRUE(Untouched());
    // The type byte 01 cannot occur in the number, the password or the zero padding, so counting
    // it counts login requests. The blank attempt sent none.
    EXPECT_EQ(standIn_->Command().count('\x01'), 1) << "one login request";
}

// An instrument-number reply of a type the library does not know: its 22 bytes are
// never read as the sample dialog's answer, which the server gave correctly.
TEST_F(VoDialogs, AnUnknownInstrumentReplyLeavesTheQueryItsOwnAnswer)
{
    // The script carries raw replies as hex: type byte 09, then ABC filled up to 22 bytes.
    const QByteArray unknown = (QByteArray::fromHex("09") + QByteArray("ABC").leftJustified(22, '\0')).toHex();
    Start(R"({"replies": [{"login": 1}, {"raw": ")" + unknown + R"("}, )" + kThreeSamples + "]}");
    LogIn();
    // Starts at -1, so a handler that never ran cannot pass for an empty grid.
    int rows = -1;
    answers_.On(QStringLiteral("TQrySampleForm"), [&](QWidget* d) {
        Press(d, "BitBtn1");
        rows = Child<QTableView>(d, "DBGrid1")->model()->rowCount();
        Press(d, "Button1");
    });
    EXPECT_EQ(LoginReceiveServer(), 1);
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(List().count, 3);
    EXPECT_STREQ(List().records[0].XMBH, "hn24-3");
    // An unknown reply leaves the flag at 0, unlike BACK_Y in the first test.
    EXPECT_EQ(vo.GetBackFlag(), 0);
}

// What the sample dialog hands over, by how it is closed.
struct SampleCase {
    const char* name;
    const char* replies; // after the login and instrument-number replies
    const char* presses; // buttons of the sample dialog, in order
    int count;
    // Empty when no samples are expected. It is compared even then, so the first record has to be
    // cleared and may not keep the 0xEE fill.
    const char* firstNumber;
    int firstSpecimens;
    const char* message;
};

// Shown in test output by its name instead of its bytes.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

// Adds nothing to the dialog fixture except the parameter, so Start and LogIn work as in the other
// tests.
class VoSampleDialog : public VoDialogs, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(VoSampleDialog, HandsOverTheLastList)
{
    const SampleCase& c = GetParam();
    // The one-byte instrument reply 02 brings up no message, so what ends up in shown_ comes from
    // the sample dialog.
    Start(QByteArray(R"({"replies": [{"login": 1}, {"raw": "02"}, )") + c.replies + "]}");
    LogIn();
    int rowsShown = -1;
    answers_.On(QStringLiteral("TQrySampleForm"), [&](QWidget* d) {
        // Presses the named buttons in order; the last one closes the dialog, and the grid is read
        // while the dialog object still exists.
        for (const QByteArray& b : QByteArray(c.presses).split(' '))
            Press(d, b.constData());
        rowsShown = Child<QTableView>(d, "DBGrid1")->model()->rowCount();
    });
    // The result is 1 in every case, even after cancelling or an unknown reply: once the login
    // succeeded, the count alone tells whether there are samples.
    EXPECT_EQ(LoginReceiveServer(), 1);
    EXPECT_EQ(List().count, c.count);
    EXPECT_STREQ(List().records[0].XMBH, c.firstNumber);
    EXPECT_EQ(List().records[0].YPSL, c.firstSpecimens);
    EXPECT_EQ(shown_.join('\n'), QString::fromUtf8(c.message));
    // With a count of 0 the two may differ: the cancel case has queried one sample but hands over
    // none.
    if (c.count > 0) {
        EXPECT_EQ(rowsShown, c.count);
    }
}

// In the two simulated cases the server stays silent, so the ten samples come from the buttons.
// The case "second" queries twice and expects only b1, as a new answer replaces the earlier list.
// The unknown type 07 is named in the message and leaves the list empty.
INSTANTIATE_TEST_SUITE_P(
    Closing, VoSampleDialog,
    ::testing::Values(
        SampleCase{"simulated", R"({"silence": true})", "Button3 Button1", 10, "hn10-00001", 3, ""},
        SampleCase{"simulated2", R"({"silence": true})", "Button4 Button1", 10, "zq10-00001", 10, ""},
        SampleCase{"cancel", R"({"samples": [{"XMBH": "a1", "YPSL": 2}]})", "BitBtn1 Button2", 0, "", 0, ""},
        SampleCase{"second", R"({"samples": [{"XMBH": "a1", "YPSL": 2}]}, {"samples": [{"XMBH": "b1", "YPSL": 4}]})",
                   "BitBtn1 BitBtn1 Button1", 1, "b1", 4, ""},
        SampleCase{"unknown reply", R"({"raw": "07"})", "BitBtn1 Button1", 0, "", 0,
                   "Norbec科技提醒：无法识别的通讯类型<7>！"}),
    [](const ::testing::TestParamInfo<SampleCase>& i) {
        // Test names may hold only letters, digits and underscores, so "unknown reply" becomes
        // "unknown_reply".
        std::string n = i.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST_F(VoDialogs, ResultGridShowsTheTableOrderedBySampleAndSpecimen)
{
    // An empty script, as this test logs in nowhere and needs no reply.
    Start("{}");
    vo.ShowTestData();
    EXPECT_EQ(shown_, QStringList{QStringLiteral("请先执行函数StartTest!")});

    vo.StartTest("T1");
    vo.SetupGH("op9");
    // Stored out of order on purpose. Specimen numbers sort as text, so "10" comes before "2" in
    // the expected rows.
    const char* reports[][2] = {{"hnB2", "2"}, {"hnA1", "10"}, {"hnA1", "2"}};
    for (const auto& r : reports) {
        // Zeroed so that the texts copied in without a terminator still end. The sample number
        // sits at offset 3 and the specimen number at 23.
        uint8_t record[VO_TEST_RESULT_RECORD_SIZE] = {};
        memcpy(record + 3, r[0], strlen(r[0]));
        memcpy(record + 23, r[1], strlen(r[1]));
        ASSERT_EQ(vo.PutTestData(record), 1);
    }
    QString caption;
    QStringList header, rows;
    answers_.On(QStringLiteral("TQryTestDataForm"), [&](QWidget* d) {
        caption = d->windowTitle();
        auto* grid = Child<QTableView>(d, "DBGrid1");
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            header << grid->model()->headerData(c, Qt::Horizontal).toString();
        // Columns 1, 2 and 9 are XMBH, XH and GH. The sample hnA1 appears as A1, without its first
        // two letters, and GH holds the number given to SetupGH.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            rows << Cell(grid, r, 1) + '/' + Cell(grid, r, 2) + '/' + Cell(grid, r, 9);
        // ShowTestData returns only once this window is closed.
        d->close();
    });
    vo.ShowTestData();
    EXPECT_EQ(caption, QStringLiteral("试验数据查询"));
    EXPECT_EQ(header.join(','), QStringLiteral("LBDH,XMBH,XH,GGXH,ZDL,QFL,SC,LQ,RQ,GH,SJ,SHARE1,SHARE2,SHARE3,SHARE4,"
                                               "SHARE5,SHARE6"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("A1/10/op9"), QStringLiteral("A1/2/op9"), QStringLiteral("B2/2/op9")}));
}
