/*
 * Builds the designer's modal dialogs in code and applies what they return. Each dialog lives on
 * the stack of its function, and its button handlers refer to local variables, which works because
 * exec() does not return before the dialog is closed. Where input is checked, the OK handler goes
 * through the checks first, shows a message and leaves the dialog open at the first bad value;
 * values are stored after the last check. Results go to the caller's variables, the report model,
 * the designer window or the settings file.
 */
#include "report/designer/designer_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "main/core/prompt.h"
#include "platform/ini.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "report/designer/design_ops.h"
#include "report/designer/ut_main.h"
#include "report/page_heads.h"

namespace rpt {

namespace {


void Say(const QString& text)
{
    Prompt()->SetTitleStr(kTip, text, 1);
}

// Shows the message and puts the focus on the edit, its text selected.
bool Refuse(QLineEdit* e, const QString& text)
{
    Say(text);
    e->setFocus();
    e->selectAll();
    // The handlers here return nothing, so they leave with void(Refuse(...)) to show the message
    // and stop in one statement.
    return false;
}

// The dialog owns the edit, directly or through its group box, so nobody deletes it. The object
// name lets it be found from outside.
QLineEdit* Edit(QDialog* d, QFormLayout* f, const char* name, const QString& label, const QString& text)
{
    auto* e = new QLineEdit(text, d);
    e->setObjectName(QString::fromLatin1(name));
    f->addRow(label, e);
    return e;
}

QPushButton* Button(QDialog* d, QLayout* l, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, d);
    b->setObjectName(QString::fromLatin1(name));
    // Without this, Enter in an edit would press a button of the dialog and could close it halfway
    // through the input.
    b->setAutoDefault(false);
    l->addWidget(b);
    return b;
}

QString SetupIni(const QString& programFolder)
{
    return plat::FindNoCase(programFolder, QString::fromLatin1(plat::names::SetupIni));
}

} // namespace

// rows and cols supply the first values and take the result; after a cancel they are unchanged.
bool RunGridSetDialog(QWidget* parent, int& rows, int& cols)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("Frm_gridset"));
    d.setWindowTitle(QStringLiteral("报表表格行列选项"));
    auto* v = new QVBoxLayout(&d);
    auto* g = new QGroupBox(QStringLiteral("表格行列数设置"), &d);
    auto* f = new QFormLayout(g);
    QLineEdit* raw = Edit(&d, f, "Et_raw", QStringLiteral("行数： "), QString::number(rows));
    QLineEdit* col = Edit(&d, f, "Et_col", QStringLiteral("列数： "), QString::number(cols));
    v->addWidget(g);
    auto* h = new QHBoxLayout;
    v->addLayout(h);
    QPushButton* ok = Button(&d, h, "Btn_ok", QStringLiteral("确定"));
    QPushButton* exit = Button(&d, h, "Btn_exit", QStringLiteral("取消"));
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        // An empty or zero count is refused like any other text that is no count.
        if (!isinteger(col->text()) || col->text().trimmed().toInt() < 1)
            return void(Refuse(col, QStringLiteral("表格列数只能为整型，请确认 ！")));
        // toInt gives 0 for a number too large for an int, so the test for less than 1 refuses
        // that as well.
        if (!isinteger(raw->text()) || raw->text().trimmed().toInt() < 1)
            return void(Refuse(raw, QStringLiteral("行数只能为整型，请确认 ！")));
        // Written after both checks, so a refused row count leaves the column count alone too.
        cols = col->text().trimmed().toInt();
        rows = raw->text().trimmed().toInt();
        d.accept();
    });
    QObject::connect(exit, &QPushButton::clicked, &d, &QDialog::reject);
    return d.exec() == QDialog::Accepted;
}

bool RunPageSizeDialog(QWidget* parent, ReportModel& m)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("Frm_rptsheetset"));
    d.setWindowTitle(QStringLiteral("报表页面设置"));
    auto* v = new QVBoxLayout(&d);
    auto* gs = new QGroupBox(QStringLiteral("报表页面尺寸 "), &d);
    auto* fs = new QFormLayout(gs);
    auto* gm = new QGroupBox(QStringLiteral("报表页面边距 "), &d);
    auto* fm = new QFormLayout(gm);
    // One edit with its two messages, for an empty text and for one that is no number.
    struct Field {
        QLineEdit* e;
        QString empty, notNumber;
    };
    // The order width, height, left, top, right, bottom is relied on below: by the values in v6,
    // by the names in the range message, by the indexes that choose the edit to focus and by the
    // arguments of setpagegrid.
    const Field fields[6] = {
        {Edit(&d, fs, "Et_wd", QStringLiteral("宽度： "), QStringLiteral("210")), QStringLiteral("页面宽度不能为空，请确认 。"),
         QStringLiteral("页面宽度必须为数字，请确认。")},
        {Edit(&d, fs, "Et_hg", QStringLiteral("高度： "), QStringLiteral("297")), QStringLiteral("页面高度不能为空，请确认 。"),
         QStringLiteral("页面高度必须为数字，请确认。")},
        {Edit(&d, fm, "Et_left", QStringLiteral("左边距： "), QStringLiteral("25")), QStringLiteral("左边距不能为空，请确认 。"),
         QStringLiteral("左边距必须为数字，请确认。")},
        {Edit(&d, fm, "Et_top", QStringLiteral("上边距： "), QStringLiteral("25")), QStringLiteral("上边距不能为空，请确认 。"),
         QStringLiteral("上边距必须为数字，请确认。")},
        {Edit(&d, fm, "Et_right", QStringLiteral("右边距： "), QStringLiteral("25")), QStringLiteral("右边距不能为空，请确认 。"),
         QStringLiteral("右边距必须为数字，请确认。")},
        {Edit(&d, fm, "Et_btm", QStringLiteral("下边距： "), QStringLiteral("25")), QStringLiteral("下边距不能为空，请确认 。"),
         QStringLiteral("下边距必须为数字，请确认。")},
    };
    v->addWidget(gs);
    v->addWidget(gm);
    v->addWidget(new QLabel(QStringLiteral("毫米"), &d));
    auto* h = new QHBoxLayout;
    v->addLayout(h);
    QPushButton* ok = Button(&d, h, "Btn_ok", QStringLiteral("确定"));
    QPushButton* exit = Button(&d, h, "Btn_exit", QStringLiteral("取消"));
    // Tells of a bad number as soon as the edit is left. An empty edit passes here, so that one
    // can move on and fill it later; OK refuses it.
    for (const Field& f : fields)
        QObject::connect(f.e, &QLineEdit::editingFinished, &d, [f] {
            if (!f.e->text().trimmed().isEmpty() && !isreal(f.e->text()))
                Refuse(f.e, f.notNumber);
        });
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        // Empty edits are looked for in all six fields before the first number is tested, so a
        // missing value is reported ahead of a wrong one.
        for (const Field& f : fields)
            if (f.e->text().trimmed().isEmpty())
                return void(Refuse(f.e, f.empty));
        // A text that is no number is refused here too, so nothing half applies.
        for (const Field& f : fields)
            if (!isreal(f.e->text()))
                return void(Refuse(f.e, f.notNumber));
        double v6[6];
        for (int i = 0; i < 6; ++i)
            v6[i] = fields[i].e->text().trimmed().toDouble();
        // A page no printer or PDF can take would be refused when the template is read.
        for (int i = 0; i < 6; ++i)
            if (v6[i] > kMaxPageMm)
                return void(Refuse(fields[i].e, QStringLiteral("%1超出打印范围（最大 %2 毫米），请确认 。")
                                                    .arg(QStringList{QStringLiteral("页面宽度"), QStringLiteral("页面高度"),
                                                                     QStringLiteral("左边距"), QStringLiteral("上边距"),
                                                                     QStringLiteral("右边距"), QStringLiteral("下边距")}[i])
                                                    .arg(kMaxPageMm)));
        // Nor one whose margins leave nothing to print on, or on which the tables of the
        // design (every page shows at this size) would stand beyond the paper.
        const PageSize asked{mmtopixels(v6[0]), mmtopixels(v6[1]), mmtopixels(v6[2]),
                             mmtopixels(v6[3]), mmtopixels(v6[4]), mmtopixels(v6[5])};
        // Both are in pixels, like the cells, which is why the asked size was converted from
        // millimetres for the comparison.
        int right = 0, bottom = 0;
        CellsReach(m, QString(), &right, &bottom);
        // The fault's direction chooses the edit to correct: 0 is the width and 1 the height. The
        // check of the heads below does the same with the left (2), top (3) and bottom (5)
        // margins.
        if (const PageHold h = CheckPageHolds(asked, right, bottom); !h.fault.isEmpty())
            return void(Refuse(fields[h.across ? 0 : 1].e, h.fault + QStringLiteral("，请确认 。")));
        // Nor one whose title or page number would not fit its margin, or stand over
        // the tables.
        if (const HeadFault h = CheckHeads(asked, m.headlist, QString(), CellRects(m.cellslist, QString()));
            !h.fault.isEmpty())
            return void(Refuse(fields[h.across ? 2 : h.top ? 3 : 5].e, h.fault + QStringLiteral("，请确认 。")));
        // Takes the millimetres as typed, not the pixels used for the checks.
        m.setpagegrid(QStringLiteral("pg_1"), v6[0], v6[1], v6[2], v6[3], v6[4], v6[5]);
        d.accept();
    });
    QObject::connect(exit, &QPushButton::clicked, &d, &QDialog::reject);
    return d.exec() == QDialog::Accepted;
}

// Shows the heads of page 1 as the state of the whole report, and OK brings the pages in line with
// the dialog: titles, page number and logo are set on the pages or taken away, and the colour
// choice goes to the settings file and the window.
void RunSetPageDialog(TFrm_main* w)
{
    ReportModel& m = w->model();
    const QString ini = SetupIni(w->start().programFolder);
    QDialog d(w);
    d.setObjectName(QStringLiteral("Frm_setpage"));
    d.setWindowTitle(QStringLiteral("设置页头页尾"));
    auto* v = new QVBoxLayout(&d);
    auto* f = new QFormLayout;
    v->addLayout(f);
    QLineEdit* fst = Edit(&d, f, "Et_fstcap", QStringLiteral("页头主标题 ： "), QString());
    QLineEdit* scd = Edit(&d, f, "Et_scdcap", QStringLiteral("页头副标题 ： "), QString());
    QLineEdit* logo = Edit(&d, f, "Et_logo", QStringLiteral("加载LOGO路径 ： "), QString());
    auto* row = new QHBoxLayout;
    v->addLayout(row);
    QPushButton* bLogo = Button(&d, row, "Btn_logo", QStringLiteral("指定LOGO"));
    auto* ckPage = new QCheckBox(QStringLiteral("  显示页码"), &d);
    ckPage->setObjectName(QStringLiteral("CK_page"));
    row->addWidget(ckPage);
    row->addWidget(new QLabel(QStringLiteral("页码格式：  "), &d));
    auto* cbPage = new QComboBox(&d);
    cbPage->setObjectName(QStringLiteral("CB_page"));
    cbPage->addItems({QStringLiteral("第 X 页"), QStringLiteral("第 X 页 共 X 页")});
    row->addWidget(cbPage);
    auto* ckColor = new QCheckBox(QStringLiteral("  图表彩色显示"), &d);
    ckColor->setObjectName(QStringLiteral("CB_CtColor"));
    v->addWidget(ckColor);
    auto* h = new QHBoxLayout;
    v->addLayout(h);
    QPushButton* ok = Button(&d, h, "Btn_ok", QStringLiteral("确定"));
    QPushButton* exit = Button(&d, h, "Btn_exit", QStringLiteral("取消"));

    // The text is field 1 of a head entry; a missing or short entry gives an empty text.
    auto headText = [&](const QString& key) { return splitStr(m.headlist.valueOf(key)).value(1).trimmed(); };
    // The control of page 1 decides whether there is a title; without it the edit stays empty.
    if (w->control(QStringLiteral("hd_m_1")))
        fst->setText(headText(QStringLiteral("hd_m_1")));
    if (w->control(QStringLiteral("hd_s_1")))
        scd->setText(headText(QStringLiteral("hd_s_1")));
    if (w->control(QStringLiteral("rr_m_1"))) {
        ckPage->setChecked(true);
        // Only the format with the total contains this pair of characters, so it tells the two
        // formats apart.
        cbPage->setCurrentIndex(headText(QStringLiteral("rr_m_1")).contains(QStringLiteral("页 共")) ? 1 : 0);
    }
    logo->setText(m.getLOGOPath());
    // A missing setting reads as 0, which leaves the box unticked.
    ckColor->setChecked(plat::IniFile(ini).readInteger(QStringLiteral("report"), QStringLiteral("CtColor"), 0) == 1);

    QObject::connect(bLogo, &QPushButton::clicked, &d, [&] {
        // The file choice is a hook that may be unset. That case and an empty answer both keep the
        // path already in the edit.
        const QString name = w->hooks().ChooseFile ? w->hooks().ChooseFile(&d, false, w->start().programFolder,
                                                                           QStringLiteral("*.bmp"))
                                                   : QString();
        if (!name.trimmed().isEmpty())
            logo->setText(name.trimmed());
    });
    QObject::connect(exit, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        const bool color = ckColor->isChecked();
        plat::IniFile(ini).writeInteger(QStringLiteral("report"), QStringLiteral("CtColor"), color ? 1 : 0);
        w->setCtColor(color);
        QFont font(QStringLiteral("宋体"));
        // The same font and size as the labels made below, so that the measured widths fit them.
        font.setPointSize(11);
        const QFontMetrics fmx(font);
        const PageSize& s = m.pagesize;
        // W is the width between the margins, and W + L the right margin line. A page 794 wide
        // with margins of 95 has W = 604 and that line at 699.
        const int L = s.left, T = s.top, B = s.bottom, H = s.height, W = s.width - s.left - s.right;
        auto pages = [&] {
            QStringList names;
            for (int i = 0; i < m.pagesizelist.size(); ++i)
                names << m.pagesizelist.name(i).trimmed();
            return names;
        };
        auto title = [&](QLineEdit* e, const QString& kind, int kindCode) {
            const QString text = e->text().trimmed();
            // Clearing a title's edit is how the title is removed.
            if (text.isEmpty()) {
                w->removeHeads(kind);
                return;
            }
            const int tw = fmx.horizontalAdvance(text), th = fmx.height();
            // The main title is centred between the margins, the second one ends 10 pixels before
            // the right one. With W = 604, L = 95 and a text 104 wide, x is 345 or 585. The
            // position serves new labels; an existing one just receives the text.
            const int x = kindCode == 1 ? (W - tw) / 2 + L : W + L - tw - 10;
            int i = 0;
            for (const QString& pg : pages()) {
                ++i;
                const QString key = kind + u'_' + QString::number(PageNumber(pg));
                if (w->control(kind + u'_' + QString::number(i)))
                    w->setHeadText(key, text, kindCode, 1);
                else
                    w->createHeadLabel(pg, kind, text, QStringLiteral("宋体"), x, T - th - 15, 11, false, false, false,
                                       kindCode == 1 ? 2 : 3, 3, 1);
            }
        };
        title(fst, QStringLiteral("hd_m"), 1);
        title(scd, QStringLiteral("hd_s"), 2);
        if (ckPage->isChecked()) {
            // Style 2 is the format with the total, 1 the one without.
            const int style = cbPage->currentIndex() == 1 ? 2 : 1;
            // The head stores the format with its X, not a finished number, and the width is
            // measured on that text.
            const QString fmt = cbPage->currentText();
            const int tw = fmx.horizontalAdvance(fmt), th = fmx.height();
            int i = 0;
            for (const QString& pg : pages()) {
                ++i;
                const QString key = QStringLiteral("rr_m_") + QString::number(PageNumber(pg));
                if (w->control(QStringLiteral("rr_m_") + QString::number(i)))
                    w->setHeadText(key, fmt, 3, style);
                else
                    w->createHeadLabel(pg, QStringLiteral("rr_m"), fmt, QStringLiteral("宋体"), W + L - tw - 10,
                                       th + H - B, 11, false, false, false, 3, 1, style);
            }
        } else {
            w->removeHeads(QStringLiteral("rr_m"));
        }
        const QString path = logo->text().trimmed();
        if (!path.isEmpty()) {
            // One path serves the whole report, but the entries are kept by page number, so that a
            // page can lose its own when it is deleted.
            for (const QString& pg : pages())
                m.picturelist.put(QStringLiteral("lg_%1").arg(PageNumber(pg)), LogoEntry(s, path));
        } else if (!m.picturelist.empty()) {
            m.picturelist.clear();
        }
        // Runs after the heads were created, changed or removed, so that it works on the final
        // set.
        w->layoutHeadLabels();
        d.accept();
    });
    d.exec();
    // Also runs after a cancel.
    w->refreshAll();
}

// Edits the axes of the current chart and the four print ratios. The axes belong to the chart's
// entry in the model, the ratios to the settings file, so the ratios apply beyond this one report.
void RunChartDialog(QWidget* parent, ReportModel& m, const QString& programFolder)
{
    const QString ini = SetupIni(programFolder);
    const QString chart = m.CurParaValue.cur_chartname.trimmed();
    QDialog d(parent);
    d.setObjectName(QStringLiteral("Frm_setchart"));
    d.setWindowTitle(QStringLiteral("图表参数设置"));
    // Both axes choose from this list. An entry stores the text and not the index, so the order
    // here can change without harm to saved charts.
    const QStringList quantities = {QStringLiteral("力值"), QStringLiteral("时间"), QStringLiteral("位移"),
                                    QStringLiteral("变形"), QStringLiteral("应力"), QStringLiteral("应变")};
    auto* v = new QVBoxLayout(&d);
    auto* gx = new QGroupBox(QStringLiteral("X 轴参数设置"), &d);
    auto* fx = new QFormLayout(gx);
    auto* cbX = new QComboBox(&d);
    cbX->setObjectName(QStringLiteral("CB_x"));
    cbX->addItems(quantities);
    cbX->setCurrentText(QStringLiteral("时间"));
    fx->addRow(QStringLiteral("X 轴坐标： "), cbX);
    QLineEdit* minX = Edit(&d, fx, "Et_minx", QStringLiteral("坐标最小值 ：    "), QStringLiteral("0"));
    QLineEdit* maxX = Edit(&d, fx, "Et_maxX", QStringLiteral("坐标最大值 ：    "), QStringLiteral("20"));
    auto* gy = new QGroupBox(QStringLiteral("Y 轴参数设置"), &d);
    auto* fy = new QFormLayout(gy);
    auto* cbY = new QComboBox(&d);
    cbY->setObjectName(QStringLiteral("CB_y"));
    cbY->addItems(quantities);
    cbY->setCurrentText(QStringLiteral("力值"));
    fy->addRow(QStringLiteral("Y 轴坐标： "), cbY);
    QLineEdit* minY = Edit(&d, fy, "Et_minY", QStringLiteral("坐标最小值 ：    "), QStringLiteral("0"));
    QLineEdit* maxY = Edit(&d, fy, "Et_maxY", QStringLiteral("坐标最大值 ：    "), QStringLiteral("50"));
    auto* gr = new QGroupBox(QStringLiteral("打印图标比率设置"), &d);
    auto* fr = new QFormLayout(gr);
    QLineEdit* xt = Edit(&d, fr, "Et_XTitle", QStringLiteral("X轴标题比率 ：    "), QStringLiteral("1"));
    QLineEdit* yt = Edit(&d, fr, "Et_YTitle", QStringLiteral("Y轴标题比率 ：    "), QStringLiteral("1"));
    QLineEdit* xs = Edit(&d, fr, "Et_Xscale", QStringLiteral("X轴标尺比率 ：    "), QStringLiteral("1"));
    QLineEdit* ys = Edit(&d, fr, "Et_Yscale", QStringLiteral("Y轴标尺比率 ：    "), QStringLiteral("1"));
    // Digits and the point only: a ratio is never negative.
    for (QLineEdit* e : {xt, yt, xs, ys})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    v->addWidget(gx);
    v->addWidget(gy);
    v->addWidget(gr);
    auto* h = new QHBoxLayout;
    v->addLayout(h);
    QPushButton* ok = Button(&d, h, "Btn_ok", QStringLiteral("确定"));
    QPushButton* exit = Button(&d, h, "Btn_exit", QStringLiteral("取消"));

    const int ci = m.chartslist.indexOfName(chart);
    QStringList f = ci >= 0 ? splitStr(m.chartslist.value(ci)) : QStringList();
    // Fields up to index 9 are read and written, so a missing or shorter entry is left alone and
    // the edits keep their defaults. The ratios can still be set then.
    if (f.size() >= 11) {
        // Fields 2 to 4 are title, maximum and minimum of the Y axis, fields 7 to 9 those of the X
        // axis. A stored title that is not in the list gives index -1: the box shows no choice,
        // and OK asks for one.
        cbY->setCurrentIndex(quantities.indexOf(f[2].trimmed()));
        cbX->setCurrentIndex(quantities.indexOf(f[7].trimmed()));
        maxY->setText(f[3].trimmed());
        minY->setText(f[4].trimmed());
        maxX->setText(f[8].trimmed());
        minX->setText(f[9].trimmed());
    }
    const plat::IniFile setup(ini);
    const QLineEdit* ratios[4] = {xt, yt, xs, ys};
    // In the order of the edits in ratios; reading here and writing in the OK handler both pair
    // them by index.
    const char* keys[4] = {"XTitle", "YTitle", "XScale", "YScale"};
    for (int i = 0; i < 4; ++i)
        const_cast<QLineEdit*>(ratios[i])
            ->setText(plat::FloatToStr(setup.readFloat(QStringLiteral("report"), QString::fromLatin1(keys[i]), 1.0)));

    // Leaving an axis edit with a text that is no number says so at once.
    const struct {
        QLineEdit* e;
        const char* text;
    } leaving[] = {{minX, "坐标最小值只能为数字，请重新输入"},
                   {maxX, "坐标最大值只能为数字，请重新输入"},
                   {minY, "坐标最小值只能为数字，请重新输入"},
                   {maxY, "坐标最大值只能为数字，请重新输入"}};
    for (const auto& l : leaving)
        QObject::connect(l.e, &QLineEdit::editingFinished, &d, [e = l.e, text = QString::fromUtf8(l.text)] {
            if (!e->text().trimmed().isEmpty() && !isreal(e->text()))
                Refuse(e, text);
        });
    QObject::connect(exit, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        auto empty = [](const QLineEdit* e) { return e->text().trimmed().isEmpty(); };
        if (cbX->currentText().trimmed().isEmpty() || cbX->currentIndex() < 0)
            return void(Say(QStringLiteral("X轴坐标不能为空，请选择")));
        if (cbY->currentText().trimmed().isEmpty() || cbY->currentIndex() < 0)
            return void(Say(QStringLiteral("Y轴坐标不能为空，请选择")));
        if (empty(minX))
            return void(Refuse(minX, QStringLiteral("X轴坐标最小值不能为空，请输入")));
        if (empty(minY))
            return void(Refuse(minY, QStringLiteral("Y轴坐标最小值不能为空，请输入")));
        if (empty(maxX))
            return void(Refuse(maxX, QStringLiteral("X轴坐标最大值不能为空，请输入")));
        if (empty(maxY))
            return void(Refuse(maxY, QStringLiteral("Y轴坐标最大值不能为空，请输入")));
        // A quantity drawn against itself is refused.
        if (cbX->currentText() == cbY->currentText())
            return void(Say(QStringLiteral("X轴和Y轴坐标名称不能相同，请重新选择")));
        if (empty(xt))
            return void(Refuse(xt, QStringLiteral("图表X轴标题比率不能为空，默认为1，请确认！")));
        if (empty(yt))
            return void(Refuse(yt, QStringLiteral("图表Y轴标题比率不能为空，默认为1，请确认！")));
        if (empty(xs))
            return void(Refuse(xs, QStringLiteral("图表X轴标尺比率不能为空，默认为1，请确认！")));
        if (empty(ys))
            return void(Refuse(ys, QStringLiteral("图表Y轴标尺比率不能为空，默认为1，请确认！")));
        // Every number is checked before anything changes.
        const struct {
            QLineEdit* e;
            const char* text;
        } numbers[] = {{minX, "X轴坐标最小值只能为数字，请重新输入"},
                       {maxX, "X轴坐标最大值只能为数字，请重新输入"},
                       {minY, "Y轴坐标最小值只能为数字，请重新输入"},
                       {maxY, "Y轴坐标最大值只能为数字，请重新输入"}};
        for (const auto& n : numbers)
            if (!isreal(n.e->text()))
                return void(Refuse(n.e, QString::fromUtf8(n.text)));
        // Equal limits are refused too, as the axis would have no length.
        if (maxX->text().trimmed().toDouble() <= minX->text().trimmed().toDouble())
            return void(Refuse(maxX, QStringLiteral("X轴坐标最大值必须大于最小值，请重新输入")));
        if (maxY->text().trimmed().toDouble() <= minY->text().trimmed().toDouble())
            return void(Refuse(maxY, QStringLiteral("Y轴坐标最大值必须大于最小值，请重新输入")));
        const struct {
            QLineEdit* e;
            const char* text;
        } ratioChecks[] = {{xt, "图表X轴标题比率只能为大于 0 的数字，请确认！"},
                           {yt, "图表Y轴标题比率只能为大于 0 的数字，请确认！"},
                           {xs, "图表X轴标尺比率只能为大于 0 的数字，请确认！"},
                           {ys, "图表Y轴标尺比率只能为大于 0 的数字，请确认！"}};
        // The validator lets through texts such as 0 or 1.2.3, so the ratios are tested again
        // here.
        for (const auto& r : ratioChecks)
            if (!isreal(r.e->text()) || r.e->text().trimmed().toDouble() <= 0)
                return void(Refuse(r.e, QString::fromUtf8(r.text)));
        // The fields in between, such as the fonts, keep their stored values because the entry is
        // changed in place and joined again.
        if (f.size() >= 11) {
            f[2] = cbY->currentText();
            f[3] = maxY->text().trimmed();
            f[4] = minY->text().trimmed();
            f[7] = cbX->currentText();
            f[8] = maxX->text().trimmed();
            f[9] = minX->text().trimmed();
            m.chartslist.put(chart, joinStr(f));
        }
        plat::IniFile out(ini);
        for (int i = 0; i < 4; ++i)
            out.writeFloat(QStringLiteral("report"), QString::fromLatin1(keys[i]), ratios[i]->text().trimmed().toDouble());
        d.accept();
    });
    d.exec();
}

void ShowAboutBox(QWidget* parent)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("Frm_info"));
    d.setWindowTitle(QStringLiteral("About"));
    auto* v = new QVBoxLayout(&d);
    auto* l1 = new QLabel(QStringLiteral("XOV - Report  V 1.00"), &d);
    l1->setAlignment(Qt::AlignCenter);
    v->addWidget(l1);
    v->addWidget(new QLabel(QStringLiteral("万能机测控软件专用报表设计与打印"), &d));
    QPushButton* ok = Button(&d, v, "BitBtn1", QStringLiteral("OK"));
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    d.exec();
}

// One window stands in for several dialogs: the name becomes the object name and selects the
// title, with the last title for names other than the two tested. It shows a fixed text and
// changes nothing.
void ShowLegacyDialog(QWidget* parent, const QString& name)
{
    QDialog d(parent);
    d.setObjectName(name);
    d.setWindowTitle(name == QStringLiteral("Frm_query")     ? QStringLiteral("打印试验")
                     : name == QStringLiteral("Frm_setdata") ? QStringLiteral("数据源设置")
                                                             : QStringLiteral("设定数据源"));
    auto* v = new QVBoxLayout(&d);
    v->addWidget(new QLabel(kLegacySourceText, &d));
    QPushButton* ok = Button(&d, v, "Btn_exit", QStringLiteral("取消"));
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::reject);
    d.exec();
}

} // namespace rpt
