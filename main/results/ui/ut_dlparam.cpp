/*
 * Asks the operator for the values measured on a broken specimen and stores them as result
 * parameters of CurSeries.SampleID. ShowAfterBreakDialog picks one dialog and runs it modally; of
 * the two built here, one takes its layout from the test code and the other from a settings layout
 * passed in. Both send key presses in their length edits through the same filter, where Enter can
 * start a save, and both test the gauge text before anything is stored. A save hands name and
 * value pairs to StoreAfterBreakValues, reports names without a row, leaves the trimmed gauge text
 * in the shared ExchangeItemText and accepts the dialog.
 */
#include "main/results/ui/ut_dlparam.h"

#include <functional>
#include <optional>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/startup.h"
#include "main/core/state.h"
#include "main/results/after_break.h"
#include "main/results/tensile_engine.h"
#include "main/results/ui/named_child.h"
#include "main/results/ui/ut_lastparam.h"

namespace {

// Only digits and the decimal point are typed into a length; keys without a character
// (backspace, arrows, delete) edit as usual. True when the key is swallowed.
bool RefusedLengthKey(QKeyEvent* key)
{
    const QString text = key->text();
    // Backspace is tested by key code because it can carry a control character as its text, so an
    // empty text alone would not identify it.
    if (text.isEmpty() || key->key() == Qt::Key_Backspace)
        return false;
    const QChar c = text.at(0);
    // Control characters, such as those a Ctrl shortcut produces, are not printable and go through
    // to the edit.
    if (!c.isPrint())
        return false;
    // "12.5" passes key by key, while "-", "," or "e" is swallowed. Each key is judged alone, so
    // the gauge as a whole is still tested on saving.
    return !(c.isDigit() || c == QLatin1Char('.'));
}

// A key in one of the dialog's two length edits: Enter moves on to the first of the
// shown choice widgets, or saves when none is shown; other keys pass the length
// filter. Empty when the event is not such a key.
std::optional<bool> LengthEditKey(QObject* watched, QEvent* event, const QWidget* gauge, const QWidget* length,
                                  std::initializer_list<QWidget*> next, const std::function<void()>& save)
{
    // An empty result tells the caller to pass the event to QDialog::eventFilter. That differs
    // from false, which is a final answer: the key was examined and the edit may have it.
    if (event->type() != QEvent::KeyPress || (watched != gauge && watched != length))
        return std::nullopt;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The order of `next` decides where the focus goes. isVisible() skips the widgets that the
        // layout has hidden.
        for (QWidget* w : next)
            if (w->isVisible()) {
                w->setFocus();
                return true;
            }
        // The save runs inside the event filter. Returning true afterwards consumes the Enter, so
        // neither the edit nor the dialog handles it a second time.
        save();
        return true;
    }
    return RefusedLengthKey(key);
}

// True means the save must stop. The dialog then stays open with its other entries intact, and the
// refused text is selected so that typing replaces it.
bool RefuseGauge(QLineEdit* edit)
{
    if (AcceptableGaugeText(edit->text()))
        return false;
    Prompt()->SetTitleStr(QStringLiteral("提  示"), QStringLiteral("断后标距不是有效数字，请重新输入。"), 1);
    edit->setFocus();
    edit->selectAll();
    return true;
}

} // namespace

// Every control is created whatever the test code, and the layout only shows or hides it. The save
// and the event filter can therefore use all the pointers without null checks.
TFrm_DLParam::TFrm_DLParam(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_DLParam"));
    setWindowTitle(QStringLiteral("断后输入参数"));
    auto* grid = new QGridLayout(this);
    auto* gaugeLabel = Make<QLabel>(this, "LB_DHBJ", QStringLiteral("断后标距："));
    Et_DHBJ = Make<QLineEdit>(this, "Et_DHBJ", QStringLiteral("0"));
    grid->addWidget(gaugeLabel, 0, 0);
    grid->addWidget(Et_DHBJ, 0, 1);
    grid->addWidget(Make<QLabel>(this, "Lb_DHBJmm", QStringLiteral("mm")), 0, 2);
    LB_DLWZ = Make<QLabel>(this, "LB_DLWZ", QStringLiteral("断裂位置："));
    MM_DLWZ = Make<QPlainTextEdit>(this, "MM_DLWZ");
    grid->addWidget(LB_DLWZ, 1, 0);
    grid->addWidget(MM_DLWZ, 1, 1, 1, 2);
    LB_DLXT = Make<QLabel>(this, "LB_DLXT", QStringLiteral("断裂性质："));
    CB_DLXZ = Make<QComboBox>(this, "CB_DLXZ");
    grid->addWidget(LB_DLXT, 2, 0);
    grid->addWidget(CB_DLXZ, 2, 1, 1, 2);
    LB_DLHJL = Make<QLabel>(this, "LB_DLHJL", QStringLiteral("断裂后距离："));
    Et_DLHJL = Make<QLineEdit>(this, "Et_DLHJL", QStringLiteral("0"));
    Lb_DLHJL = Make<QLabel>(this, "Lb_DLHJL", QStringLiteral("mm"));
    grid->addWidget(LB_DLHJL, 3, 0);
    grid->addWidget(Et_DLHJL, 3, 1);
    grid->addWidget(Lb_DLHJL, 3, 2);
    LB_LWZT = Make<QLabel>(this, "LB_LWZT", QStringLiteral("冷弯状态："));
    RB_Crack = Make<QRadioButton>(this, "RB_Crack", QStringLiteral("有裂纹"));
    RB_Flawless = Make<QRadioButton>(this, "RB_Flawless", QStringLiteral("无裂纹"));
    grid->addWidget(LB_LWZT, 4, 0);
    grid->addWidget(RB_Crack, 4, 1);
    grid->addWidget(RB_Flawless, 4, 2);
    auto* buttons = new QHBoxLayout;
    Btn_save = Make<QPushButton>(this, "Btn_save", QStringLiteral("保存"));
    Btn_exit = Make<QPushButton>(this, "Btn_exit", QStringLiteral("退出"));
    buttons->addWidget(Btn_save);
    buttons->addWidget(Btn_exit);
    grid->addLayout(buttons, 5, 0, 1, 3);
    // Push buttons in a QDialog are auto-default, so Enter in another control could press one of
    // them. Switching this off leaves Enter in the length edits to the event filter.
    Btn_save->setAutoDefault(false);
    Btn_exit->setAutoDefault(false);

    // The cold-bend controls are not asked here; the rest follows the test code.
    for (QWidget* w : {static_cast<QWidget*>(LB_LWZT), static_cast<QWidget*>(RB_Crack),
                       static_cast<QWidget*>(RB_Flawless)})
        w->hide();
    // Btn_saveClick reads CurExpType.TypeSign1 again, so the code must stay the same while the
    // dialog is open for the layout and the stored values to match.
    const DLParamLayout l = DLParamLayoutFor(CurExpType.TypeSign1);
    LB_DLWZ->setVisible(l.position);
    MM_DLWZ->setVisible(l.position);
    LB_DLXT->setVisible(l.nature);
    CB_DLXZ->setVisible(l.nature);
    CB_DLXZ->addItems(l.natureChoices);
    if (!l.natureChoices.isEmpty())
        CB_DLXZ->setCurrentIndex(0);
    LB_DLHJL->setVisible(l.distance);
    Et_DLHJL->setVisible(l.distance);
    Lb_DLHJL->setVisible(l.distance);

    Et_DHBJ->installEventFilter(this);
    Et_DLHJL->installEventFilter(this);
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_DLParam::Btn_saveClick);
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_DLParam::Btn_saveClick()
{
    if (RefuseGauge(Et_DHBJ))
        return;
    // Hidden controls are read too and pass their initial content, "0" for the distance or an
    // empty position; DLParamValues receives the test code along with them.
    ReportMissingResultRows(StoreAfterBreakValues(CurSeries.SampleID,
                                                  DLParamValues(CurExpType.TypeSign1, Et_DHBJ->text(), Et_DLHJL->text(),
                                                                MM_DLWZ->toPlainText(), CB_DLXZ->currentText())));
    // Set only after the store call has returned; leaving through the exit button keeps the
    // earlier text.
    ExchangeItemText = Et_DHBJ->text().trimmed();
    accept();
}

bool TFrm_DLParam::eventFilter(QObject* watched, QEvent* event)
{
    // The optional is tested, not the bool in it: a contained false still returns here and lets
    // the edit have the key.
    if (const auto r = LengthEditKey(watched, event, Et_DHBJ, Et_DLHJL, {CB_DLXZ, MM_DLWZ}, [this] { Btn_saveClick(); }))
        return *r;
    return QDialog::eventFilter(watched, event);
}

// exec() blocks until the dialog closes, so its values are stored by the time this returns.
// `bendResults` is called in the LastParam case alone, and an AppError from it passes on to the
// caller.
void ShowAfterBreakDialog(QWidget* parent, const std::function<QStringList()>& bendResults)
{
    switch (AfterBreakDialogFor(ULServer, CurExpType.TypeSign1)) {
    case AfterBreakDialog::DLParam: {
        TFrm_DLParam dlg(parent);
        dlg.exec();
        break;
    }
    case AfterBreakDialog::DLParamMHLV: {
        // The settings are read again on each call. With `skip` set no dialog appears and
        // ExchangeItemText stays as it was.
        const MhlvLayout layout = ReadMhlvLayout(PzSetIniPath(), CurExpType.TypeSign1);
        if (layout.skip)
            break;
        TFrm_DLParam_MHLV dlg(layout, parent);
        dlg.exec();
        break;
    }
    case AfterBreakDialog::LastParam: {
        TFrm_LastParam dlg(bendResults(), parent);
        dlg.exec();
        break;
    }
    case AfterBreakDialog::None:
        break;
    }
}

// The shown flags are copied into members because the layout is not kept; Btn_saveClick decides by
// them which values to store.
TFrm_DLParam_MHLV::TFrm_DLParam_MHLV(const MhlvLayout& l, QWidget* parent)
    : QDialog(parent), gauge_(l.gauge), distance_(l.distance), bend_(l.bend.shown), nature_(l.nature.shown),
      position_(l.position.shown)
{
    setObjectName(QStringLiteral("Frm_DLParam_MHLV"));
    setWindowTitle(QStringLiteral("断后输入参数"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Takes the member pointers by reference and fills them. The row advances even for hidden
    // controls, so positions are fixed: gauge 0, distance 1, the three lists 2 to 4, buttons 5.
    auto length = [&](QLineEdit*& edit, QLabel*& unit, const char* editName, const char* unitName, const char* caption,
                      bool shown) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        edit = Make<QLineEdit>(this, editName, QStringLiteral("0"));
        unit = Make<QLabel>(this, unitName, QStringLiteral("mm"));
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(unit, row, 2);
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(unit)})
            w->setVisible(shown);
        edit->installEventFilter(this);
        ++row;
    };
    length(Et_DHBJ, LB_DHBJ, "Et_DHBJ", "LB_DHBJ", "断后标距：", l.gauge);
    length(Et_DLHJL, Lb_DLHJL, "Et_DLHJL", "Lb_DLHJL", "断裂后距离：", l.distance);
    auto list = [&](QComboBox*& box, QLabel*& label, const char* boxName, const char* labelName, const char* caption,
                    const MhlvList& m) {
        label = Make<QLabel>(this, labelName, QString::fromUtf8(caption));
        box = Make<QComboBox>(this, boxName);
        box->addItems(m.choices);
        if (!m.choices.isEmpty())
            box->setCurrentIndex(0);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1, 1, 2);
        label->setVisible(m.shown);
        box->setVisible(m.shown);
        ++row;
    };
    list(CB_LWZT, LB_LWZT, "CB_LWZT", "LB_LWZT", "冷弯状态：", l.bend);
    list(CB_DLXZ, LB_DLXZ, "CB_DLXZ", "LB_DLXZ", "断裂性质：", l.nature);
    list(CB_DLWZ, LB_DLWZ, "CB_DLWZ", "LB_DLWZ", "断裂位置：", l.position);
    auto* buttons = new QHBoxLayout;
    Btn_save = Make<QPushButton>(this, "Btn_save", QStringLiteral("保存"));
    Btn_exit = Make<QPushButton>(this, "Btn_exit", QStringLiteral("退出"));
    Btn_save->setAutoDefault(false);
    Btn_exit->setAutoDefault(false);
    buttons->addWidget(Btn_save);
    buttons->addWidget(Btn_exit);
    grid->addLayout(buttons, row, 0, 1, 3);
    connect(Btn_save, &QPushButton::clicked, this, &TFrm_DLParam_MHLV::Btn_saveClick);
    connect(Btn_exit, &QPushButton::clicked, this, &QDialog::reject);
}

// Unlike TFrm_DLParam, this passes on only the values the layout asked for, so the rows of hidden
// controls are not written.
void TFrm_DLParam_MHLV::Btn_saveClick()
{
    if (gauge_ && RefuseGauge(Et_DHBJ))
        return;
    std::vector<std::pair<QString, QString>> values;
    if (gauge_)
        values.emplace_back(QStringLiteral("断后标距"), Et_DHBJ->text().trimmed());
    if (distance_)
        values.emplace_back(QStringLiteral("断裂后距离"), Et_DLHJL->text().trimmed());
    // The list's index and text are both handed over, with the storage mode for this list, and
    // MhlvListValue returns the text to store.
    if (bend_)
        values.emplace_back(QStringLiteral("冷弯状态"),
                            MhlvListValue(MhlvStorageModes.bend, CB_LWZT->currentIndex(), CB_LWZT->currentText()));
    if (nature_)
        values.emplace_back(QStringLiteral("断裂性质"),
                            MhlvListValue(MhlvStorageModes.nature, CB_DLXZ->currentIndex(), CB_DLXZ->currentText()));
    if (position_)
        values.emplace_back(QStringLiteral("断裂位置"),
                            MhlvListValue(MhlvStorageModes.position, CB_DLWZ->currentIndex(), CB_DLWZ->currentText()));
    // Each value on its own: one that cannot be stored does not keep the others from
    // their rows, and the operator is told which it was.
    QStringList failed, missing;
    // If the second of three values throws, the first and third are still stored. A name without a
    // row does not throw; it comes back in the returned list and is reported separately.
    for (const auto& v : values) {
        try {
            missing << StoreAfterBreakValues(CurSeries.SampleID, {v});
        } catch (const AppError& e) {
            failed << v.first + QStringLiteral("：") + QString::fromUtf8(e.what());
        }
    }
    ReportMissingResultRows(missing);
    if (!failed.isEmpty())
        Prompt()->SetTitleStr(QStringLiteral("提  示"),
                              QStringLiteral("以下断后参数未能保存：\r") + failed.join(QStringLiteral("\r")), 1);
    // Without a gauge field the edit still holds its initial "0", which must not replace the
    // shared text.
    if (gauge_)
        ExchangeItemText = Et_DHBJ->text().trimmed();
    // Reached after a partial failure as well, once the message has been shown.
    accept();
}

bool TFrm_DLParam_MHLV::eventFilter(QObject* watched, QEvent* event)
{
    // With neither the nature nor the position list shown, Enter in a length edit saves at once.
    if (const auto r = LengthEditKey(watched, event, Et_DHBJ, Et_DLHJL, {CB_DLXZ, CB_DLWZ}, [this] { Btn_saveClick(); }))
        return *r;
    return QDialog::eventFilter(watched, event);
}
