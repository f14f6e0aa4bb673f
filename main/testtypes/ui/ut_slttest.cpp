/*
 * Offers the test types as buttons: each show rebuilds them from BuildChooserCategories, and a
 * click passes the button's caption and tooltip to AcceptChooserClick together with the host. The
 * four headers and group widgets are made once in the constructor, and only the buttons inside
 * them are replaced. The tooltip is data as well as a hint, since it carries the expID.
 */
#include "main/testtypes/ui/ut_slttest.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "main/core/app_error.h"
#include "main/core/prompt.h"

TFrm_slttest::TFrm_slttest(TestChooserHost& host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , host_(host)
{
    setObjectName(QStringLiteral("Frm_slttest"));
    setWindowTitle(QStringLiteral("试验选择"));
    resize(353, 480);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("SB_test"));
    Scroll->setWidgetResizable(true);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(Scroll);
    auto* content = new QWidget(Scroll);
    content->setObjectName(QStringLiteral("CB_test"));
    Scroll->setWidget(content);
    auto* lay = new QVBoxLayout(content);
    for (int k = 0; k < 4; ++k) {
        headers[k] = new QToolButton(content);
        headers[k]->setCheckable(true);
        headers[k]->setToolButtonStyle(Qt::ToolButtonTextOnly);
        headers[k]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        groups[k] = new QWidget(content);
        new QVBoxLayout(groups[k]);
        lay->addWidget(headers[k]);
        lay->addWidget(groups[k]);
        QWidget* g = groups[k];
        connect(headers[k], &QToolButton::toggled, g, [g](bool open) { g->setVisible(open); });
    }
    lay->addStretch();
}

QList<QToolButton*> TFrm_slttest::Buttons(int category) const
{
    return groups[category]->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
}

void TFrm_slttest::PlaceAt(const QPoint& topLeft, int height)
{
    const QScreen* s = QGuiApplication::screenAt(topLeft);
    if (!s)
        s = screen();
    int h = height;
    // QRect::bottom() is one less than top plus height, hence the + 1. With a work area whose
    // bottom() is 1079 and a top edge at 700, the height is cut to 380.
    if (s)
        h = std::min(h, s->availableGeometry().bottom() + 1 - topLeft.y());
    setGeometry(topLeft.x(), topLeft.y(), width(), std::max(h, 100));
}

void TFrm_slttest::FormShow()
{
    std::array<ChooserCategory, 4> cats;
    try {
        // Fetched before a widget is touched, so a failure leaves the previous buttons in place.
        cats = BuildChooserCategories();
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        // Deleting a button also takes it out of the group's layout; without this the buttons
        // would pile up with each show.
        qDeleteAll(Buttons(k));
        headers[k]->setText(cats[k].title);
        for (const ChooserButton& b : cats[k].buttons) {
            auto* btn = new QToolButton(groups[k]);
            btn->setText(b.caption);
            btn->setToolTip(b.expID);
            btn->setProperty("imageIndex", b.imageIndex);
            btn->setMinimumHeight(40);
            btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            groups[k]->layout()->addWidget(btn);
            connect(btn, &QToolButton::clicked, this, [this, btn] { CB_testButtonClicked(btn); });
        }
        headers[k]->setChecked(!cats[k].collapsed);
        // toggled fires only when the checked state changes. A new header is already unchecked, so
        // a collapsed category would stay visible on the first show without this direct call.
        groups[k]->setVisible(!cats[k].collapsed);
    }
}

void TFrm_slttest::CB_testButtonClicked(QToolButton* button)
{
    if (button->text().trimmed().isEmpty())
        return;
    // Hidden first, because the pop-up stays on top and could cover a window or prompt opened by
    // the click.
    hide();
    try {
        AcceptChooserClick(button->text(), button->toolTip(), host_);
    } catch (const AppError& e) {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), e.text(), 1);
    }
}

void TFrm_slttest::showEvent(QShowEvent* e)
{
    FormShow();
    QWidget::showEvent(e);
}

void TFrm_slttest::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        hide();
    QWidget::changeEvent(e);
}
