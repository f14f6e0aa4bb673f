/*
 * Builds the three-tab page on which a test type's parameters are edited, fills it from that
 * type's ini file and collects it again for saving. TS_testmagShow drives each display: it opens
 * the current type, lets InitialTestMagParam apply the user's rights and then has SetTestMagParam
 * load the values. User edits enable the save button, whose click checks the page, gathers the
 * fields into a TypeSave and reopens the type with the new settings. Shape dimensions live in
 * ShapeParamList as name=value entries, and shapeEditName_ says which entry the three dimension
 * edits belong to. While loading_ is set, handlers that react to programmatic changes do nothing.
 */
#include "main/testtypes/ui/ts_testmag.h"

#include <QCheckBox>
#include <QEvent>
#include <QRegularExpressionValidator>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "main/core/ui/page_host.h"
#include "main/core/app_error.h"
#include "main/core/dm_timers.h"
#include "main/core/edit_checks.h"
#include "main/core/exptype.h"
#include "main/core/hint_text.h"
#include "main/core/neighbour_services.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/text_codecs.h"
#include "main/core/ui/drop_down_combo.h"
#include "main/core/ui/scrolling_page.h"
#include "main/core/type_databases.h"
#include "main/testtypes/run_params.h"
#include "main/testtypes/type_catalogue.h"
#include "main/testtypes/type_config.h"
#include "main/testtypes/exp_param_keys.h"
#include "main/testtypes/type_save.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/system.h"
#include "main/core/ui/named.h"

namespace {

// Ini sections shared by SetTestMagParam, which reads them, and RunSave, which writes them. A name
// changed on one side alone would make saved settings come back as defaults.
const QString kBase = QStringLiteral("BaseParam");
const QString kExp = QStringLiteral("ExpParam");
const QString kCurve = QStringLiteral("CurveParam");
// Compared exactly with CurExpType.ExpType, which RunSave fills from grid row 2, so this text has
// to match the stored type name character for character.
const QString kTensile = QStringLiteral("拉伸试验");

// Splits at the first '=', so "a=b=c" gives the name "a". An entry without '=' is all name.
QString EntryName(const QString& e)
{
    const int eq = e.indexOf(QLatin1Char('='));
    return (eq < 0 ? e : e.left(eq)).trimmed();
}

// Everything after the first '=' belongs to the value, so "a=b=c" gives "b=c". An entry without
// '=' has an empty value.
QString EntryValue(const QString& e)
{
    const int eq = e.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : e.mid(eq + 1).trimmed();
}

// Linear search on the name part, case-sensitive; the first match wins and -1 means no entry.
// Callers test for -1 before they index the list.
int EntryIndex(const QStringList& list, const QString& name)
{
    for (int i = 0; i < list.size(); ++i)
        if (EntryName(list[i]) == name)
            return i;
    return -1;
}

// An index outside the box is ignored and the present choice stays. With three items, 0 to 2 are
// accepted while 3 or -1 from an ini file changes nothing.
void SetIndex(QComboBox* box, int index)
{
    if (index >= 0 && index < box->count())
        box->setCurrentIndex(index);
}

} // namespace

// The build order matters: the sheets create the buttons and edits that WatchEdits and the
// connections below use, so none of those may move above the Build calls.
TTestMagPage::TTestMagPage(PageHost& main)
    : QWidget(main.TS_testmag), main_(main)
{
    setObjectName(QStringLiteral("Pnl_testmag"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* bar = Named(new QWidget(this), "ToolBar1");
    auto* barLay = new QHBoxLayout(bar);
    // Adds the button to the bar as it makes it, so the order of the calls below is the order from
    // left to right.
    auto button = [bar, barLay](const char* name, const QString& text) {
        auto* b = Named(new QPushButton(text, bar), name);
        barLay->addWidget(b);
        return b;
    };
    Btn_ExpMag_add = button("Btn_ExpMag_add", QStringLiteral("新增试验类型"));
    Btn_ExpMag_Mag = button("Btn_ExpMag_Mag", QStringLiteral("试验管理"));
    Btn_ExpMag_Del = button("Btn_ExpMag_Del", QStringLiteral("删除试验类型"));
    Btn_ExpMag_recyle = button("Btn_ExpMag_recyle", QStringLiteral("回 收 箱"));
    Btn_ExpMag_save = button("Btn_ExpMag_save", QStringLiteral("   保   存   "));
    Btn_ExpMag_return = button("Btn_ExpMag_return", QStringLiteral("返回工作台"));
    Lb_title = Named(new QLabel(bar), "Lb_ExpMag_title");
    barLay->addWidget(Lb_title, 1);
    lay->addWidget(bar);

    PC_Testmag = Named(new QTabWidget(this), "PC_Testmag");
    auto* base = Named(new QWidget, "TS_base");
    auto* params = Named(new QWidget, "TS_setParams");
    auto* curve = Named(new QWidget, "TS_setCurve");
    lay->addWidget(PC_Testmag, 1);
    BuildBase(base);
    BuildParams(params);
    BuildCurve(curve);
    // Each sheet holds more fields than a laptop's screen is high: it scrolls.
    PC_Testmag->addTab(ScrollingPage(base), QStringLiteral("基 本 参 数"));
    PC_Testmag->addTab(ScrollingPage(params), QStringLiteral("试 验 参 数"));
    PC_Testmag->addTab(ScrollingPage(curve), QStringLiteral("曲 线 坐 标"));
    // Runs after the tabs are added because it looks controls up with findChild, which sees only
    // descendants of this page. Until then the sheets have no parent.
    WatchEdits();

    connect(Btn_ExpMag_save, &QPushButton::clicked, this, &TTestMagPage::Btn_ExpMag_saveClick);
    connect(Btn_ExpMag_Del, &QPushButton::clicked, this, &TTestMagPage::Btn_ExpMag_DelClick);
    connect(Btn_ExpMag_Mag, &QPushButton::clicked, this, &TTestMagPage::Btn_ExpMag_MagClick);
    connect(Btn_ExpMag_return, &QPushButton::clicked, this, &TTestMagPage::Btn_ExpMag_returnClick);
    connect(Btn_ExpMag_setParam, &QPushButton::clicked, this, &TTestMagPage::Btn_ExpMag_setParamClick);
    // The dialogs are reached through callbacks that are set from outside the class. An unset
    // callback leaves the button without effect instead of calling an empty std::function, which
    // would throw.
    connect(Btn_ExpMag_add, &QPushButton::clicked, this, [this] {
        if (OpenAddTest)
            OpenAddTest();
    });
    connect(Btn_ExpMag_recyle, &QPushButton::clicked, this, [this] {
        if (OpenRecycleBox)
            OpenRecycleBox();
    });
    connect(Btn_ModifyData, &QPushButton::clicked, this, [this] {
        if (OpenModifyData)
            OpenModifyData();
    });
}

// Looks the edit up by object name through the whole page, so the names given in the Build methods
// are part of the contract with ExpParamEditKeys and kHints. An unknown name gives null.
QLineEdit* TTestMagPage::Edit(const char* name) const
{
    return findChild<QLineEdit*>(QLatin1String(name));
}

void TTestMagPage::BuildBase(QWidget* sheet)
{
    auto* g = new QGridLayout(sheet);
    auto* typeBox = Named(new QGroupBox(QStringLiteral("试验类别"), sheet), "GB_type");
    auto* typeLay = new QVBoxLayout(typeBox);
    // The row order is fixed: 0 code, 1 name, 2 kind, 3 standard, 4 description. SetTestMagParam
    // and RunSave pair these rows by index with their gridKeys arrays, and InitialTestMagParam
    // picks the editable ones by number.
    SG_ExpMag_Type = Named(new QTableWidget(5, 2, typeBox), "SG_ExpMag_Type");
    SG_ExpMag_Type->horizontalHeader()->hide();
    SG_ExpMag_Type->verticalHeader()->hide();
    SG_ExpMag_Type->horizontalHeader()->setStretchLastSection(true);
    const char* rows[] = {"类型编号", "类型名称", "试验类型", "执行标准", "类型描述"};
    for (int r = 0; r < 5; ++r) {
        auto* caption = new QTableWidgetItem(QString::fromUtf8(rows[r]));
        // Leaving out the editable flag keeps the caption column read-only; the value column gets
        // its flags from InitialTestMagParam.
        caption->setFlags(Qt::ItemIsEnabled);
        SG_ExpMag_Type->setItem(r, 0, caption);
        SG_ExpMag_Type->setItem(r, 1, new QTableWidgetItem);
    }
    typeLay->addWidget(SG_ExpMag_Type);
    auto* moduleRow = new QHBoxLayout;
    moduleRow->addWidget(new QLabel(QStringLiteral("试验组当前模板： ")));
    // Refilled whenever it drops down: templates are made and renamed elsewhere.
    auto* modules = Named(new DropDownCombo(typeBox), "CB_ExpMag_DefModule");
    modules->DropDown = [this] { CB_ExpMag_DefModuleDropDown(); };
    CB_ExpMag_DefModule = modules;
    moduleRow->addWidget(CB_ExpMag_DefModule, 1);
    Btn_ExpMag_setParam = Named(new QPushButton(QStringLiteral("设置试验组模板"), typeBox), "Btn_ExpMag_setParam");
    moduleRow->addWidget(Btn_ExpMag_setParam);
    typeLay->addLayout(moduleRow);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("试样当前数量：")));
    Et_ExpMag_DefCount = Named(new QLineEdit(QStringLiteral("3"), typeBox), "Et_ExpMag_DefCount");
    UD_sampleCount = Named(new QSpinBox(typeBox), "UD_sampleCount");
    UD_sampleCount->setRange(1, 9999);
    countRow->addWidget(Et_ExpMag_DefCount);
    countRow->addWidget(UD_sampleCount);
    // Runs for changes made in code as well as by the user, so setting the spin box overwrites the
    // edit. SetTestMagParam depends on its own order of steps because of this.
    connect(UD_sampleCount, &QSpinBox::valueChanged, this,
            [this](int v) { Et_ExpMag_DefCount->setText(QString::number(v)); });
    CB_ExpMag_continue = Named(new QCheckBox(QStringLiteral("    连续进行试验"), typeBox), "CB_ExpMag_continue");
    CB_ExpMag_continue->hide();
    typeLay->addLayout(countRow);
    auto* qmzRow = new QHBoxLayout;
    CB_QMZ = Named(new QCheckBox(QStringLiteral("  试验前去台板毛重，时间为： "), typeBox), "CB_QMZ");
    Et_QMZ = Named(new QLineEdit(QStringLiteral("9"), typeBox), "Et_QMZ");
    qmzRow->addWidget(CB_QMZ);
    qmzRow->addWidget(Et_QMZ);
    qmzRow->addWidget(new QLabel(QStringLiteral(" 秒")));
    typeLay->addLayout(qmzRow);
    g->addWidget(typeBox, 0, 0);

    auto* shapeBox = Named(new QGroupBox(QStringLiteral("试样形状参数设置"), sheet), "GB_shape");
    auto* shapeLay = new QVBoxLayout(shapeBox);
    auto* shapeRow = new QHBoxLayout;
    shapeRow->addWidget(new QLabel(QStringLiteral("当前形状：")));
    CB_ExpMag_DefShape = Named(new QComboBox(shapeBox), "CB_ExpMag_DefShape");
    shapeRow->addWidget(CB_ExpMag_DefShape, 1);
    shapeLay->addLayout(shapeRow);
    GB_shapeValues = Named(new QGroupBox(QStringLiteral("    形状参数"), shapeBox), "GB_shapeValues");
    auto* valLay = new QFormLayout(GB_shapeValues);
    // The names count from 1 while the arrays count from 0: index 0 is Et_ExpMag_Value1, the name
    // that the hint table uses.
    for (int i = 0; i < 3; ++i) {
        Lb_ExpMag_Value[i] = new QLabel(GB_shapeValues);
        Et_ExpMag_Value[i] = new QLineEdit(GB_shapeValues);
        Et_ExpMag_Value[i]->setObjectName(QStringLiteral("Et_ExpMag_Value%1").arg(i + 1));
        valLay->addRow(Lb_ExpMag_Value[i], Et_ExpMag_Value[i]);
        // Dimensions go into ShapeParamList as soon as an edit is finished, so that showing
        // another shape does not lose them. Text that is no number is left out of the list, and
        // the check before saving deals with it.
        connect(Et_ExpMag_Value[i], &QLineEdit::editingFinished, this, [this, i] {
            if (plat::IsReal(Et_ExpMag_Value[i]->text().trimmed()))
                StoreShownShape();
        });
    }
    shapeLay->addWidget(GB_shapeValues);
    auto* rangeBox = new QGroupBox(QStringLiteral("   形状选择范围"), shapeBox);
    auto* rangeLay = new QVBoxLayout(rangeBox);
    LV_ExpMag_Shape = Named(new QListWidget(rangeBox), "LV_ExpMag_Shape");
    rangeLay->addWidget(LV_ExpMag_Shape);
    Btn_del_shape = Named(new QPushButton(QStringLiteral("删除形状"), rangeBox), "Btn_del_shape");
    rangeLay->addWidget(Btn_del_shape);
    shapeLay->addWidget(rangeBox);
    g->addWidget(shapeBox, 0, 1, 2, 1);
    // groups_ holds the boxes that SetTestMagParam shows or hides: 0 shape, 1 extensometer, 2 its
    // removal condition, 3 its mounting condition, 4 modulus, 5 yield range, 6 to 9 the four
    // charts.
    groups_[0] = shapeBox;
    // activated comes only from a user's choice, so selecting an item in code does not call
    // ShowShape.
    connect(CB_ExpMag_DefShape, &QComboBox::activated, this,
            [this](int) { ShowShape(CB_ExpMag_DefShape->currentText()); });
    // The current row also changes while the list is being filled, hence the test of loading_. A
    // row of -1 means that nothing is selected, and item(-1) would give null.
    connect(LV_ExpMag_Shape, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!loading_ && row >= 0)
            ShowShape(LV_ExpMag_Shape->item(row)->text());
    });
    connect(LV_ExpMag_Shape, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* it) { ShapeItemChanged(LV_ExpMag_Shape->row(it)); });

    auto* extBox = Named(new QGroupBox(QStringLiteral("引伸计设置"), sheet), "GB_exten");
    auto* extLay = new QVBoxLayout(extBox);
    CB_Exten = Named(new QCheckBox(QStringLiteral("  使用引伸计"), extBox), "CB_Exten");
    CB_Exten2d = Named(new QCheckBox(QStringLiteral("  使用引伸计2"), extBox), "CB_Exten2d");
    CB_Exten2d->hide();
    extLay->addWidget(CB_Exten);
    extLay->addWidget(CB_Exten2d);
    LB_ysj_title = Named(new QLabel(QStringLiteral("(此处设置的提示摘除值为引伸计1和2的算术平均值)"), extBox), "LB_ysj_title");
    extLay->addWidget(LB_ysj_title);
    auto* outBox = Named(new QGroupBox(QStringLiteral("摘除条件"), extBox), "GB_tickout");
    auto* outLay = new QGridLayout(outBox);
    RB_HMZC = Named(new QRadioButton(QStringLiteral(" 在"), outBox), "RB_HMZC");
    outLay->addWidget(RB_HMZC, 0, 0);
    outLay->addWidget(Named(new QLineEdit(QStringLiteral("2"), outBox), "Et_tickout"), 0, 1);
    outLay->addWidget(new QLabel(QStringLiteral("mm后提示摘除")), 0, 2);
    RB_QFZC = Named(new QRadioButton(QStringLiteral(" 屈服后摘除"), outBox), "RB_QFZC");
    outLay->addWidget(RB_QFZC, 1, 0, 1, 3);
    RB_ZDLZC = Named(new QRadioButton(QStringLiteral(" 最大力后摘除"), outBox), "RB_ZDLZC");
    RB_ZDLZC->setChecked(true);
    outLay->addWidget(RB_ZDLZC, 2, 0);
    outLay->addWidget(Named(new QLineEdit(QStringLiteral("10"), outBox), "Et_ZDLZC_Cnt"), 2, 1);
    outLay->addWidget(new QLabel(QStringLiteral("点数")), 2, 2);
    CB_ZDLZC_Down = Named(new QComboBox(outBox), "CB_ZDLZC_Down");
    // The item's position is what gets saved, as iCrackAfterMaxLoad. Reordering the items would
    // change the meaning of ini files already written.
    CB_ZDLZC_Down->addItems({QStringLiteral("不拉断"), QStringLiteral("拉断")});
    outLay->addWidget(CB_ZDLZC_Down, 3, 0, 1, 3);
    auto* memo = Named(new QPlainTextEdit(outBox), "Memo2");
    memo->setPlainText(QStringLiteral("注意：采用【最大力后摘除】时，一定要使用非接触式引伸\n计，如果使用接触式引伸计，会造成引伸计损坏！"));
    memo->setReadOnly(true);
    outLay->addWidget(memo, 4, 0, 1, 3);
    Et_PauseFunc = Named(new QLineEdit(QStringLiteral("264"), outBox), "Et_PauseFunc");
    Et_PauseFunc->hide();
    extLay->addWidget(outBox);
    auto* inBox = Named(new QGroupBox(QStringLiteral("装引伸计条件"), extBox), "GB_tickin");
    auto* inLay = new QHBoxLayout(inBox);
    inLay->addWidget(new QLabel(QStringLiteral("当力值为")));
    inLay->addWidget(Named(new QLineEdit(QStringLiteral("26"), inBox), "Et_TickIn"));
    inLay->addWidget(new QLabel(QStringLiteral("kN时装上引伸计")));
    extLay->addWidget(inBox);
    auto* protBox = Named(new QGroupBox(QStringLiteral("保护设置"), extBox), "GB_prot");
    auto* protLay = new QHBoxLayout(protBox);
    protLay->addWidget(new QLabel(QStringLiteral("引伸计保护设定值：")));
    protLay->addWidget(Named(new QLineEdit(QStringLiteral("6"), protBox), "Et_YsjProt"));
    protLay->addWidget(new QLabel(QStringLiteral("mm （默认为5mm）")));
    extLay->addWidget(protBox);
    g->addWidget(extBox, 1, 0);
    groups_[1] = extBox;
    groups_[2] = outBox;
    groups_[3] = inBox;
}

// Edits made here get their start text from the code, but those listed in ExpParamEditKeys are
// overwritten from the ini file when the page is shown. A new numeric field needs the same object
// name in both places.
void TTestMagPage::BuildParams(QWidget* sheet)
{
    auto* g = new QGridLayout(sheet);
    auto form = [sheet](const char* name, const QString& title) {
        auto* box = Named(new QGroupBox(title, sheet), name);
        return std::pair{box, new QFormLayout(box)};
    };
    auto edit = [](QGroupBox* box, QFormLayout* f, const char* name, const QString& label, const QString& design) {
        auto* e = Named(new QLineEdit(design, box), name);
        f->addRow(label, e);
        return e;
    };
    auto [round, roundLay] = form("GB_round", QStringLiteral("试验数据修约设置"));
    Btn_ModifyData = Named(new QPushButton(QStringLiteral("设置数值修约"), round), "Btn_ModifyData");
    roundLay->addRow(Btn_ModifyData);
    // These edits are hidden, not dropped: loading and saving find them by name through the key
    // table, so a value the user cannot see can still be carried from the ini file back into it.
    for (auto [name, label] : {std::pair{"Et_ExpMag_dLoad", "载荷： "}, std::pair{"Et_ExpMag_dPosi", "位移： "},
                               std::pair{"Et_ExpMag_dBX", "引伸计： "}}) {
        QLineEdit* e = edit(round, roundLay, name, QString::fromUtf8(label), QStringLiteral("3"));
        e->hide();
        // A form row's label is a separate widget; hiding the edit alone would leave the caption
        // standing.
        roundLay->labelForField(e)->hide();
    }
    CB_Module2 = Named(new QCheckBox(QStringLiteral("  开启模式2"), round), "CB_Module2");
    roundLay->addRow(CB_Module2);
    g->addWidget(round, 0, 0);

    auto [modulus, modLay] = form("GB_modulus", QStringLiteral("弹性模量参数"));
    edit(modulus, modLay, "Et_ExpMag_Line1", QStringLiteral("弹性模量第一点：最大力 * "), QStringLiteral("5"));
    edit(modulus, modLay, "Et_ExpMag_Line2", QStringLiteral("弹性模量第二点：最大力 * "), QStringLiteral("10"));
    for (auto [name, label, design] : {std::tuple{"Et_ExpMag_PYLXS", "平移量系数： ", "1"},
                                       std::tuple{"Et_ExpMag_kk", "位移代替变形转换系数kk： ", "2"}}) {
        QLineEdit* e = edit(modulus, modLay, name, QString::fromUtf8(label), QString::fromUtf8(design));
        e->hide();
        modLay->labelForField(e)->hide();
    }
    g->addWidget(modulus, 1, 0);
    groups_[4] = modulus;

    auto [yield, yieldLay] = form("GB_yield", QStringLiteral("屈服区间"));
    edit(yield, yieldLay, "Et_ExpMag_FeStart", QStringLiteral("屈服起始位置 ：    最大力 ×  "), QStringLiteral("65"));
    edit(yield, yieldLay, "Et_ExpMag_FeEnd", QStringLiteral("屈服结束位置 ：    最大力 ×  "), QStringLiteral("85"));
    CB_ExpMag_FeValue = Named(new QComboBox(yield), "CB_ExpMag_FeValue");
    // RunSave stores the index as iFeValueState and also passes the chosen text to
    // SetYieldRatioOperand, so both the order and the wording of these items carry meaning.
    CB_ExpMag_FeValue->addItems({QStringLiteral("下屈服力"), QStringLiteral("上屈服力"), QStringLiteral("上下屈服力")});
    yieldLay->addRow(QStringLiteral("连续屈服值："), CB_ExpMag_FeValue);
    CB_ExpMag_FeMode = Named(new QComboBox(yield), "CB_ExpMag_FeMode");
    CB_ExpMag_FeMode->addItems({QStringLiteral("通用"), QStringLiteral("0.2"), QStringLiteral("下降")});
    yieldLay->addRow(QStringLiteral("屈服模式："), CB_ExpMag_FeMode);
    g->addWidget(yield, 2, 0);
    groups_[5] = yield;

    auto [test, testLay] = form("GB_test", QStringLiteral("试验参数"));
    edit(test, testLay, "Et_ExpMag_zero", QStringLiteral("零点起限： "), QStringLiteral("100"));
    CB_ExpMag_curve = Named(new QCheckBox(QStringLiteral("启用曲线起限："), test), "CB_ExpMag_curve");
    Et_ExpMag_curve = Named(new QLineEdit(QStringLiteral("50"), test), "Et_ExpMag_curve");
    testLay->addRow(CB_ExpMag_curve, Et_ExpMag_curve);
    edit(test, testLay, "Et_ExpMag_PSPD", QStringLiteral("断裂判断百分比： "), QStringLiteral("50"));
    edit(test, testLay, "Et_ExpMag_WYQX", QStringLiteral("位移起限： "), QStringLiteral("2000"));
    for (auto [name, label, design] :
         {std::tuple{"Et_ExpMag_BXTX", "引伸计提醒： ", "1"}, std::tuple{"Et_ExpMag_End", "结束力值： ", "200"},
          std::tuple{"Et_ExpMag_Start", "起判力值： ", "50"}, std::tuple{"Et_ExpMag_Max", "系统最大力： ", "300"},
          std::tuple{"Et_ExpMag_AD", "电机保护AD值： ", "7500000"}}) {
        // Hidden for the same reason as the edits of the rounding box, with the label hidden along
        // with the field.
        QLineEdit* e = edit(test, testLay, name, QString::fromUtf8(label), QString::fromUtf8(design));
        e->hide();
        testLay->labelForField(e)->hide();
    }
    // The service parameters open from here, behind the service password.
    testLay->addRow(main_.Btn_mn);
    g->addWidget(test, 0, 1, 2, 1);

    auto [txml, txmlLay] = form("GB_TXML", QStringLiteral("颜色参数"));
    GB_TXML = txml;
    edit(txml, txmlLay, "Et_TXML_interpoint", QStringLiteral("点："), QStringLiteral("195"));
    edit(txml, txmlLay, "Et_TXML_Range", QStringLiteral("边："), QStringLiteral("5"));
    edit(txml, txmlLay, "Et_TXML_BFB", QStringLiteral("显示："), QStringLiteral("70"));
    edit(txml, txmlLay, "Et_TXML_Limit", QStringLiteral("范围："), QStringLiteral("12"));
    g->addWidget(txml, 2, 1);

    // Switching on shows the value last saved, or 8000 if there is none. RunSave writes CurveValue
    // only while the box is checked, so switching the limit off and saving keeps the old number in
    // the file. A number typed but not yet saved is lost on toggling.
    connect(CB_ExpMag_curve, &QCheckBox::clicked, this, [this](bool on) {
        Et_ExpMag_curve->setText(on ? plat::IniFile(CurExpParamIniPath())
                                          .readString(kExp, QStringLiteral("CurveValue"), QStringLiteral("8000"))
                                    : QStringLiteral("--"));
    });
    // Zero in RunParams.QMZ means off, so switching on cannot offer it and 9 is shown instead; a
    // stored 12 comes back as 12. Switching off leaves the text and only disables the edit.
    connect(CB_QMZ, &QCheckBox::clicked, this, [this](bool on) {
        Et_QMZ->setEnabled(on);
        if (!on)
            return;
        const QString t = QString::number(RunParams.QMZ);
        Et_QMZ->setText(RunParams.QMZ == 0 ? QStringLiteral("9") : t);
    });
}

// The four chart boxes are alike and differ only in number. The axis choice is saved as the item's
// position, so new entries can be added only at the end without changing saved types.
void TTestMagPage::BuildCurve(QWidget* sheet)
{
    auto* g = new QGridLayout(sheet);
    const char* titles[] = {"图表一坐标轴设置", "图表二坐标轴设置", "图表三坐标轴设置", "图表四坐标轴设置"};
    const QStringList xs{QStringLiteral("载荷"), QStringLiteral("应力"), QStringLiteral("位移"),
                         QStringLiteral("延伸"), QStringLiteral("延伸率"), QStringLiteral("时间")};
    const QStringList ys{QStringLiteral("力值"), QStringLiteral("应力"), QStringLiteral("位移"),
                         QStringLiteral("延伸"), QStringLiteral("延伸率"), QStringLiteral("时间")};
    for (int n = 0; n < 4; ++n) {
        auto* box = new QGroupBox(QString::fromUtf8(titles[n]), sheet);
        box->setObjectName(QStringLiteral("GB_chart%1").arg(n + 1));
        auto* f = new QFormLayout(box);
        CB_ExpMag_X[n] = new QComboBox(box);
        CB_ExpMag_X[n]->setObjectName(QStringLiteral("CB_ExpMag_X%1").arg(n + 1));
        CB_ExpMag_X[n]->addItems(xs);
        // Index 5 is time, the same fallback that SetTestMagParam uses for a missing X key.
        CB_ExpMag_X[n]->setCurrentIndex(5);
        CB_ExpMag_Y[n] = new QComboBox(box);
        CB_ExpMag_Y[n]->setObjectName(QStringLiteral("CB_ExpMag_Y%1").arg(n + 1));
        CB_ExpMag_Y[n]->addItems(ys);
        f->addRow(QStringLiteral("X轴坐标："), CB_ExpMag_X[n]);
        f->addRow(QStringLiteral("Y轴坐标："), CB_ExpMag_Y[n]);
        // Two boxes to a row: n = 0 and 1 fill row 0, n = 2 and 3 fill row 1, which leaves row 2
        // free for the axis limits.
        g->addWidget(box, n / 2, n % 2);
        groups_[6 + n] = box;
    }
    auto* maxBox = Named(new QGroupBox(QStringLiteral("坐标轴最大初始值"), sheet), "GB_axisMax");
    auto* f = new QFormLayout(maxBox);
    for (auto [name, label] : {std::pair{"Et_ExpMag_IniLoad", "载荷： "}, std::pair{"Et_ExpMag_Iniposi", "位移： "},
                               std::pair{"Et_ExpMag_Initime", "时间： "}, std::pair{"Et_ExpMag_IniBX", "延伸： "},
                               std::pair{"Et_ExpMag_IniYL", "应力： "}, std::pair{"Et_ExpMag_IniYSL", "延伸率： "}})
        f->addRow(QString::fromUtf8(label), Named(new QLineEdit(QStringLiteral("20"), maxBox), name));
    g->addWidget(maxBox, 2, 0, 1, 2);
}

// The hint key of each control: its text comes from sysParam.ini [Title] when the
// mouse reaches it.
const std::pair<const char*, const char*> kHints[] = {
    {"SG_ExpMag_Type", "ExpMagType"},       {"CB_ExpMag_DefModule", "ExpMagModule"},
    {"CB_ExpMag_DefShape", "ExpMagshape"},  {"LV_ExpMag_Shape", "ExpMagselshape"},
    {"Et_ExpMag_Value1", "ExpMagSetShapeParam"}, {"Et_ExpMag_Value2", "ExpMagSetShapeParam"},
    {"Et_ExpMag_Value3", "ExpMagSetShapeParam"}, {"Et_ExpMag_DefCount", "ExpMagShapeCount"},
    {"CB_Exten", "ExpMagIsYSJ"},            {"Et_ExpMag_zero", "ExpMagCtrlZero"},
    {"Et_ExpMag_curve", "ExpMagCtrlCurve"}, {"Et_ExpMag_PSPD", "ExpMagCtrlPSPD"},
    {"Et_ExpMag_BXTX", "ExpMagCtrlBXTX"},   {"Et_ExpMag_End", "ExpMagCtrlEnd"},
    {"Et_ExpMag_Start", "ExpMagCtrlStart"}, {"Et_ExpMag_Max", "ExpMagCtrlOver"},
    {"Et_ExpMag_dLoad", "ExpMagCtrldLoad"}, {"Et_ExpMag_dPosi", "ExpMagCtrlPosi"},
    {"Et_ExpMag_dBX", "ExpMagCtrldBX"},     {"Et_ExpMag_FeStart", "ExpMagQF1"},
    {"Et_ExpMag_FeEnd", "ExpMagQF2"},       {"Et_ExpMag_Line1", "ExpMagLine1"},
    {"Et_ExpMag_Line2", "ExpMagLine2"},     {"Et_ExpMag_IniLoad", "ExpMagIniLoad"},
    {"Et_ExpMag_Iniposi", "ExpMagIniPosi"}, {"Et_ExpMag_Initime", "ExpMagIniTime"},
    {"Et_ExpMag_IniBX", "ExpMagIniBX"},     {"Et_ExpMag_IniYL", "ExpMagIniYL"},
    {"Et_ExpMag_IniYSL", "ExpMagIniYSL"},   {"CB_ExpMag_X1", "ExpMagX1"},
    {"CB_ExpMag_X2", "ExpMagX2"},           {"CB_ExpMag_X3", "ExpMagX3"},
    {"CB_ExpMag_X4", "ExpMagX4"},           {"CB_ExpMag_Y1", "ExpMagY1"},
    {"CB_ExpMag_Y2", "ExpMagY2"},           {"CB_ExpMag_Y3", "ExpMagY3"},
    {"CB_ExpMag_Y4", "ExpMagY4"},           {"Btn_ExpMag_add", "ExpMagAdd"},
    {"Btn_ExpMag_Del", "ExpMagDel"},        {"Btn_ExpMag_recyle", "ExpMagrecyle"},
    {"Btn_ExpMag_save", "ExpMagSaveParam"}, {"Btn_ExpMag_return", "ExpMagReturn"},
    {"Btn_ExpMag_setParam", "ExpMagSetModule"},
};

// The hint is read when the mouse arrives, so a changed text shows without rebuilding the page.
// The cast to QWidget holds because WatchEdits installs this filter on widgets only.
bool TTestMagPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)
        for (const auto& [name, key] : kHints)
            if (watched->objectName() == QLatin1String(name))
                static_cast<QWidget*>(watched)->setToolTip(ReadHintText(QLatin1String(key)));
    // The event is passed on and not consumed, so the control still handles it normally.
    return QWidget::eventFilter(watched, event);
}

// Relies on object names and on the finished widget tree; controls added after this call would get
// neither a validator nor the link to the save button.
void TTestMagPage::WatchEdits()
{
    for (const auto& [name, key] : kHints)
        if (QWidget* c = findChild<QWidget*>(QLatin1String(name))) {
            // Without tracking, Qt sends MouseMove only while a button is held down.
            c->setMouseTracking(true);
            c->installEventFilter(this);
        }
    // Number edits take digits (and one decimal point where the value may have one).
    const QRegularExpression real(QStringLiteral("[0-9]*\\.?[0-9]*")), whole(QStringLiteral("[0-9]*"));
    for (const ExpParamEditKey& k : ExpParamEditKeys())
        if (QLineEdit* e = Edit(k.control); e && qstrcmp(k.control, "Et_ExpMag_kk") != 0) {
            // The prefix test compares 13 characters, the length of "Et_ExpMag_Ini", and so
            // catches all six axis limits. Those and Et_ExpMag_PYLXS take digits only, whatever
            // their entry in the key table says; Et_ExpMag_kk gets no validator at all.
            const bool integer = k.check == EditCheck::Integer || qstrcmp(k.control, "Et_ExpMag_PYLXS") == 0 ||
                                 qstrncmp(k.control, "Et_ExpMag_Ini", 13) == 0;
            e->setValidator(new QRegularExpressionValidator(integer ? whole : real, e));
        }
    // Both patterns also match an empty text. That matters because Qt emits editingFinished only
    // for input the validator accepts, and a cleared edit must still reach its check on leaving.
    for (QLineEdit* e : Et_ExpMag_Value)
        e->setValidator(new QRegularExpressionValidator(real, e));
    Et_QMZ->setValidator(new QRegularExpressionValidator(whole, Et_QMZ));
    // Shared by all kinds of control below. The loading_ test is for the signals that also fire
    // when code sets a value; otherwise filling the page would look like an edit.
    auto enable = [this] {
        if (!loading_)
            EnableExpMagSave(true);
    };
    // textEdited is used and not textChanged, because it stays silent when setText changes the
    // text.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, enable);
    for (QCheckBox* c : findChildren<QCheckBox*>())
        connect(c, &QCheckBox::clicked, this, enable);
    for (QRadioButton* r : findChildren<QRadioButton*>())
        connect(r, &QRadioButton::clicked, this, enable);
    for (QComboBox* b : findChildren<QComboBox*>())
        connect(b, &QComboBox::activated, this, enable);
    // Unlike textEdited, clicked and activated, this signal and the two itemChanged signals below
    // also fire for changes made in code, so they depend on the loading_ test in enable.
    connect(UD_sampleCount, &QSpinBox::valueChanged, this, enable);
    connect(LV_ExpMag_Shape, &QListWidget::itemChanged, this, enable);
    connect(SG_ExpMag_Type, &QTableWidget::itemChanged, this, enable);
    WatchLeavingEdits();
}

// Leaving an edit checks it at once; a refused value says why and gets the focus back
// with its text selected.
void TTestMagPage::WatchLeavingEdits()
{
    // The check receives a function that returns the focus, so it can refuse a value without
    // knowing which edit it came from. Its result is not used here: a refusal acts through that
    // function.
    auto onLeave = [this](QLineEdit* e, std::function<bool(const std::function<void()>&)> check) {
        connect(e, &QLineEdit::editingFinished, this, [this, e, check] {
            // An edit that is not on screen must not pull the focus back, for example after its
            // tab was changed or its group was hidden for the type.
            if (loading_ || !e->isVisible())
                return;
            check([e] {
                e->setFocus();
                e->selectAll();
            });
        });
    };
    // These names go through Edit, and a name without a control is skipped, so the list may be
    // wider than the page.
    static const char* const numbers[] = {
        "Et_ExpMag_zero", "Et_ExpMag_PSPD", "Et_ExpMag_WYQX", "Et_ExpMag_BXTX", "Et_ExpMag_Line1",
        "Et_ExpMag_Line2", "Et_ExpMag_PYLXS", "Et_ExpMag_kk", "Et_ExpMag_FeStart", "Et_ExpMag_FeEnd",
        "Et_ExpMag_End", "Et_ExpMag_Start", "Et_ExpMag_Max", "Et_ExpMag_AD", "Et_ExpMag_IniLoad",
        "Et_ExpMag_Iniposi", "Et_ExpMag_Initime", "Et_ExpMag_IniBX", "Et_ExpMag_IniYL", "Et_ExpMag_IniYSL"};
    for (const char* name : numbers)
        if (QLineEdit* e = Edit(name))
            onLeave(e, [e](const std::function<void()>& back) { return CheckEditNumber(e->text().trimmed(), back); });
    for (const char* name : {"Et_ExpMag_DefCount", "Et_ExpMag_dLoad", "Et_ExpMag_dPosi", "Et_ExpMag_dBX"})
        if (QLineEdit* e = Edit(name))
            onLeave(e, [e](const std::function<void()>& back) { return CheckEditInteger(e->text().trimmed(), back); });
    // A value that must be there and above 0, with the messages of its setting.
    auto positive = [onLeave](QLineEdit* e, const QString& empty, const QString& notAbove, std::function<bool()> applies) {
        // The applies test runs at the moment of leaving, not when the check is connected, so it
        // follows the present choice of the radio buttons.
        onLeave(e, [e, empty, notAbove, applies](const std::function<void()>& back) {
            if (!applies())
                return true;
            const QString t = e->text().trimmed();
            // StrToFloatDef turns unreadable text into 0, which then fails the same test as a real
            // 0. So "0.5" passes, while "0" gets the message about being above 0 and an empty edit
            // gets its own.
            if (!t.isEmpty() && plat::StrToFloatDef(t, 0) > 0)
                return true;
            Prompt()->SetTitleStr(kTipCaption, t.isEmpty() ? empty : notAbove, 1);
            back();
            return false;
        });
    };
    // The removal distance is needed only when removal goes by distance; with either of the other
    // radio buttons chosen, any text is let through.
    positive(Edit("Et_tickout"), QStringLiteral("引伸计提示摘除值不能为空，请输入！"),
             QStringLiteral("引伸计提示摘除值必须大于0，请输入！"), [this] { return RB_HMZC->isChecked(); });
    positive(Edit("Et_YsjProt"), QStringLiteral("引伸计保护设置不能为空，请输入！"),
             QStringLiteral("引伸计保护设置必须大于0，请输入！"), [] { return true; });
    // Only applies while the limit is switched on, so the "--" shown when it is off raises no
    // message. An exponent is refused, so 8000 passes and 8e3 does not.
    onLeave(Et_ExpMag_curve, [this](const std::function<void()>& back) {
        const QString t = Et_ExpMag_curve->text().trimmed();
        if (!CB_ExpMag_curve->isChecked() || t.isEmpty() ||
            (plat::IsReal(t) && !t.contains(QLatin1Char('e'), Qt::CaseInsensitive)))
            return true;
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("曲线起限的数值必须为数字，请确认！"), 1);
        back();
        return false;
    });
}

// The one place where the save button is switched: the edit handlers turn it on, and saving turns
// it off for its duration.
void TTestMagPage::EnableExpMagSave(bool on)
{
    Btn_ExpMag_save->setEnabled(on);
}

// Entry point for each display of the page, also called after a type is deleted. The rights and
// the template list come first, since SetTestMagParam selects a template from the list filled
// there.
void TTestMagPage::TS_testmagShow()
{
    PC_Testmag->setCurrentIndex(0);
    // A setting the type cannot be opened with is shown all the same: this page is
    // where it gets mended.
    try {
        // With no current type there is nothing to open, yet the page is still filled below and
        // shown.
        if (!CurExpType.ExpID.isEmpty())
            OpenExpType();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
    // A second try block keeps the steps apart: a failed opening is reported and the page is
    // filled all the same.
    try {
        InitialTestMagParam();
        SetTestMagParam();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
    SG_ExpMag_Type->setCurrentCell(1, 1);
    if (Neighbours.HideWait)
        Neighbours.HideWait();
    // These settings follow the user's level and are repeated at each display, so a change of user
    // takes effect the next time the page is shown.
    const int power = CurUser.Power;
    Btn_del_shape->setVisible(power >= 16);
    Et_PauseFunc->setVisible(false);
    main_.Btn_mn->setVisible(power >= 2);
}

// Sets what depends on the user and not on the ini file. Levels from 10 up may add, delete and
// restore types and see the colour box; managing the list needs 16.
void TTestMagPage::InitialTestMagParam()
{
    const int power = CurUser.Power;
    Lb_title->setText(CurExpType.ExpName);
    Btn_ExpMag_Mag->setVisible(power >= 16);
    for (QWidget* w : {static_cast<QWidget*>(Btn_ExpMag_add), static_cast<QWidget*>(Btn_ExpMag_Del),
                       static_cast<QWidget*>(Btn_ExpMag_recyle), static_cast<QWidget*>(GB_TXML)})
        w->setVisible(power >= 10);
    // Only the service levels above 15 rename a type; the code and the kind stay fixed.
    for (int r = 0; r < 5; ++r) {
        QTableWidgetItem* it = SG_ExpMag_Type->item(r, 1);
        // Row 1, the name, depends on the level, while rows 3 and 4 are open to everybody. A level
        // 10 user can therefore change the standard and the description but not the name.
        const bool editable = (r == 1 && power >= 16) || r == 3 || r == 4;
        it->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                              : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    LV_ExpMag_Shape->clear();
    if (!CurExpType.ExpID.isEmpty())
        FillModules();
}

// Called from the drop-down event, so a database error is shown here and does not escape into Qt's
// event handling.
void TTestMagPage::CB_ExpMag_DefModuleDropDown()
{
    try {
        FillModules();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
}

// Rebuilds the list without losing the choice: the selected text is remembered, because the index
// may point at another template after the reload.
void TTestMagPage::FillModules()
{
    const QString keep = CB_ExpMag_DefModule->currentText();
    CB_ExpMag_DefModule->clear();
    // Without a parameter database the box stays empty, the remembered choice included.
    if (TypeDb.ExpParam.isEmpty())
        return;
    QSqlQuery q = RunSql(TypeDb.ExpParam, QStringLiteral("select moduleName from moduleInfo order by moduleID"));
    while (q.next())
        CB_ExpMag_DefModule->addItem(q.value(0).toString().trimmed());
    // A template that was renamed or removed is not found, and index -1 then leaves nothing
    // selected in place of choosing a wrong one.
    CB_ExpMag_DefModule->setCurrentIndex(CB_ExpMag_DefModule->findText(keep));
}

// Reads the whole page from the ini file and replaces unsaved edits. The test code TypeSign1
// decides which groups show and whether shapes are loaded at all.
void TTestMagPage::SetTestMagParam()
{
    loading_ = true;
    // The guard clears the flag on every way out, exceptions included. If loading_ stayed set,
    // later edits would no longer enable the save button or update the shapes.
    auto done = qScopeGuard([this] { loading_ = false; });
    const plat::IniFile ini(CurExpParamIniPath());
    const char* gridKeys[] = {"ExpID", "ExpName", "expType", "Standard", "TypeDesc"};
    for (int r = 0; r < 5; ++r)
        SG_ExpMag_Type->item(r, 1)->setText(ini.readString(kBase, QLatin1String(gridKeys[r])).trimmed());
    for (const ExpParamEditKey& k : ExpParamEditKeys())
        if (QLineEdit* e = Edit(k.control))
            e->setText(ini.readString(QLatin1String(k.section), QLatin1String(k.key), QLatin1String(k.pageDefault)));
    CB_ExpMag_DefModule->setCurrentIndex(CB_ExpMag_DefModule->findText(CurExpType.DefModule));
    // Setting the spin box runs its valueChanged handler, which overwrites the count edit. That is
    // why the edit gets its text from the ini file afterwards and not before.
    UD_sampleCount->setValue(plat::StrToIntDef(Et_ExpMag_DefCount->text().trimmed(), 1));
    Et_ExpMag_DefCount->setText(ini.readString(kBase, QStringLiteral("SampleCount"), QStringLiteral("1")));
    CB_ExpMag_continue->setChecked(ini.readInteger(kBase, QStringLiteral("Iscontinue"), 0) != 0);
    CB_Module2->setChecked(ini.readInteger(kBase, QStringLiteral("Module2"), 0) != 0);
    CB_Exten->setChecked(ini.readInteger(kBase, QStringLiteral("IsExten"), 0) != 0);
    CB_Exten2d->setChecked(ini.readInteger(kBase, QStringLiteral("IsExten2"), 0) != 0);
    // The numbers match those RunSave writes: 1 by distance, 2 after yield, 3 after maximum force.
    // A missing key counts as 1, and an unknown number leaves the radio buttons as they are.
    switch (ini.readInteger(kBase, QStringLiteral("TickoutType"), 1)) {
    case 1: RB_HMZC->setChecked(true); break;
    case 2: RB_QFZC->setChecked(true); break;
    case 3: RB_ZDLZC->setChecked(true); break;
    default: break;
    }
    SetIndex(CB_ZDLZC_Down, ini.readInteger(kExp, QStringLiteral("iCrackAfterMaxLoad"), 0));
    CB_QMZ->setChecked(RunParams.QMZ != 0);
    Et_QMZ->setEnabled(RunParams.QMZ != 0);
    if (RunParams.QMZ != 0)
        Et_QMZ->setText(QString::number(RunParams.QMZ));

    // Shapes and the groups that follow the test code.
    LV_ExpMag_Shape->clear();
    CB_ExpMag_DefShape->clear();
    ShapeParamList.clear();
    // Forgetting the shown shape matters when no shape is displayed afterwards: RunSave stores the
    // edits only if this name is set, so values of the previous type cannot slip into the new
    // list.
    shapeEditName_.clear();
    const int code = CurExpType.TypeSign1;
    // Codes 1 to 60, 150 and 151 count as tensile. Code 60 shows the shape and extensometer
    // groups; 61 hides them.
    const bool tensile = (code >= 1 && code <= 60) || code == 150 || code == 151;
    // Index 6 is missing on purpose: the first chart is shown for every type, the other three only
    // for tensile ones. Groups 2 and 3 follow a narrower rule below.
    for (int i : {0, 1, 4, 5, 7, 8, 9})
        groups_[i]->setVisible(tensile);
    groups_[6]->setVisible(true);
    // The second extensometer and its note belong to code 51 alone.
    LB_ysj_title->setVisible(tensile && code == 51);
    CB_Exten2d->setVisible(tensile && code == 51);
    // Codes 150 and 151 keep the extensometer box but lose its removal and mounting conditions, so
    // both groups have to be set separately from the box around them.
    groups_[2]->setVisible(tensile && code != 150 && code != 151);
    groups_[3]->setVisible(tensile && code != 150 && code != 151);
    if (tensile) {
        for (const QString& entry : ini.readSectionValues(QStringLiteral("ShapeParam"))) {
            const QString name = EntryName(entry);
            // The entry is put together again from its trimmed parts, so later lookups by name are
            // not upset by spaces around '='.
            ShapeParamList.append(name + QLatin1Char('=') + EntryValue(entry));
            ShapeSetting s;
            StrToChartParam(EntryValue(entry), s);
            auto* it = new QListWidgetItem(name, LV_ExpMag_Shape);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(s.flag == 1 ? Qt::Checked : Qt::Unchecked);
            // The list shows every shape, checked or not, while the default box offers only those
            // with flag 1. The findText test keeps a name that occurs twice in the file from being
            // offered twice.
            if (s.flag == 1 && CB_ExpMag_DefShape->findText(name) < 0)
                CB_ExpMag_DefShape->addItem(name);
        }
        const QString def = ini.readString(kBase, QStringLiteral("DefShape")).trimmed();
        CB_ExpMag_DefShape->setCurrentIndex(CB_ExpMag_DefShape->findText(def));
        // The default shape is shown if one is set, otherwise the first entry of the list; with
        // neither, the dimension edits are hidden.
        const QString shown = !def.isEmpty() ? def : ShapeParamList.isEmpty() ? QString() : EntryName(ShapeParamList.first());
        for (int i = 0; i < 3; ++i)
            Et_ExpMag_Value[i]->setVisible(!shown.isEmpty());
        if (!shown.isEmpty())
            ShowShape(shown);
    }
    const bool curve = ini.readBool(kExp, QStringLiteral("CurveCheck"), false);
    CB_ExpMag_curve->setChecked(curve);
    Et_ExpMag_curve->setText(curve ? ini.readString(kExp, QStringLiteral("CurveValue"), QStringLiteral("8000"))
                                   : QStringLiteral("--"));
    SetIndex(CB_ExpMag_FeValue, ini.readInteger(kExp, QStringLiteral("iFeValueState"), 0));
    SetIndex(CB_ExpMag_FeMode, ini.readInteger(kExp, QStringLiteral("iFeMode"), 0));
    // Charts without saved axes start with different Y quantities, force, stress, displacement and
    // extension, all plotted over time.
    const int yDefaults[] = {0, 1, 2, 3};
    for (int n = 0; n < 4; ++n) {
        SetIndex(CB_ExpMag_X[n], ini.readInteger(kCurve, QStringLiteral("X%1").arg(n + 1), 5));
        SetIndex(CB_ExpMag_Y[n], ini.readInteger(kCurve, QStringLiteral("Y%1").arg(n + 1), yDefaults[n]));
    }
}

// Points the three edits at another shape: captions, visibility and values change together with
// shapeEditName_, so that later storing goes to the right entry.
void TTestMagPage::ShowShape(const QString& shape)
{
    ShapeFieldLayout layout;
    // If no layout is found, nothing is changed, and the edits stay tied to the shape shown
    // before.
    if (!ShowShapeFields(shape, layout))
        return;
    GB_shapeValues->setTitle(shape + QStringLiteral("的参数"));
    shapeEditName_ = shape;
    const int i = EntryIndex(ShapeParamList, shape);
    ShapeSetting s;
    if (i >= 0)
        StrToChartParam(EntryValue(ShapeParamList[i]), s);
    const Single dims[] = {s.v1, s.v2, s.v3};
    for (int k = 0; k < 3; ++k) {
        Lb_ExpMag_Value[k]->setText(layout.labels[k]);
        Lb_ExpMag_Value[k]->setVisible(layout.visible[k]);
        Et_ExpMag_Value[k]->setVisible(layout.visible[k]);
        // With layout.fill set, the values come from the layout and the stored dimensions are
        // passed over; otherwise v1 to v3 of the entry are shown.
        Et_ExpMag_Value[k]->setText(layout.fill ? layout.values[k] : plat::FloatToStr(dims[k]));
    }
}

// The three edits into the shown shape's entry, its flag kept. A hidden edit is no
// dimension of the shape and stores 0.
void TTestMagPage::StoreShownShape()
{
    QString dims[3];
    // isHidden is true only for an edit that was hidden itself. isVisible would also be false
    // while another tab is in front, and saving from there would then store zeros for real
    // dimensions.
    for (int k = 0; k < 3; ++k)
        dims[k] = Et_ExpMag_Value[k]->isHidden() ? QStringLiteral("0") : Et_ExpMag_Value[k]->text();
    SaveShapeValue(shapeEditName_, dims[0], dims[1], dims[2]);
}

// Keeps three things in step with the check mark: the choices in the default box, its selection
// and the flag inside the list entry. The dimensions in the entry are carried over unchanged.
void TTestMagPage::ShapeItemChanged(int row)
{
    if (loading_ || row < 0)
        return;
    QListWidgetItem* it = LV_ExpMag_Shape->item(row);
    const QString name = it->text();
    const int i = EntryIndex(ShapeParamList, name);
    if (i < 0)
        return;
    ShapeSetting s;
    StrToChartParam(EntryValue(ShapeParamList[i]), s);
    const bool on = it->checkState() == Qt::Checked;
    if (on) {
        if (CB_ExpMag_DefShape->findText(name) < 0)
            CB_ExpMag_DefShape->addItem(name);
        // A newly checked shape also becomes the default. Setting the index in code does not emit
        // activated, so this line does not itself switch the dimension edits.
        CB_ExpMag_DefShape->setCurrentIndex(CB_ExpMag_DefShape->findText(name));
    } else {
        // A name that is not in the box gives -1, and removeItem ignores an index out of range.
        CB_ExpMag_DefShape->removeItem(CB_ExpMag_DefShape->findText(name));
    }
    // An entry whose flag is negative keeps its stored text, whatever the check mark says.
    if (s.flag >= 0) {
        s.flag = on ? 1 : 0;
        ShapeParamList[i] = name + QLatin1Char('=') + ChartParamToStr(s);
    }
}

// Stops at the first bad value. The rule for empty edits has to agree with RunSave: an empty text
// passes where emptyWrite supplies a replacement, and for types that are not tensile it passes
// everywhere.
bool TTestMagPage::CheckExpParamValid()
{
    // Goes by the name of the kind, whereas SetTestMagParam chooses the visible groups by
    // TypeSign1.
    const bool tensile = CurExpType.ExpType == kTensile;
    // Shape dimensions count only while a shape shows them.
    for (QLineEdit* e : Et_ExpMag_Value)
        if (!e->isHidden() && !shapeEditName_.isEmpty() && !CheckEditNumber(e->text().trimmed()))
            return false;
    for (const ExpParamEditKey& k : ExpParamEditKeys()) {
        QLineEdit* e = Edit(k.control);
        const QString t = e->text().trimmed();
        // Fields marked tensileOnly may hold anything for other kinds, because their groups are
        // not shown there.
        if (k.tensileOnly && !tensile)
            continue;
        // An empty edit that has a text of its own for emptiness is fine.
        if (t.isEmpty() && (*k.emptyWrite || !tensile))
            continue;
        const bool ok = k.check == EditCheck::Integer ? CheckEditInteger(t) : CheckEditNumber(t);
        if (!ok)
            return false;
    }
    // Stricter than the check on leaving the edit, which lets an empty text pass without
    // complaint; here an empty text has to satisfy IsReal like any other.
    if (CB_ExpMag_curve->isChecked()) {
        const QString t = Et_ExpMag_curve->text().trimmed();
        if (!plat::IsReal(t) || t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
            Prompt()->SetTitleStr(kTipCaption, QStringLiteral("曲线起限的数值必须为数字，请确认！"), 1);
            return false;
        }
    }
    if (CB_QMZ->isChecked() && !plat::IsInt(Et_QMZ->text().trimmed()))
        return false;
    return true;
}

// The checks run from specific to general, so the user gets the precise message first. Nothing has
// been written or changed when one of them returns.
void TTestMagPage::Btn_ExpMag_saveClick()
{
    QLineEdit* out = Edit("Et_tickout");
    QLineEdit* prot = Edit("Et_YsjProt");
    const QString o = out->text().trimmed(), p = prot->text().trimmed();
    // The extensometer must come off before its protection limit is reached: removal at 7 with
    // protection at 6 is refused, while 6 and 6 passes. The comparison is skipped if either text
    // is empty.
    if (RB_HMZC->isChecked() && !o.isEmpty() && !p.isEmpty() &&
        plat::StrToFloatDef(o, 0) > plat::StrToFloatDef(p, 0)) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("引伸计提示摘除值不能大于引伸计保护设定值，请确认！"), 1);
        out->setFocus();
        out->selectAll();
        return;
    }
    // In these two modes no distance bounds the travel, so the protection value must be there.
    if ((RB_QFZC->isChecked() || RB_ZDLZC->isChecked()) && p.isEmpty()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("必须设置引伸计保护设定值，请输入！"), 1);
        prot->setFocus();
        return;
    }
    // Every kind is checked: a text that is no number would stop the next opening of the type.
    if (!CheckExpParamValid()) {
        Prompt()->SetTitleStr(kTipCaption, QStringLiteral("设置参数非数值型，请确认！"), 1);
        return;
    }
    // Switched off before the save, which takes a while, so that a second click cannot start
    // another. It comes back on after a failure for a new attempt, and after a success it waits
    // for the next edit.
    EnableExpMagSave(false);
    if (!RunSave())
        EnableExpMagSave(true);
}

// Collects everything into s first and hands it over in a single call. The program's current
// settings change only after that call succeeds. Returns true once the data is stored, even if
// reopening the type then fails.
bool TTestMagPage::RunSave()
{
    if (Neighbours.ShowWait)
        Neighbours.ShowWait(QStringLiteral("正在保存试验类型参数，请稍候。。。。。。"));
    // The wait window goes whatever happens below.
    auto hide = qScopeGuard([] {
        if (Neighbours.HideWait)
            Neighbours.HideWait();
    });
    int progress = 0;
    // Adds up the shares and passes on the running total, so a caller gives only its own part: two
    // calls with 5 report 5 and then 10.
    auto step = [&progress](int by) {
        progress += by;
        if (Neighbours.SetWaitProgress)
            Neighbours.SetWaitProgress(progress);
    };
    step(0);
    auto grid = [this](int r) { return SG_ExpMag_Type->item(r, 1)->text().trimmed(); };
    TypeSave s;
    s.iniPath = CurExpParamIniPath();
    s.paramDb = TypeDb.ExpParam;
    s.typeListDb = TypeListDbPath();
    s.expID = grid(0);
    s.expName = grid(1);
    s.typeName = grid(2);
    s.standard = grid(3);
    s.desc = grid(4);
    s.module = CB_ExpMag_DefModule->currentText();
    s.sCount = UD_sampleCount->value();
    // Only queues the triple; nothing reaches the ini file until SaveTypeParams runs.
    auto put = [&s](const QString& section, const QString& key, const QString& value) {
        s.values.push_back({section, key, value});
    };
    const char* gridKeys[] = {"ExpID", "ExpName", "expType", "Standard", "TypeDesc"};
    for (int r = 0; r < 5; ++r)
        put(kBase, QLatin1String(gridKeys[r]), grid(r));
    for (const ExpParamEditKey& k : ExpParamEditKeys()) {
        QLineEdit* e = Edit(k.control);
        QString t = e->text().trimmed();
        // Puts the replacement into both t and the edit, so the page shows exactly what is stored.
        // Testing *k.emptyWrite asks whether a replacement text exists; without one, t is written
        // as it stands.
        if ((t.isEmpty() && *k.emptyWrite) || (k.check == EditCheck::Integer && *k.emptyWrite && !plat::IsInt(t)))
            e->setText(t = QLatin1String(k.emptyWrite));
        put(QLatin1String(k.section), QLatin1String(k.key), t);
    }
    step(5);
    put(kBase, QStringLiteral("DefModule"), s.module);
    put(kBase, QStringLiteral("Iscontinue"), CB_ExpMag_continue->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    put(kBase, QStringLiteral("Module2"), CB_Module2->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    put(kBase, QStringLiteral("IsExten"), CB_Exten->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    put(kBase, QStringLiteral("IsExten2"), CB_Exten2d->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The inverse of the switch in SetTestMagParam. Distance is the fallback, so 1 is written when
    // neither of the other two buttons is chosen.
    const int tickoutType = RB_ZDLZC->isChecked() ? 3 : RB_QFZC->isChecked() ? 2 : 1;
    put(kBase, QStringLiteral("TickoutType"), QString::number(tickoutType));
    put(kExp, QStringLiteral("iCrackAfterMaxLoad"), QString::number(CB_ZDLZC_Down->currentIndex()));
    // An unchecked box is saved as 0, the value that loading treats as off; the number left in the
    // disabled edit is not kept.
    put(kBase, QStringLiteral("QMZ"),
        CB_QMZ->isChecked() ? QString::number(plat::StrToIntDef(Et_QMZ->text().trimmed(), 0)) : QStringLiteral("0"));
    // Shapes: the shown shape takes the edits, every entry is written.
    if (!shapeEditName_.isEmpty())
        StoreShownShape();
    for (const QString& e : ShapeParamList)
        put(QStringLiteral("ShapeParam"), EntryName(e), EntryValue(e));
    s.shape = CB_ExpMag_DefShape->currentText();
    // Looked up after the shown shape was stored, so the dimensions include the latest edits.
    // Without a default shape, the one on display supplies them; if neither has an entry, s.dims
    // is left alone.
    const int di = EntryIndex(ShapeParamList, s.shape.isEmpty() ? shapeEditName_ : s.shape);
    if (di >= 0) {
        ShapeSetting d;
        StrToChartParam(EntryValue(ShapeParamList[di]), d);
        s.dims = {d.v1, d.v2, d.v3};
    }
    put(kBase, QStringLiteral("DefShape"), s.shape);
    step(5);
    put(kExp, QStringLiteral("CurveCheck"), CB_ExpMag_curve->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Leaving the key out while the limit is off keeps the earlier number in what is handed over
    // untouched, and skips the "--" placeholder.
    if (CB_ExpMag_curve->isChecked())
        put(kExp, QStringLiteral("CurveValue"), Et_ExpMag_curve->text().trimmed());
    put(kExp, QStringLiteral("iFeValueState"), QString::number(CB_ExpMag_FeValue->currentIndex()));
    put(kExp, QStringLiteral("iFeMode"), QString::number(CB_ExpMag_FeMode->currentIndex()));
    for (int n = 0; n < 4; ++n) {
        put(kCurve, QStringLiteral("X%1").arg(n + 1), QString::number(CB_ExpMag_X[n]->currentIndex()));
        put(kCurve, QStringLiteral("Y%1").arg(n + 1), QString::number(CB_ExpMag_Y[n]->currentIndex()));
    }
    QString error;
    // On failure the error text is shown and the method returns before the global settings are
    // touched, so the running program keeps working with the old ones.
    if (!SaveTypeParams(s, error)) {
        Prompt()->SetTitleStr(kTipCaption, error, 1);
        return false;
    }
    step(5);
    // These copies are updated before the type is reopened below, together with the three
    // RunParams fields.
    CurExpType.ExpName = s.expName;
    CurExpType.ExpType = s.typeName;
    CurExpType.Standard = s.standard;
    CurExpType.Desc = s.desc;
    CurExpType.IsActive = 1;
    CurExpType.DefModule = s.module;
    RunParams.iFeValueState = CB_ExpMag_FeValue->currentIndex();
    RunParams.iFeMode = CB_ExpMag_FeMode->currentIndex();
    RunParams.iCrackAfterMaxLoad = CB_ZDLZC_Down->currentIndex();
    // The parameters are already stored at this point, so an error here is shown but does not turn
    // the save into a failure.
    try {
        SetYieldRatioOperand(QStringLiteral("屈强比"), CB_ExpMag_FeValue->currentText());
        OpenExpType();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
    // The reopening queued controller frames: the link gets time to send them.
    const int n = CommandQueue.isEmpty() ? 10 : 2 * int(CommandQueue.size());
    // n is 10 for an empty queue and otherwise twice its length, so it is never 0 and the division
    // below is valid. Twenty queued frames give n = 40, and since the loop includes n itself, 41
    // waits.
    for (int i = 0; i <= n; ++i) {
        if (DmTimers && DmTimers->Hooks.Sleep)
            DmTimers->Hooks.Sleep(100);
        else
            plat::PumpWait(100);
        step(80 / n);
    }
    CtrlParamRows.clear();
    return true;
}

void TTestMagPage::Btn_ExpMag_DelClick()
{
    // Any answer other than 6 leaves the type untouched.
    if (Prompt()->SetTitleStr(kTipCaption, QStringLiteral("请再次确认是否要删除当前试验类型？"), 2) != 6)
        return;
    QString error;
    // The lists below are changed only after this succeeds; otherwise the type would vanish from
    // them while still being active.
    if (!RetireType(CurExpType.ExpID, error)) {
        Prompt()->SetTitleStr(kTipCaption, error, 1);
        return;
    }
    // The most recently used remaining type becomes current.
    for (QStringList* list : {&RecentExpTypes, &ActiveExpTypes}) {
        // Both lists hold entries that begin with the type's code, which is why the code can be
        // looked up as a name. A type need not be in both, so a missing entry is skipped.
        const int i = EntryIndex(*list, CurExpType.ExpID);
        if (i >= 0)
            list->removeAt(i);
    }
    // Recent types come before the merely active ones. If both lists are empty, next is empty too
    // and is passed on as it is.
    const QString next = !RecentExpTypes.isEmpty() ? EntryName(RecentExpTypes.first())
                         : !ActiveExpTypes.isEmpty() ? EntryName(ActiveExpTypes.first())
                                                     : QString();
    try {
        MarkExpTypeUsed(next);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(kTipCaption, e.text(), 1);
    }
    // Runs even if the previous step failed, so the page stops showing the deleted type's old
    // contents.
    TS_testmagShow();
}

void TTestMagPage::Btn_ExpMag_MagClick()
{
    // The level is tested here again and not left to the hidden button. It comes first, so
    // TypeListGateOpen is not called for a user below 16.
    if (CurUser.Power < 16 || !TypeListGateOpen())
        return;
    if (OpenTypeList)
        OpenTypeList();
}

void TTestMagPage::Btn_ExpMag_setParamClick()
{
    // Other kinds go straight to the templates; a tensile type must have valid parameters first.
    if (CurExpType.ExpType == kTensile && !CheckExpParamValid())
        return;
    // The mode is set before the window opens, so that it is already in force when the templates
    // are shown.
    SetMdlMode(1);
    if (OpenTemplates)
        OpenTemplates();
}

void TTestMagPage::Btn_ExpMag_returnClick()
{
    // A false result keeps the user on this page. If no such service is set, the page is left
    // without asking.
    if (main_.Services().SaveSG_Param && !main_.Services().SaveSG_Param())
        return;
    main_.PC_main->setCurrentWidget(main_.TS_test);
}
