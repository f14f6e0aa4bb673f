/*
 * Builds the caller's window and turns button clicks and a 200 ms timer into calls on library
 * exports looked up by name. Button1Click loads the library and, when dll_init returns 1, sends
 * the settings and starts the timer; Button4Click sends the start sequence and resets clock and
 * chart. Each tick then copies live readings into the edits and feeds the chart. The edits are the
 * shared state: the senders parse them, the timer and Button10Click overwrite some of them.
 * Btn_saveClick and Button4Click stop at the first missing export or unparsable number without
 * undoing the calls already made.
 */
#include "dllcaller/ui/trevin_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "main/core/prompt.h"
#include "main/core/ui/scrolling_page.h"
#include "main/records/ui/curve_chart.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"

namespace {

const QString kInvalid = QStringLiteral("功能无效");

using IntCall = int(int);
using FloatCall = float(float);
using ReadCall = float();

// The position in this list is the number Btn_saveClick sends as the control mode, so the order is
// part of the agreement with the library, which accepts 0 to 4.
const char* const kModes[] = {"应力(MPa/s)", "力值(kN/s)", "位移(mm/min)", "引伸计(mm/min)", "应变(/s)"};

QComboBox* ModeList(const char* name, int start)
{
    auto* cb = new QComboBox;
    cb->setObjectName(QLatin1String(name));
    for (const char* m : kModes)
        cb->addItem(QString::fromUtf8(m));
    cb->setCurrentIndex(start);
    return cb;
}

QLineEdit* Edit(const char* name, const QString& text = QString(), bool readOnly = false)
{
    auto* e = new QLineEdit(text);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    return e;
}

QPushButton* Button(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Makes a copy, because the next R_CtrlData call rewrites the buffer behind the pointer it
// returned. Null becomes an empty string.
QString Text16(const char16_t* t)
{
    return t ? QString::fromUtf16(t) : QString();
}

} // namespace

TForm_Trevin::TForm_Trevin(const QString& folder, QWidget* parent)
    : QWidget(parent), folder_(folder)
{
    setObjectName(QStringLiteral("Form_Trevin"));
    setWindowTitle(QStringLiteral("Xovan电子通用DLL调用例程 V180228.01"));
    Build();
    // Five ticks a second once started; the timer stays idle until Button1Click, Button4Click or
    // Button6Click starts it.
    timer2_.setInterval(200);
    connect(&timer2_, &QTimer::timeout, this, &TForm_Trevin::Timer2Timer);
}

// Members go in reverse order of declaration, so timer2_ is destroyed before lib_.
TForm_Trevin::~TForm_Trevin() = default;

QString TForm_Trevin::LibraryPath() const
{
    return plat::JoinPath(folder_, QStringLiteral("umc_dll.so"));
}

QString TForm_Trevin::IniPath() const
{
    return plat::JoinPath(folder_, QStringLiteral("setup.ini"));
}

// Must run before any handler, since the widget pointers have no value until it assigns them.
// Widgets placed in the layouts get their parents from them, so Qt deletes them with the window.
void TForm_Trevin::Build()
{
    // The steps, the chart and the log are taller than a laptop's screen: the form
    // scrolls inside the window.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("Pnl_body"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* root = new QVBoxLayout(body);

    auto* g1 = new QGroupBox(QStringLiteral("第一步：启动控制器程序"));
    auto* l1 = new QHBoxLayout(g1);
    Et_path = Edit("Et_path");
    Btn_Set = Button("Btn_Set", QStringLiteral("..."));
    Button3 = Button("Button3", QStringLiteral("调用控制软件"));
    l1->addWidget(new QLabel(QStringLiteral("控制器软件目录：")));
    l1->addWidget(Et_path, 1);
    l1->addWidget(Btn_Set);
    l1->addWidget(Button3);

    auto* g2 = new QGroupBox(QStringLiteral("第二步：初始化连接DLL"));
    auto* l2 = new QHBoxLayout(g2);
    Label1 = new QLabel(QStringLiteral("初始化状态："));
    Label1->setObjectName(QStringLiteral("Label1"));
    Button1 = Button("Button1", QStringLiteral("初始化DLL"));
    Button8 = Button("Button8", QStringLiteral("读取DLL版本号"));
    l2->addWidget(Label1, 1);
    l2->addWidget(Button1);
    l2->addWidget(Button8);

    auto* g3 = new QGroupBox(QStringLiteral("第三步：试验前设置试验参数"));
    auto* l3 = new QGridLayout(g3);
    // With the values below, the defaults are 1 kN/s for the first stage (index 1) and 10 and 25
    // mm/min for the other two (index 2).
    CB_one = ModeList("CB_one", 1);
    CB_two = ModeList("CB_two", 2);
    CB_three = ModeList("CB_three", 2);
    Et_one = Edit("Et_one", QStringLiteral("1"));
    Et_two = Edit("Et_two", QStringLiteral("10"));
    Et_three = Edit("Et_three", QStringLiteral("25"));
    Et_mj = Edit("Et_mj", QStringLiteral("113.10"));
    Btn_save = Button("Btn_save", QStringLiteral("保存控制设定"));
    const std::pair<const char*, QComboBox*> lists[] = {
        {"弹性阶段控制方式", CB_one}, {"屈服阶段控制方式", CB_two}, {"强化阶段控制方式", CB_three}};
    const std::pair<const char*, QLineEdit*> values[] = {
        {"弹性阶段控制值", Et_one}, {"屈服阶段控制值", Et_two}, {"强化阶段控制值", Et_three}};
    for (int i = 0; i < 3; ++i) {
        l3->addWidget(new QLabel(QString::fromUtf8(lists[i].first)), i, 0);
        l3->addWidget(lists[i].second, i, 1);
        l3->addWidget(new QLabel(QString::fromUtf8(values[i].first)), i, 2);
        l3->addWidget(values[i].second, i, 3);
    }
    l3->addWidget(new QLabel(QStringLiteral("试件面积(mm^2)：")), 3, 0);
    l3->addWidget(Et_mj, 3, 1);
    l3->addWidget(Btn_save, 3, 3);

    GB_tm = new QGroupBox(QStringLiteral("弹性模量试验"));
    GB_tm->setObjectName(QStringLiteral("GB_tm"));
    auto* ltm = new QFormLayout(GB_tm);
    CheckBox_tm = new QCheckBox(QStringLiteral("普通混凝土弹性模量"));
    CheckBox_tm->setObjectName(QStringLiteral("CheckBox_tm"));
    Edit_sd = Edit("Edit_sd");
    Edit_gd = Edit("Edit_gd");
    Edit_dd = Edit("Edit_dd");
    ltm->addRow(CheckBox_tm);
    ltm->addRow(QStringLiteral("速度(kN/s):"), Edit_sd);
    ltm->addRow(QStringLiteral("高定载荷(kN):"), Edit_gd);
    ltm->addRow(QStringLiteral("低定载荷(kN):"), Edit_dd);
    // Hidden, but its widgets still exist: Button4Click asks CheckBox_tm which start sequence to
    // send and reads Edit_gd and Edit_dd when it is checked.
    GB_tm->hide();

    auto* gy = new QGroupBox(QStringLiteral("屈服计算参数"));
    auto* ly = new QGridLayout(gy);
    Et_XQFQJ = Edit("Et_XQFQJ", QStringLiteral("50"));
    Et_SQFQJ = Edit("Et_SQFQJ", QStringLiteral("90"));
    Et_XQFL = Edit("Et_XQFL", QStringLiteral("0"));
    Et_SQFL = Edit("Et_SQFL", QStringLiteral("0"));
    Et_XQFQD = Edit("Et_XQFQD", QStringLiteral("0"));
    Et_SQFQD = Edit("Et_SQFQD", QStringLiteral("0"));
    Et_ZDL = Edit("Et_ZDL", QStringLiteral("0"));
    Et_KLQD = Edit("Et_KLQD", QStringLiteral("0"));
    const std::pair<const char*, QLineEdit*> yield[] = {
        {"下屈服区间(%)：", Et_XQFQJ}, {"上屈服区间(%)：", Et_SQFQJ},
        {"下屈服力(kN)：", Et_XQFL},   {"上屈服力(kN)：", Et_SQFL},
        {"下屈服强度(MPa)：", Et_XQFQD}, {"上屈服强度(MPa)：", Et_SQFQD},
        {"最大力(kN)：", Et_ZDL},      {"抗拉强度(MPa)：", Et_KLQD}};
    // Two label and edit pairs share a row. Entry 5, the upper yield strength, lands in row 5 / 2
    // = 2, with its label in column 2 and its edit in column 3.
    for (int i = 0; i < 8; ++i) {
        ly->addWidget(new QLabel(QString::fromUtf8(yield[i].first)), i / 2, (i % 2) * 2);
        ly->addWidget(yield[i].second, i / 2, (i % 2) * 2 + 1);
    }

    auto* g4 = new QGroupBox(QStringLiteral("第四步：试验"));
    auto* l4 = new QGridLayout(g4);
    Et_press = Edit("Et_press", QString(), true);
    Et_posi = Edit("Et_posi", QString(), true);
    Et_Extn = Edit("Et_Extn", QString(), true);
    Et_Return = Edit("Et_Return", QString(), true);
    auto* live = new QHBoxLayout;
    live->addWidget(new QLabel(QStringLiteral("力值：")));
    live->addWidget(Et_press);
    live->addWidget(new QLabel(QStringLiteral("位移：")));
    live->addWidget(Et_posi);
    live->addWidget(new QLabel(QStringLiteral("引伸计：")));
    live->addWidget(Et_Extn);
    l4->addLayout(live, 0, 0, 1, 2);
    Button4 = Button("Button4", QStringLiteral("1.开始试验==>"));
    Button6 = Button("Button6", QStringLiteral("2.模拟结束(计算试验结果，读取数据后请先点击停止试验)====>"));
    Button10 = Button("Button10", QStringLiteral("3.读取试验结果====>"));
    Button5 = Button("Button5", QStringLiteral("4.停止试验（ 回油不计算试验结果）"));
    Button2 = Button("Button2", QStringLiteral("力值清零"));
    Button7 = Button("Button7", QStringLiteral("退出控制软件"));
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Button4, Button6, Button10, Button5, Button2, Button7})
        buttons->addWidget(b);
    buttons->addWidget(new QLabel(QStringLiteral("返回值：")));
    buttons->addWidget(Et_Return);
    buttons->addStretch();
    l4->addLayout(buttons, 1, 0);
    CT_1 = new CurveChart;
    CT_1->setObjectName(QStringLiteral("CT_1"));
    // The same limits as the ForceTimeChart constructor sets, so the empty plot agrees with the
    // model before the first ShowChart.
    CT_1->SetAxes(QStringLiteral("力值(kN)"), 100, QStringLiteral("时间(s)"), 30);
    // The new row moves the plot area down and frees cell (0, 0) for the title; an occupied cell
    // would not take it.
    CT_1->plotLayout()->insertRow(0);
    CT_1->plotLayout()->addElement(0, 0, new QCPTextElement(CT_1, QStringLiteral("力值——时间")));
    CT_1->setMinimumSize(420, 260);
    l4->addWidget(CT_1, 1, 1);
    l4->setColumnStretch(1, 1);

    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMaximumHeight(90);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(g1);
    left->addWidget(g2);
    left->addWidget(g3);
    left->addWidget(GB_tm);
    top->addLayout(left, 3);
    top->addWidget(gy, 2);
    root->addLayout(top);
    root->addWidget(g4, 1);
    root->addWidget(Memo1);
    outer->addWidget(ScrollingPage(body));

    connect(Btn_Set, &QPushButton::clicked, this, &TForm_Trevin::Btn_SetClick);
    connect(Button3, &QPushButton::clicked, this, &TForm_Trevin::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TForm_Trevin::Button1Click);
    connect(Button8, &QPushButton::clicked, this, &TForm_Trevin::Button8Click);
    connect(Btn_save, &QPushButton::clicked, this, &TForm_Trevin::Btn_saveClick);
    connect(Button4, &QPushButton::clicked, this, &TForm_Trevin::Button4Click);
    connect(Button2, &QPushButton::clicked, this, &TForm_Trevin::Button2Click);
    connect(Button5, &QPushButton::clicked, this, &TForm_Trevin::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm_Trevin::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm_Trevin::Button7Click);
    connect(Button10, &QPushButton::clicked, this, &TForm_Trevin::Button10Click);
}

void TForm_Trevin::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Qt sends a show event again whenever a hidden window is shown. The flag keeps a later one
    // from overwriting what the operator has typed with the defaults and the stored path.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm_Trevin::closeEvent(QCloseEvent* e)
{
    FormClose();
    QWidget::closeEvent(e);
}

// F has to be the export's exact signature, as nothing here checks it. On null the operator has
// already been told, so callers just return. Without a title, kInvalid serves as both caption and
// text.
template <class F>
F* TForm_Trevin::Need(const char* name, const QString& title)
{
    F* f = lib_.Find<F>(name);
    if (!f)
        Prompt()->PlainMessage(title.isEmpty() ? kInvalid : title, kInvalid);
    return f;
}

std::optional<float> TForm_Trevin::Number(QLineEdit* edit)
{
    const std::optional<double> v = plat::ParseReal(edit->text());
    if (!v) {
        Prompt()->PlainMessage(QStringLiteral("错误"), QStringLiteral("“%1”不是有效的数值").arg(edit->text()));
        return std::nullopt;
    }
    // Parsed as double, then narrowed to float, the type the library's setters take. Callers must
    // test the result before using it, since a failed parse has no number to send.
    return float(*v);
}

// The overload follows the return type of the export called. Et_Return holds one value, so after a
// sequence of calls it shows the last one reported.
void TForm_Trevin::ShowReturn(int value)
{
    Et_Return->setText(QString::number(value));
}

void TForm_Trevin::ShowReturn(float value)
{
    Et_Return->setText(plat::SingleToStr(value));
}

void TForm_Trevin::FormShow()
{
    Edit_sd->setText(QStringLiteral("2.4"));
    Edit_gd->setText(QStringLiteral("400.0"));
    Edit_dd->setText(QStringLiteral("10.0"));
    // Reads the section and key that Btn_SetClick writes.
    exePath_ = plat::IniFile(IniPath()).readString(QStringLiteral("System"), QStringLiteral("ExePath")).trimmed();
    Et_path->setText(exePath_);
}

void TForm_Trevin::Btn_SetClick()
{
    // Programs here carry no file suffix: every file is offered.
    const QString file = Prompt()->OpenFileName(QString(), folder_, QStringLiteral("*")).trimmed();
    // An empty name leaves both the path in use and the ini as they were.
    if (file.isEmpty())
        return;
    exePath_ = file;
    Et_path->setText(exePath_);
    plat::IniFile(IniPath()).writeString(QStringLiteral("System"), QStringLiteral("ExePath"), exePath_);
}

// Needs no dll_init first: start_xov9000 works without the record. The library stays loaded
// afterwards, which is enough for Button8Click.
void TForm_Trevin::Button3Click()
{
    if (!lib_.Load(LibraryPath())) {
        Prompt()->PlainMessage(kInvalid, kInvalid);
        return;
    }
    auto* start = Need<bool(const char16_t*, int)>("start_xov9000");
    if (!start)
        return;
    // What the operator typed is the path in use, as the ini holds it after "...".
    exePath_ = Et_path->text().trimmed();
    // utf16() points into exePath_, a member left unchanged during the call. The library returns
    // true at once if the program already runs, whatever the path; false covers an empty path,
    // something other than an executable regular file, and a failed start.
    if (!start(reinterpret_cast<const char16_t*>(exePath_.utf16()), 1))
        Prompt()->PlainMessage(QStringLiteral("失败"), QStringLiteral("调用程序失败"));
}

void TForm_Trevin::Button1Click()
{
    if (!lib_.Load(LibraryPath())) {
        Prompt()->PlainMessage(QStringLiteral("LoadLibrary Error"), kInvalid);
        return;
    }
    auto* init = lib_.Find<IntCall>("dll_init");
    if (!init) {
        Prompt()->PlainMessage(QStringLiteral("dll_init Error"), kInvalid);
        lib_.Release();
        return;
    }
    // Can hold this thread for about ten seconds: the library looks for the main program's record
    // every 100 ms, up to 100 times, then once more. It ignores the argument.
    const int r = init(5);
    if (r == 1) {
        Label1->setText(QStringLiteral("初始化状态：成功"));
        // The settings go out before the first tick. Btn_saveClick reports nothing back, so the
        // timer starts even if saving stopped at a bad number.
        Btn_saveClick();
        timer2_.start();
    } else {
        Label1->setText(QStringLiteral("初始化状态：失败"));
        lib_.Release();
    }
    // Runs for both outcomes and extends the text just set, giving for example "初始化状态：成功_返回：1".
    Label1->setText(Label1->text() + QStringLiteral("_返回：") + QString::number(r));
}

void TForm_Trevin::Button8Click()
{
    if (!lib_.Loaded()) {
        Prompt()->PlainMessage(QStringLiteral("LoadLibrary Error"), kInvalid);
        return;
    }
    // ReadVersion returns a constant text without touching the record, so it works before
    // dll_init.
    if (auto* version = Need<const char16_t*()>("ReadVersion"))
        setWindowTitle(Text16(version()));
}

void TForm_Trevin::Btn_saveClick()
{
    if (!lib_.Loaded()) {
        Prompt()->PlainMessage(QStringLiteral("SavePrevParams Error"), kInvalid);
        return;
    }
    const std::pair<QComboBox*, QLineEdit*> stages[] = {{CB_one, Et_one}, {CB_two, Et_two}, {CB_three, Et_three}};
    const char* const modeCalls[] = {"w_Ctrl_one", "w_Ctrl_two", "w_Ctrl_three"};
    const char* const valueCalls[] = {"w_Ctrl_one_Value", "w_Ctrl_two_Value", "w_Ctrl_three_Value"};
    for (int i = 0; i < 3; ++i) {
        auto* mode = Need<IntCall>(modeCalls[i]);
        if (!mode)
            return;
        // The mode must go before the value, because the library checks a speed against the mode
        // stored for that step. Sent the other way round, a new speed would be judged by the old
        // mode's limit.
        ShowReturn(mode(stages[i].first->currentIndex()));
        auto* value = Need<FloatCall>(valueCalls[i]);
        if (!value)
            return;
        const std::optional<float> v = Number(stages[i].second);
        if (!v)
            return;
        // A speed or area the library refuses is not written; the number shown is then the one
        // still in the record, which can differ from the edit.
        ShowReturn(value(*v));
    }
    const std::pair<const char*, QLineEdit*> optional[] = {{"w_XQFQJ", Et_XQFQJ}, {"w_SQFQJ", Et_SQFQJ}, {"w_mj", Et_mj}};
    for (const auto& [name, edit] : optional) {
        // An empty edit here means "do not send" and passes without a message, unlike the three
        // stage values above, which must be numbers.
        if (edit->text().trimmed().isEmpty())
            continue;
        auto* call = Need<FloatCall>(name);
        if (!call)
            return;
        const std::optional<float> v = Number(edit);
        if (!v)
            return;
        ShowReturn(call(*v));
    }
}

void TForm_Trevin::Button4Click()
{
    // Comes before the checks, so a start that ends early has already dropped the old points,
    // while the axes, the last force text and the recording flag stay as they were until Begin.
    chart_.chart.x.clear();
    chart_.chart.y.clear();
    ++chart_.chart.revision;
    if (CheckBox_tm->isChecked()) {
        auto* press = Need<ReadCall>("r_press");
        if (!press)
            return;
        Et_press->setText(plat::SingleToStr(press()));
        auto* high = Need<FloatCall>("w_h_dh");
        if (!high)
            return;
        std::optional<float> v = Number(Edit_gd);
        if (!v)
            return;
        high(*v);
        auto* low = Need<FloatCall>("w_l_dh");
        // The order inside the condition matters: the edit is parsed, with its possible message,
        // only once the export is found. From here v holds the low load instead of the high one.
        if (!low || !(v = Number(Edit_dd)))
            return;
        ShowReturn(low(*v));
    } else {
        auto* flag = Need<IntCall>("w_kzky_flag");
        if (!flag)
            return;
        ShowReturn(flag(0));
    }
    // The elastic stage's control value, not the speed edit of the modulus test.
    auto* speed = Need<FloatCall>("w_set_sd");
    if (!speed)
        return;
    const std::optional<float> sd = Number(Et_one);
    if (!sd)
        return;
    // Writes the same step 0 speed as w_Ctrl_one_Value, so an edit made since the last save takes
    // effect. The mode is not sent again, and the speed is checked against the one already stored.
    ShowReturn(speed(*sd));
    if (!SendState(10, true))
        return;

    // The clock restarts right after the start command, which makes that moment 0 s on the chart.
    // Begin also forgets the last force text, so an unchanged force still gives a first point.
    clock_.start();
    chart_.Begin();
    CT_1->ShowChart(chart_.chart);
    timer2_.start();

    // The timer writes yield values only when they are above 0, so without this reset the previous
    // specimen's figures would stay on display during the new test.
    for (QLineEdit* e : {Et_XQFL, Et_XQFQD, Et_SQFL, Et_SQFQD, Et_ZDL, Et_KLQD})
        e->setText(QStringLiteral("0"));
    // Clears the copies the library keeps for itself; these setters write nothing to the record.
    for (const char* name : {"w_XQFL", "w_SQFL", "w_XQFQD", "w_SQFQD"}) {
        auto* call = Need<FloatCall>(name);
        if (!call)
            return;
        ShowReturn(call(0));
    }
}

// True means that the export was found and called, not that the command was accepted. The library
// answers 1 once the command is written, and 0 without a live record, for an unknown code, or when
// an earlier command is still waiting after about a second.
bool TForm_Trevin::SendState(int command, bool showResult)
{
    auto* state = Need<IntCall>("w_state");
    if (!state)
        return false;
    const int r = state(command);
    if (showResult)
        ShowReturn(r);
    return true;
}

// The answer is not shown, so Et_Return keeps its previous value.
void TForm_Trevin::Button2Click()
{
    SendState(8, false);
}

// Leaves the timer and the recording flag alone, so live values and chart points go on after the
// stop.
void TForm_Trevin::Button5Click()
{
    SendState(9, true);
}

// Starting a timer that already runs just begins a new interval, so this does no harm in the
// middle of a test.
void TForm_Trevin::Button6Click()
{
    if (SendState(11, true))
        timer2_.start();
}

// The library stays loaded; once the main program has ended, the live readings come back as 0.
void TForm_Trevin::Button7Click()
{
    SendState(40, false);
}

void TForm_Trevin::Button10Click()
{
    auto* data = Need<const char16_t*(int)>("R_CtrlData");
    if (!data)
        return;
    const QString text = Text16(data(0));
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    // Going through QVariant accepts a JSON number as well as a string. A missing key gives an
    // empty string, and so does text that is not a JSON object, which therefore ends in the
    // "false" branch below.
    auto value = [&](const char* key) { return o.value(QLatin1String(key)).toVariant().toString().trimmed(); };
    // Without a reported success the edits keep their contents. That includes the text the library
    // makes up when the main program is not running.
    if (value("results") != QStringLiteral("成功")) {
        Memo1->appendPlainText(QStringLiteral("false"));
        return;
    }
    const std::pair<const char*, QLineEdit*> fields[] = {{"FeL", Et_XQFL}, {"FeH", Et_SQFL}, {"ReL", Et_XQFQD},
                                                         {"ReH", Et_SQFQD}, {"Fm", Et_ZDL},   {"Rm", Et_KLQD}};
    for (const auto& [key, edit] : fields)
        edit->setText(value(key));
    Memo1->appendPlainText(QStringLiteral("true"));
}

void TForm_Trevin::Timer2Timer()
{
    // A repeated Button1Click that fails releases the library without stopping the timer, so each
    // tick has to ask first.
    if (!lib_.Loaded())
        return;
    // A missing export is skipped without a word: the timer would repeat the box
    // five times a second.
    auto read = [&](const char* name) -> std::optional<float> {
        if (auto* f = lib_.Find<ReadCall>(name))
            return f();
        return std::nullopt;
    };
    const std::pair<const char*, QLineEdit*> live[] = {{"r_press", Et_press}, {"r_posi", Et_posi}, {"r_Extn", Et_Extn}};
    std::optional<float> force;
    for (const auto& [name, edit] : live) {
        const std::optional<float> v = read(name);
        if (!v)
            continue;
        edit->setText(plat::SingleToStr(*v));
        if (edit == Et_press)
            force = v;
    }
    if (force) {
        // Before the first Button4Click the clock is invalid and the time counts as 0; recording
        // is still off then, so no points are added. Dividing by 1000.0 keeps the fraction: 1234
        // ms becomes 1.234 s.
        const double seconds = clock_.isValid() ? clock_.elapsed() / 1000.0 : 0;
        // Passing the displayed text makes a change mean a visible one; ticks that show the same
        // force add no point and cause no redraw.
        if (chart_.Tick(seconds, *force, Et_press->text()))
            CT_1->ShowChart(chart_.chart);
    }
    const std::pair<const char*, QLineEdit*> yield[] = {
        {"r_XQFL", Et_XQFL}, {"r_XQFQD", Et_XQFQD}, {"r_SQFL", Et_SQFL}, {"r_SQFQD", Et_SQFQD}};
    for (const auto& [name, edit] : yield) {
        const std::optional<float> v = read(name);
        // The library returns 0 until a successful result is reported, so the test keeps such
        // ticks from overwriting what the edit holds.
        if (v && *v > 0)
            edit->setText(plat::SingleToStr(*v));
    }
}

void TForm_Trevin::FormClose()
{
    // Stopped first, so that no further tick calls into the library while it is being let go.
    timer2_.stop();
    if (!lib_.Loaded())
        return;
    // dll_free closes the record and must run before Release, since the pointer leads into the
    // loaded library.
    if (auto* free = Need<IntCall>("dll_free"))
        Label1->setText(QString::number(free(5)));
    lib_.Release();
}
