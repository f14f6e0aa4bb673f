// The platform dialogs that read no platform database: VLQP (scanner), NBRFS (number
// file), WQB (HTTP) and QMWF (the platform's client component); the shared helpers
// and the routing of the number button.
#include "main/platforms/platform_groups.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimer>
#include <QUrl>

#include "main/core/access_gates.h"
#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/startup.h"
#include "main/core/type_databases.h"
#include "main/platforms/krtm.h"
#include "main/platforms/lookups.h"
#include "main/platforms/platform_db.h"
#include "main/platforms/platform_groups_detail.h"
#include "main/platforms/upload_settings.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/numtext.h"

// These globals outlive the dialog that sets them, so a value stays until another choice
// overwrites it or ClearPlatformChoices empties it.
QString TorviKeynum, TorviXmid, TorviGroupTable, TorviSynum;
QString RwpzGaugeLength, RwpzExtGaugeLength;
int WqbTaskSerial = 0;
QString VlqpScanBuffer;
quint32 VlqpLastKeyTick = 0;

// Puts the row keys and the scan state back to their start values together. The Jq and Rwpz names
// not defined above come from lookups.h; a new key of this kind has to be added here too, or it
// would survive into the next choice.
void ClearPlatformChoices()
{
    for (QString* s : {&TorviKeynum, &TorviXmid, &TorviGroupTable, &TorviSynum, &JqItemId, &JqModelId, &JqModelName,
                       &JqMakeDate, &RwpzItemCode, &RwpzItemTable, &RwpzGaugeLength, &RwpzExtGaugeLength, &VlqpScanBuffer})
        s->clear();
    WqbTaskSerial = 0;
    VlqpLastKeyTick = 0;
}

namespace pgroups {

// Shared starting point for the dialogs that pick from a list. The NBRFS and QMWF sources below
// take it and add rememberAsLast and presetStepOne before creating the group.
NewGroupVariant ListVariant()
{
    NewGroupVariant v;
    v.askBeforeReopen = false;
    v.resetCanCalc = false;
    v.rootLabel = QStringLiteral("试验组号：");
    v.nextIndex = NewGroupVariant::NextIndex::One;
    v.grids = NewGroupVariant::Grids::All;
    v.touchEccentricity = false;
    v.showSeriesSheet = true;
    v.platformNumber = true;
    return v;
}

bool IsIntText(const QString& text)
{
    return plat::ParseInt(text.trimmed()).has_value();
}

// Text that does not parse gives false, the same as zero or a negative number.
bool PositiveNumber(const QString& text)
{
    const auto v = plat::ParseReal(text.trimmed());
    return v && *v > 0;
}

// Goes through ExecPlatformSql so that the platform sources get its single reopening of a broken
// link and its masked error texts.
bool Exec(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error)
{
    return ExecPlatformSql(q, sql, values, error);
}

// Changes an existing SeriesParam row of the current series only. This is a plain update, so where
// no row has that PName nothing is written and nothing is inserted.
void SetGroupParam(const QString& name, const QString& value)
{
    RunSql(CurGroupDbPath(), QStringLiteral("update SeriesParam set PValue = ? where SeriesID = ? and PName = ?"),
           {value, CurSeries.SeriesID, name});
}

QString RowNumber(const PlatformGroupList& l, int row, int col)
{
    return l.Cell(row, col);
}

// Copies one list row into the form. An empty number cell keeps the number already there. For type
// codes below 60 the diameter is always written: "25" gives "25", while an empty cell, "0" or text
// that is no whole number gives "12". From code 60 upwards the dimensions stay untouched.
void TakeNumberAndDiameter(PlatformGroupList& l, int row, int diaCol)
{
    if (!l.Cell(row, 1).isEmpty())
        l.form.series = l.Cell(row, 1);
    if (CurExpType.TypeSign1 < 60) {
        const auto d = plat::ParseInt(l.Cell(row, diaCol));
        l.form.dims[0] = d && *d > 0 ? QString::number(*d) : QStringLiteral("12");
    }
}

// Selects row 0 as if the operator had clicked it. `current` is set before Click so that the
// selection and the form agree; an empty list leaves both as they were.
void ClickFirstRow(PlatformGroupSource& source, PlatformGroupList& l)
{
    if (l.rows.isEmpty())
        return;
    l.current = 0;
    source.Click(l, 0);
}

} // namespace pgroups

using namespace pgroups;

// ---------------------------------------------------------------- routing

int NumberDialogPlatform()
{
    const int code = CurExpType.TypeSign1;
    // These conditions win over the platform code: with UploadFlag other than 1, or for test codes
    // 88 and 155, the plain dialog opens whatever ULServer says.
    if (code == 88 || code == 155 || UploadFlag != 1)
        return 0;
    switch (ULServer) {
    case 8:
        return code >= 1 && code <= 60 ? 8 : 0;
    case 1: case 2: case 4: case 6: case 7: case 9: case 11: case 15: case 32: case 37:
        return ULServer;
    // Code 5 also ends here, although MakePlatformGroupSource can build its source: the number
    // button does not open that dialog.
    default:
        return 0;
    }
}

// Builds a new source on each call and hands its ownership to the caller. Every non-zero code
// NumberDialogPlatform returns needs a case here, otherwise the caller gets nullptr for a dialog
// it was told exists.
std::unique_ptr<PlatformGroupSource> MakePlatformGroupSource(int ulServer)
{
    switch (ulServer) {
    case 1: return MakeVlqpSource();
    case 2: return MakeMhxcSource();
    case 4: return MakeQnrsSource();
    case 5: return MakeTorviSource();
    case 6: return MakeNbrfsSource();
    case 7: return MakeRqtnSource();
    case 8: return MakeLmpvSource();
    case 9: return MakeKrtmSource();
    case 11: return MakeJqSource();
    case 15: return MakeRwpzSource();
    case 32: return MakeQmwfSource();
    case 37: return MakeWqbSource();
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- VLQP

namespace {

// Holds the replaceable clock. While the function is empty, VlqpTick uses its own timer.
TickSource& Ticks()
{
    static TickSource source;
    return source;
}

} // namespace

// Passing an empty function brings the built-in timer back.
void SetVlqpTickSource(TickSource source)
{
    Ticks() = std::move(source);
}

quint32 VlqpTick()
{
    if (Ticks())
        return Ticks()();
    static QElapsedTimer clock;
    // The timer starts with the first call, so ticks count from then on and mean something only as
    // differences.
    if (!clock.isValid())
        clock.start();
    // The cut to 32 bits makes the tick wrap after about 49.7 days. VlqpScanKey allows for that by
    // subtracting unsigned: from 4294967290 to 10 is 16 ms.
    return static_cast<quint32>(clock.elapsed());
}

// Collects keys in VlqpScanBuffer and measures each gap from the previous key, not from the start
// of the scan. With 'A' at 1000, 'B' at 1050 and 'C' at 1300, 'A' is only stored, 'B' makes "AB"
// and returns true, and 'C' comes 250 ms later, so it starts a new buffer and returns false. On
// false `numberText` is left alone.
bool VlqpScanKey(QChar key, QString& numberText)
{
    const quint32 now = VlqpTick();
    bool shown = false;
    if (VlqpScanBuffer.isEmpty()) {
        VlqpScanBuffer = VlqpScanBuffer.trimmed() + key;
    } else if (static_cast<quint32>(now - VlqpLastKeyTick) > 200) {
        // The gap was too long, so the old keys are dropped and this one becomes the first of a
        // new scan. A gap of exactly 200 ms still continues the old one.
        VlqpScanBuffer = QString(key);
    } else {
        VlqpScanBuffer = VlqpScanBuffer.trimmed() + key;
        try {
            // The whole buffer is decoded again at each key, so the result replaces the field's
            // text and is not appended to it.
            numberText = DescrambleSampleKey(VlqpScanBuffer.trimmed());
        } catch (const AppError&) {
            // A code that is no scan of the platform's: nothing to show.
            numberText.clear();
        }
        // Also true after a failed decoding, so that the caller shows the cleared text instead of
        // keeping a stale number.
        shown = true;
    }
    // Updated for every key, including the first of a scan, because the next gap is measured from
    // here.
    VlqpLastKeyTick = now;
    return shown;
}

// Cancelling or a wrong code returns false without touching VlqpManualEntry, so an earlier unlock
// stays in force. The settings file is read on each call, so a changed code counts at the next
// attempt.
bool VlqpUnlock()
{
    const QString code =
        plat::IniFile(PzSetIniPath()).readString(QStringLiteral("SC_Param"), QStringLiteral("VLQP_InputCode"), QStringLiteral("tqeb"));
    QString typed;
    if (!Prompt()->InputSecret(QStringLiteral("请输入密码："), QStringLiteral("提示"), typed))
        return false;
    if (!CodeMatches(typed.trimmed(), code))
        return false;
    UploadSet.VlqpManualEntry = true;
    return true;
}

namespace {

// Fills no rows: the number comes from the scan or, once Btn_input has unlocked it, from typing.
// The list handlers are therefore empty.
class VlqpSource : public PlatformGroupSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetID_VLQP"); }
    QString Caption() const override { return QStringLiteral("新建实验"); }
    QList<QPair<QString, QString>> Buttons() const override
    {
        return {{QStringLiteral("Btn_input"), QStringLiteral("输入")}};
    }
    void Load(PlatformGroupList& l) override
    {
        l.form = InitNewGroupForm();
        if (UploadFlag == 1 && ULServer == 1 && UploadSet.VLQP_use_SMSB)
            l.form.series.clear();
    }
    // Tensile tests show the shape panel except for code 51. Other tests get the layout of their
    // test code, and the panel is hidden after that call so that the layout cannot leave it
    // showing.
    void Show(PlatformGroupList& l) override
    {
        const int c = CurExpType.TypeSign1;
        if (CurExpType.ExpType == QStringLiteral("拉伸试验")) {
            l.form.shapePanelVisible = c != 51;
        } else {
            ApplyTestCodeLayout(l.form, c);
            l.form.shapePanelVisible = false;
        }
    }
    void Click(PlatformGroupList&, int) override {}
    bool Button(const QString& name, PlatformGroupList&) override
    {
        if (name == QStringLiteral("Btn_input"))
            VlqpUnlock();
        // Unlocking changes a setting and not the form, so there is nothing for the frame to
        // redraw.
        return false;
    }
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        NewGroupVariant v;
        v.presetStepOne = true;
        v.grids = NewGroupVariant::Grids::TensileNot51;
        v.platformNumber = true;
        return CreateTestGroup(l.form, host, v);
    }
    void Cancel(PlatformGroupList&) override {}
};

// ---------------------------------------------------------------- NBRFS

class NbrfsSource : public NumberColumnSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetSeriesID_NBRFS"); }
    void Load(PlatformGroupList& l) override
    {
        l.form = InitNewGroupForm();
        l.form.series.clear();
        l.headers = {QStringLiteral("序号"), QStringLiteral("样品编号")};
        const QString path = UploadSet.TestNumberFilePath;
        // Stays false when no path is set, so an unset path and an unreadable file end in the same
        // message.
        bool ok = false;
        const QString text = path.isEmpty() ? QString() : plat::ReadTextFile(path, &ok);
        if (!ok) {
            // The notice is skipped while another box is open, so the two do not stack.
            if (!Prompt()->BoxOpen())
                Prompt()->SetTitleStr(kTipCaption, QStringLiteral("未找到TestNumberFile.txt，请确认。"), 1);
        } else {
            // "\r\n" has to stand first in the pattern; otherwise a Windows line end would count
            // as two breaks and add an empty row after each number.
            QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
            // A line break at the end of the file leaves one empty last piece, which is dropped.
            // "A\nB\n" gives two rows, while an empty line in the middle, as in "A\n\nB", stays as
            // row 2 with an empty number.
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            for (int i = 0; i < lines.size(); ++i)
                l.rows << QStringList{QString::number(i + 1), lines[i].trimmed()};
        }
        // The first row is selected directly, without Click, and only its number goes into the
        // form.
        if (!l.rows.isEmpty()) {
            l.form.series = l.Cell(0, 1);
            l.current = 0;
        }
        const int c = CurExpType.TypeSign1;
        l.form.shapePanelVisible = c >= 1 && c <= 60;
    }
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        NewGroupVariant v = ListVariant();
        v.rememberAsLast = true;
        v.presetStepOne = true;
        return CreateTestGroup(l.form, host, v);
    }
};

// ---------------------------------------------------------------- WQB

class WqbSource : public PlatformGroupSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetSeriesID_WQB_HTTP"); }
    QString Caption() const override { return QStringLiteral("获取编号"); }
    QList<QPair<QString, QString>> Buttons() const override
    {
        return {{QStringLiteral("SpeedButton1"), QStringLiteral("...")}};
    }
    // Fetches the tasks, keeps those of the current test item and selects the first. Each early
    // return leaves the list without rows and the number empty.
    void Load(PlatformGroupList& l) override
    {
        l.form = InitNewGroupForm();
        l.form.series.clear();
        // The count the type asks for: the platform's list carries none.
        typeCount_ = l.form.count;
        l.headers = {QStringLiteral("序号"),     QStringLiteral("委托编号"),     QStringLiteral("委托规格"),
                     QStringLiteral("试验日期"), QStringLiteral("试验项目"),     QStringLiteral("试验任务序号"),
                     QStringLiteral("试验人")};
        const plat::IniFile ini(PzSetIniPath());
        const QString address = ini.readString(QStringLiteral("SC_Param"), QStringLiteral("WQB_HTTP_Addr"));
        if (address.isEmpty()) {
            Prompt()->SetTitleStr(QStringLiteral("提示"),
                                  QStringLiteral("服务器网址不正确，请点系统设置——系统参数中进行设置。"), 1);
            return;
        }
        const QString token = ini.readString(QStringLiteral("SC_Param"), QStringLiteral("WQB_HTTP_SBBH"));
        const QString item = ini.readString(QStringLiteral("TestType_WQB_HTTP"), CurExpType.ExpName.trimmed());
        QString error;
        // The body goes straight into `replyText`, which the "..." button shows. WqbFetch clears
        // it first, so after a failed request no older answer is shown there.
        if (!WqbFetch(address, token, l.replyText, error)) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("读取服务器数据错误！\r") + error, 1);
            return;
        }
        if (l.replyText.isEmpty())
            return;
        QJsonParseError perr;
        const QJsonDocument doc = QJsonDocument::fromJson(l.replyText.toUtf8(), &perr);
        if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("服务器返回的数据无法解析：") + perr.errorString(), 1);
            return;
        }
        const QJsonObject root = doc.object();
        // A missing "success", or one that is not a JSON boolean, counts as false and ends the
        // loading without a message.
        if (!root.value(QStringLiteral("success")).toBool())
            return;
        // Reads a field as trimmed text whether the server sends a number or a string: 1024 and
        // "1024" both give "1024". A missing field gives the empty text.
        auto text = [](const QJsonObject& o, const char* key) {
            const QJsonValue v = o.value(QLatin1String(key));
            return (v.isDouble() ? QString::number(v.toDouble(), 'g', 15) : v.toString()).trimmed();
        };
        for (const QJsonValue& e : root.value(QStringLiteral("obj")).toArray()) {
            const QJsonObject o = e.toObject();
            if (text(o, "syxm") != item.trimmed())
                continue;
            // The order has to match the headers above, because Click reads columns 1 and 2 and Ok
            // reads column 5 by position.
            l.rows << QStringList{QString::number(l.rows.size() + 1), text(o, "wtbh"), text(o, "sjcc"), text(o, "qyrq"),
                                  text(o, "syxm"), text(o, "xh"), text(o, "qyr")};
        }
        ClickFirstRow(*this, l);
    }
    void Click(PlatformGroupList& l, int row) override
    {
        // Without this check an invalid row would read as empty cells and reset the diameter to
        // "12" for type codes below 60.
        if (row < 0 || row >= l.rows.size())
            return;
        // The diameter is the task's size text; the count is the type's.
        TakeNumberAndDiameter(l, row, 2);
        // Each row click puts the type's count back, replacing a count the operator has edited.
        l.form.count = typeCount_;
    }
    bool DoubleClickRunsOk() const override { return false; }
    bool Button(const QString& name, PlatformGroupList& l) override
    {
        if (name == QStringLiteral("SpeedButton1"))
            Prompt()->PlainMessage(QStringLiteral("接收到的数据："), l.replyText);
        return false;
    }
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        // Without a number no task is meant, so the default variant is used and the task serial is
        // neither checked nor changed.
        if (l.form.series.trimmed().isEmpty())
            return CreateTestGroup(l.form, host);
        // Checked before the group is created, so a row without a whole-number serial creates
        // nothing. With no row selected the cell is empty and is refused in the same way.
        const auto serial = plat::ParseInt(l.Cell(l.current, 5));
        if (!serial) {
            Prompt()->PlainMessage(QStringLiteral("Bpl_Normal"), QStringLiteral("试验任务序号必须为整数，请联系软件公司。"));
            return NewGroupResult::StayOpen;
        }
        NewGroupVariant v;
        v.setPassage = false;
        v.platformNumber = true;
        const NewGroupResult r = CreateTestGroup(l.form, host, v);
        // The serial is kept only once the dialog is finished; a result of StayOpen leaves the
        // previous one in place.
        if (r != NewGroupResult::StayOpen)
            WqbTaskSerial = static_cast<int>(*serial);
        return r;
    }

private:
    // Holds until Load takes the count from the form.
    QString typeCount_ = QStringLiteral("2");
};

// ---------------------------------------------------------------- QMWF

const QString kNoQmwfComponent = QStringLiteral("本系统不能使用平台的COM组件。");

// Answers in the "-1:" form that QmwfTaskNumbers treats as an error, so the operator sees the
// reason in the usual message box. Login is inherited and throws.
class StandInQmwf : public QmwfTaskClient {
public:
    QString GetTaskNOByUserCode(const QString&, const QString&, const QString&, const QString&) override
    {
        return QStringLiteral("-1:") + kNoQmwfComponent;
    }
};

std::unique_ptr<QmwfTaskClient>& QmwfSlot()
{
    static std::unique_ptr<QmwfTaskClient> client;
    return client;
}

// Asks the client component for the current user's task numbers and lists them. Failures of the
// component and error replies both pass through QmwfTaskNumbers, so there is a single place where
// messages arise.
class QmwfSource : public NumberColumnSource {
public:
    QString FormName() const override { return QStringLiteral("TFrm_GetSeriesID_32QMWF"); }
    void Load(PlatformGroupList& l) override
    {
        l.form = InitNewGroupForm();
        l.form.series.clear();
        // The number can only be picked from the list, not typed.
        l.seriesEditable = false;
        l.headers = {QStringLiteral("序号"), QStringLiteral("任务编号")};
        const plat::IniFile ini(PzSetIniPath());
        const QString ip = ini.readString(QStringLiteral("TestType_CS_QMWFKJ_server"), QStringLiteral("serverIP"));
        const QString port = ini.readString(QStringLiteral("TestType_CS_QMWFKJ_server"), QStringLiteral("port"));
        const QString item =
            ini.readString(QStringLiteral("TestType_CS_QMWFKJ_Rela"), CurExpType.ExpName.trimmed(), QStringLiteral("003"));
        QString reply;
        try {
            reply = QmwfTasks().GetTaskNOByUserCode(ip, port, CurUser.UserName.trimmed(), item);
        } catch (const std::exception& e) {
            // An exception is turned into the component's own error form, so it is reported like
            // any other refusal and does not leave Load.
            reply = QStringLiteral("-1:") + QString::fromLocal8Bit(e.what());
        }
        QStringList numbers;
        QString message;
        if (!QmwfTaskNumbers(reply, numbers, message)) {
            Prompt()->SetTitleStr(kTipCaption, message, 1);
        } else {
            for (int i = 0; i < numbers.size(); ++i)
                l.rows << QStringList{QString::number(i + 1), numbers[i]};
            // A reply such as "," is accepted but holds no numbers; value(0) then gives the empty
            // text and no row is selected.
            l.form.series = numbers.value(0);
            l.current = numbers.isEmpty() ? -1 : 0;
        }
        const int c = CurExpType.TypeSign1;
        l.form.shapePanelVisible = c >= 1 && c <= 60;
    }
    NewGroupResult Ok(PlatformGroupList& l, NewGroupHost& host) override
    {
        NewGroupVariant v = ListVariant();
        v.rememberAsLast = true;
        v.presetStepOne = true;
        return CreateTestGroup(l.form, host, v);
    }
};

} // namespace

// Waits for the reply in a local event loop, so the caller sees an ordinary blocking call. `body`
// is filled only on success and `error` only on failure.
bool WqbFetch(const QString& address, const QString& token, QString& body, QString& error, int timeoutMs)
{
    body.clear();
    QNetworkAccessManager net;
    QNetworkRequest req(QUrl(WqbRequestUrl(address)));
    req.setRawHeader("token", token.toUtf8());
    req.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = net.get(req);
    QEventLoop loop;
    bool tooLarge = false;
    // Tests both the bytes received and the announced size, so an oversized reply is stopped
    // early, even if its length is not given. Aborting finishes the reply, which ends the loop.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > kWqbReplyCap || total > kWqbReplyCap) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out starts again whenever data arrives, so a slow trickle could go on for
    // long. This timer limits the whole request: with 15000 ms it aborts after 16000 ms.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    guard.start(timeoutMs + 1000);
    // If the reply has already finished, its signal will not come again and the loop would never
    // quit. User input is held back during the wait so that the dialog cannot be operated halfway
    // through loading.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool ok = reply->error() == QNetworkReply::NoError && !tooLarge;
    // Tested first because the abort for size also reports OperationCanceledError, which would
    // otherwise read as a time-out.
    if (tooLarge)
        error = QStringLiteral("服务器返回的数据过大。");
    else if (!ok)
        error = reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError
                    ? QStringLiteral("服务器在%1秒内没有应答。").arg(timeoutMs / 1000)
                    : reply->errorString();
    else
        body = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return ok;
}

// Accepts the address with or without the closing slash: "srv/api" and "srv/api/" both give
// "srv/api/getData".
QString WqbRequestUrl(const QString& address)
{
    QString a = address.trimmed();
    if (!a.endsWith(QLatin1Char('/')))
        a += QLatin1Char('/');
    return a + QStringLiteral("getData");
}

// Default for clients that only list tasks; one that supports logging in has to override it.
int QmwfTaskClient::Login(const QString&, const QString&, const QString&, const QString&)
{
    throw AppError(kNoQmwfComponent);
}

// The reference is valid only until SetQmwfTaskClient replaces the client, so fetch it for each
// use and do not store it.
QmwfTaskClient& QmwfTasks()
{
    static StandInQmwf standIn;
    return QmwfSlot() ? *QmwfSlot() : standIn;
}

void SetQmwfTaskClient(std::unique_ptr<QmwfTaskClient> client)
{
    QmwfSlot() = std::move(client);
}

// `numbers` is emptied in every case, while `message` is written only on failure. "0" and "9" are
// error codes only when they are the whole reply: "9,10" gives the numbers 9 and 10.
bool QmwfTaskNumbers(const QString& reply, QStringList& numbers, QString& message)
{
    const QString r = reply.trimmed();
    numbers.clear();
    if (r.isEmpty() || r == QStringLiteral("0")) {
        message = QStringLiteral("任务编号获取失败。");
        return false;
    }
    if (r == QStringLiteral("9")) {
        message = QStringLiteral("远程连接错误。");
        return false;
    }
    if (r.startsWith(QStringLiteral("-1:"))) {
        message = r;
        return false;
    }
    // A run of separators counts as one, and empty pieces are skipped, so "A1, A2\r\nA3," gives
    // three numbers.
    numbers = r.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    return true;
}

// The source classes are local to this file, so these functions are the only way for other code to
// create them.
std::unique_ptr<PlatformGroupSource> MakeVlqpSource() { return std::make_unique<VlqpSource>(); }
std::unique_ptr<PlatformGroupSource> MakeNbrfsSource() { return std::make_unique<NbrfsSource>(); }
std::unique_ptr<PlatformGroupSource> MakeWqbSource() { return std::make_unique<WqbSource>(); }
std::unique_ptr<PlatformGroupSource> MakeQmwfSource() { return std::make_unique<QmwfSource>(); }
