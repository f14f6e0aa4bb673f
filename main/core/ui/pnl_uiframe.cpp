/*
 * Draws one channel's name, value, unit and zero button from stored texts and fonts. Setters of
 * texts and fonts store their value and ask for a repaint; the paint event then carries the stored
 * state into the child widgets through Refresh, shrinking fonts that do not fit. Mouse presses on
 * the value and the unit arrive through an event filter, which opens a menu or reports a plain
 * click. Menu choices change the stored state first and then call the owner's handler, so the
 * handler reads the new state.
 */
#include "main/core/ui/pnl_uiframe.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include "platform/numtext.h"

namespace {
const char* kMoneyGreen = "background: #C0DCC0; border: none;";

// The text a part can show whole: a line edit keeps a pixel above and below its text
// and two at each side.
QSize TextRoom(const QWidget* part)
{
    const bool edit = qobject_cast<const QLineEdit*>(part);
    return part->contentsRect().size() - (edit ? QSize(4, 2) : QSize(0, 0));
}

// The font as the owner chose it, or smaller until `text` stands whole in `room`: a
// narrow or short frame would cut the bottom of its unit ("/" of kN/s) or value.
QFont Fitting(QFont f, const QString& text, const QSize& room)
{
    // A part not yet laid out has no room at all; shrinking for it would be pointless.
    if (room.height() <= 0 || room.width() <= 0)
        return f;
    // A font of 8 points goes 7.5, 7 and so on, and stops at 6 even if the text is still too big,
    // which ends the loop. A font set in pixels has a pointSizeF of -1, so it takes the second
    // branch and shrinks by whole pixels.
    for (;;) {
        const QFontMetrics fm(f);
        if (fm.height() <= room.height() && fm.horizontalAdvance(text) <= room.width())
            return f;
        if (f.pointSizeF() > 6)
            f.setPointSizeF(f.pointSizeF() - 0.5);
        else if (f.pixelSize() > 6)
            f.setPixelSize(f.pixelSize() - 1);
        else
            return f;
    }
}
} // namespace

TUIFrame::TUIFrame(QWidget* owner, int width, int height)
    : QFrame(owner)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    resize(width, height);

    FPm_digit = new QMenu(this);
    FPm_Sign = new QMenu(this);

    FPnl_top = new QWidget(this);
    FEt_data = new QLineEdit(this);
    FEt_data->setAlignment(Qt::AlignCenter);
    FEt_data->setReadOnly(true);
    FEt_data->setFocusPolicy(Qt::NoFocus);
    FEt_data->setFrame(false);
    FEt_data->setStyleSheet(QString::fromLatin1(kMoneyGreen));
    FEt_data->setText(dataText_);
    FEt_data->installEventFilter(this);

    FPnl_Func = new QWidget(FPnl_top);
    FLb_Name = new QLabel(FPnl_top);
    FLb_Name->setAlignment(Qt::AlignCenter);
    FEt_Sign = new QLineEdit(FPnl_Func);
    FEt_Sign->setAlignment(Qt::AlignCenter);
    FEt_Sign->setReadOnly(true);
    FEt_Sign->setFocusPolicy(Qt::NoFocus);
    FEt_Sign->setFrame(false);
    FEt_Sign->setStyleSheet(QString::fromLatin1(kMoneyGreen));
    FEt_Sign->installEventFilter(this);
    FBtn_zero = new QToolButton(FPnl_Func);
    FBtn_zero->setAutoRaise(true);
    connect(FBtn_zero, &QToolButton::clicked, this, [this] {
        if (OnZeroClick)
            OnZeroClick(this);
    });
    // Takes the keyboard focus away from the read-only parts.
    FEt_cursor = new QLineEdit(this);
    FEt_cursor->setGeometry(0, 0, 0, 0);

    // At the default 240 by 80 the top part is 35 high: 18 for the name and 17 for the function
    // row, which leaves 45 for the value.
    Place(height / 2 - 5, 18, 120);
    Refresh();
}

TUIFrame::~TUIFrame() = default;

// funcOffset is the height of the name strip. Place(40, 16, 110), as a resize to height 80 gives,
// makes the function row 24 high below a name of 110 by 16. When topHeight is below funcOffset,
// the row shrinks to nothing and the name takes the whole top part.
void TUIFrame::Place(int topHeight, int funcOffset, int nameWidth)
{
    const int w = width();
    FPnl_top->setGeometry(0, 0, w, topHeight);
    FEt_data->setGeometry(0, topHeight, w, qMax(0, height() - topHeight));
    // The function row spans the top part's whole width along its bottom; the name
    // takes the strip above it. Side by side, a frame of 140 pixels would leave the
    // unit and the zero button 30 pixels between them.
    const int funcH = qMax(0, topHeight - funcOffset);
    FLb_Name->setGeometry(0, 0, qMin(nameWidth, w), topHeight - funcH);
    FPnl_Func->setGeometry(0, topHeight - funcH, w, funcH);
    const int fw = FPnl_Func->width();
    FEt_Sign->setGeometry(2, 2, fw / 2, qMax(0, funcH - 4));
    FBtn_zero->setGeometry(fw / 2 + 4, 0, qMax(0, fw - fw / 2 - 4), funcH);
}

void TUIFrame::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    Place(height() / 2, 16, 110);
    Refresh();
}

void TUIFrame::paintEvent(QPaintEvent* e)
{
    // The setters' update() calls lead here, so several changes in a row cost one pass. Without
    // this line their new texts and fonts would wait for the next resize.
    Refresh();
    QFrame::paintEvent(e);
}

void TUIFrame::Refresh()
{
    // This runs on every paint, and writing to a child can ask for another one, so a text is
    // written only when it differs.
    if (FLb_Name->text() != lbCaption_)
        FLb_Name->setText(lbCaption_);
    FLb_Name->setFont(Fitting(lbFont_, lbCaption_, TextRoom(FLb_Name)));
    if (FEt_Sign->text() != signText_)
        FEt_Sign->setText(signText_);
    FEt_Sign->setFont(Fitting(signFont_, signText_, TextRoom(FEt_Sign)));
    if (FEt_data->text() != dataText_)
        FEt_data->setText(dataText_);
    FEt_data->setFont(Fitting(dataFont_, dataText_, TextRoom(FEt_data)));
    if (FBtn_zero->text() != btnCaption_)
        FBtn_zero->setText(btnCaption_);
    FBtn_zero->setFont(btnFont_);
}

void TUIFrame::Rebuild(QMenu* menu, const QStringList& items)
{
    // clear() deletes the actions the menu owns, so no QAction pointer may be kept across a
    // rebuild. A blank entry still gets its action, which keeps action positions equal to list
    // positions.
    menu->clear();
    for (const QString& s : items)
        menu->addAction(s.trimmed());
}

void TUIFrame::SetDigitList(const QStringList& items)
{
    digitList_ = items;
    Rebuild(FPm_digit, digitList_);
}

void TUIFrame::SetSignList(const QStringList& items)
{
    signList_ = items;
    Rebuild(FPm_Sign, signList_);
}

void TUIFrame::ChooseDigit(int index)
{
    if (index < 0 || index >= FPm_digit->actions().size())
        return;
    // A value that is no number has no decimals to change.
    if (!plat::ParseReal(dataText_.trimmed()))
        return;
    // The position is the count: the third item (index 2) means two decimals, whatever its text
    // says. The value text stays as it is until the owner formats it again.
    digitCount_ = index;
    update();
    Report(OnFDigitClick, true);
}

void TUIFrame::ChooseSign(int index)
{
    const QList<QAction*> items = FPm_Sign->actions();
    if (index < 0 || index >= items.size())
        return;
    // Takes the text from the menu, so the unit is the trimmed form of the list entry.
    signText_ = items.at(index)->text();
    update();
    Report(OnFSignClick, true);
}

void TUIFrame::Report(const Handler& h, bool menuChoice)
{
    if (!h)
        return;
    // The flag is up only while the handler runs, so MenuChoice() has meaning only inside it. The
    // member is written again after the call, so a handler must not delete the frame directly.
    menuChoice_ = menuChoice;
    h(this);
    menuChoice_ = false;
}

namespace {
QString EditStyle(const QColor& c)
{
    // A new style sheet replaces the old one whole, so the background has to be repeated with the
    // colour.
    return QString::fromLatin1(kMoneyGreen) + QStringLiteral(" color: %1;").arg(c.name());
}
} // namespace

void TUIFrame::SetDataColor(const QColor& c)
{
    FEt_data->setStyleSheet(EditStyle(c));
}

void TUIFrame::SetSignColor(const QColor& c)
{
    FEt_Sign->setStyleSheet(EditStyle(c));
}

void TUIFrame::SetLbColor(const QColor& c)
{
    QPalette p = FLb_Name->palette();
    p.setColor(QPalette::WindowText, c);
    FLb_Name->setPalette(p);
}

bool TUIFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QFrame::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    const bool onValue = watched == FEt_data;
    if (!onValue && watched != FEt_Sign)
        return QFrame::eventFilter(watched, event);
    if (me->button() == Qt::RightButton) {
        QMenu* menu = onValue ? FPm_digit : FPm_Sign;
        // Filled again from the stored list before showing, so changes made to the menu from
        // outside do not last.
        Rebuild(menu, onValue ? digitList_ : signList_);
        // exec() runs its own event loop until the menu closes, and gives null when nothing was
        // chosen; then nothing is reported.
        if (QAction* chosen = menu->exec(me->globalPosition().toPoint())) {
            const int idx = menu->actions().indexOf(chosen);
            onValue ? ChooseDigit(idx) : ChooseSign(idx);
        }
        return true;
    }
    // A left press is reported and still goes on to the edit, while a right press ends above.
    if (me->button() == Qt::LeftButton)
        Report(onValue ? OnFDigitClick : OnFSignClick, false);
    return QFrame::eventFilter(watched, event);
}
