/*
 * Builds the designer window on a starter home and drives it with Qt events, so that tests reach
 * the same handlers an operator does. SetUp writes the settings and puts hooks in place of file
 * choosing, preview and print; Start then builds the window over the shared model m, so settings
 * for the start must be written before it. The other helpers find pages and cells through the
 * window and m, send events and let the event loop run, after which a test compares m with the
 * controls shown.
 */
#include "designer_fixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "platform/ini.h"
#include "report/database.h"
#include "report/template_file.h"

using namespace rpt;

void DesignerTest::SetUp()
{
    StarterHomeTest::SetUp();
    Set("ExpPath", Root() + "/");
    Set("ExpPathName", QStringLiteral("钢筋原材试验"));
    Set("ShowType", "1");
    Set("PrintType", "0");
    modals.Start();
    // nextFile is read when the file is asked for, so a test can change it between two triggers;
    // an empty string stands for a cancelled dialog.
    hooks.ChooseFile = [this](QWidget*, bool, const QString&, const QString&) { return nextFile; };
    hooks.Preview = [this](ReportModel&, const StartupState&) { ++previews; };
    hooks.Print = [this](ReportModel& r, const StartupState&) {
        QStringList values;
        // Each data label is recorded as its name, "=" and field 11 of its record, for example
        // LD_1_B2=1; a record too short for that field gives an empty value.
        for (int i = 0; i < r.prt_lb_datas.size(); ++i)
            values << r.prt_lb_datas.name(i) + u'=' + splitStr(r.prt_lb_datas.value(i)).value(11);
        printed << values.join(u';');
        return true;
    };
}

void DesignerTest::TearDown()
{
    // The window goes while the model and hooks it was built on still exist, and the base class
    // comes last, in reverse of SetUp.
    w.reset();
    CloseAllReadOnly();
    StarterHomeTest::TearDown();
}

void DesignerTest::Set(const QString& key, const QString& value)
{
    plat::IniFile(Path("Bin/setup.ini")).writeString("report", key, value);
}

void DesignerTest::Start()
{
    // A second Start builds the new window before the old one is destroyed, so a test that
    // restarts calls w.reset() first.
    w = std::make_unique<TFrm_main>(m, DataModuleCreate(Path("Bin")), hooks);
    w->resize(1400, 1000);
    w->show();
    w->FormShowStart();
    QCoreApplication::processEvents();
}

void DesignerTest::Trigger(const char* action)
{
    QAction* a = w->findChild<QAction*>(QLatin1String(action));
    ASSERT_TRUE(a) << action;
    a->trigger();
    QCoreApplication::processEvents();
}

PageView* DesignerTest::Page(int n) const
{
    return w->page(QStringLiteral("pg_%1").arg(n));
}

void DesignerTest::DrawTable(int rows, int cols, QPoint a, QPoint b, int page)
{
    modals.On("Frm_gridset", [rows, cols](QWidget* d) {
        Child<QLineEdit>(d, "Et_raw")->setText(QString::number(rows));
        Child<QLineEdit>(d, "Et_col")->setText(QString::number(cols));
        QTest::mouseClick(Child<QPushButton>(d, "Btn_ok"), Qt::LeftButton);
    });
    QAction* add = w->findChild<QAction*>("Btn_add");
    // trigger() flips a checkable action, so it has to be up beforehand or the trigger would
    // switch the tool off.
    add->setChecked(false);
    add->trigger(); // the toggle goes down and asks for rows and columns
    PageView* img = Page(page);
    QTest::mousePress(img, Qt::LeftButton, {}, a);
    QTest::mouseMove(img, (a + b) / 2);
    QTest::mouseMove(img, b);
    QTest::mouseRelease(img, Qt::LeftButton, {}, b);
    QCoreApplication::processEvents();
}

QPoint DesignerTest::Center(const QString& cid, int gid) const
{
    const Fcell c = m.getCell(gid, cid);
    return {(c.sx + c.ex) / 2, (c.sy + c.ey) / 2};
}

void DesignerTest::Click(QPoint p, int page, Qt::MouseButton button)
{
    QTest::mouseMove(Page(page), p);
    QTest::mouseClick(Page(page), button, {}, p);
    QCoreApplication::processEvents();
}

void DesignerTest::TypeInto(const QString& cid, const QString& text, int gid)
{
    const QPoint p = Center(cid, gid);
    const Fcell c = Cell(cid, gid);
    QWidget* target = Page(PageNumber(c.pagename));
    QTest::mouseMove(target, p);
    QTest::mouseDClick(target, Qt::LeftButton, {}, p);
    QTest::mouseRelease(target, Qt::LeftButton, {}, p); // a real double click ends with the release
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->editor()->isVisible()) << cid.toStdString();
    w->editor()->selectAll();
    // With an empty text nothing is typed after this, and Return commits an empty caption, which
    // removes the label.
    QTest::keyClick(w->editor(), Qt::Key_Delete);
    // Latin text as key presses, Chinese as the input method commits it.
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(w->editor(), ch.toLatin1());
        } else {
            QInputMethodEvent im;
            im.setCommitString(QString(ch));
            QApplication::sendEvent(w->editor(), &im);
        }
    }
    QTest::keyClick(w->editor(), Qt::Key_Return);
    QCoreApplication::processEvents();
}

void DesignerTest::DropField(const QString& field, QPoint p, int page)
{
    QTreeWidget* tree = w->fieldTree();
    const auto items = tree->findItems(field, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(items.isEmpty()) << field.toStdString();
    // mimeData() hands ownership to the caller and gives null for a node that has children.
    std::unique_ptr<QMimeData> mime(tree->model()->mimeData({tree->indexFromItem(items.first())}));
    ASSERT_TRUE(mime);
    QDragEnterEvent enter(p, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(Page(page), &enter);
    // A drop event starts out ignored, so accepted here means the page itself agreed to the drag.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(p), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(Page(page), &drop);
    QCoreApplication::processEvents();
}

QStringList DesignerTest::Plain(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& l : lines)
        l = l.trimmed();
    return DecodeLines(lines, path);
}

int main(int argc, char** argv)
{
    // Qt chooses its platform while QApplication is constructed, so the default has to be set
    // before that; a value from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
