/*
 * Ties a window's buttons to a test run, finding widgets under a root by object name, and shows
 * the run's button state on them. BindRunButtons connects the clicks and the run's buttonsChanged
 * signal, then calls ShowRunButtons once so that the window is right before the first signal.
 * ShowRunButtons reads run.Buttons and passes the working mode on to ShowWorkingMode. No widget
 * pointers are kept: a refresh looks the widgets up again, and the mode now shown is read back
 * from them.
 */
#include "main/run/ui/run_buttons_binding.h"

#include <algorithm>
#include <functional>
#include <QAbstractButton>
#include <QTabWidget>
#include <QWidget>

#include "main/core/role_menus.h"
#include "main/core/state.h"
#include "main/run/test_run.h"

namespace {

// Gives null for a null root as for an unknown name, so callers need a single check. A widget of
// that name which is not a QAbstractButton is not found either.
QAbstractButton* Find(QWidget* root, const char* name)
{
    return root ? root->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

// Call it once per window: a second call would connect the clicks again and run the handlers
// twice. A button created later picks up its enabled state at the next refresh, but gets no click
// handler.
void BindRunButtons(QWidget* root, TestRun& run)
{
    const std::pair<const char*, std::function<void()>> clicks[] = {
        {"Btn_start1", [&run] { run.Btn_start1Click(); }},
        {"Btn_stop", [&run] { run.btn_stopClick(); }},
        {"Btn_mnjs1", [&run] { run.Btn_mnjs1Click(); }},
        {"Btn_Exp_up", [&run] { run.Btn_Exp_upClick(); }},
        {"Btn_Exp_down", [&run] { run.Btn_Exp_downClick(); }},
        {"Btn_Exp_pause", [&run] { run.Btn_Exp_pauseClick(); }},
        {"Btn_Exp_return1", [&run] { run.Btn_Exp_return1Click(); }},
        {"Btn_AM", [&run] { run.Btn_AMClick(); }},
        {"BitBtn6", [&run] { run.BitBtn6Click(); }},
        {"BitBtn7", [&run] { run.BitBtn7Click(); }},
        {"BitBtn8", [&run] { run.BitBtn8Click(); }},
        {"BitBtn9", [&run] { run.BitBtn9Click(); }},
    };
    for (const auto& [name, handler] : clicks) {
        // connect copies the handler, so the local table may go; with the run as context object,
        // Qt drops the connection when the run is destroyed.
        if (QAbstractButton* b = Find(root, name))
            QObject::connect(b, &QAbstractButton::clicked, &run, handler);
    }
    // Here root is the context object: once the window is destroyed, the run's signal no longer
    // reaches the lambda that holds it.
    QObject::connect(&run, &TestRun::buttonsChanged, root, [root, &run] { ShowRunButtons(root, run); });
    ShowRunButtons(root, run);
}

void ShowRunButtons(QWidget* root, const TestRun& run)
{
    const RunButtons& b = run.Buttons;
    auto enable = [root](const char* name, bool on) {
        if (QAbstractButton* w = Find(root, name))
            w->setEnabled(on);
    };
    enable("Btn_start1", b.start1);
    enable("Btn_stop", b.stop);
    enable("Btn_mnjs1", b.simEnd);
    // The run opens or closes calibration; the user logged in now must be allowed it too.
    enable("Btn_Exp_BD", b.calib && RoleMayCalibrate(CurUser.Power));
    for (const char* name : {"Btn_sltType", "Btn_SetSys", "Btn_setUI", "Btn_Exp_select", "Btn_Exp_add",
                             "Btn_Exp_report", "Btn_Exp_up", "Btn_Exp_down", "Btn_Exp_pause", "Btn_Exp_return1",
                             "Btn_Exp_zero", "Btn_Exp_exit", "Btn_Exp_add1", "Btn_Exp_print", "Btn_Exp_DH",
                             "Btn_Exp_SetParam", "Btn_Exp_revise", "Btn_AM"})
        enable(name, b.workbench);
    // The specimen tree and the control steps: a click on the tree would choose another
    // specimen under the running one, a step edit would change the rates it runs with.
    for (const char* name : {"CB_one", "Et_one", "CB_two", "Et_two", "CB_three", "Et_three", "GB_Ctrl1",
                             "GB_Ctrl2", "TV_test", "CB_Exp_Extn"})
        if (QWidget* w = root ? root->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr)
            w->setEnabled(b.workbench);
    const std::pair<const char*, int> cylinders[] = {
        {"Btn_Exp_up", 601}, {"Btn_Exp_down", 602}, {"Btn_Exp_pause", 603}, {"Btn_Exp_return1", 604}};
    // With pressedCylinder at 602, Btn_Exp_down is set checked and the other three unchecked; a
    // value outside 601 to 604 unchecks all four. setChecked does not emit clicked, so showing the
    // state does not start a cylinder movement.
    for (const auto& [name, code] : cylinders) {
        if (QAbstractButton* w = Find(root, name); w && w->isCheckable())
            w->setChecked(b.pressedCylinder == code);
    }
    ShowWorkingMode(root, b.manualHidden);
    if (QAbstractButton* am = Find(root, "Btn_AM"))
        am->setText(b.amCaption);
}

void ShowWorkingMode(QWidget* root, bool manual)
{
    // This button's hidden flag doubles as the record of the mode, so it has to change together
    // with the tab and the spacer. Without the button nothing is switched.
    QAbstractButton* up = Find(root, "Btn_Exp_up");
    // Only a change of mode moves the spacer: the cylinder buttons tell which mode the
    // tool bar shows now.
    if (!up || up->isHidden() == manual)
        return;
    for (const char* name : {"Btn_Exp_up", "Btn_Exp_down", "Btn_Exp_pause", "Btn_Exp_return1", "Btn_Exp_DH"})
        if (QAbstractButton* w = Find(root, name))
            w->setVisible(!manual);
    auto* tabs = root->findChild<QTabWidget*>(QStringLiteral("PC_set"));
    auto* steps = root->findChild<QWidget*>(QStringLiteral("TS_Ctrl"));
    // indexOf gives -1 when the page is not in this tab widget.
    if (tabs && steps && tabs->indexOf(steps) >= 0)
        tabs->setTabVisible(tabs->indexOf(steps), !manual);
    if (auto* split = root->findChild<QWidget*>(QStringLiteral("TB_split"))) {
        const int now = split->maximumWidth();
        // A maximum of QWIDGETSIZE_MAX means no limit, so there is no width to adjust. Otherwise
        // 100 becomes 435 on entering manual mode and 100 again on leaving; the early return above
        // keeps a repeated call from adding the width twice.
        if (now < QWIDGETSIZE_MAX)
            split->setMaximumWidth(std::clamp(now + (manual ? kJogControlsWidth : -kJogControlsWidth), 0,
                                              QWIDGETSIZE_MAX));
    }
}
