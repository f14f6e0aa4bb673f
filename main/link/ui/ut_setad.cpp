/*
 * Shows the calibration window and the parameter dialog that starts a run, and leaves the run
 * itself to engine_. Button handlers call the engine, and SyncFromEngine then redraws grids, page
 * and enabled states from its fields. The engine reaches back through hooks that switch the run
 * timer, time the tare wait and ask for a redraw. Starting opens the parameter dialog modally; it
 * checks the texts, stores the rates in the setup INI and calls engine_.Start. Live readouts and
 * the chart are polled by separate timers. Open in the constructor is followed by Exit and Close
 * when the window closes, and by Destroy in the destructor.
 */
#include "main/link/ui/ut_setad.h"

#include <QCheckBox>
#include <qcustomplot.h>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "main/core/prompt.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/ui/key_filter_delegate.h"
#include "main/link/calib.h"
#include "main/link/calib_store.h"
#include "main/link/commands.h"
#include "main/link/controller_writes.h"
#include "main/link/protocol.h"
#include "main/link/linkruntime.h"
#include "main/link/regimage.h"
#include "main/link/regmap.h"
#include "main/link/ui/calib_grid_view.h"
#include "platform/ini.h"
#include "platform/numtext.h"

namespace {


// The parent owns the button, so no handler deletes it. The object name makes it reachable through
// findChild.
QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QTableWidget* Grid(QWidget* parent, const char* name)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(QLatin1String(name));
    // The operator cannot edit cells here; the contents come from the engine's grid models through
    // SyncFromEngine.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// INI section, key names and fallback texts for the fast rate, the slow rate and the distance of
// one channel. The fallbacks are texts because they go into the editable boxes unchanged.
struct RateKeys {
    const char* section;
    const char* fast;
    const char* slow;
    const char* dis;
    const char* defFast;
    const char* defSlow;
    const char* defDis;
};
// Indexed by channel number, so the order must match the entries of CB_AD. Both extensometers use
// the same key names and are told apart by section alone. With nothing stored, channel 0 starts
// from 2.4, 0.1 and 12.
const RateKeys kRates[4] = {
    {"LoadBDADParam", "lfastValue", "llowValue", "llowDis", "2.4", "0.1", "12"},
    {"posiBDADParam", "pfastValue", "plowValue", "plowDis", "2", "0.2", "8"},
    {"extnBDADParam", "efastValue", "elowValue", "elowDis", "0.020", "0.005", "0.100"},
    {"extnBDADParam2", "efastValue", "elowValue", "elowDis", "0.020", "0.005", "0.100"},
};

} // namespace

// ------------------------------------------------------------------ TFrm_SetAD

TFrm_SetAD::TFrm_SetAD(ControllerWriter* writer, CalibRunEngine::Hooks hooks, Openers openers, QWidget* parent)
    : QDialog(parent), openers_(std::move(openers))
{
    setObjectName(QStringLiteral("TFrm_SetAD"));
    setWindowTitle(QStringLiteral("标定/检定"));
    engine_.writer = writer;
    engine_.hooks = std::move(hooks);
    // The caller's hooks are moved in first and these three are then replaced, so whatever the
    // caller put in RunTimer, TareTimer or StateChanged is not used. Assigning them before the
    // move would lose them.
    engine_.hooks.RunTimer = [this](bool on) {
        if (on)
            TM_BD.start();
        else
            TM_BD.stop();
    };
    // A wait of zero or less cancels a pending one. TM_QMZ is made single-shot further down,
    // before engine_.Open, so a wait reports back once.
    engine_.hooks.TareTimer = [this](int ms) {
        if (ms > 0)
            TM_QMZ.start(ms);
        else
            TM_QMZ.stop();
    };
    engine_.hooks.StateChanged = [this] { SyncFromEngine(); };
    // Publishes this engine as the current run; the destructor withdraws it again.
    SetCurrentCalibRun(&engine_);

    auto* root = new QVBoxLayout(this);
    Btn_start = Button(this, "Btn_start", QStringLiteral("  标  定  "));
    Btn_end = Button(this, "Btn_end", QStringLiteral("结束标定"));
    Btn_reset = Button(this, "Btn_reset", QStringLiteral("阀 复 位"));
    Btn_Mfast = Button(this, "Btn_Mfast", QStringLiteral("手动快速"));
    Btn_Mlow = Button(this, "Btn_Mlow", QStringLiteral("手动慢速"));
    Btn_BD = Button(this, "Btn_BD", QStringLiteral("采 点"));
    Btn_up = Button(this, "Btn_up", QStringLiteral("上 升"));
    Btn_down = Button(this, "Btn_down", QStringLiteral("下 降"));
    Btn_pause = Button(this, "Btn_pause", QStringLiteral("暂 停"));
    Btn_return = Button(this, "Btn_return", QStringLiteral("返 回"));
    Btn_zero = Button(this, "Btn_zero", QStringLiteral("全部清零"));
    Btn_CalcAD = Button(this, "Btn_CalcAD", QStringLiteral("计算AD值"));
    Btn_modify = Button(this, "Btn_modify", QStringLiteral("码值修正"));
    Btn_print1 = Button(this, "Btn_print1", QStringLiteral("打  印"));
    Btn_Hist = Button(this, "Btn_Hist", QStringLiteral("历史标定"));
    Btn_save = Button(this, "Btn_save", QStringLiteral("保   存"));
    Btn_Sclose = Button(this, "Btn_Sclose", QStringLiteral("保存退出"));
    Btn_NSclose = Button(this, "Btn_NSclose", QStringLiteral("  退  出 "));
    // The buttons in two rows, those that drive a run above those that keep its record,
    // so that the window fits a 1024-pixel screen.
    auto* runBar = new QHBoxLayout;
    for (QPushButton* b : {Btn_start, Btn_end, Btn_reset, Btn_Mfast, Btn_Mlow, Btn_BD, Btn_up, Btn_down, Btn_pause,
                           Btn_return})
        runBar->addWidget(b);
    runBar->addStretch(1);
    auto* recordBar = new QHBoxLayout;
    for (QPushButton* b : {Btn_zero, Btn_CalcAD, Btn_modify, Btn_print1, Btn_Hist})
        recordBar->addWidget(b);
    recordBar->addStretch(1);
    for (QPushButton* b : {Btn_save, Btn_Sclose, Btn_NSclose})
        recordBar->addWidget(b);
    // The two manual rate buttons stay hidden until SyncFromEngine finds a run under way in mode
    // 2.
    Btn_Mfast->hide();
    Btn_Mlow->hide();
    Btn_Sclose->hide();
    // Checkable, so that the pressed look shows which of the four commands was sent last.
    for (QPushButton* b : {Btn_up, Btn_down, Btn_pause, Btn_return})
        b->setCheckable(true);
    root->addLayout(runBar);
    root->addLayout(recordBar);

    auto* line = new QHBoxLayout;
    // Object name and caption of the six readouts. The position in this table is the index used by
    // frames_.text in UpdateFrames and by the cases of ZeroFrame, so reordering it means changing
    // those too.
    static const char* const frames[6][2] = {{"Uiyali", "力值(kN)"},   {"UiLdSpeed", "力值速率(kN/s)"},
                                             {"Uiweiyi", "位移(mm)"},  {"UiPsSpeed", "位移速率(mm/s)"},
                                             {"Uiyinshen", "引伸计1(mm)"}, {"Uiyinshen2", "引伸计2(mm)"}};
    for (int i = 0; i < 6; ++i) {
        auto* box = new QVBoxLayout;
        auto* caption = new QLabel(QString::fromUtf8(frames[i][1]), this);
        Lb_frames[i] = new QLabel(QStringLiteral("0.00"), this);
        Lb_frames[i]->setObjectName(QLatin1String(frames[i][0]));
        box->addWidget(caption);
        box->addWidget(Lb_frames[i]);
        // The measured channels have a zero button; the rates have none.
        if (i != 1 && i != 3) {
            // Slots 1 and 3 get no button; code that walks Btn_frameZero must leave them out.
            Btn_frameZero[i] = new QPushButton(QStringLiteral("清 零"), this);
            Btn_frameZero[i]->setObjectName(QLatin1String(frames[i][0]) + QStringLiteral("_zero"));
            connect(Btn_frameZero[i], &QPushButton::clicked, this, [this, i] { ZeroFrame(i); });
            box->addWidget(Btn_frameZero[i]);
        }
        line->addLayout(box);
    }
    auto* adBox = new QHBoxLayout;
    adBox->addWidget(new QLabel(QStringLiteral("AD值："), this));
    Et_AD = new QLineEdit(this);
    Et_AD->setObjectName(QStringLiteral("Et_AD"));
    Et_AD->setReadOnly(true);
    adBox->addWidget(Et_AD);
    line->addLayout(adBox);
    root->addLayout(line);

    // Gear panels: the fast rate down to the slow rate in 6, 8 or 10 steps.
    static const char* const gearCombos[3] = {"CB_Load_DW", "CB_Posi_DW", "CB_Extn_DW"};
    static const char* const gearPrefix[3] = {"Btn_lz", "Btn_wy", "Btn_ysj"};
    static const char* const gearKeys[3] = {"LoadGear", "PosiGear", "ExtnGear"};
    const plat::IniFile gears(SetupIniPath());
    // Gear panels exist for channels 0 to 2 only. The second extensometer, channel 3, has none,
    // which is why Btn_startClick tests the page before calling GearCloseUp.
    for (int ch = 0; ch < 3; ++ch) {
        auto* row = new QHBoxLayout;
        CB_DW[ch] = new QComboBox(this);
        CB_DW[ch]->setObjectName(QLatin1String(gearCombos[ch]));
        CB_DW[ch]->addItems({QStringLiteral("6档"), QStringLiteral("8档"), QStringLiteral("10档")});
        // A stored index outside the list is pulled back into it: 7 becomes 2, the 10-gear entry,
        // and -1 becomes 0.
        CB_DW[ch]->setCurrentIndex(std::clamp(gears.readInteger(QStringLiteral("BDADParam"), QLatin1String(gearKeys[ch]), 0), 0, 2));
        row->addWidget(CB_DW[ch]);
        // Ten steps have eleven end points, so eleven buttons cover the largest choice;
        // GearCloseUp hides the surplus for 6 and 8.
        for (int k = 0; k < 11; ++k) {
            auto* b = new QPushButton(this);
            b->setObjectName(QLatin1String(gearPrefix[ch]) + QString::number(k + 1));
            b->setCheckable(true);
            // As wide as a rate's digits need ("0.020"), not a text button's usual
            // width: the eleven of a 10-gear panel stand in one row on a 1024-pixel screen.
            b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("00.000")) + 16);
            row->addWidget(b);
            GearButtons[ch][k] = b;
            connect(b, &QPushButton::clicked, this, [this, ch, b] {
                const QString caption = b->text().trimmed();
                // A button without a caption carries no rate, and a panel of another channel must
                // not change the rate of the active one.
                if (caption.isEmpty() || engine_.activePage != ch)
                    return;
                // The buttons are made exclusive by hand. The clicked one is set as well, because
                // clicking a checked button has just unchecked it.
                for (QPushButton* other : GearButtons[ch])
                    other->setChecked(other == b);
                // A lower load gear shows in the caption where it came from.
                const QString lowered = engine_.GearRate(Single(plat::StrToFloatDef(caption, 0)));
                if (!lowered.isEmpty())
                    setWindowTitle(windowTitle() + lowered + b->text());
            });
        }
        // activated fires on the operator's choice and not on setCurrentIndex, so restoring the
        // stored index above does not write the INI again. The captured key points at a string
        // literal and stays valid after the constructor returns.
        connect(CB_DW[ch], &QComboBox::activated, this, [this, ch, key = QLatin1String(gearKeys[ch])](int i) {
            plat::IniFile(SetupIniPath()).writeInteger(QStringLiteral("BDADParam"), key, i);
            GearCloseUp(ch);
        });
        root->addLayout(row);
        GearCloseUp(ch);
    }

    CB_SelectBD = new QComboBox(this);
    CB_SelectBD->setObjectName(QStringLiteral("CB_SelectBD"));
    CB_SelectBD->addItems({QStringLiteral("力值标定参数"), QStringLiteral("位移标定参数"), QStringLiteral("引伸计1标定参数"),
                           QStringLiteral("引伸计2标定参数")});
    root->addWidget(CB_SelectBD);
    PC_SetAD = new QStackedWidget(this);
    PC_SetAD->setObjectName(QStringLiteral("PC_SetAD"));
    SG_Load = Grid(this, "SG_Load");
    SG_posi = Grid(this, "SG_posi");
    SG_extn = Grid(this, "SG_extn");
    SG_extn2 = Grid(this, "SG_extn2");
    for (QTableWidget* t : {SG_Load, SG_posi, SG_extn, SG_extn2}) {
        // The pages are added in channel order, because SyncFromEngine uses activePage directly as
        // the page index.
        PC_SetAD->addWidget(t);
        // Lets eventFilter see the key releases of the grid, where the space bar takes a point.
        t->installEventFilter(this);
        // The grids take no typing; space takes a point during a run.
        FilterKeys(t, [](QChar key) { return NumberBoxKey(key) || key == u' '; });
    }
    // Five points in sight without scrolling: the operator reads the error column of
    // the points already taken while the next one loads; the window still fits 768 px.
    const int rowsInSight = 5;
    PC_SetAD->setMinimumHeight(SG_Load->horizontalHeader()->sizeHint().height() +
                               rowsInSight * SG_Load->verticalHeader()->defaultSectionSize() +
                               2 * SG_Load->frameWidth());
    root->addWidget(PC_SetAD);
    CT_JD = new QCustomPlot(this);
    CT_JD->setObjectName(QStringLiteral("CT_JD"));
    CT_JD->setMinimumHeight(160);
    CT_JD->addGraph();
    CT_JD->yAxis->setLabel(QStringLiteral("标定设定值"));
    CT_JD->xAxis->setLabel(QStringLiteral("时间(s)"));
    CT_JD->yAxis->setRange(0, 100);
    CT_JD->xAxis->setRange(0, 200);
    root->addWidget(CT_JD);

    connect(Btn_start, &QPushButton::clicked, this, [this] { Btn_startClick(); });
    connect(Btn_BD, &QPushButton::clicked, this, [this] { Btn_BDClick(); });
    connect(Btn_reset, &QPushButton::clicked, this, [this] { Btn_resetClick(); });
    // Ending a run and resetting the valve go through the same engine call.
    connect(Btn_end, &QPushButton::clicked, this, [this] { Btn_resetClick(); });
    connect(Btn_zero, &QPushButton::clicked, this, [this] { Btn_zeroClick(); });
    connect(Btn_CalcAD, &QPushButton::clicked, this, [this] { Btn_CalcADClick(); });
    connect(Btn_save, &QPushButton::clicked, this, [this] { Btn_saveClick(); });
    connect(Btn_Sclose, &QPushButton::clicked, this, [this] {
        Btn_saveClick();
        Btn_NScloseClick();
    });
    connect(Btn_print1, &QPushButton::clicked, this, [this] { Btn_print1Click(); });
    connect(Btn_NSclose, &QPushButton::clicked, this, [this] { Btn_NScloseClick(); });
    connect(Btn_Mfast, &QPushButton::clicked, this, [this] {
        engine_.ManualRate(true);
        SyncFromEngine();
    });
    connect(Btn_Mlow, &QPushButton::clicked, this, [this] {
        engine_.ManualRate(false);
        SyncFromEngine();
    });
    // Values for the command register, in the same order as cylButtons below; the two arrays must
    // be changed together.
    const int cylinder[4] = {601, 602, 603, 604};
    QPushButton* cylButtons[4] = {Btn_up, Btn_down, Btn_pause, Btn_return};
    for (int i = 0; i < 4; ++i)
        connect(cylButtons[i], &QPushButton::clicked, this, [this, i, code = cylinder[i], cylButtons] {
            // Checks the clicked button and clears the other three, whatever the click itself did
            // to its state.
            for (int k = 0; k < 4; ++k)
                cylButtons[k]->setChecked(k == i);
            // This goes straight to the command queue, past the engine. SyncFromEngine therefore
            // disables these four buttons while a run is on.
            CommandQueue << BuildWriteFloatFrame(quint16(Reg::Command), Single(code));
        });
    connect(Btn_Hist, &QPushButton::clicked, this, [this] {
        // The opener may be left unset by the caller, and calling an empty std::function throws.
        if (openers_.History)
            openers_.History();
        // The window just closed can have changed calibration values, so the page is rebuilt
        // before it is shown again.
        engine_.RefreshPage(engine_.activePage);
        SyncFromEngine();
    });
    connect(Btn_modify, &QPushButton::clicked, this, [this] {
        if (openers_.CalibPoints)
            openers_.CalibPoints();
        engine_.RefreshPage(engine_.activePage);
        SyncFromEngine();
    });
    // activated, not currentIndexChanged: SyncFromEngine sets the index of this box itself, and
    // that must not come back as a page change with its save prompt.
    connect(CB_SelectBD, &QComboBox::activated, this, [this](int i) { CB_SelectBDChange(i); });

    TM_AD.setInterval(100);
    connect(&TM_AD, &QTimer::timeout, this, [this] {
        // One raw code register per channel, indexed by activePage, so the AD box follows the page
        // on show.
        static const int regs[4] = {Reg::LoadCode, Reg::PosiCode, Reg::ExtnCode, Reg::Extn2Code};
        Et_AD->setText(plat::FloatToStr(double(RegValue(regs[engine_.activePage]))));
    });
    TM_update.setInterval(50);
    connect(&TM_update, &QTimer::timeout, this, [this] {
        UpdateFrames();
        UpdateChart();
    });
    TM_BD.setInterval(100);
    connect(&TM_BD, &QTimer::timeout, this, [this] { engine_.Tick(); });
    TM_QMZ.setSingleShot(true);
    connect(&TM_QMZ, &QTimer::timeout, this, [this] {
        engine_.TareWaitDone();
        SyncFromEngine();
    });

    // Opening: the controller's calibration mode and the grids.
    engine_.Open();
    // Just the two display timers start here. TM_BD and TM_QMZ are left to the engine, which
    // switches them through its hooks.
    TM_AD.start();
    TM_update.start();
    SyncFromEngine();
}

TFrm_SetAD::~TFrm_SetAD()
{
    // The timers stop before Destroy, so that no tick can reach the engine after it.
    TM_AD.stop();
    TM_update.stop();
    TM_BD.stop();
    TM_QMZ.stop();
    engine_.Destroy();
    // Cleared only while it still points at this engine; if another window has registered its own
    // since, that entry stays.
    if (CurrentCalibRun() == &engine_)
        SetCurrentCalibRun(nullptr);
}

// Relabels one gear panel from the engine's rates for the chosen step count. It runs when the
// window is built, when the operator picks another count, and after the parameter dialog, where
// new rates may have been entered.
void TFrm_SetAD::GearCloseUp(int channel)
{
    const QStringList captions = engine_.GearCaptions(channel, CB_DW[channel]->currentIndex());
    // n steps need n + 1 buttons, hence the k <= n below: 6 gears show buttons 0 to 6, seven in
    // all. An index that is neither 1 nor 2 counts as 6 gears.
    const int n = CB_DW[channel]->currentIndex() == 2 ? 10 : CB_DW[channel]->currentIndex() == 1 ? 8 : 6;
    for (int k = 0; k < 11; ++k) {
        // value() gives an empty text past the end of the list, and the click handler ignores
        // buttons with an empty caption.
        GearButtons[channel][k]->setText(captions.value(k));
        GearButtons[channel][k]->setChecked(false);
        // The buttons past the slow rate are not offered.
        GearButtons[channel][k]->setVisible(k <= n);
    }
}

// The channel must be 0 to 3, in the order load, displacement, extensometer 1, extensometer 2.
QTableWidget* TFrm_SetAD::GridOf(int channel) const
{
    QTableWidget* grids[4] = {SG_Load, SG_posi, SG_extn, SG_extn2};
    return grids[channel];
}

// Copies state one way, from the engine to the widgets. Handlers call it after changing the
// engine, and the engine calls it through StateChanged, so it must not itself trigger engine
// calls.
void TFrm_SetAD::SyncFromEngine()
{
    for (int ch = 0; ch < 4; ++ch)
        ShowGridModel(GridOf(ch), engine_.Grid(ch));
    PC_SetAD->setCurrentIndex(engine_.activePage);
    CB_SelectBD->setCurrentIndex(engine_.activePage);
    // mayClose is false during a run. Btn_end and Btn_reset are missing from the list below on
    // purpose of their function: a run must stay stoppable while everything else is locked.
    const bool idle = engine_.mayClose;
    for (QPushButton* b : {Btn_up, Btn_down, Btn_pause, Btn_return, Btn_zero, Btn_NSclose, Btn_modify, Btn_print1,
                           Btn_CalcAD, Btn_Hist, Btn_Sclose})
        b->setEnabled(idle);
    CB_SelectBD->setEnabled(idle && engine_.startEnabled);
    Btn_save->setEnabled(idle && engine_.saveEnabled);
    Btn_start->setEnabled(engine_.startEnabled);
    Btn_BD->setEnabled(engine_.takeEnabled);
    Btn_Mfast->setVisible(!idle && engine_.mode == 2);
    Btn_Mlow->setVisible(!idle && engine_.mode == 2);
    QTableWidget* g = GridOf(engine_.activePage);
    // pointRow counts from 1 and table rows from 0, so point 3 selects row 2. A pointRow of 0 or
    // past the last row leaves the selection where it was.
    if (engine_.pointRow >= 1 && engine_.pointRow <= g->rowCount())
        g->setCurrentCell(engine_.pointRow - 1, 2);
}

void TFrm_SetAD::UpdateFrames()
{
    // Without a FrameSettings opener the readouts use default settings.
    frames_.Update(openers_.FrameSettings ? openers_.FrameSettings() : CalibFrameSettings{}, engine_.lastLoadRate);
    for (int i = 0; i < CalibFrames::Count; ++i)
        Lb_frames[i]->setText(frames_.text[i]);
    // The caption of the load zero button is computed along with the readouts, so it is refreshed
    // here at the same pace.
    Btn_frameZero[0]->setText(frames_.loadZeroCaption);
}

// Adds only the points that arrived since the last call; chartShown_ counts those already drawn. A
// list shorter than that count means a new run: with 120 drawn and 3 in the engine, the graph is
// cleared and all 3 are drawn.
void TFrm_SetAD::UpdateChart()
{
    const QVector<QPointF>& pts = engine_.chart;
    if (pts.size() == chartShown_)
        return;
    if (pts.size() < chartShown_ || pts.isEmpty()) {
        // A new run: the chart starts again on its first scales.
        CT_JD->graph(0)->data()->clear();
        // Pages 2 and 3 are the extensometers, which start on smaller scales: 0 to 10 upwards and
        // 0 to 100 s across.
        const bool extn = engine_.activePage >= 2;
        CT_JD->yAxis->setRange(0, extn ? 10 : 100);
        CT_JD->xAxis->setRange(0, extn ? 100 : 200);
        chartShown_ = 0;
    }
    for (int i = chartShown_; i < pts.size(); ++i) {
        const QPointF& p = pts[i];
        CT_JD->graph(0)->addData(p.x(), p.y());
        // An axis whose end is passed grows to 1.2 times the point.
        if (p.y() > CT_JD->yAxis->range().upper)
            CT_JD->yAxis->setRangeUpper(p.y() * 1.2);
        if (p.x() > CT_JD->xAxis->range().upper)
            CT_JD->xAxis->setRangeUpper(p.x() * 1.2);
    }
    chartShown_ = int(pts.size());
    // A queued replot is drawn once from the event loop, even if several are requested before
    // then.
    CT_JD->replot(QCustomPlot::rpQueuedReplot);
}

// The index is the position in the frame table of the constructor. The rates, 1 and 3, have no
// zero and fall through to default.
void TFrm_SetAD::ZeroFrame(int index)
{
    switch (index) {
    case 0:
        engine_.ZeroLoad();
        break;
    case 2: {
        // Displacement is zeroed by setting the current code to the code of calibration point 1.
        // The register image is changed as well as the controller, so the readouts follow without
        // waiting for the controller.
        const Single code = RegValue(CalibCodeRegister(CalibPosi, 1));
        SetRegValue(Reg::PosiCode, code);
        CommandQueue << BuildWriteFloatFrame(quint16(Reg::PosiCode), code);
        break;
    }
    case 4:
        // ExtnZero1 is set first because the frame sent next carries its value.
        ExtnZero1 = ExtnCodeToValue(RegValue(Reg::ExtnCode));
        CommandQueue << BuildWriteFloatFrame(quint16(Reg::ExtnZero), ExtnZero1);
        break;
    case 5:
        // The second extensometer's zero is kept in the software only.
        ExtnZero2 = Extn2CodeToValue(RegValue(Reg::Extn2Code));
        break;
    default:
        break;
    }
}

void TFrm_SetAD::CB_SelectBDChange(int index)
{
    if (engine_.saveEnabled) {
        // An answer of 6 saves. This has to happen before activePage changes below, while the
        // engine still stands on the page the unsaved data belongs to.
        if (Prompt()->SetTitleStr(kTipCaption, QStringLiteral("标定数据还未保存，是否需要保存？"), 2) == 6)
            Btn_saveClick();
        else
            engine_.saveEnabled = false;
    }
    engine_.activePage = index;
    engine_.RefreshPage(index);
    SyncFromEngine();
}

void TFrm_SetAD::Btn_startClick()
{
    // A missing writer counts as offline.
    if (!engine_.writer || !engine_.writer->Online()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("脱机状态不能进行标定，请确认电脑与控制箱联机是否正常！"), 1);
        return;
    }
    if (engine_.saveEnabled
        && Prompt()->SetTitleStr(kTipCaption, QStringLiteral("标定数据还未保存，是否需要保存？"), 2) == 6)
        Btn_saveClick();
    // Set before the dialog opens, so that the SyncFromEngine below puts the selection on the
    // first point.
    engine_.pointRow = 1;
    CB_SelectBD->setEnabled(false);
    {
        // The result of exec is not needed: whether a run began shows in the engine's fields,
        // which SyncFromEngine reads below. That call also gives CB_SelectBD its proper state back
        // after a cancel.
        TFrm_SetADParam dlg(engine_, this);
        dlg.exec();
    }
    HoldRepeatArmed = false;
    HoldRepeatCount = -1;
    if (engine_.activePage < 3)
        GearCloseUp(engine_.activePage);
    SyncFromEngine();
    // The space bar takes points only while a grid has the focus, so the focus goes there at once.
    GridOf(engine_.activePage)->setFocus();
}

void TFrm_SetAD::Btn_BDClick()
{
    engine_.TakePoint();
    SyncFromEngine();
}

void TFrm_SetAD::Btn_resetClick()
{
    engine_.Reset();
    SyncFromEngine();
}

void TFrm_SetAD::Btn_zeroClick()
{
    engine_.ZeroAll();
}

void TFrm_SetAD::Btn_CalcADClick()
{
    engine_.CalcAD();
    SyncFromEngine();
}

void TFrm_SetAD::Btn_saveClick()
{
    engine_.Save();
    SyncFromEngine();
}

void TFrm_SetAD::Btn_print1Click()
{
    // The handover returns an error text, empty when it succeeded.
    const QString error = CalibPrintHandover(engine_.activePage, engine_.Grid(engine_.activePage));
    if (!error.isEmpty())
        Prompt()->SetTitleStr(kTipCaption, error, 1);
}

// The single way out: the exit button, Esc through reject and the window's close box through
// closeEvent all end here, so the check for a running calibration cannot be bypassed by any of
// them.
void TFrm_SetAD::Btn_NScloseClick()
{
    if (!engine_.mayClose) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("标定期间不能退出，请先结束标定。"), 1);
        return;
    }
    // A second request that arrives while the first is still being handled returns here, so Exit
    // and Close are not run twice.
    if (closing_)
        return;
    closing_ = true;
    engine_.Exit();
    TM_BD.stop();
    TM_AD.stop();
    TM_update.stop();
    engine_.Close();
    // Calls done directly, since the overridden reject would lead back into this method and stop
    // at closing_, leaving the window open.
    QDialog::done(QDialog::Rejected);
}

bool TFrm_SetAD::eventFilter(QObject* watched, QEvent* event)
{
    const bool grid = watched == SG_Load || watched == SG_posi || watched == SG_extn || watched == SG_extn2;
    if (grid && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Acts on the release and skips auto-repeat, so holding the space bar down takes one
        // point, not a series. Start disabled together with takeEnabled means that a run is
        // waiting for a point.
        if (key->key() == Qt::Key_Space && !key->isAutoRepeat() && !Btn_start->isEnabled() && engine_.takeEnabled) {
            Btn_BDClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog calls this on Esc; sending it through the exit handler keeps a run from being left that
// way.
void TFrm_SetAD::reject()
{
    Btn_NScloseClick();
}

void TFrm_SetAD::closeEvent(QCloseEvent* e)
{
    // The event is refused in every case; if leaving is allowed, the exit handler closes the
    // window through done.
    e->ignore();
    Btn_NScloseClick();
}

// ------------------------------------------------------------- TFrm_SetADParam

TFrm_SetADParam::TFrm_SetADParam(CalibRunEngine& engine, QWidget* parent) : QDialog(parent), engine_(engine)
{
    setObjectName(QStringLiteral("TFrm_SetADParam"));
    setWindowTitle(QStringLiteral("标定参数"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("选择标定类型："), this));
    CB_AD = new QComboBox(this);
    CB_AD->setObjectName(QStringLiteral("CB_AD"));
    CB_AD->addItems({QStringLiteral("力值标定"), QStringLiteral("位移标定"), QStringLiteral("引伸计1标定"),
                     QStringLiteral("引伸计2标定")});
    top->addWidget(CB_AD);
    root->addLayout(top);
    SG_AD = new QTableWidget(this);
    SG_AD->setObjectName(QStringLiteral("SG_AD"));
    SG_AD->setColumnCount(2);
    SG_AD->verticalHeader()->setVisible(false);
    SG_AD->setItemDelegate(new FilterDelegate(SG_AD, [](const QString&, QChar key) { return NumberBoxKey(key); }, 1));
    root->addWidget(SG_AD);

    auto* group = new QGroupBox(QStringLiteral("加载参数设置"), this);
    Panel3 = group;
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* g = new QGridLayout(group);
    // Builds one row of the rate panel and returns its box; the unit label goes out through the
    // reference, because CB_ADChange sets its text per channel.
    auto combo = [&](const char* name, const QString& caption, int row, QLabel*& unit) {
        auto* c = new QComboBox(group);
        c->setObjectName(QLatin1String(name));
        // The lists are suggestions. Other numbers can be typed, and Btn_okClick checks them.
        c->setEditable(true);
        g->addWidget(new QLabel(caption, group), row, 0);
        g->addWidget(c, row, 1);
        unit = new QLabel(group);
        g->addWidget(unit, row, 2);
        return c;
    };
    CB_fast = combo("CB_fast", QStringLiteral("快速速率："), 0, LB_fast);
    CB_low = combo("CB_low", QStringLiteral("慢速速率："), 1, LB_low);
    CB_dis = combo("CB_dis", QStringLiteral("提前转慢速："), 2, LB_dis);
    // Typing reaches the box first, which hands it to its edit without filters.
    for (QComboBox* c : {CB_fast, CB_low, CB_dis}) {
        FilterKeys(c, NumberBoxKey);
        FilterKeys(c->lineEdit(), NumberBoxKey);
    }
    root->addWidget(group);
    auto* modes = new QGroupBox(QStringLiteral("快慢速选择"), this);
    auto* ml = new QHBoxLayout(modes);
    RB_auto = new QRadioButton(QStringLiteral(" 自动快慢速"), modes);
    RB_auto->setObjectName(QStringLiteral("RB_auto"));
    RB_mod = new QRadioButton(QStringLiteral(" 手动快慢速"), modes);
    RB_mod->setObjectName(QStringLiteral("RB_mod"));
    // Automatic is preset each time the dialog is built; the choice is not stored in the INI.
    RB_auto->setChecked(true);
    ml->addWidget(RB_auto);
    ml->addWidget(RB_mod);
    root->addWidget(modes);
    CB_YSJ_Ctrl = new QCheckBox(QStringLiteral("引伸计标定中启动引伸计控制"), this);
    CB_YSJ_Ctrl->setObjectName(QStringLiteral("CB_YSJ_Ctrl"));
    root->addWidget(CB_YSJ_Ctrl);
    root->addWidget(new QLabel(QStringLiteral("提示：如果标定点为0，则标定自动结束。"), this));
    auto* buttons = new QHBoxLayout;
    Btn_ok = Button(this, "Btn_ok", QStringLiteral("开始标定/检定"));
    Btn_cancel = Button(this, "Btn_cancel", QStringLiteral("取消"));
    buttons->addWidget(Btn_ok);
    buttons->addWidget(Btn_cancel);
    root->addLayout(buttons);

    connect(CB_AD, &QComboBox::activated, this, [this](int i) { CB_ADChange(i); });
    // The rate panel matters for an extensometer only when its control is switched on, so it
    // follows this box.
    connect(CB_YSJ_Ctrl, &QCheckBox::toggled, this, [this](bool on) { Panel3->setVisible(on); });
    connect(Btn_ok, &QPushButton::clicked, this, [this] { Btn_okClick(); });
    connect(Btn_cancel, &QPushButton::clicked, this, [this] {
        // Cancelling also drops the mark for unsaved data, so the main window will not ask about
        // it afterwards.
        engine_.saveEnabled = false;
        reject();
    });

    // setCurrentIndex does not emit activated, so the fields have to be filled by an explicit
    // call.
    CB_AD->setCurrentIndex(engine_.activePage);
    CB_ADChange(engine_.activePage);
}

// Refills the dialog for one channel from the INI and the register image. Anything typed for the
// previous channel and not confirmed is lost.
void TFrm_SetADParam::CB_ADChange(int ch)
{
    CB_YSJ_Ctrl->hide();
    const RateKeys& k = kRates[ch];
    const plat::IniFile ini(SetupIniPath());
    const QString sec = QLatin1String(k.section);
    static const QStringList fastLoad = {"0.5", "1.0", "2.0", "3.0", "4.0", "5.0", "8.0"};
    static const QStringList lowLoad = {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.8", "1.0"};
    static const QStringList disLoad = {"1", "2", "3", "4", "5", "8", "10", "12", "15"};
    static const QStringList fastExtn = {"0.001", "0.005", "0.010", "0.015", "0.020", "0.025", "0.03", "0.05"};
    static const QStringList lowExtn = {"0.001", "0.002", "0.003", "0.004", "0.005", "0.006", "0.008", "0.010"};
    static const QStringList disExtn = {"0.001", "0.005", "0.010", "0.015", "0.020", "0.030",
                                        "0.040", "0.050", "0.080", "0.100", "0.200", "0.300"};
    const bool extn = ch >= 2;
    auto fill = [](QComboBox* c, const QStringList& items, const QString& text) {
        c->clear();
        c->addItems(items);
        // The text is set last, because filling the list makes its first item current and would
        // overwrite it. It need not be in the list: the load default 2.4 is not.
        c->setEditText(text);
    };
    fill(CB_fast, extn ? fastExtn : fastLoad, ini.readString(sec, QLatin1String(k.fast), QLatin1String(k.defFast)).trimmed());
    fill(CB_low, extn ? lowExtn : lowLoad, ini.readString(sec, QLatin1String(k.slow), QLatin1String(k.defSlow)).trimmed());
    fill(CB_dis, extn ? disExtn : disLoad, ini.readString(sec, QLatin1String(k.dis), QLatin1String(k.defDis)).trimmed());
    const bool load = ch == CalibLoad;
    LB_fast->setText(load ? QStringLiteral("kN/s") : QStringLiteral("mm/s"));
    LB_low->setText(load ? QStringLiteral("kN/s") : QStringLiteral("mm/s"));
    LB_dis->setText(load ? QStringLiteral("kN") : QStringLiteral("mm"));

    const int rows = CalibRunEngine::RowCount(ch);
    SG_AD->setRowCount(rows);
    SG_AD->setHorizontalHeaderLabels({QStringLiteral("序号"), load ? QStringLiteral("检测点(kN)") : QStringLiteral("检测点(mm)")});
    for (int r = 1; r <= rows; ++r) {
        // Row numbers and calibration points are not assumed to be equal; the engine maps the row
        // to the point whose set value register is read.
        const int p = CalibRunEngine::PointOfRow(ch, r);
        // setItem takes ownership and deletes the item it replaces, so refilling on a channel
        // change leaks nothing.
        SG_AD->setItem(r - 1, 0, new QTableWidgetItem(QStringLiteral("第 %1 标定点").arg(r)));
        SG_AD->setItem(r - 1, 1, new QTableWidgetItem(plat::SingleFixedLossless(RegValue(CalibSetRegister(ch, p)), 2)));
    }
    // Shown for load and displacement. Extensometer 1 gets it back below if its control box is
    // ticked; extensometer 2 has no rates at all.
    Panel3->setVisible(ch <= 1);
    if (ch == CalibExtn1) {
        CB_YSJ_Ctrl->show();
        Panel3->setVisible(CB_YSJ_Ctrl->isChecked());
    }
}

// Works in a fixed order: check all texts, store the rates, then start. A bad text therefore
// leaves both the INI and the engine untouched.
void TFrm_SetADParam::Btn_okClick()
{
    const int ch = CB_AD->currentIndex();
    // The same condition under which the rate panel is visible, so hidden fields are neither
    // checked, stored nor passed on.
    const bool rated = ch <= 1 || (ch == CalibExtn1 && CB_YSJ_Ctrl->isChecked());
    // Rates and set values go to the controller as Singles: a text that is none (two
    // points, forty digits) is refused here and the dialog stays open.
    QStringList texts;
    if (rated)
        texts << CB_fast->currentText() << CB_low->currentText() << CB_dis->currentText();
    for (int r = 0; r < SG_AD->rowCount(); ++r)
        if (SG_AD->item(r, 1))
            texts << SG_AD->item(r, 1)->text();
    for (const QString& t : texts) {
        // An empty text passes this check and is handed to the engine as it is.
        if (!t.trimmed().isEmpty() && !plat::IsSingle(t)) {
            Prompt()->SetTitleStr(kTipCaption, plat::InvalidFloatText(t), 1);
            return;
        }
    }
    if (rated) {
        const RateKeys& k = kRates[ch];
        plat::IniFile ini(SetupIniPath());
        const QString sec = QLatin1String(k.section);
        // Stored before Start, so the rates entered are kept for the next opening even if the
        // start is aborted.
        ini.writeString(sec, QLatin1String(k.fast), CB_fast->currentText().trimmed());
        ini.writeString(sec, QLatin1String(k.slow), CB_low->currentText().trimmed());
        ini.writeString(sec, QLatin1String(k.dis), CB_dis->currentText().trimmed());
    }
    CalibStartParams p;
    p.channel = ch;
    if (rated) {
        p.fast = CB_fast->currentText();
        p.slow = CB_low->currentText();
        p.distance = CB_dis->currentText();
    }
    p.automatic = RB_auto->isChecked();
    p.extnControl = ch == CalibExtn1 && CB_YSJ_Ctrl->isChecked();
    // A cell without an item adds an empty text instead of being skipped, so that position r in
    // setValues still belongs to row r + 1.
    for (int r = 0; r < SG_AD->rowCount(); ++r)
        p.setValues << (SG_AD->item(r, 1) ? SG_AD->item(r, 1)->text() : QString());
    if (!engine_.Start(p))
        return; // the piston rise was aborted: the dialog stays open
    accept();
}
