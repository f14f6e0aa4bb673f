/*
 * Builds the tool's window and ties it to a QuorvelTool, which holds the device, history and
 * download state that the widgets show. The constructor runs build() before bind(), because bind()
 * connects the widgets made there and finds several by object name. Clicks call the console or the
 * download, and the signals of those two bring results back to the widgets. The first show reads
 * the device list, which also selects a device. Messages raised by a signal wait for the event
 * loop, while click handlers prompt directly.
 */
#include "hidtool/ui/devreader.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "hidtool/quorvel_tool.h"
#include "hidtool/ui/info.h"
#include "main/core/prompt.h"

namespace {

const QString Caption = QStringLiteral("提示");

// The object name is also the key that findChild() uses in bind(), so both spellings must agree.
QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// An edit that only shows a value: it starts with its own name, as it always did.
QLineEdit* ValueEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(QLatin1String(name), parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

QString Elapsed(qint64 ms)
{
    if (ms < 0)
        return QStringLiteral("用时: --:--");
    // Whole seconds are split into minutes and seconds: 125000 ms is 125 s and shows as 02:05.
    // Minutes do not roll over into hours, so one hour shows as 60:00.
    const qint64 s = ms / 1000;
    return QStringLiteral("用时: %1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TMainForm::TMainForm(QuorvelTool& tool, QWidget* parent) : QWidget(parent), tool_(tool)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("HalvikXovan电子USB下载程序"));
    build();
    bind();
    resize(1040, 660);
}

TMainForm::~TMainForm() = default;

void TMainForm::build()
{
    auto* root = new QHBoxLayout(this);

    // Left: the HID report console.
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("HID 设备:"), this));
    devList_ = new QListWidget(this);
    devList_->setObjectName(QStringLiteral("DevListBox"));
    devList_->setMaximumHeight(110);
    left->addWidget(devList_);
    auto* buttons = new QHBoxLayout;
    readBtn_ = Button(this, "ReadBtn", QStringLiteral("Read"));
    readBtn_->setCheckable(true);
    writeBtn_ = Button(this, "WriteBtn", QStringLiteral("Write"));
    auto* saveBtn = Button(this, "SaveBtn", QStringLiteral("Save"));
    infoBtn_ = Button(this, "InfoBtn", QStringLiteral("Info"));
    auto* clearBtn = Button(this, "ClearBtn", QStringLiteral("qdw_Clear"));
    for (QPushButton* b : {readBtn_, writeBtn_, saveBtn, infoBtn_, clearBtn})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    buttons->addWidget(new QLabel(QStringLiteral("Report ID:"), this));
    reportId_ = new QLineEdit(QStringLiteral("00"), this);
    reportId_->setObjectName(QStringLiteral("ReportID"));
    reportId_->setMaximumWidth(48);
    buttons->addWidget(reportId_);
    buttons->addStretch();
    left->addLayout(buttons);
    history_ = new QListWidget(this);
    history_->setObjectName(QStringLiteral("HistoryListBox"));
    QFont mono(QStringLiteral("monospace"));
    // The style hint lets Qt fall back to another fixed-width font where no family has this name,
    // which keeps the hex columns aligned.
    mono.setStyleHint(QFont::TypeWriter);
    history_->setFont(mono);
    left->addWidget(history_, 1);
    // The stretch factors 3 here and 2 for the right column share the width between them.
    root->addLayout(left, 3);

    // Right: read-force frames and the download.
    auto* right = new QVBoxLayout;
    auto* force = new QGroupBox(QStringLiteral("力值"), this);
    auto* fl = new QGridLayout(force);
    fl->addWidget(Button(force, "BitBtn1", QStringLiteral("发送读力值命令")), 0, 0);
    fl->addWidget(Button(force, "BitBtn2", QStringLiteral("读返回力值数据")), 0, 1);
    fl->addWidget(Button(force, "BitBtn4", QStringLiteral("连续读取力值")), 1, 0);
    fl->addWidget(Button(force, "BitBtn3", QStringLiteral("暂停")), 1, 1);
    right->addWidget(force);

    auto* dl = new QGroupBox(QStringLiteral("文件下载"), this);
    auto* g = new QGridLayout(dl);
    auto* open = Button(dl, "SpeedButton1", QStringLiteral("打开文件"));
    download_ = Button(dl, "SpeedButton5", QStringLiteral("数据下载"));
    g->addWidget(open, 0, 0);
    g->addWidget(download_, 0, 1);
    path_ = ValueEdit(dl, "Edit3");
    size_ = ValueEdit(dl, "Edit5");
    reads_ = ValueEdit(dl, "Edit6");
    state_ = ValueEdit(dl, "Edit9");
    pieces_ = ValueEdit(dl, "Edit4");
    const QList<QPair<QString, QWidget*>> rows = {
        {QStringLiteral("打开文件目录:"), path_}, {QStringLiteral("文件长度(字节):"), size_},
        {QStringLiteral("记录条数:"), reads_},    {QStringLiteral("下载控制:"), state_},
        {QStringLiteral("60字串:"), pieces_},
    };
    // Row 0 holds the two buttons. Label and field share row r, and r++ in the second call moves
    // on, so the five pairs fill rows 1 to 5 and the progress bar lands in row 6.
    int r = 1;
    for (const auto& [text, w] : rows) {
        g->addWidget(new QLabel(text, dl), r, 0);
        g->addWidget(w, r++, 1);
    }
    progress_ = new QProgressBar(dl);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0 to 0 would make QProgressBar show its busy animation, so the idle bar has a
    // maximum of 1.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    g->addWidget(new QLabel(QStringLiteral("下载进度:"), dl), r, 0);
    g->addWidget(progress_, r++, 1);
    elapsed_ = new QLabel(Elapsed(-1), dl);
    elapsed_->setObjectName(QStringLiteral("LblElapsed"));
    g->addWidget(elapsed_, r++, 1);
    right->addWidget(dl);

    auto* content = new QGroupBox(QStringLiteral("内容"), this);
    auto* cl = new QVBoxLayout(content);
    memo_ = new QPlainTextEdit(content);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo_->setFont(mono);
    cl->addWidget(memo_);
    right->addWidget(content, 1);
    root->addLayout(right, 2);
}

void TMainForm::bind()
{
    HidConsole& c = tool_.console();
    FileDownload& d = tool_.download();

    // A row the console already holds is not sent back, since select() would release the Read
    // button and announce the device again.
    connect(devList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row != tool_.console().selectedRow())
            tool_.console().select(row);
    });
    connect(readBtn_, &QPushButton::clicked, this, &TMainForm::ReadBtnClick);
    connect(writeBtn_, &QPushButton::clicked, this, &TMainForm::WriteBtnClick);
    // findChild() returns null for a name that build() did not set; the connect would then fail at
    // run time with only a warning, and the button would do nothing.
    connect(findChild<QPushButton*>(QStringLiteral("SaveBtn")), &QPushButton::clicked, this, &TMainForm::SaveBtnClick);
    connect(infoBtn_, &QPushButton::clicked, this, &TMainForm::InfoBtnClick);
    connect(findChild<QPushButton*>(QStringLiteral("ClearBtn")), &QPushButton::clicked, this, &TMainForm::ClearBtnClick);
    connect(findChild<QPushButton*>(QStringLiteral("BitBtn1")), &QPushButton::clicked, this, &TMainForm::BitBtn1Click);
    connect(findChild<QPushButton*>(QStringLiteral("BitBtn2")), &QPushButton::clicked, this, &TMainForm::BitBtn2Click);
    connect(findChild<QPushButton*>(QStringLiteral("BitBtn3")), &QPushButton::clicked, this, &TMainForm::BitBtn3Click);
    connect(findChild<QPushButton*>(QStringLiteral("BitBtn4")), &QPushButton::clicked, this, &TMainForm::BitBtn4Click);
    connect(findChild<QPushButton*>(QStringLiteral("SpeedButton1")), &QPushButton::clicked, this,
            &TMainForm::SpeedButton1Click);
    connect(download_, &QPushButton::clicked, this, &TMainForm::SpeedButton5Click);
    // The console gets each edit as it is typed, so write() can use the id without asking the
    // window.
    connect(reportId_, &QLineEdit::textChanged, &c, &HidConsole::setReportIdText);

    connect(&c, &HidConsole::devicesChanged, this, &TMainForm::refillDevices);
    // This comes after devicesChanged when the list is reread, so the rows are already filled when
    // the current one is marked. The blocker keeps setCurrentRow() from calling select() again.
    connect(&c, &HidConsole::currentChanged, this, [this] {
        const QSignalBlocker block(devList_);
        devList_->setCurrentRow(tool_.console().selectedRow());
        refreshDeviceButtons();
    });
    // The button follows the console's answer, not the click: a press on a device that cannot be
    // read comes back as false and pops the button up again.
    connect(&c, &HidConsole::readingChanged, this, [this](bool down) {
        const QSignalBlocker block(readBtn_);
        readBtn_->setChecked(down);
    });
    // Making the new line current scrolls the list along with the traffic.
    connect(&c, &HidConsole::historyAppended, this, [this](const QString& line) {
        history_->addItem(line);
        history_->setCurrentRow(history_->count() - 1);
    });
    connect(&c, &HidConsole::historyCleared, history_, &QListWidget::clear);
    // The console already holds the rewritten text, so the blocker stops textChanged from handing
    // it back.
    connect(&c, &HidConsole::reportIdRewritten, this, [this](const QString& text) {
        const QSignalBlocker block(reportId_);
        reportId_->setText(text);
    });
    connect(&c, &HidConsole::reportIdRefused, this, [this](const QString& typed) {
        tellLater(QStringLiteral("报告ID“%1”不是十六进制数 00 到 ff，已按 00 发送。").arg(typed));
    });
    // The state field is set here at once instead of waiting for the next refresh, so the reset
    // shows before the message does.
    connect(&d, &FileDownload::interrupted, this, [this] {
        state_->setText(QString::number(tool_.download().DownloadState()));
        showElapsed();
        tellLater(QStringLiteral("下载中断：设备已拔出，下载已复位。"));
    });

    connect(&d, &FileDownload::refresh, this, [this] {
        state_->setText(QString::number(tool_.download().DownloadState()));
        pieces_->setText(QString::number(tool_.download().pieceCounter()));
    });
    // The elapsed time has no timer of its own in the window; it advances with these progress
    // signals.
    connect(&d, &FileDownload::progress, this, [this](int maximum, int value) {
        progress_->setRange(0, maximum);
        progress_->setValue(value);
        showElapsed();
    });
    connect(&d, &FileDownload::downloadEnabledChanged, download_, &QPushButton::setEnabled);
    connect(&d, &FileDownload::finished, this, [this] {
        state_->setText(QString::number(tool_.download().DownloadState()));
        showElapsed();
        tellLater(QStringLiteral("下载.检验.完成."));
    });
}

void TMainForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A window gets a show event each time it is shown again after being hidden. The flag keeps
    // later ones from moving it away from where the operator put it.
    if (shown_)
        return;
    shown_ = true;
    // Subtracting the window's own centre gives its top left corner: for 1040 by 660 on a free
    // area of 1920 by 1040 at the origin, (959, 519) minus (519, 329) puts it at (440, 190).
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    // The device list is read when the window first shows, and again at every change.
    tool_.console().deviceChange();
}

void TMainForm::refillDevices()
{
    // Clearing and filling the list can change its current row, and without the blocker that would
    // select a device in the middle of the refill. The console chooses the row after
    // devicesChanged, and the currentChanged handler marks it.
    const QSignalBlocker block(devList_);
    devList_->clear();
    devList_->addItems(tool_.console().deviceLabels());
    refreshDeviceButtons();
}

void TMainForm::refreshDeviceButtons()
{
    writeBtn_->setEnabled(tool_.console().canWrite());
}

void TMainForm::showElapsed()
{
    elapsed_->setText(Elapsed(tool_.download().elapsedMs()));
}

void TMainForm::tellLater(const QString& text)
{
    // The zero timer lets the signal that asked for the message return first, so a prompt waiting
    // for its answer does not hold up write() or a step of the download. With `this` as context,
    // the call is dropped if the window is destroyed before it runs.
    QTimer::singleShot(0, this, [text] { Prompt()->SetTitleStr(Caption, text, 1); });
}

void TMainForm::ReadBtnClick(bool down)
{
    // The returned state is not needed, because readingChanged sets the button.
    tool_.console().setReading(down);
}

void TMainForm::WriteBtnClick()
{
    // The outcome appears in the history, either as a "W" line or as "WRITE ERROR", so the result
    // is not checked here.
    tool_.console().write();
}

void TMainForm::SaveBtnClick()
{
    QString path = Prompt()->SaveFileName(QStringLiteral("Save History"), QString(),
                                          QStringLiteral("Text Files (*.txt);;All Files (*.*)"));
    // An empty path means that no file was chosen, and nothing is written.
    if (path.isEmpty())
        return;
    // Only a name without a suffix gets one: "log" becomes "log.txt", while "log.csv" stays as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    QString error;
    if (!tool_.console().saveHistory(path, &error))
        Prompt()->SetTitleStr(Caption, QStringLiteral("保存失败：") + error, 1);
}

void TMainForm::InfoBtnClick()
{
    const HidConsole& c = tool_.console();
    // With no device open there is nothing to describe, and the reference passed below needs a
    // live device.
    if (c.selectedRow() < 0 || !c.current())
        return;
    TInfoForm info(*c.current(), tool_.strings(), this);
    info.exec();
}

void TMainForm::ClearBtnClick()
{
    tool_.console().clearHistory();
}

void TMainForm::BitBtn1Click()
{
    // The frame goes straight to the console and leaves the download's state number alone.
    // BitBtn2Click() sends the same frame and differs only in the command byte.
    tool_.console().send(OutputReport::Send, ReadForceFrame());
}

void TMainForm::BitBtn2Click()
{
    tool_.console().send(OutputReport::Read, ReadForceFrame());
}

void TMainForm::BitBtn3Click()
{
    // The elapsed time is shown right after the pause instead of being left to a later progress
    // signal.
    tool_.download().pause();
    showElapsed();
}

void TMainForm::BitBtn4Click()
{
    tool_.download().startForcePolling();
}

void TMainForm::SpeedButton1Click()
{
    const QString chosen = Prompt()->OpenFileName(QStringLiteral("打开文件"), QString(), QStringLiteral("*.bin"));
    if (!chosen.isEmpty()) {
        // The file is checked whole first: a refused one leaves the loaded one as it was.
        const DownloadFileResult r = LoadDownloadFile(chosen);
        if (r.status == DownloadFileResult::Loaded) {
            // The file and the fields that describe it change together, so the window shows what a
            // download would send.
            tool_.download().setFile(r.file);
            path_->setText(r.file.path);
            size_->setText(QString::number(r.file.size()));
            reads_->setText(QString::number(r.file.reads));
            memo_->setPlainText(r.file.hexLines.join(QLatin1Char('\n')));
        } else if (!r.message.isEmpty()) {
            Prompt()->SetTitleStr(Caption, r.message, 1);
        }
    }
    // No branch above returns early, because this call must follow a cancelled choice, a refused
    // file and a loaded one alike.
    tool_.download().fileChooserClosed();
}

void TMainForm::SpeedButton5Click()
{
    FileDownload& d = tool_.download();
    const HidDevice* dev = tool_.console().current();
    // File and device are both checked before the question, which names the two of them.
    if (!d.file().loaded()) {
        Prompt()->SetTitleStr(Caption, QStringLiteral("请先打开要下载的文件。"), 1);
        return;
    }
    if (!dev) {
        Prompt()->SetTitleStr(Caption, QStringLiteral("没有选中的设备。"), 1);
        return;
    }
    // The info is copied, not referenced: while the question is open, events still run, and a
    // removal can destroy the device that `dev` points to. That pointer must not be used after the
    // prompt.
    const HidDeviceInfo target = dev->info();
    // Any answer other than 6 leaves without starting.
    if (Prompt()->SetTitleStr(Caption, DownloadQuestion(d.file(), target.vendorId, target.productId), 2) != 6)
        return;
    // The device confirmed is the one that gets the file: not another one chosen or
    // plugged in while the question was open.
    const HidDevice* now = tool_.console().current();
    // The device is fetched afresh and compared by path, since two devices of the same model share
    // vendor and product ids.
    if (!now || now->info().path != target.path) {
        Prompt()->SetTitleStr(Caption, QStringLiteral("设备已改变，请重新开始下载。"), 1);
        return;
    }
    d.start();
    // The label switches to the new transfer at once, replacing the time left by an earlier one.
    showElapsed();
}
