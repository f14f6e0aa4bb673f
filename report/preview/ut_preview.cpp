// The preview and print window.
#include "report/preview/ut_preview.h"

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QWheelEvent>
#include <qcustomplot.h>

#include "main/core/prompt.h"
#include "report/page_flow.h"
#include "report/preview/sample_chart.h"
#include "report/print/print_job.h"
#include "report/render/page_image.h"
#include "report/render/report_charts.h"
#include "report/report_error.h"

namespace rpt {

namespace {

const QString kHint = QStringLiteral("提示");
// Pixels scrolled for one wheel event, whatever the size of its delta and whatever the zoom.
const int kWheelStep = 30;
// Pages on either side of the view that keep their pictures: scrolling a page or two
// draws nothing, and a report of hundreds of pages holds the memory of a few.
const int kKeptPages = 3;

QToolButton* Tool(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    // The parent owns the button, so no caller deletes it.
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

// Three results are possible: cancelled is true and the name empty, cancelled is false and the
// name empty, or a full file name. A chosen folder counts as an empty name.
QString WidgetPreviewDialogs::SaveBitmapName(QWidget* owner, const QString& folder, bool* cancelled)
{
    QFileDialog d(owner, QString(), folder, QStringLiteral("*.bmp"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Switching the "don't confirm" option off makes the dialog ask before an existing file is
    // overwritten.
    d.setOption(QFileDialog::DontConfirmOverwrite, false);
    *cancelled = d.exec() != QDialog::Accepted;
    if (*cancelled || d.selectedFiles().isEmpty())
        return QString();
    const QString f = d.selectedFiles().value(0);
    return QFileInfo(f).isDir() ? QString() : f;
}

// The dialog writes the confirmed choices into the printer passed in; nothing is printed here.
bool WidgetPreviewDialogs::PrinterSetup(QWidget* owner, QPrinter& printer)
{
    QPrintDialog d(&printer, owner);
    return d.exec() == QDialog::Accepted;
}

// Model, charts, status and dialogs are held by reference and must outlive the window; the
// start-up state is copied. The constructor only lays out empty page labels. The chart is built
// and the pages are drawn at the first show.
TFrm_preview::TFrm_preview(ReportModel& model, ReportCharts& charts, ReportStatus& status,
                           const StartupState& start, PreviewDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_(model), charts_(charts), status_(status), start_(start), dialogs_(dialogs),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("Frm_preview"));
    setModal(true);
    setWindowTitle(QStringLiteral("  预览报表"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new QHBoxLayout;
    CB_size = new QComboBox(this);
    CB_size->setObjectName(QStringLiteral("CB_size"));
    CB_size->setToolTip(QStringLiteral("改变报表预览尺寸"));
    CB_size->addItems({"10%", "25%", "50%", "75%", "90%", "100%", "120%", "150%", "180%", "200%"});
    // Chosen before the signal is connected further down, so it starts no drawing while the window
    // is still being built.
    CB_size->setCurrentText(QStringLiteral("100%"));
    Btn_prev = Tool(this, "Btn_prev", QStringLiteral("前一页"), QStringLiteral("前一页"));
    Btn_next = Tool(this, "Btn_next", QStringLiteral("后一页"), QStringLiteral("后一页"));
    ToolButton2 = Tool(this, "ToolButton2", QStringLiteral("保存图片"), QString());
    Btn_setprint = Tool(this, "Btn_setprint", QStringLiteral("打印设置"), QStringLiteral("打印设置"));
    Btn_print = Tool(this, "Btn_print", QStringLiteral("打印"), QStringLiteral("打印"));
    Btn_exit = Tool(this, "Btn_exit", QStringLiteral("退出"), QString());
    bar->addWidget(CB_size);
    for (QToolButton* b : {Btn_prev, Btn_next, ToolButton2, Btn_setprint, Btn_print, Btn_exit})
        bar->addWidget(b);
    bar->addStretch();
    root->addLayout(bar);

    scr = new QScrollArea(this);
    scr->setObjectName(QStringLiteral("scr"));
    scr->setBackgroundRole(QPalette::Highlight);
    // The content keeps the size CB_sizeChange gives it, and the scroll range follows from that
    // size.
    scr->setWidgetResizable(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    scr->setWidget(content_);
    // Wheel and resize events go to the viewport, not to the dialog, so they are caught there in
    // eventFilter.
    scr->viewport()->installEventFilter(this);
    root->addWidget(scr, 1);

    // Never shown: imgrefresh puts text into it to measure how large the text is in a given font.
    lb = new QLabel(this);
    lb->setObjectName(QStringLiteral("lb"));
    lb->hide();

    s1 = new QStatusBar(this);
    s1->setObjectName(QStringLiteral("s1"));
    s1->setSizeGripEnabled(false);
    // Panel 0 shows the page number and panel 1 the text about rows left out.
    for (int w : {100, 200, 200, 200}) {
        auto* l = new QLabel(s1);
        l->setMinimumWidth(w);
        s1->addWidget(l);
        panels_.push_back(l);
    }
    panels_[0]->setAlignment(Qt::AlignCenter);
    root->addWidget(s1);

    // FormCreate
    page_ = 1;
    zoom_ = 1.0;
    const EntryList& pages = m_.printPages();
    // pages_, images_ and drawn_ grow together and share one index, page number minus 1. The
    // label's object name is the page name by which imgrefresh finds it.
    for (int i = 0; i < pages.size(); ++i) {
        auto* img = new QLabel(content_);
        img->setObjectName(pages.name(i).trimmed());
        // The first two fields of the page's entry are its width and height, used as they are
        // because the zoom is still 1.
        const QStringList f = splitStr(pages.value(i));
        img->setGeometry(kPageGap, pageTop(i + 1), f.value(0).toInt(), f.value(1).toInt());
        pages_.push_back(img);
        images_.emplace_back();
        drawn_.push_back(false);
    }
    showPageNumber();

    connect(CB_size, &QComboBox::currentTextChanged, this, [this] { CB_sizeChange(); });
    // Pages are drawn as they scroll into view, so each move of the bar, by hand or by code, goes
    // through drawVisible.
    connect(scr->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { drawVisible(); });
    connect(Btn_prev, &QToolButton::clicked, this, [this] { Btn_prevClick(); });
    connect(Btn_next, &QToolButton::clicked, this, [this] { Btn_nextClick(); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    connect(Btn_setprint, &QToolButton::clicked, this, [this] { Btn_setprintClick(); });
    connect(Btn_print, &QToolButton::clicked, this, [this] { Btn_printClick(); });
    connect(Btn_exit, &QToolButton::clicked, this, [this] { close(); });
}

// Defined here, where QPrinter is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
TFrm_preview::~TFrm_preview() = default;

// The index is not checked and must be 0 to 3.
QString TFrm_preview::panelText(int index) const
{
    return panels_[size_t(index)]->text();
}

int TFrm_preview::pageTop(int number) const
{
    // Page numbers count from 1, and the gap is scaled with the pages. With a height of 1000, a
    // gap of 20 and a zoom of 0.5, page 3 starts at (2 * 1020 + 20) * 0.5 = 1030.
    return int(((number - 1) * (m_.pagesize.height + kPageGap) + kPageGap) * zoom_);
}

void TFrm_preview::showPageNumber()
{
    panels_[0]->setText(QStringLiteral("%1 / %2").arg(page_).arg(pageCount()));
}

void TFrm_preview::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A dialog gets a show event each time it is shown again; the set-up and its messages belong
    // to the first one only.
    if (shown_)
        return;
    shown_ = true;
    // The preview takes the work area: maximised by the window manager, whose frame
    // then stays on the screen too; without one, it is placed over the work area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    // FormShow comes first because it builds the chart that the pages painted by CB_sizeChange may
    // contain.
    FormShow();
    CB_sizeChange();
}

void TFrm_preview::FormShow()
{
    // Rows the pages could not take are said before anything else: the report shown
    // is not the whole group.
    const QString unplaced = UnplacedText(m_, start_.settings.PrintType > 0);
    if (!unplaced.isEmpty()) {
        panels_[1]->setText(unplaced);
        Prompt()->SetTitleStr(kHint, unplaced, 1);
    }
    // Only test records, PrintType 0, have the all-samples chart.
    if (start_.settings.PrintType == 0) {
        const SampleChartResult r = BuildSampleChart(m_, charts_, start_);
        if (!r.pictureError.isEmpty())
            Prompt()->SetTitleStr(kHint, r.pictureError, 1);
        if (!r.error.isEmpty()) {
            // The chart could not be built: the window opens without its caption.
            Prompt()->SetTitleStr(kHint, r.error, 1);
            return;
        }
    }
    setWindowTitle(QStringLiteral("  预览报表  ———— [ 当前模板： ") + start_.settings.templateName.trimmed() +
                   QStringLiteral(" ]"));
}

// Changing the zoom returns to page 1, lays all pages out anew and draws only those in view.
void TFrm_preview::CB_sizeChange()
{
    if (pages_.empty())
        return;
    scr->verticalScrollBar()->setValue(0);
    page_ = 1;
    showPageNumber();
    // Takes the text before the percent sign: "150%" gives 1.5.
    zoom_ = CB_size->currentText().section(u'%', 0, 0).toDouble() / 100.0;
    const int width = Scaled(zoom_, m_.pagesize.width), height = Scaled(zoom_, m_.pagesize.height);
    for (int i = 0; i < pageCount(); ++i) {
        pages_[size_t(i)]->setGeometry(kPageGap, pageTop(i + 1), width, height);
        // The picture is of the old zoom. It stays on its label until the page comes into view and
        // is drawn again, or lies far enough away to be freed.
        drawn_[size_t(i)] = false;
    }
    // The content ends one gap below the last page; this height sets how far the view can scroll.
    content_->resize(kPageGap * 2 + width, pageTop(pageCount()) + height + kPageGap);
    drawVisible();
}

void TFrm_preview::drawVisible()
{
    if (pages_.empty())
        return;
    const int top = scr->verticalScrollBar()->value(), bottom = top + scr->viewport()->height();
    const int height = Scaled(zoom_, m_.pagesize.height);
    // At least one pixel, so the margin of kept pages never shrinks to nothing.
    const double step = std::max(1.0, (m_.pagesize.height + kPageGap) * zoom_);
    for (int i = 0; i < pageCount(); ++i) {
        const int y = pageTop(i + 1);
        const bool inView = y < bottom && y + height > top;
        // With a step of 1000 and a view from 5000 to 5800, pages that reach into 2000 to 8800
        // keep their pictures.
        const bool near = y < bottom + kKeptPages * step && y + height > top - kKeptPages * step;
        if (inView && !drawn_[size_t(i)])
            imgrefresh(pages_[size_t(i)]->objectName());
        else if (!near && !images_[size_t(i)].isNull()) {
            // Image and pixmap both hold the picture, so both are released; the cleared flag has
            // the page drawn again when it returns to view.
            images_[size_t(i)] = QImage();
            pages_[size_t(i)]->setPixmap(QPixmap());
            drawn_[size_t(i)] = false;
        }
    }
}

// The index counts from 0 and must be a valid page. The reference points into images_, where a
// later scroll or zoom can replace or empty the picture, so a caller that needs it longer has to
// copy it.
const QImage& TFrm_preview::pageImage(int index)
{
    if (!drawn_[size_t(index)])
        imgrefresh(pages_[size_t(index)]->objectName());
    return images_[size_t(index)];
}

// Finds the page by name, ignoring case and outer spaces, and paints it into its image and label
// even when it was already drawn. An unknown name does nothing.
void TFrm_preview::imgrefresh(const QString& page)
{
    int at = -1;
    for (int i = 0; i < pageCount(); ++i)
        if (pages_[size_t(i)]->objectName().compare(page.trimmed(), Qt::CaseInsensitive) == 0)
            at = i;
    if (at < 0)
        return;
    if (!contents_) {
        // Built once and used for every page. The renderer gets a plain pointer to it, so it stays
        // owned by the window.
        contents_ = std::make_unique<PageContents>(m_, m_.prt_cellslist, m_.prt_lbs_list, m_.prt_lb_datas,
                                                   m_.printHeads());
        resetsFonts_ = std::any_of(m_.prt_lb_datas.lines().begin(), m_.prt_lb_datas.lines().end(),
                                   [](const QString& l) { return l.contains(QLatin1String("21")); });
    }
    // The test looks for the characters "21" anywhere in a line of the label data, so "1210"
    // counts too. One such line is enough to have the charts reset before each page drawn.
    if (resetsFonts_)
        charts_.ResetChart(m_.prt_chartslist);
    QImage& img = images_[size_t(at)];
    preparePageImage(img, m_.pagesize, zoom_);
    {
        // The block ends the painter before the image is turned into a pixmap below.
        QCPPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        PageRenderer r(m_, &charts_, status_, [this](const QFont& f, const QString& t) {
            lb->setFont(f);
            lb->setText(t);
            lb->adjustSize();
            return lb->size();
        });
        r.setContents(contents_.get());
        try {
            // Borders, contents and heads share one painter, so a later step paints over an
            // earlier one. When a step throws, the following ones are skipped and the page keeps
            // what was painted so far.
            r.drawCellBorders(p, page, zoom_, m_.prt_cellslist);
            r.drawCellContents(p, page, m_.prt_cellslist, kScreen, ChartRatios{}, zoom_, m_.prt_lb_datas,
                               m_.prt_chartslist, m_.prt_lbs_list);
            r.drawPageHeads(p, page, kScreen, zoom_, m_.pagesize);
        } catch (const ReportError& e) {
            Prompt()->SetTitleStr(kHint, e.text(), 1);
        }
    }
    pages_[size_t(at)]->setPixmap(QPixmap::fromImage(img));
    // Set after a failed drawing as well; otherwise the same message would come up again at every
    // scroll while the page is in view.
    drawn_[size_t(at)] = true;
}

void TFrm_preview::Btn_nextClick()
{
    if (page_ >= pageCount())
        return;
    QScrollBar* v = scr->verticalScrollBar();
    // Moves by one page step from the current position, so an offset within the page is kept. The
    // scroll bar limits the value at its end, and its signal draws the new page.
    v->setValue(v->value() + int((m_.pagesize.height + kPageGap) * zoom_));
    ++page_;
    showPageNumber();
}

void TFrm_preview::Btn_prevClick()
{
    QScrollBar* v = scr->verticalScrollBar();
    // On page 1 the button still brings the view back to the top of the page.
    if (page_ < 2) {
        v->setValue(0);
        return;
    }
    v->setValue(v->value() - int((m_.pagesize.height + kPageGap) * zoom_));
    --page_;
    showPageNumber();
}

// A negative delta scrolls down, any other up. The page number is then worked out from the
// position: with a step of 1020, a value of 2100 gives int(2.05) + 1 = page 3, at most the last
// page.
void TFrm_preview::wheel(int delta)
{
    QScrollBar* v = scr->verticalScrollBar();
    v->setValue(std::max(0, v->value() + (delta < 0 ? kWheelStep : -kWheelStep)));
    const double step = (m_.pagesize.height + kPageGap) * zoom_;
    page_ = step > 0 ? std::min(pageCount(), int(v->value() / step) + 1) : 1;
    showPageNumber();
}

bool TFrm_preview::eventFilter(QObject* o, QEvent* e)
{
    // A taller view can uncover pages not drawn yet. The event is then passed on, so the scroll
    // area handles its resize as usual.
    if (o == scr->viewport() && e->type() == QEvent::Resize)
        drawVisible();
    if (o == scr->viewport() && e->type() == QEvent::Wheel) {
        const int dy = static_cast<QWheelEvent*>(e)->angleDelta().y();
        if (dy != 0)
            wheel(dy);
        // Swallowed, also for a purely sideways turn, so the scroll area does not scroll a second
        // time by its own step.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Saves the first page only, at the current zoom, whichever page is in view. The charts are reset
// after a cancel as well as after a save.
void TFrm_preview::ToolButton2Click()
{
    bool cancelled = false;
    QString name = dialogs_.SaveBitmapName(this, start_.programFolder, &cancelled);
    if (cancelled) {
        charts_.ResetChart(m_.prt_chartslist);
        return;
    }
    if (name.trimmed().isEmpty())
        return;
    // The extension goes on when the file name itself has none; a dot in a folder
    // name does not count.
    if (!QFileInfo(name).fileName().contains(u'.'))
        name += QStringLiteral(".bmp");
    // pageImage draws page 1 first if its picture was freed or belongs to another zoom.
    if (!images_.empty() && !pageImage(0).save(name, "BMP"))
        Prompt()->SetTitleStr(kHint, QStringLiteral("无法保存图片：") + name, 1);
    charts_.ResetChart(m_.prt_chartslist);
}

void TFrm_preview::Btn_setprintClick()
{
    // The answer is not needed: the choices live in printer_, and printing starts only with
    // Btn_printClick.
    dialogs_.PrinterSetup(this, *printer_);
}

void TFrm_preview::Btn_printClick()
{
    if (pages_.empty())
        return;
    // Prints from the model, not from the preview's pictures, so neither the zoom nor freed pages
    // matter. The ratios are read anew for each job.
    PrintOnPrinter(m_, charts_, status_, *printer_, ReadPrintRatios(start_.programFolder));
}

void TFrm_preview::closeEvent(QCloseEvent* e)
{
    // The zoom comes back to 100 % for the next opening. The pages are not drawn again
    // at it: the window goes now (and with it, at the preview start, the program),
    // and a long report would hold the program up drawing pages nobody sees.
    CB_size->blockSignals(true);
    CB_size->setCurrentText(QStringLiteral("100%"));
    CB_size->blockSignals(false);
    // With the signal blocked CB_sizeChange does not run, so zoom and page are set back by hand to
    // match the box.
    zoom_ = 1.0;
    page_ = 1;
    e->accept();
}

} // namespace rpt
