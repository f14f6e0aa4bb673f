// The designer window on a starter installation, driven with mouse and key events:
// file dialogs answered by the test, print and preview recorded.
#pragma once

#include <memory>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPoint>
#include <QTest>

#include "e2e/window_driver.h"
#include "report/designer/designer_dialogs.h"
#include "report/designer/page_view.h"
#include "report/designer/ut_main.h"
#include "support/starter_home.h"

class DesignerTest : public StarterHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the window as the report program does in design mode.
    void Start();
    void Trigger(const char* action);
    rpt::PageView* Page(int n = 1) const;
    // Draws a table of rows × cols from a to b with the new-table tool.
    void DrawTable(int rows, int cols, QPoint a, QPoint b, int page = 1);
    QPoint Center(const QString& cid, int gid = 1) const;
    void Click(QPoint p, int page = 1, Qt::MouseButton button = Qt::LeftButton);
    // Double-clicks a cell, types the text and presses Enter.
    void TypeInto(const QString& cid, const QString& text, int gid = 1);
    // Drops a field of the data-field tree at a page point.
    void DropField(const QString& field, QPoint p, int page = 1);
    rpt::Fcell Cell(const QString& cid, int gid = 1) const { return m.getCell(gid, cid); }
    // The decoded plain lines of a template file.
    QStringList Plain(const QString& path) const;
    void Set(const QString& key, const QString& value);
    QString Template(const QString& name) const { return Path("Bin/templet/" + name); }

    rpt::ReportModel m;
    rpt::DesignerHooks hooks;
    std::unique_ptr<rpt::TFrm_main> w;
    ModalAnswers modals;
    QString nextFile;               // the next file dialog's answer
    QStringList printed;            // the data label values each print was asked for
    int previews = 0;
};
