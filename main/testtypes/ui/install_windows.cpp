/*
 * Hooks the test-type windows into the main window by filling its service callbacks. The callbacks
 * keep a plain pointer to the PageHost, which must therefore outlive them. The test chooser is
 * created on first use and reaches the main window through MainWindowChooserHost, which tells it
 * which page is in front and shows that page again.
 */
#include "main/testtypes/ui/install_windows.h"

#include <QLabel>
#include <QPointer>
#include <QTabWidget>

#include "main/core/exptype.h"
#include "main/core/neighbour_services.h"
#include "main/core/state.h"
#include "main/core/ui/page_host.h"
#include "main/testtypes/install.h"
#include "main/testtypes/type_config.h"
#include "main/testtypes/ui/ut_newgroup.h"
#include "main/testtypes/ui/ut_slttest.h"

namespace {

// The main window as the chooser sees it: the page in front is shown again through the
// window's own page showing, which opens the new type there.
class MainWindowChooserHost : public TestChooserHost {
public:
    explicit MainWindowChooserHost(PageHost& w) : w_(&w) {}
    void UIFrameRefreash() override { w_->UIFrameRefreash(); }
    bool WorkbenchVisible() const override { return w_->PC_main->currentWidget() == w_->TS_test; }
    void TS_testShow() override { Show(w_->Services().WorkbenchShow); }
    bool TestManagementVisible() const override { return w_->PC_main->currentWidget() == w_->TS_testmag; }
    void TS_testmagShow() override { Show(w_->Services().TestManagementShow); }
    bool QueryVisible() const override { return w_->PC_main->currentWidget() == w_->TS_query; }
    void TS_queryShow() override { Show(w_->Services().QueryShow); }
    void SetTitle(const QString& t) override { w_->LB_Title->setText(t); }

private:
    // A page service that has not been set is skipped, since calling an empty std::function would
    // throw.
    static void Show(const std::function<void()>& page)
    {
        if (page)
            page();
    }
    PageHost* w_;
};

} // namespace

void InstallTestTypeWindows(PageHost& main)
{
    InstallTestTypeServices();
    PageHost* w = &main;
    main.Services().SaveUIDigit = [](const QString& frame, int digits) { SaveUIDigit(frame, digits); };
    main.Services().SaveUIUnit = [](const QString& frame, const QString& unit) { SaveUIUnit(frame, unit); };
    // The callback shares ownership of the host, because the chooser is built on a reference to it
    // and must not outlast it.
    auto host = std::make_shared<MainWindowChooserHost>(main);
    // The QPointer turns null when the chooser is destroyed, so the next toggle builds a new one
    // instead of using a dead pointer.
    auto chooser = std::make_shared<QPointer<TFrm_slttest>>();
    main.Services().ToggleTestChooser = [w, host, chooser] {
        if (!*chooser)
            *chooser = new TFrm_slttest(*host, w->Window());
        TFrm_slttest* c = *chooser;
        // The flag is only read here: whoever toggles sets TestChooserShown first, then calls this
        // to bring the window in line with it.
        if (!TestChooserShown) {
            c->hide();
            return;
        }
        // Docked under the tool bar, as high as the live values and the charts.
        const QPoint top = w->Pnl_bar2->mapToGlobal(QPoint(0, w->Pnl_bar2->height()));
        // Positions are converted to screen coordinates: x is 5 pixels inside the main window, y
        // one pixel below the tool bar.
        c->PlaceAt(QPoint(w->Window()->mapToGlobal(QPoint(5, 0)).x(), top.y() + 1), w->Pnl_line->height() + w->PC_Exp->height());
        c->show();
        c->activateWindow();
    };
}

void OpenNewGroupDialog(QWidget* parent, NewGroupHost& workbench)
{
    TFrm_newgroup dlg(workbench, parent);
    dlg.exec();
}
