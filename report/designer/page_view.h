// The controls laid out in the designer's scroll box: the page image (tables drawn
// from the model, margin marks, selection marks, the logo, the rubber band and the
// line being dragged), caption and data labels, the chart frame, cell pictures and
// head labels. They hand their mouse and drop events to the designer window.
#pragma once

#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

#include "report/model.h"

namespace rpt {

class TFrm_main;

// The MIME type of a field dragged from the data-field tree: its display name.
inline const QString kFieldMime = QStringLiteral("application/x-xovreport-field");

// Draws the tables of one page: each shared edge once (the left and top edge of
// every cell, the right and bottom edge only on the table's own edge), hidden edges
// left out.
void paintGridLines(QPainter& p, const QList<Fcell>& cells, const ReportModel& m);
// The four L-shaped margin marks of a page.
void paintMarginMarks(QPainter& p, const PageSize& s);

class PageView : public QWidget {
    Q_OBJECT
public:
    PageView(TFrm_main* owner, const QString& name, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    TFrm_main* owner_;
};

// A caption (lb_…) or data label (LD_…).
class DesignLabel : public QLabel {
    Q_OBJECT
public:
    DesignLabel(TFrm_main* owner, const QString& name, bool data, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    TFrm_main* owner_;
};

// A head label (hd_m_n, hd_s_n, rr_m_n): a click selects it for the text commands.
class HeadLabel : public QLabel {
    Q_OBJECT
public:
    HeadLabel(TFrm_main* owner, const QString& name, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    TFrm_main* owner_;
};

// The report's chart in the designer: a frame with its axis titles, ranges and the
// sample curve. The chart itself is drawn by the page renderer when printing.
class ChartBox : public QWidget {
    Q_OBJECT
public:
    ChartBox(TFrm_main* owner, const QString& name, QWidget* parent);
    void setEntry(const QStringList& fields) { fields_ = fields; update(); }
    const QStringList& entry() const { return fields_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TFrm_main* owner_;
    QStringList fields_;
};

// A cell picture.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    PictureBox(TFrm_main* owner, const QString& name, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    TFrm_main* owner_;
};

// The data-field tree: leaves are dragged onto cells as kFieldMime.
class FieldTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit FieldTree(QWidget* parent);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

} // namespace rpt
