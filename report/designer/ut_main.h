// TFrm_main: the report designer. It shows the report's pages with their tables,
// caption and data labels, the chart, pictures and head texts, and runs the design
// commands of its toolbars, menus and pop-up menus on the report model. Controls are
// kept in a registry by model key (without regard to case).
#pragma once

#include <memory>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>

#include "report/designer/design_ops.h"
#include "report/designer/designer_hooks.h"
#include "report/model.h"
#include "report/startup.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QTreeWidget;
class QTimer;

namespace rpt {

class PageView;

class TFrm_main : public QMainWindow {
    Q_OBJECT
public:
    TFrm_main(ReportModel& model, StartupState start, DesignerHooks& hooks, QWidget* parent = nullptr);
    ~TFrm_main() override;

    // The start path of the design mode: page 1, the field tree and LastModule.
    void FormShowStart();

    ReportModel& model() { return m_; }
    const StartupState& start() const { return start_; }
    int statusCode() const { return statusCode_; }
    int editMode() const { return editMode_; }
    QString statusText(int panel) const; // panels 1 … 4

    // Controls by model key, without regard to case (nullptr when absent).
    QWidget* control(const QString& name) const;
    PageView* page(const QString& name) const;
    QWidget* content() const { return content_; }
    QPoint pageOrigin(const QString& pageName) const;

    // Commands (toolbar and menus call these).
    void Btn_newClick();
    void Btn_openClick();
    void Btn_saveClick();
    void Btn_viewClick();
    void Btn_printClick();
    void Btn_addpageClick();
    void Btn_dellastClick();
    void Btn_repaintClick();
    void Btn_addClick(bool down);
    void Btn_assClick();
    void Btn_spliteClick();
    void Btn_addrawClick();
    void Btn_delrawClick();
    void Btn_delcolClick();
    void Btn_addcolClick();
    void Btn_decClick(Border side);
    void Btn_pageClick();
    void Btn_setpageClick();
    void N11Click();
    void NChartClick();
    void N8Click();
    void N_popupClick(const QString& which);

    // Mouse editing (page images, labels, charts, head labels).
    void imgMouseDown(PageView* img, Qt::MouseButton button, QPoint p);
    void imgMouseMove(PageView* img, QPoint p);
    void imgMouseUp(PageView* img, QPoint p);
    void imgDblClick(PageView* img, QPoint p);
    void imgDragDrop(PageView* img, QPoint p, const QString& field);
    void labelMouseDown(QWidget* label, Qt::MouseButton button, QPoint globalPos);
    void labelMouseMove(QWidget* label, QPoint globalPos);
    void labelMouseUp(QWidget* label);
    void labelDblClick(QWidget* label, QPoint globalPos);
    void labelDragDrop(QWidget* label, const QString& field);
    void chartclick(QWidget* chart);
    void chartmouseup(QWidget* chart, QPoint globalPos);
    void hLBClick(QWidget* label);
    void img1onclick(QWidget* picture);

    // The in-place editor.
    QPlainTextEdit* editor() const { return ed_; }
    bool editing() const { return editing_; }
    void edExit();

    // Drawing state read by the page images.
    QList<Fcell> pageCells(const QString& pageName);
    bool isSelected(const Fcell& c) const;
    QRect rubberBand(const QString& pageName) const;
    QLine dragLine(const QString& pageName) const;
    // A picture file loaded once; a null pixmap (reported once) when it cannot be read.
    QPixmap picture(const QString& path);

    // Head labels (also used by the header dialog).
    void createHeadLabel(const QString& pageName, const QString& kind, const QString& text, const QString& font,
                         int left, int top, int size, bool bold, bool italic, bool underline, int h, int v,
                         int style);
    void setHeadText(const QString& key, const QString& text, int kind, int style);
    void layoutHeadLabels();
    void removeHeads(const QString& kind);
    void refreshAll(); // the pages drawn again from the lists
    void setCtColor(bool on);
    bool ctColor() const { return ctColor_; }

    DesignerHooks& hooks() { return hooks_; }
    // Keeps the controls with the model while model operations move cells.
    ControlPlacer& placer();
    QTreeWidget* fieldTree() const { return tree_; }
    QMenu* cellMenu() const { return pmCell_; }
    QMenu* pageMenu() const { return pmPage_; }

private:
    class Placer;
    friend class Placer;

    bool eventFilter(QObject* o, QEvent* e) override;
    QString templetFolder() const;
    void buildUi();
    QAction* act(const QString& name, const QString& text, void (TFrm_main::*slot)(), bool checkable = false);
    void buildFieldTree();
    void touch();
    void relayoutPages();
    void createPageImages();
    void clearAllControls();
    void afterOpen();
    void showMessage(const QString& text);
    void setStatus(int panel, const QString& text);
    bool fillPrintCopies();

    // Labels.
    QLabel* makeLabel(const QString& name, bool data);
    void createLabels(const EntryList& list, bool data);
    void placeLabelValue(const QString& value);
    void placeLabelNamed(const QString& name);
    void showLabel(const Fcell& c, const QString& text);
    QString labelToStr(QLabel* label) const;
    void addDataLabel(const Fcell& c, const QString& field);
    void applyLabelStyle();
    void setCaptionAlign(int h, int v);
    void setLBcom(const QString& entry);
    void setTextProp();
    void applyTextCommand();
    void applyHeadStyle();
    void refreshPageNumbers();
    void copyPageHeads(const QString& pageName);
    void createHeadLabels();
    void clearHeadLabels();
    void placeCellPictures();

    // Charts.
    void refreashcharts();

    // Controls.
    void addControl(const QString& name, QWidget* w);
    void freeControl(const QString& name);
    void renameControl(const QString& oldName, const QString& newName);

    // Selection.
    void clearSelection();
    void selectCell(const Fcell& c);
    void mousedown1(const QString& pageName, QPoint p);
    void mousemove1(const QString& pageName, QPoint p);
    QList<Fcell> selection() const;
    void openEditor(const Fcell& c);
    QPoint pagePointOf(const QString& pageName, QPoint globalPos) const;
    void setBorderCursor(PageView* img, QPoint p);
    bool checked(const char* name) const;

    ReportModel& m_;
    StartupState start_;
    DesignerHooks& hooks_;
    std::unique_ptr<Placer> placer_;

    QScrollArea* scr_ = nullptr;
    QWidget* content_ = nullptr;
    QPlainTextEdit* ed_ = nullptr;
    QPlainTextEdit* m1_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QComboBox* fontName_ = nullptr;
    QComboBox* textSize_ = nullptr;
    QLabel* panels_[4] = {};
    QMenu* pmCell_ = nullptr;
    QMenu* pmPage_ = nullptr;
    QTimer* stopTimer_ = nullptr;
    QHash<QString, QAction*> actions_;
    QHash<QString, QPointer<QWidget>> controls_; // by lower-case name

    int statusCode_ = 0;
    int editMode_ = 0;
    bool mousePressed_ = false;
    bool editing_ = false;
    bool editorClosed_ = true;
    bool ctColor_ = false;
    int edGid_ = -1, edCol_ = 0, edRow_ = 0;
    QString selectedHead_;
    QPoint pressPoint_;
    Fcell pressedCell_;
    Fcell rightCell_;
    QString rubberPage_;
    QPoint rubberStart_, rubberEnd_;
    int newRows_ = 6, newCols_ = 6;
    // Border drag.
    QString dragDir_ = QStringLiteral("default");
    Fcell dragCell_;
    int dragLine_ = 0;
    QString dragPage_;
    QPoint dragPress_, dragNow_;
    // Cells by page, parsed once per change of the lists.
    QHash<QString, QList<Fcell>> cellsByPage_;
    bool cellsDirty_ = true;
    QHash<QString, QPixmap> pictures_;
    QSet<QString> badPictures_;
};

} // namespace rpt
