// The designer window's toolbars, menus, pop-up menus, field tree, page area and
// status bar.
#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <tuple>

#include "main/core/prompt.h"
#include "report/designer/designer_dialogs.h"
#include "report/designer/page_view.h"
#include "report/designer/ut_main.h"

namespace rpt {

// Builds the designer window's controls and ties them to the handlers of TFrm_main. The tool
// buttons come first because the entries made by menuItem hold no logic of their own and trigger
// the button action they are given. Pop-up entries take another path and hand their object name to
// N_popupClick. The font boxes and the style and alignment buttons lead to applyTextCommand, which
// gets no arguments, so the controls have to show the new state before it runs. Pointers such as
// fontName_, scr_ and stopTimer_ are set here, so code that uses them has to run afterwards.
void TFrm_main::buildUi()
{
    auto* tb2 = addToolBar(QStringLiteral("ToolBar2"));
    // QMainWindow's saveState and restoreState tell toolbars apart by object name, so a renamed
    // toolbar is no longer matched with a layout saved under the old name.
    tb2->setObjectName(QStringLiteral("ToolBar2"));
    tb2->setIconSize(QSize(32, 32));
    // The break puts the next toolbar on a row of its own, so it has to stand between the two
    // addToolBar calls.
    addToolBarBreak();
    auto* tb3 = addToolBar(QStringLiteral("ToolBar3"));
    tb3->setObjectName(QStringLiteral("ToolBar3"));

    QAction* bNew = act("Btn_new", QStringLiteral("新建报表"), &TFrm_main::Btn_newClick);
    QAction* bOpen = act("Btn_open", QStringLiteral("打开报表"), &TFrm_main::Btn_openClick);
    QAction* bSave = act("Btn_save", QStringLiteral("保存报表"), &TFrm_main::Btn_saveClick);
    QAction* bRepaint = act("Btn_repaint", QStringLiteral("刷新"), &TFrm_main::Btn_repaintClick);
    QAction* bView = act("Btn_view", QStringLiteral("预览"), &TFrm_main::Btn_viewClick);
    QAction* bPrint = act("Btn_print", QStringLiteral("打印"), &TFrm_main::Btn_printClick);
    QAction* bAddpage = act("Btn_addpage", QStringLiteral("新增一页"), &TFrm_main::Btn_addpageClick);
    QAction* bAdd = act("Btn_add", QStringLiteral("画一张新的表格"), nullptr, true);
    // Connected by hand because the handler needs the button's new state: pressing it calls
    // Btn_addClick(true), releasing it Btn_addClick(false).
    connect(bAdd, &QAction::triggered, this, [this](bool down) { Btn_addClick(down); });
    QAction* bAss = act("Btn_ass", QStringLiteral("合并所选单元格"), &TFrm_main::Btn_assClick);
    QAction* bSplite = act("Btn_splite", QStringLiteral("分割当前单元格"), &TFrm_main::Btn_spliteClick);
    QAction* bAddraw = act("Btn_addraw", QStringLiteral("增加一行"), &TFrm_main::Btn_addrawClick);
    QAction* bDelraw = act("Btn_delraw", QStringLiteral("删除当前行"), &TFrm_main::Btn_delrawClick);
    QAction* bAddcol = act("Btn_addcol", QStringLiteral("增加一列"), &TFrm_main::Btn_addcolClick);
    QAction* bDelcol = act("Btn_delcol", QStringLiteral("删除当前列"), &TFrm_main::Btn_delcolClick);
    QAction* bPage = act("Btn_page", QStringLiteral("设置页头页尾"), &TFrm_main::Btn_pageClick);
    QAction* bSetpage = act("Btn_setpage", QStringLiteral("报表页面设置"), &TFrm_main::Btn_setpageClick);
    // The order of this list is the order of the buttons on the toolbar.
    for (QAction* a : {bNew, bOpen, bSave, bRepaint, bView, bPrint, bAddpage, bAdd, bAss, bSplite, bAddraw, bDelraw,
                       bAddcol, bDelcol, bPage, bSetpage})
        tb2->addAction(a);
    // The older data-source scheme's buttons stay hidden; their dialogs only say so.
    QAction* bQuery = act("Btn_query", QStringLiteral("选择试验组号"), nullptr);
    connect(bQuery, &QAction::triggered, this, [this] { ShowLegacyDialog(this, QStringLiteral("Frm_query")); });
    QAction* bData = act("Btn_data", QStringLiteral("设定数据源"), nullptr);
    connect(bData, &QAction::triggered, this, [this] { ShowLegacyDialog(this, QStringLiteral("Frm_setdata")); });
    // Hiding the action rather than a button keeps it out of sight on whatever toolbar or menu it
    // is added to, so the addAction calls below show nothing.
    bQuery->setVisible(false);
    bData->setVisible(false);
    tb3->addAction(bQuery);
    tb3->addAction(bData);

    fontName_ = new QComboBox(this);
    fontName_->setObjectName(QStringLiteral("CB_fontname"));
    fontName_->setToolTip(QStringLiteral("选择字体"));
    fontName_->setEditable(true);
    QStringList fams = QFontDatabase::families();
    // The default font is offered even where the system does not list it; otherwise the box would
    // start with a name that the user could not pick again from the list.
    if (!fams.contains(QStringLiteral("宋体")))
        fams.prepend(QStringLiteral("宋体"));
    fontName_->addItems(fams);
    // On an editable box setCurrentText changes the edit text and leaves currentIndex at the first
    // entry. Read currentText(), as the handlers below do, not the index.
    fontName_->setCurrentText(QStringLiteral("宋体"));
    textSize_ = new QComboBox(this);
    textSize_->setObjectName(QStringLiteral("CB_textsize"));
    textSize_->setToolTip(QStringLiteral("设置字体大小"));
    textSize_->setEditable(true);
    // These sizes are suggestions; the box is editable, so a size such as 13 can be typed and has
    // to pass the check in the handler below.
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 18, 20, 22, 24, 28, 30, 32, 36, 40, 48, 56, 72})
        textSize_->addItem(QString::number(s));
    textSize_->setCurrentText(QStringLiteral("9"));
    tb3->addWidget(fontName_);
    tb3->addWidget(textSize_);
    // textActivated comes from the user's choice or Enter, not from setCurrentText, so code that
    // shows another cell's font in the box does not set off a text command.
    connect(fontName_, &QComboBox::textActivated, this, [this] {
        if (fontName_->currentText().trimmed().isEmpty()) {
            showMessage(QStringLiteral("字体名称不能为空，请重新输入！"));
            textSize_->setFocus();
            return;
        }
        applyTextCommand();
    });
    connect(textSize_, &QComboBox::textActivated, this, [this] {
        // The box takes any typed text, so it is checked before applyTextCommand runs. A refused
        // entry stays selected, and the next key typed replaces it.
        if (!isinteger(textSize_->currentText())) {
            showMessage(QStringLiteral("字体大小只能为整型，请重新输入！"));
            textSize_->setFocus();
            textSize_->lineEdit()->selectAll();
            return;
        }
        applyTextCommand();
    });
    // The first element spells out std::pair so that the type of the list can be deduced; the
    // shorter braces after it rely on that.
    for (auto [name, tip] : {std::pair{"Btn_bold", "粗体字"}, {"Btn_italic", "斜体字"}, {"Btn_Underline", "下划线字体"}}) {
        QAction* a = act(QString::fromLatin1(name), QString::fromUtf8(tip), &TFrm_main::applyTextCommand, true);
        tb3->addAction(a);
    }
    auto alignGroup = [&](std::initializer_list<std::pair<const char*, const char*>> items, int group) {
        // The code is the item's place in its group, counted from 1: Btn_left is 1, Btn_mid 2,
        // Btn_right 3. Reordering the items in a call below therefore changes the value passed to
        // setCaptionAlign.
        int code = 1;
        for (auto [name, tip] : items) {
            QAction* a = act(QString::fromLatin1(name), QString::fromUtf8(tip), nullptr, true);
            const QString n = QString::fromLatin1(name);
            // n, group and code are captured by value because the locals are gone when the button
            // is pressed. Btn_right ends in setCaptionAlign(3, -1) and Btn_btm in
            // setCaptionAlign(-1, 3), with -1 in the place of the other direction.
            connect(a, &QAction::triggered, this, [this, n, group, code] {
                const QStringList names = group == 1 ? QStringList{"Btn_left", "Btn_mid", "Btn_right"}
                                                     : QStringList{"Btn_top", "Btn_mid1", "Btn_btm"};
                // Qt has already toggled the pressed button, so pressing the active one would
                // release it. Setting the three states again leaves exactly the pressed one down.
                // setChecked does not emit triggered, so this handler is not entered again.
                for (const QString& o : names)
                    actions_[o]->setChecked(o == n);
                applyTextCommand();
                if (group == 1)
                    setCaptionAlign(code, -1);
                else if (code != 2)
                    setCaptionAlign(-1, code);
            });
            tb3->addAction(a);
            ++code;
        }
    };
    alignGroup({{"Btn_left", "当前单元格字体靠左显示"}, {"Btn_mid", "当前单元格字体中间显示"}, {"Btn_right", "当前单元格字体靠右显示"}}, 1);
    alignGroup({{"Btn_top", "当前单元格字体靠上显示"}, {"Btn_mid1", "当前单元格字体中间显示"}, {"Btn_btm", "当前单元格字体靠下显示"}}, 2);
    // The starting choice of each group; as setChecked emits no triggered, no text command runs
    // while the window is being built.
    actions_["Btn_left"]->setChecked(true);
    actions_["Btn_top"]->setChecked(true);
    // The border toggles show a cell whose toggled side is drawn dashed.
    auto borderIcon = [](Border side) {
        QPixmap pm(16, 16);
        // A new QPixmap holds undefined pixels until it is filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // lines and sides run in parallel, so an entry moved in one must move in the other. For
        // Border::Top the match is at index 2: the line from (2,2) to (13,2) is drawn red, dotted
        // and 2 wide, the other three black, solid and 1 wide.
        const QLine lines[] = {{2, 2, 2, 13}, {13, 2, 13, 13}, {2, 2, 13, 2}, {2, 13, 13, 13}};
        const Border sides[] = {Border::Left, Border::Right, Border::Top, Border::Bottom};
        for (int i = 0; i < 4; ++i) {
            p.setPen(QPen(sides[i] == side ? QColor(200, 0, 0) : Qt::black, sides[i] == side ? 2 : 1,
                          sides[i] == side ? Qt::DotLine : Qt::SolidLine));
            p.drawLine(lines[i]);
        }
        return QIcon(pm);
    };
    for (auto [name, side, text] : {std::tuple{"Btn_decleft", Border::Left, "左框线"},
                                    {"Btn_decright", Border::Right, "右框线"},
                                    {"Btn_dectop", Border::Top, "上框线"},
                                    {"Btn_decbottom", Border::Bottom, "下框线"}}) {
        QAction* a = act(QString::fromLatin1(name), QString::fromUtf8(text), nullptr);
        a->setIcon(borderIcon(side));
        // One handler serves the four buttons; each connection keeps its own copy of side.
        connect(a, &QAction::triggered, this, [this, side] { Btn_decClick(side); });
        tb3->addAction(a);
    }

    // Menus.
    QMenuBar* mb = menuBar();
    mb->setObjectName(QStringLiteral("mm"));
    QMenu* file = mb->addMenu(QStringLiteral(" 文 件 "));
    auto menuItem = [&](QMenu* menu, const char* name, const QString& text, QAction* like) {
        QAction* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        // The tool button's action is the context object, so the connection ends with it and the
        // captured pointer is not used after its deletion.
        connect(a, &QAction::triggered, like, [like] {
            if (like->isCheckable())
                like->setChecked(true);
            like->trigger();
            if (like->isCheckable())
                like->setChecked(true);
        });
        menu->addAction(a);
        return a;
    };
    menuItem(file, "MM_new", QStringLiteral("新建报表"), bNew);
    menuItem(file, "MM_open", QStringLiteral("打开报表"), bOpen);
    menuItem(file, "MM_save", QStringLiteral("保存报表"), bSave);
    menuItem(file, "MM_preview", QStringLiteral("预览"), bView);
    menuItem(file, "MM_print", QStringLiteral("打印"), bPrint);
    QAction* exit = file->addAction(QStringLiteral("退出"));
    exit->setObjectName(QStringLiteral("MM_exit"));
    // close() goes through the window's closeEvent, which can still refuse, so leaving by the menu
    // behaves like closing the window by its frame.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* table = mb->addMenu(QStringLiteral(" 表 格 "));
    // The menu's "新建表格" presses the toggle first, so it always opens the dialog.
    QAction* mmAdd = new QAction(QStringLiteral("新建表格"), this);
    mmAdd->setObjectName(QStringLiteral("MM_add"));
    connect(mmAdd, &QAction::triggered, this, [this, bAdd] {
        // setChecked does not emit triggered, so Btn_addClick is called directly and runs once.
        // Triggering bAdd instead would toggle it, and a button already down would send false.
        bAdd->setChecked(true);
        Btn_addClick(true);
    });
    table->addAction(mmAdd);
    menuItem(table, "MM_addpage", QStringLiteral("新增一页"), bAddpage);
    menuItem(table, "MM_ass", QStringLiteral("合并单元格"), bAss);
    menuItem(table, "MM_splite", QStringLiteral("分割单元格"), bSplite);
    menuItem(table, "MM_addraw", QStringLiteral("增加一行"), bAddraw);
    menuItem(table, "MM_delraw", QStringLiteral("删除当前行"), bDelraw);
    menuItem(table, "MM_addcol", QStringLiteral("增加一列"), bAddcol);
    menuItem(table, "MM_delcol", QStringLiteral("删除当前列"), bDelcol);
    menuItem(table, "MM_repaint", QStringLiteral("刷新"), bRepaint);
    QMenu* view = mb->addMenu(QStringLiteral(" 视 图  "));
    view->addAction(QStringLiteral("报表列表"))->setObjectName(QStringLiteral("MM_rptview"));
    view->addAction(QStringLiteral("报表 1 "))->setObjectName(QStringLiteral("N110"));
    QMenu* about = mb->addMenu(QStringLiteral(" 关 于"));
    QAction* n3 = about->menuAction();
    n3->setObjectName(QStringLiteral("N3"));
    QAction* info = about->addAction(QStringLiteral(" 关 于"));
    info->setObjectName(QStringLiteral("N3_info"));
    connect(info, &QAction::triggered, this, [this] { ShowAboutBox(this); });

    // Pop-up menus.
    pmCell_ = new QMenu(this);
    pmCell_->setObjectName(QStringLiteral("PM_celFuc"));
    // N_popupClick receives nothing but the object name, so a name changed here has to be changed
    // there too. The action is returned for callers that go on working with it.
    auto popup = [&](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        const QString n = QString::fromLatin1(name);
        connect(a, &QAction::triggered, this, [this, n] { N_popupClick(n); });
        return a;
    };
    popup(pmCell_, "N_splite", QStringLiteral("分割单元格"));
    pmCell_->addSeparator();
    popup(pmCell_, "N_addraw", QStringLiteral("新增一行"));
    popup(pmCell_, "N_insert", QStringLiteral("当前插入一行"));
    popup(pmCell_, "N_delraw", QStringLiteral("删除当前行"));
    pmCell_->addSeparator();
    popup(pmCell_, "N_addcol", QStringLiteral("新增一列"));
    popup(pmCell_, "N_delcol", QStringLiteral("删除当前列"));
    pmCell_->addSeparator();
    popup(pmCell_, "N11", QStringLiteral("删除标题"))->setToolTip(QStringLiteral("删除当前单元格的标题"));
    pmCell_->addSeparator();
    popup(pmCell_, "NChart", QStringLiteral("加载图表"));
    popup(pmCell_, "N8", QStringLiteral("设置图表参数"));
    pmPage_ = new QMenu(this);
    pmPage_->setObjectName(QStringLiteral("PM_page"));
    popup(pmPage_, "N6", QStringLiteral("新增一页"));
    QAction* dellast = popup(pmPage_, "Btn_dellast", QStringLiteral("删除最后页"));
    // popup does not enter its actions in actions_, so this one is added by hand to be found by
    // name like the tool buttons.
    actions_.insert(QStringLiteral("Btn_dellast"), dellast);
    // The page count is read each time the menu opens: with one page the entry is greyed, with two
    // it is enabled. Between openings the state may be out of date.
    connect(pmPage_, &QMenu::aboutToShow, this, [this, dellast] { dellast->setEnabled(PageCount(m_) > 1); });

    // Left: the data-field tree; the rest: the pages.
    auto* central = new QWidget(this);
    auto* lay = new QHBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* panel1 = new QWidget(central);
    panel1->setObjectName(QStringLiteral("Panel1"));
    // The tree keeps this width when the window is resized; the stretch factor of 1 given to scr_
    // below hands the remaining width to the pages.
    panel1->setFixedWidth(251);
    auto* pl = new QHBoxLayout(panel1);
    pl->setContentsMargins(0, 0, 0, 0);
    tree_ = new FieldTree(panel1);
    tree_->setObjectName(QStringLiteral("Tv_main"));
    tree_->setHeaderHidden(true);
    tree_->setIndentation(27);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pl->addWidget(tree_);
    lay->addWidget(panel1);
    scr_ = new QScrollArea(central);
    scr_->setObjectName(QStringLiteral("scr"));
    // Created without a parent because setWidget below makes it a child of the scroll area, which
    // then owns it.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("scrContent"));
    // Grey around the white pages.
    QPalette grey = content_->palette();
    grey.setColor(QPalette::Window, QColor(160, 160, 160));
    content_->setPalette(grey);
    // setWidget also switches on the widget's automatic background fill, which makes the grey
    // visible. widgetResizable is left off, so content_ keeps its own size and has to be resized
    // when the pages need more room.
    scr_->setWidget(content_);
    lay->addWidget(scr_, 1);
    setCentralWidget(central);
    // As a child of content_ the editor is placed in the coordinates of the page area and scrolls
    // along with it.
    ed_ = new QPlainTextEdit(content_);
    ed_->setObjectName(QStringLiteral("ed"));
    ed_->setFrameShape(QFrame::NoFrame);
    ed_->hide();
    // The window's eventFilter sees the editor's events before the editor does and can hold them
    // back.
    ed_->installEventFilter(this);
    m1_ = new QPlainTextEdit(this);
    m1_->setObjectName(QStringLiteral("m1"));
    m1_->hide();

    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("s1"));
    const int widths[4] = {150, 150, 500, 300};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(sb);
        // The object names count from 1 while the array counts from 0: panels_[3] is s1_4.
        panels_[i]->setObjectName(QStringLiteral("s1_%1").arg(i + 1));
        panels_[i]->setMinimumWidth(widths[i]);
        if (i == 1 || i == 3)
            panels_[i]->setAlignment(Qt::AlignCenter);
        // Labels added with addWidget are covered while the bar shows a temporary message;
        // addPermanentWidget would keep them in view.
        sb->addWidget(panels_[i]);
    }
    sb->installEventFilter(this);
    stopTimer_ = new QTimer(this);
    // Each start gives one timeout 3 seconds later, which empties status text 4. Starting it again
    // while it runs begins the 3 seconds anew, so a newer text is not cut short by an older start.
    stopTimer_->setSingleShot(true);
    stopTimer_->setInterval(3000);
    connect(stopTimer_, &QTimer::timeout, this, [this] { setStatus(4, QString()); });
}

} // namespace rpt
