// TFrm_preview: the filled report page by page at a chosen zoom, printing of all
// pages as one job, the first page saved as a bitmap and, for test records, the
// all-samples chart with its pictures.
#pragma once

#include <memory>
#include <vector>
#include <QDialog>
#include <QImage>

#include "report/render/page_renderer.h"
#include "report/startup.h"

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QStatusBar;
class QToolButton;

namespace rpt {

class ReportCharts;

// The file and printer dialogs of the preview (tests script them).
class PreviewDialogs {
public:
    virtual ~PreviewDialogs() = default;
    // The chosen file name; empty and `cancelled` false for an empty confirmed name.
    virtual QString SaveBitmapName(QWidget* owner, const QString& folder, bool* cancelled) = 0;
    // The printer set-up: lists the machine's printer queues; true when confirmed.
    virtual bool PrinterSetup(QWidget* owner, QPrinter& printer) = 0;
};

class WidgetPreviewDialogs : public PreviewDialogs {
public:
    QString SaveBitmapName(QWidget* owner, const QString& folder, bool* cancelled) override;
    bool PrinterSetup(QWidget* owner, QPrinter& printer) override;
};

class TFrm_preview : public QDialog {
    Q_OBJECT
public:
    TFrm_preview(ReportModel& model, ReportCharts& charts, ReportStatus& status, const StartupState& start,
                 PreviewDialogs& dialogs, QWidget* parent = nullptr);
    ~TFrm_preview() override;

    // Redraws one page image at the current zoom.
    void imgrefresh(const QString& page);
    double previewZoom() const { return zoom_; }
    int previewPage() const { return page_; }
    QString panelText(int index) const; // 0-based status panel
    // A page as drawn at the current zoom (drawn now when it is out of view).
    const QImage& pageImage(int index);
    QPrinter& printer() { return *printer_; }

    void CB_sizeChange();
    void Btn_prevClick();
    void Btn_nextClick();
    void ToolButton2Click();
    void Btn_setprintClick();
    void Btn_printClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormShow();
    void wheel(int delta);
    void showPageNumber();
    int pageCount() const { return int(pages_.size()); }
    int pageTop(int number) const; // top of a page image at the current zoom
    // Draws the pages in view and frees the pictures of those far from it.
    void drawVisible();

    ReportModel& m_;
    ReportCharts& charts_;
    ReportStatus& status_;
    StartupState start_;
    PreviewDialogs& dialogs_;
    std::unique_ptr<QPrinter> printer_;
    double zoom_ = 1.0;
    int page_ = 1;
    bool shown_ = false;

    QComboBox* CB_size = nullptr;
    QToolButton *Btn_prev = nullptr, *Btn_next = nullptr, *ToolButton2 = nullptr, *Btn_setprint = nullptr,
                *Btn_print = nullptr, *Btn_exit = nullptr;
    QScrollArea* scr = nullptr;
    QWidget* content_ = nullptr;
    QLabel* lb = nullptr;
    QStatusBar* s1 = nullptr;
    std::vector<QLabel*> panels_;
    std::vector<QLabel*> pages_;
    std::vector<QImage> images_;
    std::vector<bool> drawn_; // the page's picture shows it at the current zoom
    // Made at the first redraw: the print copies stay as they are while the window is open.
    std::unique_ptr<PageContents> contents_;
    bool resetsFonts_ = false;
};

} // namespace rpt
